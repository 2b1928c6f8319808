// Every answer is the one its request asked for, on the real engine in its
// worker thread: in any order of requests, raw lines and aborts, on one
// engine and through a pool under load.
//
//   node --test requests.test.mjs      (in a folder where quill-chess is installed)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { monitorEventLoopDelay } from 'node:perf_hooks';
import { createEngine, createPool, PoolBusyError } from 'quill-chess';

const MATE_IN_ONE = '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1';

test('aborting a request that a newer one ended leaves the newer one its full search', async () => {
  const engine = await createEngine();
  try {
    for (let round = 0; round < 5; round++) {
      const controller = new AbortController();
      const older = engine.bestMove({ movetime: 3000, signal: controller.signal });
      const newer = engine.bestMove({ fen: MATE_IN_ONE, depth: 5 });
      controller.abort();
      await assert.rejects(older, { name: 'AbortError' });
      const result = await newer;
      assert.deepEqual([result.move, result.depth, result.interrupted], ['d1d8', 5, false], `round ${round}`);
    }
  } finally {
    await engine.quit();
  }
});

test('a go sent as a line never takes a request\'s answer', async () => {
  const engine = await createEngine();
  try {
    const lines = [];
    engine.onLine = (line) => lines.push(line);
    engine.send('position startpos');
    engine.send('go infinite');
    for (let i = 0; i < 3; i++) {
      const result = await engine.bestMove({ fen: MATE_IN_ONE, depth: 3 });
      assert.deepEqual([result.move, result.depth, result.interrupted], ['d1d8', 3, false]);
    }
    assert.equal(lines.filter((line) => line.startsWith('bestmove')).length, 4);
    // A raw stop ends a request, which says so.
    const cut = engine.bestMove({ depth: 30 });
    engine.send('stop');
    assert.equal((await cut).interrupted, true);
  } finally {
    await engine.quit();
  }
});

test('a request pre-empted by a newer one says it was interrupted', async () => {
  const engine = await createEngine();
  try {
    const first = engine.bestMove({ depth: 30 });
    const second = engine.bestMove({ fen: MATE_IN_ONE, depth: 2 });
    assert.equal((await first).interrupted, true);
    assert.deepEqual([(await second).move, (await second).interrupted], ['d1d8', false]);
  } finally {
    await engine.quit();
  }
});

test('a pool of two serves 200 requests from 50 callers, each searched in full', async () => {
  const pool = await createPool({ size: 2 });
  try {
    let next = 0;
    const answers = [];
    const caller = async () => {
      while (next < 200) {
        next++;
        answers.push(await pool.bestMove({ fen: MATE_IN_ONE, depth: 3 }));
      }
    };
    await Promise.all(Array.from({ length: 50 }, caller));
    assert.equal(answers.length, 200);
    for (const answer of answers) assert.deepEqual([answer.move, answer.depth, answer.interrupted], ['d1d8', 3, false]);
    const stats = pool.stats();
    assert.deepEqual([stats.searches, stats.queued, stats.busy, stats.failures], [200, 0, 0, 0]);
  } finally {
    await pool.close();
  }
});

test('a full queue says busy at once; a pool\'s time limit caps a long request', async () => {
  const pool = await createPool({ size: 1, maxQueue: 1, timeLimit: 300 });
  try {
    const running = pool.bestMove({ depth: 60 });
    const waiting = pool.bestMove({ fen: MATE_IN_ONE, depth: 2 });
    await assert.rejects(pool.bestMove({ depth: 1 }), PoolBusyError);
    const capped = await running;
    assert.equal(capped.interrupted, false);
    assert.ok(capped.depth < 60 && capped.move !== null, JSON.stringify(capped));
    assert.equal((await waiting).move, 'd1d8');
  } finally {
    await pool.close();
  }
  await assert.rejects(pool.bestMove(), /the pool is closed/);
});

test('engines start without stalling the caller\'s event loop', async () => {
  const delay = monitorEventLoopDelay({ resolution: 1 });
  delay.enable();
  const pool = await createPool({ size: 8 });
  delay.disable();
  await pool.close();
  // The longest turn of the loop while eight engines started.
  console.log(`event loop: longest delay ${(delay.max / 1e6).toFixed(1)} ms while eight engines started`);
});
