// quill-chess as a Node program meets it, installed from the packed tarball:
// scripts/web-tests.sh copies this file into the folder the tarball was
// installed in and runs it there with node --test.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createRequire } from 'node:module';
import { promisify } from 'node:util';
import createDefault, { createEngine, EngineQuitError } from 'quill-chess';

const require = createRequire(import.meta.url);
const MATE_IN_ONE = '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1';
const START_MOVES = new Set(['a2a3', 'a2a4', 'b2b3', 'b2b4', 'c2c3', 'c2c4', 'd2d3', 'd2d4', 'e2e3', 'e2e4',
  'f2f3', 'f2f4', 'g2g3', 'g2g4', 'h2h3', 'h2h4', 'b1a3', 'b1c3', 'g1f3', 'g1h3']);

async function withEngine(fn) {
  const engine = await createEngine();
  try {
    return await fn(engine);
  } finally {
    await engine.quit();
  }
}

// Two requests answered as asked: the engine and its bookkeeping are whole.
async function answersCorrectly(engine) {
  const mate = await engine.bestMove({ fen: MATE_IN_ONE, depth: 3 });
  assert.deepEqual([mate.move, mate.score], ['d1d8', { mate: 1 }]);
  assert.ok(START_MOVES.has((await engine.bestMove({ depth: 2 })).move));
}

test('import, the default import and require give the same API, over one set of classes', () => {
  const quill = require('quill-chess');
  assert.equal(createDefault, createEngine);
  assert.equal(quill, createEngine);
  assert.equal(quill.EngineQuitError, EngineQuitError);
  assert.equal(require('quill-chess/package.json').version, '0.4.0');
});

test('a callback that throws is reported once, and every answer still goes where it belongs', async () => {
  const errors = [];
  const original = console.error;
  console.error = (...args) => errors.push(args[1]?.message);
  try {
    await withEngine(async (engine) => {
      assert.equal(engine.version, '0.4.0');
      // Throwing on the bestmove line itself.
      engine.onLine = (line) => { if (line.startsWith('bestmove')) throw new Error('onLine'); };
      const onInfo = () => { throw new Error('onInfo'); };
      assert.ok(START_MOVES.has((await engine.bestMove({ depth: 3, onInfo })).move));
      await answersCorrectly(engine);
      const analysis = engine.analyse({ moves: ['e2e4'] }, () => { throw new Error('analysis'); });
      await new Promise((resolve) => setTimeout(resolve, 200));
      assert.ok((await analysis.stop()).move);
      await answersCorrectly(engine);
    });
  } finally {
    console.error = original;
  }
  assert.deepEqual(errors, ['onInfo', 'onLine', 'analysis']);
});

test('aborting: before a search, during it and after it', async () => {
  await withEngine(async (engine) => {
    await assert.rejects(engine.bestMove({ depth: 5, signal: AbortSignal.abort() }), { name: 'AbortError' });
    const controller = new AbortController();
    const search = engine.bestMove({ movetime: 60000, signal: controller.signal });
    setTimeout(() => controller.abort(), 300);
    const started = performance.now();
    await assert.rejects(search, (error) => error instanceof DOMException && error.name === 'AbortError');
    assert.ok(performance.now() - started < 30000, 'the aborted search was not stopped');
    await answersCorrectly(engine);
    const later = new AbortController();
    assert.ok(START_MOVES.has((await engine.bestMove({ depth: 2, signal: later.signal })).move));
    later.abort();
    await answersCorrectly(engine);
    const watched = new AbortController();
    const analysis = engine.analyse({ signal: watched.signal }, () => watched.abort());
    await assert.rejects(new Promise((resolve, reject) => {
      watched.signal.addEventListener('abort', () => analysis.stop().then(resolve, reject));
    }), { name: 'AbortError' });
    await answersCorrectly(engine);
  });
});

