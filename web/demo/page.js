// The page around the game: the board, the controls, the clocks, the record
// and the analysis. The game itself is data (game.js); the engine is the
// quill-chess package, whose worker main.js started before this loaded.
import { Chessboard, BORDER_TYPE, COLOR, INPUT_EVENT_TYPE } from '../node_modules/cm-chessboard/src/Chessboard.js';
import { Markers } from '../node_modules/cm-chessboard/src/extensions/markers/Markers.js';
import { Arrows, ARROW_TYPE } from '../node_modules/cm-chessboard/src/extensions/arrows/Arrows.js';
import { PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE } from '../node_modules/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { Accessibility } from '../node_modules/cm-chessboard/src/extensions/accessibility/Accessibility.js';
import { LEVELS, MAX_LEVEL } from '../dist/index.mjs';
import {
  TIME_CONTROLS, clockOf, flagFall, isOver, judge, newGame, pgn, play, quillToMove, readPosition,
  readTypedMove, replay, resign, restore, resultText, sanLine, scoreText, sideToMove, takeBack,
  takeBackTarget, whiteShare,
} from './game.js';

const $ = (id) => document.getElementById(id);
const STORAGE_KEY = 'quill-page';
const DEFAULT_LEVEL = 3;
const LAST_MOVE = { class: 'marker-last', slice: 'markerSquare' };
const CHECK = { class: 'marker-check', slice: 'markerCircleFilled' };
const SELECTED = { class: 'marker-selected', slice: 'markerSquare' };
const other = (side) => (side === 'w' ? 'b' : 'w');
const now = () => performance.now();

// ---- state ---------------------------------------------------------------

let game;
let chess; // the game's live position
let sans = []; // the game's moves in SAN
// Bumped whenever the record changes other than by a move added (a new
// game, a take-back): work begun for the old record is then stale.
let epoch = 0;
let view = null; // the ply looked at, or null for the game's live position
let flipped = false;
let analysisOn = false;
let turnStarted = now(); // when the side to move's clock started
let lastQuillMove = null; // SAN, for the status line
let engine = null;
let engineError = null;
// What the engine is doing: { key, token, kind: 'move'|'analysis', handle }.
let job = null;
// Answers that arrive for an older token are stale and ignored.
let token = 0;
let analysis = null; // { key, score, depth, pv } of the running analysis
let inputEnabled = false;
let board;

// ---- the engine's work ---------------------------------------------------

const viewedPly = () => (view === null ? game.moves.length : view);
// The position on the board: the live one, or the one looked at.
const shownPosition = () => (view === null ? chess : replay(game, view));
const clockRunning = () => clockOf(game) !== null && !isOver(game) && game.moves.length > 0;

function remaining(side) {
  const left = game.times[side];
  return clockRunning() && side === sideToMove(game) ? left - (now() - turnStarted) : left;
}

function positionAt(ply) {
  const position = { moves: game.moves.slice(0, ply) };
  if (game.startFen) position.fen = game.startFen;
  return position;
}

function wantedJob() {
  if (quillToMove(game)) return { key: `move ${epoch} ${game.moves.length}`, kind: 'move' };
  if (!analysisOn) return null;
  if (judge(shownPosition()) !== null) return null; // nothing to analyse
  const ply = viewedPly();
  return { key: `analysis ${epoch} ${ply}`, kind: 'analysis', ply };
}

// Makes the engine do what the page needs now: Quill's move when it is its
// turn, otherwise the analysis when it is on, otherwise nothing.
function schedule() {
  if (!engine) return;
  const want = wantedJob();
  if (job && want && job.key === want.key) return;
  stopJob();
  if (!want) return;
  try {
    if (want.kind === 'move') startQuillMove(want.key);
    else startAnalysis(want.key, want.ply);
  } catch (error) {
    job = null;
    engineError = error.message;
    render();
  }
}

function stopJob() {
  if (!job) return;
  token++;
  try {
    if (job.kind === 'analysis') job.handle.stop();
    else engine.send('stop');
  } catch {
    // The engine is gone (its worker failed); its answers are stale anyway.
  }
  job = null;
}

