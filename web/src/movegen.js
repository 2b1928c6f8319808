// The rules of chess, as far as the API needs them: reading a FEN, playing
// moves given in coordinate notation, and listing the legal moves. The API
// checks every position it sends (so that no text of a caller's ever reaches
// the engine as a command of its own), and the playing levels choose among
// the legal moves.
//
// A 0x88 board: square = rank * 16 + file, a1 = 0; off-board squares have
// the 0x88 bit set. Pieces are 'PNBRQK' for White and 'pnbrqk' for Black.

const KNIGHT = [33, 31, 18, 14, -14, -18, -31, -33];
const KING = [17, 16, 15, 1, -1, -15, -16, -17];
const BISHOP = [17, 15, -15, -17];
const ROOK = [16, 1, -1, -16];
const CASTLING = 'KQkq';

export const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

const squareName = (sq) => 'abcdefgh'[sq & 7] + (1 + (sq >> 4));
function parseSquare(text) {
  if (!/^[a-h][1-8]$/.test(text)) return -1;
  return (text.charCodeAt(1) - 49) * 16 + (text.charCodeAt(0) - 97);
}
const isWhite = (piece) => piece !== '' && piece === piece.toUpperCase();

// A position read from a FEN, or null when the text is not one Quill can
// play from: the board and side must be well formed, each side must have one
// king, and the side not to move must not be in check. Castling rights
// without their king and rook on the home squares are dropped, as is an en
// passant square no pawn could have passed.
export function parseFEN(fen) {
  if (typeof fen !== 'string' || fen.length > 100 || !/^[ -~]*$/.test(fen)) return null;
  const fields = fen.trim().split(/\s+/);
  if (fields.length < 2 || fields.length > 6) return null;
  const [placement, side, castling = '-', ep = '-', halfmove = '0', fullmove = '1'] = fields;
  const rows = placement.split('/');
  if (rows.length !== 8) return null;
  const board = new Array(128).fill('');
  for (let r = 0; r < 8; r++) {
    let file = 0;
    for (const c of rows[r]) {
      if (c >= '1' && c <= '8') file += Number(c);
      else if ('pnbrqkPNBRQK'.includes(c) && file < 8) board[(7 - r) * 16 + file++] = c;
      else return null;
    }
    if (file !== 8) return null;
  }
  if (side !== 'w' && side !== 'b') return null;
  if (!/^(-|K?Q?k?q?)$/.test(castling) || castling === '') return null;
  if (!/^(-|[a-h][36])$/.test(ep) || !/^\d{1,4}$/.test(halfmove) || !/^\d{1,4}$/.test(fullmove)) return null;
  const pos = { board, turn: side, castling: '', ep: -1, halfmove: Number(halfmove), fullmove: Math.max(1, Number(fullmove)) };
  const kings = board.filter((p) => p === 'K').length + 10 * board.filter((p) => p === 'k').length;
  if (kings !== 11) return null;
  for (let sq = 0; sq < 128; sq++) {
    if ((board[sq] === 'P' || board[sq] === 'p') && (sq >> 4 === 0 || sq >> 4 === 7)) return null;
  }
  const home = { K: [4, 7, 'K', 'R'], Q: [4, 0, 'K', 'R'], k: [116, 119, 'k', 'r'], q: [116, 112, 'k', 'r'] };
  for (const right of castling) {
    const [king, rook, k, r] = home[right] || [];
    if (board[king] === k && board[rook] === r) pos.castling += right;
  }
  if (ep !== '-') {
    const sq = parseSquare(ep);
    const pawn = side === 'w' ? 'p' : 'P';
    const behind = side === 'w' ? sq - 16 : sq + 16;
    if ((sq >> 4) === (side === 'w' ? 5 : 2) && board[behind] === pawn && board[sq] === '') pos.ep = sq;
  }
  if (inCheck(pos, side === 'w' ? 'b' : 'w')) return null;
  return pos;
}

// Each side's attackers by kind, as the board holds them.
const ATTACKERS = {
  w: { pawnSteps: [-15, -17], P: 'P', N: 'N', K: 'K', B: 'B', R: 'R', Q: 'Q' },
  b: { pawnSteps: [15, 17], P: 'p', N: 'n', K: 'k', B: 'b', R: 'r', Q: 'q' },
};

function slidesTo(board, sq, dirs, piece, queen) {
  for (const d of dirs) {
    for (let from = sq + d; !(from & 0x88); from += d) {
      const p = board[from];
      if (p === '') continue;
      if (p === piece || p === queen) return true;
      break;
    }
  }
  return false;
}

function stepsTo(board, sq, steps, piece) {
  for (const d of steps) {
    const from = sq + d;
    if (!(from & 0x88) && board[from] === piece) return true;
  }
  return false;
}

// Whether sq is attacked by the pieces of colour by ('w' or 'b').
function attacked(board, sq, by) {
  const a = ATTACKERS[by];
  return stepsTo(board, sq, a.pawnSteps, a.P) || stepsTo(board, sq, KNIGHT, a.N) || stepsTo(board, sq, KING, a.K)
    || slidesTo(board, sq, BISHOP, a.B, a.Q) || slidesTo(board, sq, ROOK, a.R, a.Q);
}

function kingSquare(board, colour) {
  return board.indexOf(colour === 'w' ? 'K' : 'k');
}

export function inCheck(pos, colour = pos.turn) {
  return attacked(pos.board, kingSquare(pos.board, colour), colour === 'w' ? 'b' : 'w');
}

