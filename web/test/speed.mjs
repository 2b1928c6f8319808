// Search speed in Chromium against the native engine, in one run: the same
// fixed-depth searches (the same tree, node for node) through the package's
// API on a static page and through the native engine's pipes, interleaved,
// and the ratio of their nodes a second. Also the time from the page's
// createEngine() call to the engine being ready.
//
//   node test/speed.mjs NATIVE_ENGINE [ROUNDS]     (from web/, after the build)
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { launchChromium, serve } from './serve.mjs';

const [native, roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg ?? 5);
const SEARCHES = [
  { fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', depth: 6 },
  { fen: 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1', depth: 5 },
  { fen: 'r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4', depth: 6 },
  { fen: '8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1', depth: 9 },
];

// The native engine: each search's nodes and wall time, from go to bestmove.
async function nativeRun() {
  const child = spawn(native, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const queue = [];
  let waiter = null;
  lines.on('line', (line) => { queue.push(line); if (waiter) waiter(); });
  const next = async () => {
    while (queue.length === 0) await new Promise((resolve) => { waiter = resolve; });
    return queue.shift();
  };
  const results = [];
  for (const { fen, depth } of SEARCHES) {
    child.stdin.write(`position fen ${fen}\n`);
    const started = performance.now();
    child.stdin.write(`go depth ${depth}\n`);
    let nodes = 0;
    for (let line = await next(); !line.startsWith('bestmove'); line = await next()) {
      const found = line.match(/ nodes (\d+)/);
      if (found) nodes = Number(found[1]);
    }
    results.push({ nodes, millis: performance.now() - started });
  }
  child.stdin.end('quit\n');
  return results;
}

const site = await serve(fileURLToPath(new URL('..', import.meta.url)));
const browser = await launchChromium();
if (browser === null) process.exit(0);
const page = await browser.newPage();
await page.goto(`${site.url}/test/speed.html`);

// In the page: one fresh engine; each search's nodes and time, measured on
// the page from the request to its answer.
async function browserRun() {
  return page.evaluate(async (searches) => {
    const { createEngine } = await import('/dist/index.mjs');
    const started = performance.now();
    const engine = await createEngine();
    const readyMillis = performance.now() - started;
    const results = [];
    for (const { fen, depth } of searches) {
      let nodes = 0;
      const begun = performance.now();
      await engine.bestMove({ fen, depth, onInfo: (info) => { if (info.nodes) nodes = info.nodes; } });
      results.push({ nodes, millis: performance.now() - begun });
    }
    await engine.quit();
    return { readyMillis, results };
  }, SEARCHES);
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ratios = [];
const readies = [];
try {
  for (let round = 1; round <= rounds; round++) {
    const nat = await nativeRun();
    const web = await browserRun();
    readies.push(web.readyMillis);
    const nodes = (runs) => runs.reduce((sum, run) => sum + run.nodes, 0);
    const millis = (runs) => runs.reduce((sum, run) => sum + run.millis, 0);
    if (nodes(nat) !== nodes(web.results)) {
      console.log(`FAIL the trees differ: native ${nodes(nat)} nodes, Chromium ${nodes(web.results)}`);
      process.exit(1);
    }
    const nativeNps = nodes(nat) / millis(nat) * 1000;
    const webNps = nodes(web.results) / millis(web.results) * 1000;
    ratios.push(webNps / nativeNps);
    console.log(`round ${round}: ${nodes(nat)} nodes; native ${Math.round(nativeNps)} nps, Chromium ${Math.round(webNps)} nps, ` +
      `ratio ${(webNps / nativeNps).toFixed(3)}; createEngine() ready in ${web.readyMillis.toFixed(0)} ms`);
  }
} finally {
  await browser.close();
  site.close();
}
console.log(`search speed Chromium/native, median of ${rounds}: ${median(ratios).toFixed(2)}; ` +
  `createEngine() to ready in Chromium, median: ${median(readies).toFixed(0)} ms`);