function startQuillMove(key) {
  const mine = ++token;
  const options = { ...positionAt(game.moves.length), level: game.level, seed: game.seed };
  const clock = clockOf(game);
  if (clock) {
    options.wtime = Math.max(1, Math.floor(remaining('w')));
    options.btime = Math.max(1, Math.floor(remaining('b')));
    options.winc = clock.increment;
    options.binc = clock.increment;
  }
  job = { key, token: mine, kind: 'move' };
  engine.bestMove(options).then((result) => {
    if (mine !== token) return;
    job = null;
    const side = sideToMove(game);
    const elapsed = clockRunning() ? now() - turnStarted : 0;
    if (clockRunning() && elapsed >= game.times[side]) {
      endOnTime();
      return;
    }
    const move = result.move && play(game, result.move, elapsed);
    if (!move) {
      setStatus(`Quill answered ${result.move ?? 'no move'}, which is not legal here.`);
      return;
    }
    afterMove(move, 'quill');
  }, (error) => {
    if (mine !== token) return;
    job = null;
    setStatus(`Quill could not move: ${error.message}`);
  });
  render();
}

function startAnalysis(key, ply) {
  const mine = ++token;
  analysis = { key, score: null, depth: 0, pv: [] };
  const handle = engine.analyse(positionAt(ply), (info) => {
    if (mine !== token || !info.score || !info.pv || info.bound) return;
    analysis = { key, score: info.score, depth: info.depth, pv: info.pv };
    renderAnalysis();
  });
  job = { key, token: mine, kind: 'analysis', handle };
  renderAnalysis();
}

// ---- moves and the game's events -------------------------------------------

function canHumanMove() {
  return view === null && !isOver(game) && sideToMove(game) === game.human;
}

function humanMove(uci, expectedEpoch, expectedPly) {
  if (epoch !== expectedEpoch || game.moves.length !== expectedPly || !canHumanMove()) {
    render();
    return;
  }
  const elapsed = clockRunning() ? now() - turnStarted : 0;
  if (clockRunning() && elapsed >= game.times[game.human]) {
    endOnTime();
    return;
  }
  const move = play(game, uci, elapsed);
  if (!move) {
    render();
    return;
  }
  lastQuillMove = null;
  afterMove(move, 'human');
}

function afterMove(move, by) {
  chess.move({ from: move.from, to: move.to, promotion: move.promotion });
  sans.push(move.san);
  turnStarted = now();
  if (by === 'quill') lastQuillMove = move.san;
  if (isOver(game)) view = null;
  save();
  render(true);
  schedule();
}

function endOnTime() {
  stopJob();
  flagFall(game);
  view = null;
  save();
  render();
  schedule();
}

function reset(newRecord) {
  stopJob();
  epoch++;
  game = newRecord;
  chess = replay(game);
  sans = chess.history();
  view = null;
  lastQuillMove = null;
  turnStarted = now();
  analysis = null;
  save();
  render();
  schedule();
}

function startNewGame({ human, startFen = null, moves = [] } = {}) {
  const colour = $('colour').value;
  const side = human ?? (colour === 'random' ? (Math.random() < 0.5 ? 'w' : 'b') : colour);
  flipped = false;
  reset(newGame({
    human: side,
    level: Number($('level').value),
    timeControl: $('time-control').value,
    startFen,
    moves,
  }));
}

function takeBackMove() {
  if (takeBackTarget(game) === null) return;
  takeBack(game);
  reset(game);
  setNotice('Took back to your last move.');
}

function setView(ply) {
  const target = ply >= game.moves.length ? null : Math.max(0, ply);
  if (target === view) return;
  const step = Math.abs((target ?? game.moves.length) - viewedPly()) === 1;
  view = target;
  render(step);
  schedule();
}

// ---- the board ---------------------------------------------------------------

function onMoveInput(event) {
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted: {
      if (!canHumanMove()) return false;
      const moves = chess.moves({ square: event.squareFrom, verbose: true });
      board.removeLegalMovesMarkers();
      board.addLegalMovesMarkers(moves);
      return moves.length > 0;
    }
    case INPUT_EVENT_TYPE.validateMoveInput: {
      board.removeLegalMovesMarkers();
      if (!canHumanMove()) return false;
      const candidates = chess.moves({ square: event.squareFrom, verbose: true }).filter((m) => m.to === event.squareTo);
      if (candidates.length === 0) return false;
      const at = [epoch, game.moves.length];
      const uci = event.squareFrom + event.squareTo;
      if (candidates.some((m) => m.promotion)) {
        // The pawn waits on the last rank while the player chooses.
        setTimeout(() => board.showPromotionDialog(event.squareTo, game.human === 'w' ? COLOR.white : COLOR.black, (result) => {
          if (result && result.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) humanMove(uci + result.piece.charAt(1), ...at);
          else render();
        }));
        return true;
      }
      // The board moves the piece itself once this returns; the position
      // (a castle's rook, an en passant capture) is set after that. A
      // click-click move lands at once, as a drag does.
      event.animate = false;
      setTimeout(() => humanMove(uci, ...at));
      return true;
    }
    case INPUT_EVENT_TYPE.moveInputCanceled:
      board.removeLegalMovesMarkers();
      return undefined;
    default:
      return undefined;
  }
}