// The pseudo-legal moves of the position; of the piece on one square only,
// when given one.
function pseudoLegal(pos, only = -1) {
  const { board, turn } = pos;
  const white = turn === 'w';
  const enemy = white ? 'b' : 'w';
  const mine = (p) => p !== '' && isWhite(p) === white;
  const theirs = (p) => p !== '' && isWhite(p) !== white;
  const moves = [];
  const add = (from, to, promotion = '') => moves.push({ from, to, promotion });
  const addPawn = (from, to) => {
    if (to >> 4 === 0 || to >> 4 === 7) for (const p of 'qrbn') add(from, to, p);
    else add(from, to);
  };
  for (let from = only < 0 ? 0 : only; from < (only < 0 ? 128 : only + 1); from++) {
    if (from & 0x88 || !mine(board[from])) continue;
    const kind = board[from].toUpperCase();
    if (kind === 'P') {
      const up = white ? 16 : -16;
      if (board[from + up] === '') {
        addPawn(from, from + up);
        const startRank = white ? 1 : 6;
        if (from >> 4 === startRank && board[from + 2 * up] === '') add(from, from + 2 * up);
      }
      for (const side of [-1, 1]) {
        const to = from + up + side;
        if (to & 0x88) continue;
        if (theirs(board[to])) addPawn(from, to);
        else if (to === pos.ep) add(from, to);
      }
      continue;
    }
    const steps = { N: KNIGHT, K: KING, B: BISHOP, R: ROOK, Q: KING }[kind];
    const slides = kind === 'B' || kind === 'R' || kind === 'Q';
    for (const d of steps) {
      for (let to = from + d; !(to & 0x88); to += d) {
        if (mine(board[to])) break;
        add(from, to);
        if (!slides || board[to] !== '') break;
      }
    }
  }
  // Castling: the squares between empty, and the king neither in check nor
  // passing through or landing on an attacked square.
  const rank = white ? 0 : 112;
  const rights = white ? ['K', 'Q'] : ['k', 'q'];
  if (only >= 0 && only !== rank + 4) return moves;
  if (pos.castling.includes(rights[0]) && board[rank + 5] === '' && board[rank + 6] === '' &&
      !attacked(board, rank + 4, enemy) && !attacked(board, rank + 5, enemy) && !attacked(board, rank + 6, enemy)) {
    add(rank + 4, rank + 6);
  }
  if (pos.castling.includes(rights[1]) && board[rank + 3] === '' && board[rank + 2] === '' && board[rank + 1] === '' &&
      !attacked(board, rank + 4, enemy) && !attacked(board, rank + 3, enemy) && !attacked(board, rank + 2, enemy)) {
    add(rank + 4, rank + 2);
  }
  return moves;
}

// The castling rights a move from or to a square takes away.
const CASTLING_LOST = { 0: 'Q', 7: 'K', 4: 'KQ', 112: 'q', 119: 'k', 116: 'kq' };

// The position after a move (a new object; pos is left as it was).
function play(pos, move) {
  const board = pos.board.slice();
  const { from, to, promotion } = move;
  const piece = board[from];
  const white = pos.turn === 'w';
  const kind = piece.toUpperCase();
  const capture = board[to] !== '' || (kind === 'P' && to === pos.ep);
  if (kind === 'P' && to === pos.ep) board[to + (white ? -16 : 16)] = '';
  if (kind === 'K' && Math.abs(to - from) === 2) {
    const rookFrom = to > from ? from + 3 : from - 4;
    board[(from + to) >> 1] = board[rookFrom];
    board[rookFrom] = '';
  }
  board[to] = promotion ? (white ? promotion.toUpperCase() : promotion) : piece;
  board[from] = '';
  let castling = pos.castling;
  if (castling !== '') {
    for (const sq of [from, to]) {
      const lost = CASTLING_LOST[sq];
      if (lost !== undefined) castling = [...castling].filter((right) => !lost.includes(right)).join('');
    }
  }
  return {
    board,
    turn: white ? 'b' : 'w',
    castling,
    ep: kind === 'P' && Math.abs(to - from) === 32 ? (from + to) >> 1 : -1,
    halfmove: kind === 'P' || capture ? 0 : pos.halfmove + 1,
    fullmove: pos.fullmove + (white ? 0 : 1),
  };
}

// The legal moves of the position, in coordinate notation ("e2e4", "e7e8q").
export function legalMoves(pos) {
  const result = [];
  for (const move of pseudoLegal(pos)) {
    const next = play(pos, move);
    if (!inCheck(next, pos.turn)) result.push(squareName(move.from) + squareName(move.to) + move.promotion);
  }
  return result;
}

// The position after a legal move given in coordinate notation, or null when
// the text is not a legal move of the position.
export function playMove(pos, text) {
  if (typeof text !== 'string' || !/^[a-h][1-8][a-h][1-8][qrbn]?$/.test(text)) return null;
  const from = parseSquare(text.slice(0, 2));
  const to = parseSquare(text.slice(2, 4));
  const promotion = text.slice(4);
  // Only the one move is played and tested, not every move of the position:
  // long games are replayed on the caller's thread.
  const move = pseudoLegal(pos, from).find((m) => m.from === from && m.to === to && m.promotion === promotion);
  if (move === undefined) return null;
  const next = play(pos, move);
  return inCheck(next, pos.turn) ? null : next;
}

// Leaf nodes of the move tree to depth, for testing the rules against
// published counts.
export function perft(pos, depth) {
  if (depth === 0) return 1;
  let total = 0;
  for (const move of pseudoLegal(pos)) {
    const next = play(pos, move);
    if (!inCheck(next, pos.turn)) total += perft(next, depth - 1);
  }
  return total;
}
