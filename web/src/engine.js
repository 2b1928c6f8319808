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
const BEST_MOVE_OPTIONS = new Set(['fen', 'moves', ...LIMIT_NAMES, 'level', 'seed', 'onInfo', 'signal', 'timeLimit']);
const ANALYSE_OPTIONS = new Set(['fen', 'moves', 'signal']);
// More moves than any game can have: the 75-move rule ends every game
// within about 17,700 plies. Longer lists are refused rather than replayed
// for seconds on the caller's thread.
export const MAX_MOVES = 20000;
// The longest timeLimit: 2^31 - 1 ms is what timers can wait.
export const MAX_TIME_LIMIT = 2147483647;
const ENGINE_OPTIONS = new Set(['wasmURL', 'workerURL']);
// When a request sets no limit at all, the engine thinks for a second.
const DEFAULT_MOVETIME = 1000;

// A caller's mistake: a TypeError that names the package.
export function fail(message) {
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
  if (moves.length > MAX_MOVES) fail(`moves holds ${moves.length} moves, more than any game can have (at most ${MAX_MOVES})`);
  for (let i = 0; i < moves.length; i++) {
    const next = playMove(position, moves[i]);
    if (next === null) fail(`${JSON.stringify(String(moves[i])).slice(0, 20)} (move ${i + 1}) is not a legal move in coordinate notation after ${i === 0 ? 'the start' : moves.slice(Math.max(0, i - 4), i).join(' ')}`);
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
  return {
    position: position.command,
    go,
    onInfo: options.onInfo ?? null,
    signal: readSignal(options),
    timeLimit: readCount(options, 'timeLimit', 1, MAX_TIME_LIMIT) ?? null,
  };
}

export function planAnalysis(options) {
  checkKeys(options, ANALYSE_OPTIONS, 'analyse');
  options ??= {};
  return { position: readPosition(options).command, go: 'go infinite', signal: readSignal(options), timeLimit: null };
}

// The rejection of an aborted request, as fetch gives it: the signal's
// reason, which is an AbortError unless the caller gave another.
export function abortReason(signal) {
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
//
// The engine reads its input as one stream: a "stop" written now reaches it
// after every go written before, so it can only end the newest search; each
// older one has been ended already by the lines written after its go. That
// is why only the newest search is ever stopped, and at most once.
export class Engine {
  #transport;
  // The searches sent and not yet answered, oldest first: the API's
  // requests, and the go lines sent through send(), which are nobody's
  // request. The engine answers every go with one bestmove, in order, so the
  // oldest is the one running (or ended, its answer on the way). An aborted
  // search stays here until its bestmove comes, so that the next answer goes
  // to the next search.
  #searches = [];
  #closed = null;
  #started = false;
  #ready;
  #settleReady;
  #held = false;
  #settleClosed;

  /** Every line the engine writes, for those who want the UCI text too. */
  onLine = null;
  /** The engine's name, from its "id name" line, and the package's version. */
  name = '';
  version = VERSION;

  constructor(transport) {
    this.#transport = transport;
    this.#ready = new Promise((resolve, reject) => { this.#settleReady = { resolve, reject }; });
    this.#ready.catch(() => {});
    closings.set(this, new Promise((resolve) => { this.#settleClosed = resolve; }));
  }

  // Resolves once the engine has answered uci and isready.
  start() {
    this.#transport.send('uci');
    this.#hold();
    return this.#ready;
  }

  #hold() {
    const busy = !this.#closed && (!this.#started || this.#searches.some((search) => !search.raw));
    if (busy === this.#held) return;
    this.#held = busy;
    this.#transport.hold?.(busy);
  }

  receive(line) {
    if (typeof this.onLine === 'function') callBack(this.onLine, line);
    if (this.#closed) return;
    if (line.startsWith('info ')) {
      const search = this.#searches[0];
      if (!search || search.raw) return;
      const info = parseInfo(line);
      if (info.score !== undefined && info.pv !== undefined) search.scored = info;
      if (info.nodes !== undefined) search.nodes = info.nodes;
      if (info.time !== undefined) search.time = info.time;
      if (search.onInfo && !search.settled) callBack(search.onInfo, info);
    } else if (line.startsWith('bestmove')) {
      const search = this.#searches.shift();
      if (!search) return;
      this.#hold();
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
        interrupted: search.interrupted,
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
    this.#settleClosed(error);
  }

  #ensureOpen() {
    if (this.#closed) throw this.#closed;
  }

  // Ends search, if it is still the one a stop would reach. interrupted:
  // whether it ends short of the limits its caller gave.
  #stop(search, interrupted) {
    if (this.#closed || this.#searches.at(-1) !== search || search.stopped) return;
    search.stopped = true;
    if (interrupted) search.interrupted = true;
    this.#transport.send('stop');
  }

  // Sends one UCI command line as it stands. The engine reads every line but
  // isready as the end of a running search, so such a line interrupts the
  // newest search; a go starts a search of the caller's own, whose bestmove
  // only onLine sees.
  send(line) {
    this.#ensureOpen();
    if (typeof line !== 'string' || /[\r\n]/.test(line)) fail('send takes one command line, without line breaks');
    const newest = this.#searches.at(-1);
    if (newest && !line.startsWith('isready')) {
      newest.stopped = true;
      if (!newest.raw) newest.interrupted = true;
    }
    this.#transport.send(line);
    // The engine reads a line up to its first NUL byte.
    if (line.split('\0')[0].startsWith('go')) {
      this.#searches.push({ raw: true, settled: true, stopped: false, interrupted: false });
    }
  }

  // Returns the search's record (null when its signal was aborted already)
  // and the promise of its result.
  #search(plan, onInfo) {
    this.#ensureOpen();
    const { signal } = plan;
    if (signal?.aborted) return { search: null, result: Promise.reject(abortReason(signal)) };
    // A new request ends the one running; its bestmove still comes first.
    const newest = this.#searches.at(-1);
    if (newest) this.#stop(newest, true);
    let search;
    const result = new Promise((resolve, reject) => {
      search = {
        raw: false, resolve, reject, onInfo, scored: null, nodes: 0, time: 0,
        settled: false, stopped: false, interrupted: false, cleanup: null, timer: null,
      };
    });
    if (signal) {
      const abort = () => {
        settle(search, search.reject, abortReason(signal));
        this.#stop(search, true);
      };
      signal.addEventListener('abort', abort, { once: true });
      search.cleanup = () => signal.removeEventListener('abort', abort);
    }
    // The caller's own cap on the time: the search ends there with its best
    // move so far, as it would at a movetime.
    if (plan.timeLimit !== null) search.timer = setTimeout(() => this.#stop(search, false), plan.timeLimit);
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
      // The end an analysis is made for: not an interruption.
      stop: () => {
        if (search && !search.settled) this.#stop(search, false);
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

// Each engine's end, for a pool that must replace an engine that fails:
// resolves with the error it ended with (EngineQuitError after quit()).
const closings = new WeakMap();
export function engineClosed(engine) {
  return closings.get(engine);
}

function settle(search, how, value) {
  if (search.settled) return;
  search.settled = true;
  search.cleanup?.();
  if (search.timer !== null) clearTimeout(search.timer);
  how(value);
}

export { EngineQuitError };
