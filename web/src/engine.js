// The promise API over the engine's UCI lines. A transport carries the lines
// (a Web Worker in browsers, the engine in the caller's thread under Node);
// this part turns requests into commands and the engine's answers into
// results, and keeps every answer with the request that asked for it.
import { START_FEN, legalMoves, parseFEN, playMove } from './movegen.js';
import { MAX_LEVEL, levelSearch } from './levels.js';
import { VERSION } from './version.js';

// The engine scores a mate as 99999 minus the plies to it (negated when the
// side to move is the one mated), within 64 plies of that.
export const MATE_VALUE = 99999;
export const MATE_PLIES = 64;

// A score as the API gives it: { cp } or { mate }, mate counted in moves of
// the side to move (negative when it is mated; 0 when it is mated already).
export function toScore(cp) {
  if (Math.abs(cp) < MATE_VALUE - MATE_PLIES) return { cp };
  const plies = MATE_VALUE - Math.abs(cp);
  const moves = Math.ceil(plies / 2);
  return { mate: cp > 0 ? moves : moves === 0 ? 0 : -moves };
}

const NUMBER_FIELDS = new Set(['depth', 'seldepth', 'multipv', 'nodes', 'nps', 'time', 'hashfull', 'tbhits', 'currmovenumber', 'cpuload']);

// An "info" line as an object: numbers as numbers, the score as a score
// object, pv as an array of moves. Fields the line does not carry are left
// out, so a progress line (no score) gives an object without score or pv.
export function parseInfo(line) {
  const tokens = line.trim().split(/\s+/);
  const info = {};
  for (let i = 1; i < tokens.length; i++) {
    const key = tokens[i];
    if (NUMBER_FIELDS.has(key) && i + 1 < tokens.length) {
      info[key] = Number(tokens[++i]);
    } else if (key === 'score' && i + 2 < tokens.length) {
      const kind = tokens[++i];
      const value = Number(tokens[++i]);
      info.score = kind === 'mate' ? { mate: value } : toScore(value);
      if (tokens[i + 1] === 'lowerbound' || tokens[i + 1] === 'upperbound') info.bound = tokens[++i].replace('bound', '');
    } else if (key === 'currmove' && i + 1 < tokens.length) {
      info.currmove = tokens[++i];
    } else if (key === 'pv') {
      info.pv = tokens.slice(i + 1);
      break;
    } else if (key === 'string') {
      info.string = tokens.slice(i + 1).join(' ');
      break;
    }
  }
  return info;
}

const LIMIT_NAMES = ['movetime', 'depth', 'nodes', 'wtime', 'btime', 'winc', 'binc', 'movestogo'];
const BEST_MOVE_OPTIONS = new Set(['fen', 'moves', ...LIMIT_NAMES, 'level', 'seed', 'onInfo', 'signal']);
const ANALYSE_OPTIONS = new Set(['fen', 'moves', 'signal']);
const ENGINE_OPTIONS = new Set(['wasmURL', 'workerURL']);
// When a request sets no limit at all, the engine thinks for a second.
const DEFAULT_MOVETIME = 1000;

function fail(message) {
  throw new TypeError(`quill-chess: ${message}`);
}

// createEngine's options, the same in browsers and under Node.
export function checkEngineOptions(options) {
  return checkKeys(options, ENGINE_OPTIONS, 'createEngine');
}

function checkKeys(options, allowed, what) {
  if (options === undefined) return {};
  if (options === null || typeof options !== 'object') fail(`${what} takes an options object`);
  for (const key of Object.keys(options)) {
    if (!allowed.has(key)) fail(`${what} has no option "${key}"`);
  }
  return options;
}

// The position of a request, checked move by move: an engine command is
// built only from a FEN and moves that this code has read as such.
export function readPosition(options) {
  const fen = options.fen ?? START_FEN;
  let position = parseFEN(fen);
  if (position === null) fail(`not a FEN of a position Quill can play: ${JSON.stringify(String(fen)).slice(0, 120)}`);
  const moves = options.moves ?? [];
  if (!Array.isArray(moves)) fail('moves must be an array of moves in coordinate notation, such as ["e2e4", "e7e5"]');
  for (const move of moves) {
    const next = playMove(position, move);
    if (next === null) fail(`${JSON.stringify(String(move)).slice(0, 20)} is not a legal move in coordinate notation after ${moves.slice(0, moves.indexOf(move)).join(' ') || 'the start'}`);
    position = next;
  }
  const command = options.fen === undefined ? 'position startpos' : `position fen ${fen.trim().split(/\s+/).join(' ')}`;
  return {
    command: moves.length > 0 ? `${command} moves ${moves.join(' ')}` : command,
    legal: legalMoves(position),
  };
}

