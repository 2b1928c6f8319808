// The built package under Node (dist/node.mjs and dist/node.cjs), against
// the real engine: what the scripted tests cannot show.
//
//   node --test test/unit/       (from web/, after the build)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { createEngine, EngineQuitError } from '../../dist/node.mjs';

const require = createRequire(import.meta.url);

test('the engine\'s mate scores arrive as moves to mate, for the side to move', async () => {
  const engine = await createEngine();
  try {
    const mating = await engine.bestMove({ fen: '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', depth: 4 });
    assert.deepEqual([mating.move, mating.score], ['d1d8', { mate: 1 }]);
    // Black's only move is Kb8, and Rh8 mates.
    const mated = await engine.bestMove({ fen: 'k7/8/1K6/8/8/8/8/7R b - - 0 1', depth: 4 });
    assert.deepEqual([mated.move, mated.score], ['a8b8', { mate: -1 }]);
    const over = await engine.bestMove({ fen: '3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 1 1', depth: 2 });
    assert.equal(over.move, null);
  } finally {
    await engine.quit();
  }
});

test('a seed replays a level\'s moves, whatever was asked before', async () => {
  const engine = await createEngine();
  try {
    const moves = ['e2e4', 'e7e5', 'g1f3', 'b8c6'];
    const first = [];
    for (let seed = 0; seed < 6; seed++) first.push((await engine.bestMove({ moves, level: 1, seed })).move);
    await engine.bestMove({ fen: '8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1', depth: 5 });
    const again = [];
    for (let seed = 0; seed < 6; seed++) again.push((await engine.bestMove({ moves, level: 1, seed })).move);
    assert.deepEqual(again, first);
    // Level 1 does not always play the same move.
    assert.ok(new Set(first).size > 1, first.join(' '));
  } finally {
    await engine.quit();
  }
});

test('quit rejects a running search', async () => {
  const engine = await createEngine();
  const running = assert.rejects(engine.bestMove({ movetime: 60000 }), EngineQuitError);
  await engine.quit();
  await running;
});

test('require gives createEngine, which also carries the rest of the API', async () => {
  const quill = require('../../dist/node.cjs');
  assert.equal(quill, quill.createEngine);
  assert.equal(quill.default, quill.createEngine);
  assert.equal(quill.MAX_LEVEL, 8);
  const engine = await quill();
  assert.equal(engine.name, 'Quill');
  await engine.quit();
});