function setInput(on) {
  if (on === inputEnabled) return;
  inputEnabled = on;
  if (on) board.enableMoveInput(onMoveInput, game.human === 'w' ? COLOR.white : COLOR.black);
  else board.disableMoveInput();
}

function orientation() {
  const bottom = flipped ? other(game.human) : game.human;
  return bottom === 'w' ? COLOR.white : COLOR.black;
}

// cm-chessboard turns the board once at a time; a turn asked for meanwhile
// is made when it ends.
function syncOrientation() {
  if (board.boardTurning || board.getOrientation() === orientation()) return;
  board.setOrientation(orientation()).then(syncOrientation);
}

function renderBoard(animate, shown) {
  const ply = viewedPly();
  board.setPosition(shown.fen(), animate);
  board.removeMarkers(LAST_MOVE);
  board.removeMarkers(CHECK);
  if (ply > 0) {
    const last = game.moves[ply - 1];
    board.addMarker(LAST_MOVE, last.slice(0, 2));
    board.addMarker(LAST_MOVE, last.slice(2, 4));
  }
  if (shown.inCheck()) board.addMarker(CHECK, shown.findPiece({ type: 'k', color: shown.turn() })[0]);
  syncOrientation();
  setInput(canHumanMove());
}

// ---- the rest of the page --------------------------------------------------

function setStatus(text) {
  if ($('status').textContent !== text) $('status').textContent = text;
}

function setNotice(text) {
  $('notice').textContent = text;
}

function statusText() {
  if (engineError) return `The engine failed: ${engineError}`;
  if (isOver(game)) return resultText(game) + '.';
  const check = chess.inCheck() ? 'Check. ' : '';
  if (quillToMove(game)) return engine ? 'Quill is thinking…' : 'Loading the engine…';
  return (lastQuillMove ? `Quill played ${lastQuillMove}. ` : '') + check + 'Your move.';
}