function readSignal(options) {
  const signal = options.signal;
  if (signal === undefined) return null;
  if (signal === null || typeof signal !== 'object' || typeof signal.aborted !== 'boolean' || typeof signal.addEventListener !== 'function') {
    fail('signal must be an AbortSignal');
  }
  return signal;
}

function readCount(options, name, min, max) {
  const value = options[name];
  if (value === undefined) return undefined;
  if (typeof value !== 'number' || !Number.isInteger(value) || value < min || value > max) {
    fail(`${name} must be a whole number from ${min} to ${max}`);
  }
  return value;
}

// The go command of a bestMove request, and the position it is for.
export function planBestMove(options) {
  checkKeys(options, BEST_MOVE_OPTIONS, 'bestMove');
  options ??= {};
  if (options.onInfo !== undefined && typeof options.onInfo !== 'function') fail('onInfo must be a function');
  const position = readPosition(options);
  const limits = {};
  for (const name of LIMIT_NAMES) {
    const value = readCount(options, name, name === 'depth' || name === 'nodes' || name === 'movestogo' ? 1 : 0, 2147483647);
    if (value !== undefined) limits[name] = value;
  }
  const level = readCount(options, 'level', 1, MAX_LEVEL) ?? MAX_LEVEL;
  const seed = readCount(options, 'seed', 0, 4294967295) ?? Math.floor(Math.random() * 4294967296);
  const timed = ['movetime', 'depth', 'nodes', 'wtime', 'btime'].some((name) => name in limits);
  if (!timed && level === MAX_LEVEL) limits.movetime = DEFAULT_MOVETIME;
  const plan = levelSearch(level, seed, position.command, position.legal);
  if (plan.depth !== null) limits.depth = Math.min(limits.depth ?? plan.depth, plan.depth);
  if (plan.nodes !== null) limits.nodes = Math.min(limits.nodes ?? plan.nodes, plan.nodes);
  let go = 'go';
  for (const name of LIMIT_NAMES) if (name in limits) go += ` ${name} ${limits[name]}`;
  if (plan.searchMoves !== null) go += ` searchmoves ${plan.searchMoves.join(' ')}`;
  return { position: position.command, go, onInfo: options.onInfo ?? null, signal: readSignal(options) };
}

export function planAnalysis(options) {
  checkKeys(options, ANALYSE_OPTIONS, 'analyse');
  options ??= {};
  return { position: readPosition(options).command, go: 'go infinite', signal: readSignal(options) };
}

// The rejection of an aborted request, as fetch gives it: the signal's
// reason, which is an AbortError unless the caller gave another.
function abortReason(signal) {
  return signal.reason ?? new DOMException('This operation was aborted', 'AbortError');
}

// A caller's callback runs inside the engine's own bookkeeping: whatever it
// throws must leave that whole. Each function's first throw is reported.
const reported = new WeakSet();
function callBack(callback, value) {
  try {
    callback(value);
  } catch (error) {
    if (reported.has(callback)) return;
    reported.add(callback);
    console.error('quill-chess: a callback threw; the engine carries on', error);
  }
}

class EngineQuitError extends Error {
  constructor(message = 'quill-chess: the engine has quit') {
    super(message);
    this.name = 'EngineQuitError';
  }
}

// transport: { send(line), close(), hold(busy)? }. The transport reports the
// engine's lines to receive(line), and a failure (a load error, a crash) to
// fail(error). hold(true) while a request waits for the engine, hold(false)
// when none does: a transport that keeps a process alive lets it go then.
export class Engine {
  #transport;
  // The searches sent and not yet answered, oldest first. The engine answers
  // every go with one bestmove, in order, so the oldest is the one running
  // (or stopped, its answer on the way). An aborted search stays here until
  // its bestmove comes, so that the next answer goes to the next request.
  #searches = [];
  #closed = null;
  #started = false;
  #ready;
  #settleReady;
  #held = false;

  /** Every line the engine writes, for those who want the UCI text too. */
  onLine = null;
  /** The engine's name, from its "id name" line, and the package's version. */
  name = '';
  version = VERSION;

  constructor(transport) {
    this.#transport = transport;
    this.#ready = new Promise((resolve, reject) => { this.#settleReady = { resolve, reject }; });
    this.#ready.catch(() => {});
  }

  // Resolves once the engine has answered uci and isready.
  start() {
    this.#transport.send('uci');
    this.#hold();
    return this.#ready;
  }

