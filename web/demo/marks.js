// How much each move of a reviewed game lost, and the mark it earns. A move
// is judged by the winning chances it gave away, not by centipawns: a pawn
// lost at +8 changes nothing, the same pawn at 0.00 changes the game. The
// chances are White's share on the evaluation bar (whiteShare in game.js),
// so that the graph, the bar and the marks tell one story.
import { whiteShare } from './game.js';

// The least share of the game (0 to 1) a move must lose for each mark. From
// a level position, about 0.7 of a pawn given away is an inaccuracy, 1.5
// pawns a mistake, and a piece (2.75 pawns and more) a blunder; nearer a
// decided result the same material costs less, so it is marked less.
export const THRESHOLDS = [
  { mark: 'blunder', symbol: '??', loss: 0.25 },
  { mark: 'mistake', symbol: '?', loss: 0.14 },
  { mark: 'inaccuracy', symbol: '?!', loss: 0.07 },
];

// White's share in a reviewed position: from the engine's score (from the
// side to move), or from the end of the game on the board.
export function shareOf({ score, turn, ended }) {
  if (ended) return ended.winner === 'w' ? 1 : ended.winner === 'b' ? 0 : 0.5;
  return whiteShare(score, turn);
}

export function markFor(loss) {
  return THRESHOLDS.find((threshold) => loss >= threshold.loss) ?? null;
}

// shares[p]: White's share after p plies (0 = the start). firstSide: who
// moved first. Returns, for each move, { side, loss, mark } (mark null when
// the move was good enough).
export function judgeMoves(shares, firstSide) {
  const moves = [];
  for (let ply = 1; ply < shares.length; ply++) {
    const side = (ply - 1) % 2 === 0 ? firstSide : firstSide === 'w' ? 'b' : 'w';
    const change = shares[ply] - shares[ply - 1];
    const loss = Math.max(0, side === 'w' ? -change : change);
    moves.push({ side, loss, mark: markFor(loss)?.mark ?? null });
  }
  return moves;
}

// Each side's number of each mark.
export function countMarks(judged) {
  const counts = { w: { inaccuracy: 0, mistake: 0, blunder: 0 }, b: { inaccuracy: 0, mistake: 0, blunder: 0 } };
  for (const { side, mark } of judged) if (mark) counts[side][mark]++;
  return counts;
}