function formatClock(ms) {
  const left = Math.max(0, ms);
  if (left < 10000) return (Math.floor(left / 100) / 10).toFixed(1);
  const seconds = Math.ceil(left / 1000);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

function renderClocks() {
  const clock = clockOf(game);
  const bottom = orientation() === COLOR.white ? 'w' : 'b';
  for (const [id, side] of [['bottom-clock', bottom], ['top-clock', other(bottom)]]) {
    const element = $(id);
    element.hidden = !clock;
    if (!clock) continue;
    element.textContent = formatClock(remaining(side));
    element.classList.toggle('running', clockRunning() && side === sideToMove(game));
    element.setAttribute('aria-label', side === game.human ? 'Your clock' : "Quill's clock");
  }
}

function tick() {
  if (!clockRunning()) return;
  renderClocks();
  if (remaining(sideToMove(game)) <= 0) endOnTime();
}

function renderNames() {
  const bottom = orientation() === COLOR.white ? 'w' : 'b';
  const name = (side) => (side === game.human ? 'You' : `Quill · level ${game.level}`);
  $('bottom-name').textContent = name(bottom);
  $('top-name').textContent = name(other(bottom));
}

function renderMoves() {
  const list = $('moves');
  const firstSide = sideToMove(game, 0);
  const firstNumber = Number((game.startFen ?? '').split(/\s+/)[5] || 1);
  const wanted = `${epoch} ${sans.length}`;
  if (list.dataset.drawn !== wanted) {
    list.dataset.drawn = wanted;
    list.textContent = '';
    let row = null;
    sans.forEach((san, i) => {
      const side = i % 2 === 0 ? firstSide : other(firstSide);
      if (row === null || side === 'w') {
        row = document.createElement('li');
        const number = firstNumber + Math.floor((i + (firstSide === 'b' ? 1 : 0)) / 2);
        row.value = number;
        const label = document.createElement('span');
        label.className = 'number';
        label.textContent = `${number}.`;
        row.append(label);
        if (side === 'b') {
          const gap = document.createElement('span');
          gap.className = 'gap';
          gap.textContent = '…';
          row.append(gap);
        }
        list.append(row);
      }
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = san;
      button.dataset.ply = String(i + 1);
      button.setAttribute('aria-label', `${side === 'w' ? 'White' : 'Black'}: ${san}`);
      row.append(button);
    });
  }
  const current = viewedPly();
  let currentButton = null;
  for (const button of list.querySelectorAll('button')) {
    const isCurrent = Number(button.dataset.ply) === current;
    if (isCurrent) {
      button.setAttribute('aria-current', 'step');
      currentButton = button;
    } else {
      button.removeAttribute('aria-current');
    }
  }
  // The list scrolls in its own box, never the page. (The list is the
  // buttons' offsetParent.)
  if (currentButton) {
    const top = currentButton.offsetTop;
    if (top < list.scrollTop || top + currentButton.offsetHeight > list.scrollTop + list.clientHeight) {
      list.scrollTop = top - list.clientHeight / 2;
    }
  } else if (current === 0) {
    list.scrollTop = 0;
  }
  $('viewing').hidden = view === null;
  if (view !== null) $('viewing-text').textContent = view === 0 ? 'Looking at the start.' : `Looking at the position after ${sans[view - 1]}.`;
}

function renderAnalysis(shown = shownPosition()) {
  $('analysis').hidden = !analysisOn;
  $('eval-bar').hidden = !analysisOn;
  $('analyse').setAttribute('aria-pressed', String(analysisOn));
  if (board.getArrows().length > 0) board.removeArrows();
  if (!analysisOn) return;
  const ended = judge(shown);
  let score = '…';
  let depth = '';
  let line = '';
  let share = 0.5;
  if (ended) {
    score = ended.reason === 'checkmate' ? 'Checkmate' : 'Draw';
    share = ended.winner === 'w' ? 1 : ended.winner === 'b' ? 0 : 0.5;
  } else if (job && job.kind === 'move') {
    depth = "(after Quill's move)";
  } else if (analysis && job && analysis.key === job.key && analysis.score) {
    score = scoreText(analysis.score, shown.turn());
    depth = `depth ${analysis.depth}`;
    line = sanLine(shown.fen(), analysis.pv);
    share = whiteShare(analysis.score, shown.turn());
    const best = analysis.pv[0];
    if (best) board.addArrow(ARROW_TYPE.info, best.slice(0, 2), best.slice(2, 4));
  }
  $('analysis-score').textContent = score;
  $('analysis-depth').textContent = depth;
  $('analysis-line').textContent = line;
  $('eval-fill').style.width = `${(share * 100).toFixed(1)}%`;
  $('eval-bar').setAttribute('aria-valuenow', String(Math.round(share * 100)));
  $('eval-bar').setAttribute('aria-valuetext', score);
}

function render(animate = false) {
  const shown = shownPosition();
  renderBoard(animate, shown);
  renderNames();
  renderClocks();
  renderMoves();
  renderAnalysis(shown);
  setStatus(statusText());
  const over = isOver(game);
  $('result').hidden = !over;
  $('result-text').textContent = over ? resultText(game) : '';
  $('take-back').disabled = takeBackTarget(game) === null;
  $('resign').disabled = over;
  $('level').value = String(game.level);
  // The move box stays enabled while Quill thinks: disabling it would take
  // the keyboard's focus away after every move.
}

// ---- saving ------------------------------------------------------------------

function save() {
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify({
      game,
      flipped,
      colour: $('colour').value,
      timeControl: $('time-control').value,
    }));
  } catch {
    // Storage may be full or switched off; the game goes on unsaved.
  }
}

function load() {
  let saved = null;
  try {
    saved = JSON.parse(localStorage.getItem(STORAGE_KEY) ?? 'null');
  } catch {
    saved = null;
  }
  const restored = saved && saved.game ? restore(JSON.stringify(saved.game)) : null;
  if (saved && ['w', 'b', 'random'].includes(saved.colour)) $('colour').value = saved.colour;
  if (saved && saved.timeControl in TIME_CONTROLS) $('time-control').value = saved.timeControl;
  flipped = Boolean(restored && saved.flipped);
  return restored ?? newGame({ human: 'w', level: DEFAULT_LEVEL, timeControl: 'none' });
}

// ---- copying -------------------------------------------------------------------

async function copy(text, what) {
  try {
    await navigator.clipboard.writeText(text);
    setNotice(`${what} copied.`);
  } catch {
    // No clipboard here (a page not served over https, or permission
    // refused): the text waits in the box, selected, to be copied by hand.
    const box = $('load-text');
    box.value = text;
    box.focus();
    box.select();
    setNotice(`Copying is not allowed here; the ${what} is selected in the box below.`);
  }
}

// ---- start -----------------------------------------------------------------------

// The package's levels, weakest first; the last plays at full strength.
function levelName(level) {
  if (level === 1) return '1 (weakest)';
  return LEVELS[level].blunder === 0 ? `${level} (full strength)` : String(level);
}

