// Playing levels for people. Level 8 is the engine at full strength for the
// time given. Below it a level searches less (a depth or a node count) and,
// with some probability, chooses only among a random part of the legal moves
// (the engine's searchmoves), so that it now and then misses the one move
// that holds: the kind of mistake a beginner can learn to punish.
//
// The chance is drawn from a generator seeded by the caller's seed and the
// position, so a seed replays the same moves in the same positions whatever
// was asked before.

export const MAX_LEVEL = 8;

// depth or nodes: the search's limit. blunder: the chance of choosing among
// a random part of the moves, keep: the share of the legal moves in that part.
export const LEVELS = Object.freeze([
  null,
  Object.freeze({ depth: 2, blunder: 0.5, keep: 0.2 }),
  Object.freeze({ depth: 2, blunder: 0.25, keep: 0.3 }),
  Object.freeze({ depth: 3, blunder: 0.22, keep: 0.4 }),
  Object.freeze({ nodes: 40000, blunder: 0.07, keep: 0.5 }),
  Object.freeze({ nodes: 100000, blunder: 0.04, keep: 0.5 }),
  Object.freeze({ nodes: 400000, blunder: 0.02, keep: 0.5 }),
  Object.freeze({ nodes: 1200000, blunder: 0.01, keep: 0.5 }),
  Object.freeze({ blunder: 0, keep: 1 }),
]);

// A 32-bit hash of text mixed with seed (FNV-1a, then a final avalanche).
function hash(seed, text) {
  let h = (0x811c9dc5 ^ seed) >>> 0;
  for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193) >>> 0;
  h ^= h >>> 16;
  h = Math.imul(h, 0x85ebca6b) >>> 0;
  h ^= h >>> 13;
  return h >>> 0;
}

// mulberry32: small, fast, and good enough to choose moves with.
export function generator(seed, text = '') {
  let state = hash(seed >>> 0, text);
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// What a level searches in a position: its depth or node limit, and the
// moves it may choose from (null: all of them). positionKey names the
// position (its FEN and moves); legal lists its legal moves.
export function levelSearch(level, seed, positionKey, legal) {
  const settings = LEVELS[level];
  const plan = { depth: settings.depth ?? null, nodes: settings.nodes ?? null, searchMoves: null };
  if (settings.blunder === 0 || legal.length < 2) return plan;
  const random = generator(seed, positionKey);
  if (random() >= settings.blunder) return plan;
  const moves = legal.slice();
  for (let i = moves.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [moves[i], moves[j]] = [moves[j], moves[i]];
  }
  // Always a real choice among at least two moves, never the whole list.
  const count = Math.min(moves.length - 1, Math.max(2, Math.round(settings.keep * moves.length)));
  plan.searchMoves = moves.slice(0, count);
  return plan;
}
