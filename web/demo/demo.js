// A game against Quill: the board and the rules come from npm packages, the
// engine is dist/quill.js running as a Web Worker and spoken to in UCI.
import { Chessboard, COLOR, INPUT_EVENT_TYPE, FEN } from '../node_modules/cm-chessboard/src/Chessboard.js';
import { PromotionDialog } from '../node_modules/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { Chess } from '../node_modules/chess.js/dist/esm/chess.js';

const $ = (id) => document.getElementById(id);

const game = new Chess();
let humanColor = COLOR.white;
// 'loading', 'human' (the person's turn), 'engine' (Quill choosing a reply),
// 'analysing' (go infinite until the button is pressed again), 'over'.
let mode = 'loading';

const board = new Chessboard($('board'), {
  position: FEN.start,
  assetsUrl: '../node_modules/cm-chessboard/assets/',
  style: { animationDuration: 150 },
  extensions: [{ class: PromotionDialog }],
});

const engine = new Worker('../dist/quill.js');
engine.onmessage = (event) => onEngineLine(event.data);
const send = (line) => engine.postMessage(line);
// Every go is answered by one bestmove, in order: an answer is stale while
// a later go is still unanswered (a search cut short by a new game).
let searchesStarted = 0;
let searchesAnswered = 0;
const go = (limits) => {
  searchesStarted++;
  send('go ' + limits);
};

// For tests and the console: every line the engine wrote, in order.
const engineLines = [];
window.quillDemo = { engine, send, game, board, engineLines, state: () => mode };

send('uci');
send('isready');

function onEngineLine(line) {
  engineLines.push(line);
  if (line === 'readyok' && mode === 'loading') {
    newGame(COLOR.white);
  } else if (line.startsWith('info ') && searchesAnswered === searchesStarted - 1) {
    showThinking(line);
  } else if (line.startsWith('bestmove ')) {
    if (++searchesAnswered === searchesStarted) onBestMove(line.split(' ')[1]);
  }
}

function newGame(color) {
  if (mode === 'engine' || mode === 'analysing') send('stop');
  game.reset();
  humanColor = color;
  board.setOrientation(color);
  board.setPosition(game.fen(), false);
  clearThinking();
  showMoves();
  if (color === COLOR.white) {
    awaitHuman();
  } else {
    askEngine();
  }
}

function awaitHuman() {
  if (game.isGameOver()) return gameOver();
  mode = 'human';
  setStatus('Your move.');
  board.enableMoveInput(onMoveInput, humanColor);
}

function onMoveInput(event) {
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted:
      return game.moves({ square: event.squareFrom }).length > 0;
    case INPUT_EVENT_TYPE.validateMoveInput: {
      const candidates = game.moves({ square: event.squareFrom, verbose: true }).filter((m) => m.to === event.squareTo);
      if (candidates.length === 0) return false;
      if (candidates.some((m) => m.promotion)) {
        board.showPromotionDialog(event.squareTo, humanColor, (result) => {
          if (result && result.piece) playHumanMove(event.squareFrom, event.squareTo, result.piece.charAt(1));
          else board.setPosition(game.fen(), true);
        });
        return true;
      }
      playHumanMove(event.squareFrom, event.squareTo);
      return true;
    }
    default:
      return true;
  }
}

function playHumanMove(from, to, promotion) {
  game.move({ from, to, promotion });
  board.disableMoveInput();
  board.setPosition(game.fen(), true);
  showMoves();
  askEngine();
}

function positionCommand() {
  const moves = game.history({ verbose: true }).map((m) => m.from + m.to + (m.promotion || ''));
  return 'position startpos' + (moves.length ? ' moves ' + moves.join(' ') : '');
}

function askEngine() {
  if (game.isGameOver()) return gameOver();
  mode = 'engine';
  setStatus('Quill is thinking…');
  clearThinking();
  send(positionCommand());
  go('movetime ' + $('movetime').value);
}