export function startPage(enginePromise) {
  for (let level = 1; level <= MAX_LEVEL; level++) $('level').add(new Option(levelName(level), String(level)));
  game = load();
  chess = replay(game);
  sans = chess.history();
  board = new Chessboard($('board'), {
    position: chess.fen(),
    orientation: orientation(),
    assetsUrl: '../node_modules/cm-chessboard/assets/',
    style: { animationDuration: 150, borderType: BORDER_TYPE.none },
    extensions: [
      { class: Markers, props: { autoMarkers: SELECTED } },
      { class: Arrows },
      { class: PromotionDialog },
      // The position for screen readers, as a table and as lists of pieces;
      // moves are typed into the move box.
      { class: Accessibility, props: { language: 'en', movePieceForm: false, boardAsTable: true, piecesAsList: true } },
    ],
  });

  $('new-game').onclick = () => startNewGame();
  $('rematch').onclick = () => startNewGame({ human: other(game.human), startFen: game.startFen });
  $('take-back').onclick = takeBackMove;
  $('flip').onclick = () => {
    flipped = !flipped;
    save();
    render();
  };
  $('resign').onclick = () => {
    if (isOver(game)) return;
    stopJob();
    resign(game);
    view = null;
    save();
    render();
    schedule();
  };
  $('analyse').onclick = () => {
    analysisOn = !analysisOn;
    render();
    schedule();
  };
  $('level').onchange = () => {
    game.level = Number($('level').value);
    save();
    render();
  };
  $('colour').onchange = save;
  $('time-control').onchange = save;
  $('back-to-game').onclick = () => setView(game.moves.length);
  $('moves').onclick = (event) => {
    const ply = event.target.closest('button')?.dataset.ply;
    if (ply) setView(Number(ply));
  };
  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.target.closest('input, textarea, select')) return;
    const ply = viewedPly();
    const target = { ArrowLeft: ply - 1, ArrowRight: ply + 1, Home: 0, End: game.moves.length }[event.key];
    if (target === undefined) return;
    event.preventDefault();
    setView(target);
  });
  $('move-form').onsubmit = (event) => {
    event.preventDefault();
    const box = $('move-input');
    if (!canHumanMove()) {
      setNotice(isOver(game) ? 'The game is over.' : view !== null ? 'Go back to the game to move.' : "It is Quill's move.");
      return;
    }
    const uci = readTypedMove(chess, box.value);
    if (!uci) {
      setNotice(`Not a legal move here: ${box.value.trim() || '(nothing typed)'}`);
      return;
    }
    box.value = '';
    setNotice('');
    humanMove(uci, epoch, game.moves.length);
  };
  $('copy-pgn').onclick = () => copy(pgn(game, location.href.split(/[?#]/)[0]), 'PGN');
  $('copy-fen').onclick = () => copy(shownPosition().fen(), 'FEN');
  $('load').onclick = () => {
    let position;
    try {
      position = readPosition($('load-text').value);
    } catch (error) {
      setNotice(`Could not load that position: ${error.message}.`);
      return;
    }
    // The player takes the side to move: a position is loaded to be played.
    startNewGame({ ...position, human: sideToMove(position) });
    setNotice(`Position loaded. You play ${game.human === 'w' ? 'White' : 'Black'}.`);
  };
  // The running clock is saved as it stands when the page goes away.
  addEventListener('pagehide', () => {
    if (clockRunning()) {
      const side = sideToMove(game);
      game.times[side] = Math.max(0, remaining(side));
      turnStarted = now();
    }
    save();
  });
  setInterval(tick, 100);

  render();
  enginePromise.then((ready) => {
    performance.mark('quill-engine-ready');
    engine = ready;
    render();
    schedule();
  }, (error) => {
    engineError = error.message;
    render();
  });

  // For tests and the console.
  window.quillPage = {
    game: () => game,
    fen: () => chess.fen(),
    state: () => (engineError ? 'failed' : isOver(game) ? 'over' : quillToMove(game) ? 'quill' : 'human'),
    thinking: () => job?.kind ?? null,
    engine: () => engine,
    // The board has finished moving pieces and waits for a new move.
    boardIdle: () => !board.boardTurning && !board.positionAnimationsQueue.workingOnPromise
      && board.positionAnimationsQueue.queue.length === 0
      && board.view.visualMoveInput.moveInputState === 'waitForInputStart',
    // Sets a side's clock, in ms: how a test makes a flag fall.
    setClock: (side, ms) => {
      if (game.times) game.times[side] = ms;
      renderClocks();
    },
  };
}
