// Search speed against the native engine, in one run: the same fixed-depth
// searches (the same tree, node for node) through the native engine's pipes
// and through the package's API under Node (quill-shared), on a plain page in
// Chromium (quill-direct, one command at a time), on a cross-origin-isolated
// one (quill-shared, input in shared memory) and on a plain page given the
// message build's files (quill.js with Asyncify, through wasmURL),
// interleaved, and the ratio of their nodes a second to native. Also the time from createEngine() to the engine being
// ready. Reported, not judged: the machine's load decides the figures.
//
//   node test/speed.mjs NATIVE_ENGINE [ROUNDS]     (from web/, after the build)
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { ISOLATION, launchChromium, serve } from './serve.mjs';
import { check, finish } from './check.mjs';
import { createEngine } from '../dist/node.mjs';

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

// One fresh engine from createEngine; each search's nodes and time, from
// the request to its answer. Runs in the page as it does under Node.
async function apiRun(create, searches) {
  const started = performance.now();
  const engine = await create();
  const readyMillis = performance.now() - started;
  const results = [];
  for (const { fen, depth } of searches) {
    const begun = performance.now();
    const { nodes } = await engine.bestMove({ fen, depth });
    results.push({ nodes, millis: performance.now() - begun });
  }
  await engine.quit();
  return { readyMillis, results };
}

const root = fileURLToPath(new URL('..', import.meta.url));
const sites = [await serve(root), await serve(root, ISOLATION)];
const browser = await launchChromium();
if (browser === null) process.exit(0);   // skipped, loudly; under CI launchChromium has failed the run
const pages = [];
for (const site of sites) {
  const page = await browser.newPage();
  await page.goto(`${site.url}/test/speed.html`);
  pages.push(page);
}

function pageRun(page, options = {}) {
  return page.evaluate(async ([source, searches, options]) => {
    const { createEngine } = await import('/dist/index.mjs');
    // eslint-disable-next-line no-eval
    return (0, eval)(`(${source})`)(() => createEngine(options), searches);
  }, [apiRun.toString(), SEARCHES, options]);
}

const MODES = [
  ['Node', () => apiRun(createEngine, SEARCHES)],
  ['plain page', () => pageRun(pages[0])],
  ['isolated page', () => pageRun(pages[1])],
  ['plain page, quill.js (Asyncify)', () => pageRun(pages[0], { wasmURL: '/dist/quill.wasm' })],
];
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ratios = new Map(MODES.map(([name]) => [name, []]));
const readies = new Map(MODES.map(([name]) => [name, []]));
const nodes = (runs) => runs.reduce((sum, run) => sum + run.nodes, 0);
const nps = (runs) => nodes(runs) / runs.reduce((sum, run) => sum + run.millis, 0) * 1000;
// Each search's shortest time over the rounds, for each mode and native: on
// a machine shared with other work, the run least disturbed.
const fastest = new Map();
const keepFastest = (name, runs) => {
  const kept = fastest.get(name) ?? runs.map(() => Infinity);
  fastest.set(name, kept.map((millis, i) => Math.min(millis, runs[i].millis)));
};
const fastestNps = (name, runs) => nodes(runs) / fastest.get(name).reduce((sum, millis) => sum + millis, 0) * 1000;
let lastRuns = null;
try {
  check(await pages[1].evaluate(() => crossOriginIsolated), 'the isolated page is cross-origin isolated');
  for (let round = 1; round <= rounds; round++) {
    const nat = await nativeRun();
    keepFastest('native', nat);
    const parts = [`round ${round}: ${nodes(nat)} nodes; native ${Math.round(nps(nat))} nps`];
    for (const [name, run] of MODES) {
      const { readyMillis, results } = await run();
      if (nodes(results) !== nodes(nat)) {
        console.log(`FAIL the trees differ: native ${nodes(nat)} nodes, ${name} ${nodes(results)}`);
        process.exit(1);
      }
      ratios.get(name).push(nps(results) / nps(nat));
      keepFastest(name, results);
      lastRuns = results;
      readies.get(name).push(readyMillis);
      parts.push(`${name} ${(nps(results) / nps(nat)).toFixed(3)} (ready in ${readyMillis.toFixed(0)} ms)`);
    }
    console.log(parts.join(', '));
  }
} finally {
  await browser.close();
  for (const site of sites) site.close();
}
for (const [name] of MODES) {
  const best = fastestNps(name, lastRuns) / fastestNps('native', lastRuns);
  console.log(`search speed ${name}/native, median of ${rounds}: ${median(ratios.get(name)).toFixed(2)}, ` +
    `each search's fastest of ${rounds}: ${best.toFixed(2)}; createEngine() to ready, median: ${median(readies.get(name)).toFixed(0)} ms`);
}
finish('speed');