function onBestMove(text) {
  if (mode === 'analysing' || mode === 'stopping') {
    // The analysis ended; the move it names is only advice.
    setStatus('Analysis stopped. Best: ' + text + '. Your move.');
    mode = 'human';
    $('analyse').textContent = 'Analyse';
    board.enableMoveInput(onMoveInput, humanColor);
    return;
  }
  if (mode !== 'engine') return;
  const move = game.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text.charAt(4) || undefined });
  board.setPosition(game.fen(), true);
  showMoves();
  setStatus('Quill played ' + move.san + '.');
  awaitHuman();
  if (mode === 'human') setStatus('Quill played ' + move.san + '. Your move.');
}

function gameOver() {
  mode = 'over';
  board.disableMoveInput();
  let result = 'Draw.';
  if (game.isCheckmate()) result = (game.turn() === 'w' ? 'Black' : 'White') + ' wins by checkmate.';
  else if (game.isStalemate()) result = 'Draw by stalemate.';
  else if (game.isThreefoldRepetition()) result = 'Draw by repetition.';
  else if (game.isInsufficientMaterial()) result = 'Draw: insufficient material.';
  setStatus('Game over. ' + result);
}

$('new-white').onclick = () => newGame(COLOR.white);
$('new-black').onclick = () => newGame(COLOR.black);
$('analyse').onclick = () => {
  if (mode === 'human') {
    mode = 'analysing';
    board.disableMoveInput();
    clearThinking();
    $('analyse').textContent = 'Stop';
    setStatus('Analysing…');
    send(positionCommand());
    go('infinite');
  } else if (mode === 'analysing') {
    mode = 'stopping';
    send('stop');
  }
};

// ---- the thinking panel -------------------------------------------------------

function showThinking(line) {
  const words = line.split(' ');
  const field = (name) => {
    const i = words.indexOf(name);
    return i >= 0 ? words[i + 1] : undefined;
  };
  if (field('depth') !== undefined) $('depth').textContent = field('depth');
  const i = words.indexOf('score');
  if (i >= 0) {
    const value = Number(words[i + 2]);
    // Scores are from the side to move; shown from White's side.
    const sign = game.turn() === 'w' ? 1 : -1;
    $('score').textContent = words[i + 1] === 'mate'
      ? 'mate in ' + Math.abs(value) + (value * sign > 0 ? ' for White' : ' for Black')
      : ((value * sign) / 100).toFixed(2);
  }
  if (field('nodes') !== undefined) $('nodes').textContent = Number(field('nodes')).toLocaleString('en');
  if (field('nps') !== undefined) $('nps').textContent = Math.round(Number(field('nps')) / 1000).toLocaleString('en') + ' kN/s';
  const pv = words.indexOf('pv');
  if (pv >= 0) $('pv').textContent = sanLine(words.slice(pv + 1));
}

// A line in coordinate notation, written in the notation people read.
function sanLine(moves) {
  const copy = new Chess(game.fen());
  const out = [];
  for (const m of moves) {
    let move;
    try {
      move = copy.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m.charAt(4) || undefined });
    } catch {
      move = null;
    }
    if (!move) {
      out.push(m);
      break;
    }
    out.push(move.san);
  }
  return out.join(' ');
}

function clearThinking() {
  for (const id of ['depth', 'score', 'nodes', 'nps', 'pv']) $(id).textContent = '–';
}

function showMoves() {
  const history = game.history();
  const list = $('moves');
  list.textContent = '';
  for (let i = 0; i < history.length; i += 2) {
    const item = document.createElement('li');
    item.textContent = history[i] + (history[i + 1] ? ' ' + history[i + 1] : '');
    list.appendChild(item);
  }
}

function setStatus(text) {
  $('status').textContent = text;
}

$('isolation').textContent = self.crossOriginIsolated
  ? 'This page is cross-origin isolated.'
  : 'This page is not cross-origin isolated; the engine does not need it.';
