// quill.js loaded as a Node module, with import and with require: the
// postMessage/onmessage pair of a worker, over an engine in a worker thread.
// The caller's event loop keeps running while the engine searches, so info
// lines arrive during "go infinite" and a "stop" posted from a timer ends it.
//
//   node test/node-api.mjs       (from web/, after the build)
import { createRequire } from 'node:module';
import createEngine from '../dist/quill.js';
import { check, finish } from './check.mjs';

const require = createRequire(import.meta.url);
// Resolves with the first line that matches, or null after timeoutMillis.
// The waits below allow 30 s: long enough that only a hung engine, never a
// slow or busy machine, runs out of them.
function waitFor(engine, pattern, timeoutMillis) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => { engine.waiters.delete(test); resolve(null); }, timeoutMillis);
    const test = (line) => {
      if (!pattern.test(line)) return false;
      clearTimeout(timer);
      resolve(line);
      return true;
    };
    engine.waiters.add(test);
  });
}

function start(factory) {
  const engine = factory();
  engine.lines = [];
  engine.waiters = new Set();
  engine.onmessage = (event) => {
    engine.lines.push(event.data);
    for (const test of engine.waiters) if (test(event.data)) engine.waiters.delete(test);
  };
  return engine;
}

check(typeof createEngine === 'function' && require('../dist/quill.js') === createEngine,
  'import and require give the same engine factory');

const engine = start(createEngine);
engine.postMessage('uci');
check(await waitFor(engine, /^uciok$/, 30000) !== null && engine.lines.includes('id name Quill'),
  'uci is answered with the identification and uciok');

engine.postMessage('position startpos moves e2e4');
engine.postMessage('go infinite');
// The third iteration's line, however long a slow or busy machine takes to
// get there: lines come as the search makes them, not at its end.
const third = await waitFor(engine, /^info depth 3 score /, 30000);
const infos = engine.lines.filter((line) => line.startsWith('info depth')).length;
check(third !== null && !engine.lines.some((line) => line.startsWith('bestmove')),
  `${infos} info lines reached the caller while go infinite ran`);
// The time a stop takes, the best of three: a busy machine can hold up any
// one of them.
let best = null;
let stopMillis = Infinity;
for (let i = 0; i < 3; i++) {
  if (i > 0) {
    engine.postMessage('go infinite');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const sent = performance.now();
  engine.postMessage('stop');
  best = await waitFor(engine, /^bestmove /, 30000);
  if (best === null) break;
  stopMillis = Math.min(stopMillis, performance.now() - sent);
}
check(best !== null && stopMillis < 100, `stop answered with "${best}" in ${stopMillis.toFixed(1)} ms (the best of three)`);

// A second engine is a separate instance: its position is its own.
const second = start(createEngine);
second.postMessage('position fen 7k/8/6K1/8/8/8/8/Q7 w - - 0 1');
second.postMessage('go depth 3');
engine.postMessage('isready');
const [mate, ready] = await Promise.all([waitFor(second, /^bestmove /, 30000), waitFor(engine, /^readyok$/, 30000)]);
check(mate === 'bestmove a1a8' && ready === 'readyok', `two engines side by side: "${mate}", "${ready}"`);

const exited = new Promise((resolve) => { engine.onexit = resolve; });
engine.postMessage('quit');
second.terminate();
const status = await Promise.race([exited, new Promise((r) => setTimeout(() => r('none'), 3000))]);
check(status === 0, `quit ends the engine with status ${status}, and not the caller`);

finish('node module');
