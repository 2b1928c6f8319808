// The README's pool recipe as a server developer copies it: the node:http
// server is taken from the README, started against the installed package,
// and loaded by concurrent clients on loopback. Every answer must be the
// searched mate; the throughput and latency are reported, never judged.
//
//   node test/server.mjs WORKDIR      (from web/; quill-chess installed in WORKDIR)
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { check, finish } from './check.mjs';

const work = resolve(process.argv[2] ?? '');
const readme = readFileSync(new URL('../README.md', import.meta.url), 'utf8');
const recipe = readme.match(/```js\n(\/\/ server\.mjs:[^]*?)```/)?.[1];
check(recipe !== undefined, 'the README has the server recipe');
if (recipe === undefined) {
  finish('server');
  process.exit();
}
// The one change: a free port, which the server tells.
const source = recipe.replace('.listen(8080);', ".listen(0, '127.0.0.1', function () { console.log(this.address().port); });");
check(source !== recipe, 'the recipe listens on a port the test can replace');
writeFileSync(join(work, 'server.mjs'), source);

const server = spawn(process.execPath, ['server.mjs'], { cwd: work, stdio: ['ignore', 'pipe', 'inherit'] });
const port = await new Promise((ok, no) => {
  server.stdout.once('data', (data) => ok(Number(String(data).trim())));
  server.once('exit', (code) => no(new Error(`the server ended with status ${code}`)));
});
const base = `http://127.0.0.1:${port}`;
const MATE = encodeURIComponent('6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1');

// count requests from `connections` clients, each waiting for its answer.
async function load(connections, count, movetime) {
  let next = 0;
  const latencies = [];
  const wrong = [];
  const started = performance.now();
  await Promise.all(Array.from({ length: connections }, async () => {
    while (next < count) {
      next++;
      const sent = performance.now();
      const response = await fetch(`${base}/move?fen=${MATE}&movetime=${movetime}`);
      const body = await response.json();
      latencies.push(performance.now() - sent);
      if (response.status !== 200 || body.move !== 'd1d8' || body.score?.mate !== 1 || !(body.depth >= 1)) wrong.push({ status: response.status, body });
    }
  }));
  const seconds = (performance.now() - started) / 1000;
  latencies.sort((a, b) => a - b);
  const p99 = latencies[Math.min(latencies.length - 1, Math.floor(latencies.length * 0.99))];
  console.log(`${connections} connections, ${count} requests of movetime ${movetime}: ${(count / seconds).toFixed(1)} requests a second, p50 ${latencies[latencies.length >> 1].toFixed(0)} ms, p99 ${p99.toFixed(0)} ms`);
  return wrong;
}

try {
  for (const [connections, count] of [[10, 100], [50, 200]]) {
    const wrong = await load(connections, count, 50);
    check(wrong.length === 0, `${connections} clients: all ${count} answers the searched mate d1d8${wrong.length ? `; ${wrong.length} not, e.g. ${JSON.stringify(wrong[0])}` : ''}`);
  }
  // A bad request is the client's error, a full queue the server's.
  const bad = await fetch(`${base}/move?level=nine`);
  check(bad.status === 400, `a bad level is answered 400 (${bad.status})`);
  const stats = await (await fetch(`${base}/metrics`)).json();
  check(stats.searches === 300 && stats.queued === 0 && stats.failures === 0, `the pool's figures add up: ${JSON.stringify(stats)}`);
  const memory = Number(readFileSync(`/proc/${server.pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)?.[1] ?? NaN);
  console.log(`the server's resident memory with ${stats.size} engines: ${(memory / 1024).toFixed(0)} MB`);
} finally {
  server.kill();
}
finish('server');