  #hold() {
    const busy = !this.#closed && (!this.#started || this.#searches.length > 0);
    if (busy === this.#held) return;
    this.#held = busy;
    this.#transport.hold?.(busy);
  }

  receive(line) {
    if (typeof this.onLine === 'function') callBack(this.onLine, line);
    if (this.#closed) return;
    if (line.startsWith('info ')) {
      const search = this.#searches[0];
      if (!search) return;
      const info = parseInfo(line);
      if (info.score !== undefined && info.pv !== undefined) search.scored = info;
      if (info.nodes !== undefined) search.nodes = info.nodes;
      if (info.time !== undefined) search.time = info.time;
      if (search.onInfo && !search.settled) callBack(search.onInfo, info);
    } else if (line.startsWith('bestmove')) {
      const search = this.#searches.shift();
      if (!search) return;
      this.#hold();
      // The next search has been sent already; one aborted before it began
      // is stopped now, at its start.
      if (this.#searches[0]?.settled) this.#transport.send('stop');
      if (search.settled) return;
      const word = line.split(/\s+/)[1];
      const move = word && word !== '0000' && word !== '(none)' ? word : null;
      const scored = search.scored;
      settle(search, search.resolve, {
        move,
        depth: scored ? scored.depth : 0,
        score: scored ? scored.score : null,
        nodes: search.nodes,
        time: search.time,
        pv: scored && move !== null && scored.pv[0] === move ? scored.pv : move !== null ? [move] : [],
      });
    } else if (line === 'uciok') {
      this.#transport.send('isready');
    } else if (line === 'readyok') {
      if (this.#started) return;
      this.#started = true;
      this.#hold();
      this.#settleReady.resolve(this);
    } else if (line.startsWith('id name ')) {
      this.name = line.slice(8);
    }
  }

  fail(error) {
    this.#close(error instanceof Error ? error : new Error(String(error)));
  }

  #close(error) {
    if (this.#closed) return;
    this.#closed = error;
    this.#settleReady.reject(error);
    for (const search of this.#searches.splice(0)) settle(search, search.reject, error);
    this.#hold();
  }

  #ensureOpen() {
    if (this.#closed) throw this.#closed;
  }

  // Sends one UCI command line as it stands.
  send(line) {
    this.#ensureOpen();
    if (typeof line !== 'string' || /[\r\n]/.test(line)) fail('send takes one command line, without line breaks');
    this.#transport.send(line);
  }

  // Returns the search's record (null when its signal was aborted already)
  // and the promise of its result.
  #search(plan, onInfo) {
    this.#ensureOpen();
    const { signal } = plan;
    if (signal?.aborted) return { search: null, result: Promise.reject(abortReason(signal)) };
    // A new request ends the one running; its bestmove still comes first.
    if (this.#searches.length > 0) this.#transport.send('stop');
    let search;
    const result = new Promise((resolve, reject) => {
      search = { resolve, reject, onInfo, scored: null, nodes: 0, time: 0, settled: false, cleanup: null };
    });
    if (signal) {
      const abort = () => {
        settle(search, search.reject, abortReason(signal));
        if (this.#searches[0] === search) this.#transport.send('stop');
      };
      signal.addEventListener('abort', abort, { once: true });
      search.cleanup = () => signal.removeEventListener('abort', abort);
    }
    this.#searches.push(search);
    this.#hold();
    this.#transport.send(plan.position);
    this.#transport.send(plan.go);
    return { search, result };
  }

  bestMove(options) {
    try {
      const plan = planBestMove(options);
      return this.#search(plan, plan.onInfo).result;
    } catch (error) {
      return Promise.reject(error);
    }
  }

  analyse(options, onInfo) {
    if (onInfo !== undefined && typeof onInfo !== 'function') fail('analyse takes a function for its info');
    const plan = planAnalysis(options);
    const { search, result } = this.#search(plan, onInfo ?? null);
    // Nobody need ever look at the result of an analysis that is not stopped.
    result.catch(() => {});
    return {
      stop: () => {
        if (search && this.#searches[0] === search && !search.settled && !this.#closed) this.#transport.send('stop');
        return result;
      },
    };
  }

  // Ends the engine. What is pending is rejected; the promise resolves once
  // the engine is gone.
  quit() {
    if (this.#closed) return Promise.resolve();
    this.#close(new EngineQuitError());
    return Promise.resolve(this.#transport.close());
  }
}

function settle(search, how, value) {
  if (search.settled) return;
  search.settled = true;
  search.cleanup?.();
  how(value);
}

export { EngineQuitError };