test('the caller\'s event loop keeps its turns while the engine searches', async () => {
  await withEngine(async (engine) => {
    let turns = 0;
    const interval = setInterval(() => { turns++; }, 5);
    const started = performance.now();
    const result = await engine.bestMove({ movetime: 2000 });
    const millis = performance.now() - started;
    clearInterval(interval);
    assert.ok(START_MOVES.has(result.move));
    assert.ok(result.nodes > 0 && result.time > 0, JSON.stringify(result));
    // A search on the caller's thread would leave the interval no turn until
    // the answer; a quiet machine gives it some 400. Ten is a loop that was
    // served all along, however busy the machine.
    assert.ok(turns >= 10, `${turns} turns of a 5 ms interval in ${millis.toFixed(0)} ms`);
  });
});

test('two engines search at the same time', async () => {
  const { availableParallelism, cpus } = await import('node:os');
  // Processor time spent so far, in milliseconds: by every process (the
  // processors' busy time), and by this one, both engines' threads included.
  const busyMillis = () => cpus().reduce((sum, { times }) => sum + times.user + times.nice + times.sys + times.irq, 0);
  const ownMillis = () => { const { user, system } = process.cpuUsage(); return (user + system) / 1000; };
  const engines = await Promise.all([createEngine(), createEngine()]);
  try {
    // Each engine's completed iterations reported while the other had not
    // yet answered.
    const answered = [false, false];
    const overlapping = [0, 0];
    const [busyBefore, ownBefore] = [busyMillis(), ownMillis()];
    const started = performance.now();
    const results = await Promise.all(engines.map((engine, i) => engine.bestMove({
      movetime: 1000,
      onInfo: (info) => { if (info.pv && !answered[1 - i]) overlapping[i]++; },
    }).then((result) => { answered[i] = true; return result; })));
    const millis = performance.now() - started;
    const othersCores = (busyMillis() - busyBefore - (ownMillis() - ownBefore)) / millis;
    for (const result of results) assert.ok(START_MOVES.has(result.move));
    // One after the other, the engine that answered first would have done so
    // before the other had completed anything. Both make progress at once on
    // any machine, a busy one or one with a single processor included.
    assert.ok(overlapping.every((count) => count > 0),
      `completed iterations while the other engine searched: ${overlapping.join(' and ')}`);
    // Two 1 s searches end in little more than a second, where two processors
    // are free for them: one after the other, they would take 2 s at least.
    // Judged only when this process may use two processors and the other
    // processes left it two free meanwhile, less a tenth of one; else the
    // time is only reported.
    const cores = availableParallelism?.() ?? cpus().length;
    const free = cores >= 2 && cores - othersCores >= 1.9;
    console.log(`two 1 s searches took ${millis.toFixed(0)} ms; ${cores} processors, other processes kept `
      + `${othersCores.toFixed(2)} of them busy: ${free ? 'judged' : 'not judged'} by the time`);
    if (free) assert.ok(millis < 1900, `two 1 s searches took ${millis.toFixed(0)} ms`);
  } finally {
    await Promise.all(engines.map((engine) => engine.quit()));
  }
});

test('a script ends by itself, whether or not it calls quit', async () => {
  const run = promisify(execFile);
  for (const ending of ['await engine.quit();', '']) {
    const script = `import { createEngine } from 'quill-chess';
      const engine = await createEngine();
      console.log((await engine.bestMove({ depth: 3 })).move);
      ${ending}`;
    const { stdout } = await run(process.execPath, ['--input-type=module', '-e', script], { timeout: 30000 });
    assert.ok(START_MOVES.has(stdout.trim()), `${ending || 'no quit'}: ${stdout}`);
  }
  // require, never quitting, with an analysis stopped.
  const { stdout } = await run(process.execPath, ['-e', `
    require('quill-chess')().then(async (engine) => {
      const analysis = engine.analyse();
      await new Promise((resolve) => setTimeout(resolve, 100));
      console.log((await analysis.stop()).move);
    });`], { timeout: 30000 });
  assert.ok(START_MOVES.has(stdout.trim()), stdout);
});

test('quit rejects what is pending', async () => {
  const engine = await createEngine();
  const pending = assert.rejects(engine.bestMove({ movetime: 60000 }), EngineQuitError);
  await engine.quit();
  await pending;
});
