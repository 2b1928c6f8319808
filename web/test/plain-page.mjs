// The promise API on a plain page (no cross-origin isolation) in headless
// Chromium, where each search runs in a worker that hears nothing until it is
// done (quill-direct) and is ended by ending the worker: a stop, an abort, a
// request that pre-empts another, isready and raw lines during a search, a
// stop before the first iteration completes, and a quit. Every answer must be
// a legal move of its own request's position, one answer to each request.
//
//   node test/plain-page.mjs     (from web/, after the build)
import { fileURLToPath } from 'node:url';
import { launchChromium, serve } from './serve.mjs';
import { check, finish } from './check.mjs';
import { legalMoves, parseFEN, playMove, START_FEN } from '../src/movegen.js';

const root = fileURLToPath(new URL('..', import.meta.url));
const site = await serve(root);
const browser = await launchChromium();
if (browser === null) process.exit(0);   // skipped, loudly; under CI launchChromium has failed the run

const AFTER_E4 = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
const MATE_IN_ONE = '6k1/5ppp/8/8/8/8/8/3Q2K1 w - - 0 1';
const isLegal = (fen, move) => typeof move === 'string' && legalMoves(parseFEN(fen)).includes(move)
  && playMove(parseFEN(fen), move) !== null;

try {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => { if (['error', 'warning'].includes(message.type())) problems.push(message.text()); });
  await page.goto(`${site.url}/test/speed.html`);
  const result = await page.evaluate(async ([afterE4, mateInOne]) => {
    const { createEngine } = await import('/dist/index.mjs');
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const workers = [];
    const NativeWorker = Worker;
    // Counts the workers the package starts, and which are still running.
    globalThis.Worker = class extends NativeWorker {
      constructor(...args) { super(...args); this.alive = true; workers.push(this); }
      terminate() { this.alive = false; super.terminate(); }
    };
    const out = { isolated: crossOriginIsolated };
    const engine = await createEngine();
    const lines = [];
    engine.onLine = (line) => lines.push(line);

    // A stop, in the middle of an analysis: the last completed iteration.
    const analysis = engine.analyse({ fen: afterE4 });
    await pause(300);
    engine.send('isready');
    await pause(20);
    out.readyDuring = lines.filter((line) => line === 'readyok').length;
    out.workersBeforeStop = workers.length;
    const stopAt = performance.now();
    out.stopped = await analysis.stop();
    out.stopMillis = performance.now() - stopAt;
    out.lastIteration = lines.filter((line) => / score .* pv /.test(line)).at(-1);

    // Requests that pre-empt each other: each answers its own position.
    const first = engine.bestMove({ movetime: 60000 });
    await pause(100);
    const second = engine.bestMove({ fen: afterE4, movetime: 60000 });
    const third = engine.bestMove({ fen: mateInOne, depth: 4 });
    out.preempted = await Promise.all([first, second, third]);

    // An abort during a search and one before its first iteration, then
    // the next request is answered as ever.
    const controller = new AbortController();
    const aborted = engine.bestMove({ movetime: 60000, signal: controller.signal });
    setTimeout(() => controller.abort(), 100);
    out.aborted = await aborted.then(() => 'resolved', (error) => error.name);
    const early = new AbortController();
    const abortedEarly = engine.bestMove({ fen: afterE4, movetime: 60000, signal: early.signal });
    early.abort();
    out.abortedEarly = await abortedEarly.then(() => 'resolved', (error) => error.name);
    out.afterAborts = await engine.bestMove({ fen: mateInOne, depth: 3 });

    // Stopped at once, before any iteration: the engine's own move.
    const instant = engine.analyse({ fen: afterE4 });
    out.instant = await instant.stop();

    // A raw position line ends a search, whose answer still comes first.
    const raw = engine.bestMove({ movetime: 60000 });
    await pause(50);
    engine.send('position startpos');
    out.raw = await raw;
    out.bestmoves = lines.filter((line) => line.startsWith('bestmove')).length;
    out.workers = workers.length;
    await engine.quit();
    out.alive = workers.filter((worker) => worker.alive).length;
    return out;
  }, [AFTER_E4, MATE_IN_ONE]);

  check(result.isolated === false, 'the page is not cross-origin isolated');
  check(result.readyDuring === 1 && result.workersBeforeStop === 1,
    `isready during a search answered readyok (${result.readyDuring}) and left the search running (${result.workersBeforeStop} worker)`);
  const lastMove = result.lastIteration?.split(' pv ')[1]?.split(' ')[0];
  check(isLegal(AFTER_E4, result.stopped.move) && result.stopped.move === lastMove && result.stopped.depth > 1 && !result.stopped.interrupted,
    `stop() answered the last completed iteration's move ${result.stopped.move} (depth ${result.stopped.depth}) in ${result.stopMillis.toFixed(1)} ms`);
  check(result.stopMillis < 100, `stop() resolved within 100 ms (${result.stopMillis.toFixed(1)} ms)`);
  const [a, b, c] = result.preempted;
  check(isLegal(START_FEN, a.move) && a.interrupted && isLegal(AFTER_E4, b.move) && b.interrupted && c.move === 'd1d8' && !c.interrupted,
    `pre-empted requests each answered in their own position: ${a.move}, ${b.move} (interrupted), then ${c.move}`);
  check(result.aborted === 'AbortError' && result.abortedEarly === 'AbortError' && result.afterAborts.move === 'd1d8',
    `aborts during and before a search: ${result.aborted}, ${result.abortedEarly}; then ${result.afterAborts.move}`);
  check(isLegal(AFTER_E4, result.instant.move), `a stop before any iteration still answers a legal move (${result.instant.move})`);
  check(isLegal(START_FEN, result.raw.move) && result.raw.interrupted, `a raw line ended a search, answered ${result.raw.move}`);
  check(result.bestmoves === 9, `one bestmove for each of the 9 searches (${result.bestmoves})`);
  check(result.alive === 0, `every worker ended with quit (${result.workers} started)`);
  check(problems.length === 0, `no errors or warnings on the page${problems.length ? `: ${problems.join('; ')}` : ''}`);
} finally {
  await browser.close();
  site.close();
}
finish('plain page');
