// The pool's logic over engines whose answers the test gives: order, the
// queue's limit, aborts while queued, and an engine that fails mid-search.
//
//   node --test test/unit/       (from web/)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Engine } from '../../src/engine.js';
import { createPoolWith, PoolBusyError } from '../../src/pool.js';

// A factory of engines that answer each go when the test says: answer(i)
// gives engine i's running search the move named in its go's position.
function fakeEngines({ failToStart = 0 } = {}) {
  const engines = [];
  let starts = 0;
  const create = async () => {
    starts++;
    if (starts <= failToStart) throw new Error('quill-chess: could not start');
    const sent = [];
    const engine = new Engine({ send: (line) => sent.push(line), close() {} });
    const ready = engine.start();
    engine.receive('uciok');
    engine.receive('readyok');
    engines.push({ engine, sent });
    return ready;
  };
  // The newest position this engine was given, as the move it "finds".
  const answer = (i, move) => {
    engines[i].engine.receive('info depth 3 score cp 1 nodes 10 pv ' + move);
    engines[i].engine.receive(`bestmove ${move}`);
  };
  return { create, engines, answer, starts: () => starts };
}

const tick = () => new Promise((resolve) => setImmediate(resolve));

test('requests queue in order, and each is searched in full by the next free engine', async () => {
  const fake = fakeEngines();
  const pool = await createPoolWith(fake.create, { size: 2 });
  const results = [1, 2, 3, 4].map((n) => pool.bestMove({ depth: n }));
  await tick();
  // Two run, two wait; no stop is ever sent.
  assert.deepEqual(fake.engines.map(({ sent }) => sent.filter((line) => line.startsWith('go'))), [['go depth 1'], ['go depth 2']]);
  assert.deepEqual(pool.stats(), { size: 2, ready: 2, busy: 2, queued: 2, searches: 0, failures: 0, restarts: 0 });
  fake.answer(1, 'b1c3');
  await tick();
  assert.equal(fake.engines[1].sent.at(-1), 'go depth 3');
  fake.answer(0, 'a2a3');
  fake.answer(1, 'c2c3');
  await tick();
  fake.answer(0, 'd2d4');
  assert.deepEqual((await Promise.all(results)).map((r) => [r.move, r.interrupted]),
    [['a2a3', false], ['b1c3', false], ['c2c3', false], ['d2d4', false]]);
  for (const { sent } of fake.engines) assert.ok(!sent.includes('stop'));
  assert.equal(pool.stats().searches, 4);
  await pool.close();
});

test('a full queue rejects at once; an abort while queued takes the request out', async () => {
  const fake = fakeEngines();
  const pool = await createPoolWith(fake.create, { size: 1, maxQueue: 2 });
  const running = pool.bestMove({ depth: 1 });
  const controller = new AbortController();
  const aborted = pool.bestMove({ depth: 2, signal: controller.signal });
  const third = pool.bestMove({ depth: 3 });
  await assert.rejects(pool.bestMove({ depth: 4 }), PoolBusyError);
  controller.abort();
  await assert.rejects(aborted, { name: 'AbortError' });
  assert.equal(pool.stats().queued, 1);
  await assert.rejects(pool.bestMove({ depth: 0 }), TypeError);
  fake.answer(0, 'e2e4');
  await tick();
  assert.equal(fake.engines[0].sent.at(-1), 'go depth 3');
  fake.answer(0, 'd2d4');
  assert.deepEqual([(await running).move, (await third).move], ['e2e4', 'd2d4']);
  await pool.close();
  await assert.rejects(pool.bestMove(), /the pool is closed/);
});

test('an engine that fails mid-search is replaced, its request tried again, the queue kept', async () => {
  const fake = fakeEngines();
  const pool = await createPoolWith(fake.create, { size: 1 });
  const first = pool.bestMove({ depth: 5 });
  const second = pool.bestMove({ depth: 6 });
  await tick();
  fake.engines[0].engine.fail(new Error('quill-chess: the engine ended with status 1'));
  await tick();
  await tick();
  assert.equal(fake.engines.length, 2);
  assert.equal(fake.engines[1].sent.at(-1), 'go depth 5');
  fake.answer(1, 'g1f3');
  await tick();
  fake.answer(1, 'b1c3');
  assert.deepEqual([(await first).move, (await second).move], ['g1f3', 'b1c3']);
  assert.deepEqual(pool.stats(), { size: 1, ready: 1, busy: 0, queued: 0, searches: 2, failures: 1, restarts: 1 });
  // A request whose engine fails twice is rejected with the failure.
  const unlucky = pool.bestMove({ depth: 7 });
  await tick();
  fake.engines[1].engine.fail(new Error('crash one'));
  await tick();
  await tick();
  fake.engines[2].engine.fail(new Error('crash two'));
  await assert.rejects(unlucky, /crash two/);
  await pool.close();
});

test('a pool whose engines cannot start fails as createEngine does', async () => {
  const fake = fakeEngines({ failToStart: 1 });
  await assert.rejects(createPoolWith(fake.create, { size: 2 }), /could not start/);
  await assert.rejects(createPoolWith(fake.create, { sizes: 2 }), /no option "sizes"/);
  await assert.rejects(createPoolWith(fake.create, { size: 0 }), /size must be/);
});
