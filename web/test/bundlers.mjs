// quill-chess as web developers use it: the packed tarball installed into a
// fresh folder of tiny apps (test/apps), each built for production by its
// bundler with nothing but the bundler's defaults (Vite, webpack, esbuild),
// served, and opened in headless Chromium; also Vite's dev server, a plain
// static page, a cross-origin-isolated one, a page under a strict
// Content-Security-Policy, the failure path without the wasm, the raw worker
// in a Vite build, and a Next.js app built by next build: its route handler
// answers on the server, its client component in the browser.
//
//   node test/bundlers.mjs TARBALL WORKDIR     (from web/)
//
// Each app must: resolve createEngine, answer bestMove with a legal move,
// report scored info objects while analysing, resolve stop() within 100 ms
// (the best of three), keep every answer with its request when callbacks
// throw, reject aborted requests with an AbortError, and leave nothing in
// the console.
import { spawn, execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { Chess } from 'chess.js';
import { ISOLATION, launchChromium, serve } from './serve.mjs';
import { check, finish } from './check.mjs';

const [tarball, workdirArg] = process.argv.slice(2);
if (!tarball || !workdirArg) {
  console.error('usage: node test/bundlers.mjs TARBALL WORKDIR');
  process.exit(2);
}
const work = resolve(workdirArg);
const apps = fileURLToPath(new URL('apps/', import.meta.url));

const env = { ...process.env, NO_COLOR: '1', NEXT_TELEMETRY_DISABLED: '1' };
function sh(command, args, cwd) {
  console.log(`$ ${command} ${args.join(' ')}   (in ${cwd.replace(work, 'WORKDIR')})`);
  execFileSync(command, args, { cwd, stdio: ['ignore', 'inherit', 'inherit'], env });
}

// The bytes of script and wasm a page downloaded, gzipped as a server sends
// them: a bundle holds both builds of the engine, and a page must fetch only
// the one it runs.
function downloadBytes(bodies) {
  return bodies.reduce((total, body) => total + gzipSync(body, { level: 9 }).length, 0);
}

// The fresh folder: the apps, their bundlers (pinned by the lockfile), and
// quill-chess from the tarball.
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
cpSync(apps, work, { recursive: true });
sh('npm', ['ci', '--no-audit', '--no-fund', '--loglevel=error'], work);
sh('npm', ['install', '--no-save', '--no-audit', '--no-fund', '--loglevel=error', resolve(tarball)], work);

sh('npx', ['vite', 'build'], join(work, 'vite'));
sh('npx', ['webpack', '--mode', 'production'], join(work, 'webpack'));
cpSync(join(work, 'webpack/index.html'), join(work, 'webpack/dist/index.html'));
sh('npx', ['esbuild', 'main.js', '--bundle', '--minify', '--splitting', '--format=esm', '--outdir=dist'], join(work, 'esbuild'));
sh('npx', ['vite', 'build'], join(work, 'vite-worker'));
sh('npx', ['next', 'build'], join(work, 'next'));
cpSync(join(work, 'esbuild/index.html'), join(work, 'esbuild/dist/index.html'));
// The failure path: a quill.js served without its quill.wasm.
mkdirSync(join(work, 'static/lonely'));
cpSync(join(work, 'node_modules/quill-chess/dist/quill.js'), join(work, 'static/lonely/quill.js'));

async function freePort() {
  const server = createServer();
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
}

// A development or production server, started as a developer does; resolves
// with its URL once it says so.
async function startServer(label, command, cwd) {
  const port = await freePort();
  const child = spawn('npx', [...command, String(port)], { cwd, stdio: ['ignore', 'pipe', 'inherit'], detached: true, env });
  let output = '';
  await new Promise((ready, failed) => {
    const timer = setTimeout(() => failed(new Error(`${label} did not start: ${output}`)), 60000);
    child.stdout.on('data', (bytes) => {
      output += bytes;
      if (output.includes(`:${port}`)) { clearTimeout(timer); ready(); }
    });
    child.on('exit', () => failed(new Error(`${label} ended: ${output}`)));
  });
  return { url: `http://127.0.0.1:${port}/`, stop: () => { try { process.kill(-child.pid); } catch { /* gone */ } } };
}

const browser = await launchChromium();
if (browser === null) process.exit(0);   // skipped, loudly; under CI launchChromium has failed the run

// Opens url, has inspect(page) check what it shows, and checks that nothing
// reached the console.
async function tryPage(label, url, inspect, { measured = false } = {}) {
  const page = await browser.newPage();
  const messages = [];
  page.on('pageerror', (error) => messages.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error' || message.type() === 'warning') messages.push(message.text()); });
  const bodies = [];
  page.on('response', (response) => {
    if (/\.(m?js|wasm)$/.test(new URL(response.url()).pathname)) bodies.push(response.body().catch(() => Buffer.alloc(0)));
  });
  try {
    await page.goto(url);
    await inspect(page);
    if (measured) {
      const bytes = downloadBytes(await Promise.all(bodies));
      check(bytes < 100 * 1024, `${label}: the page downloaded ${bytes} bytes of script and wasm, gzipped`);
    }
  } catch (error) {
    check(false, `${label}: ${error.message.split('\n')[0]}`);
  } finally {
    check(messages.length === 0, `${label}: nothing in the console${messages.length ? ': ' + messages.join(' | ') : ''}`);
    await page.close();
  }
}

// What a test app leaves on window once it is done.
async function appResult(page) {
  await page.waitForFunction(() => window.quillResult !== undefined, null, { timeout: 30000 });
  return page.evaluate(() => window.quillResult);
}

// How long each app's createEngine took to be ready: what starting an engine
// costs on this machine now.
const readyTimes = [];

// Opens url and checks the scenario's result.
// A development server's page loads the bundler's client and unbundled
// modules: its size is no user's.
function tryApp(label, url, { isolated = false, measured = true } = {}) {
  return tryPage(label, url, async (page) => {
    const result = await appResult(page);
    if (result.error) {
      check(false, `${label}: ${result.error}`);
      return;
    }
    readyTimes.push(result.readyMillis);
    const legal = new Chess().moves({ verbose: true }).map((move) => move.lan);
    check(legal.includes(result.best.move) && result.best.depth >= 1 && result.best.score && result.best.pv[0] === result.best.move,
      `${label}: ready in ${result.readyMillis.toFixed(0)} ms; bestMove gave the legal ${result.best.move} (depth ${result.best.depth}, ${JSON.stringify(result.best.score)})`);
    const scored = result.infos.filter((info) => info.score);
    check(scored.length >= 3 && scored.every((info) => typeof info.depth === 'number' && typeof info.nodes === 'number' && Array.isArray(info.pv)),
      `${label}: analyse gave ${result.infos.length} info objects, ${scored.length} with a score`);
    check(replyToE4(result.stopped.move) && result.stopMillis < 100,
      `${label}: stop() resolved in ${result.stopMillis.toFixed(1)} ms (the best of three) with ${result.stopped.move}`);
    check(legal.includes(result.thrown) && result.mate === 'd1d8' && result.reported.join() === 'onInfo,onLine,analysis',
      `${label}: callbacks that throw are reported once each (${result.reported.join(', ')}) and change no answer (${result.thrown}, then the mate ${result.mate})`);
    check(result.abortedBefore === 'AbortError' && result.abortedDuring === 'AbortError' && result.abortedAfter === 'd1d8' && result.afterAborts === 'd1d8',
      `${label}: aborted before and during a search: ${result.abortedBefore}, ${result.abortedDuring}; after: ${result.abortedAfter}; the next answer ${result.afterAborts}`);
    check(result.isolated === isolated, `${label}: ${isolated ? '' : 'not '}cross-origin isolated, so the engine ${isolated ? 'reads its input from shared memory' : 'carries out one command at a time (or, given workerURL, reads messages)'}`);
  }, { measured });
}

function replyToE4(move) {
  const afterE4 = new Chess();
  afterE4.move('e4');
  return afterE4.moves({ verbose: true }).some((legal) => legal.lan === move);
}

const servers = [];
try {
  for (const [label, dir] of [['Vite build', 'vite/dist'], ['webpack', 'webpack/dist'], ['esbuild', 'esbuild/dist']]) {
    const server = await serve(join(work, dir));
    servers.push(server);
    await tryApp(label, `${server.url}/`);
  }

  const dev = await startServer('the Vite dev server', ['vite', '--host', '127.0.0.1', '--strictPort', '--port'], join(work, 'vite'));
  try {
    await tryApp('Vite dev server', dev.url, { measured: false });
  } finally {
    dev.stop();
  }

  const site = await serve(work);
  servers.push(site);
  await tryApp('static page', `${site.url}/static/`);
  const isolatedSite = await serve(work, ISOLATION);
  servers.push(isolatedSite);
  await tryApp('cross-origin-isolated static page', `${isolatedSite.url}/static/`, { isolated: true });
  const strict = await serve(work, {
    'Content-Security-Policy': "default-src 'self'; img-src data:; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'",
  });
  servers.push(strict);
  await tryApp('strict CSP page with workerURL', `${strict.url}/static/strict.html`);

  // The raw worker, its wasm located by the init message.
  const rawSite = await serve(join(work, 'vite-worker/dist'));
  servers.push(rawSite);
  await tryPage('Vite build of the raw worker', rawSite.url, async (page) => {
    const result = await appResult(page);
    const last = result.error ?? result.lines.at(-1);
    check(result.lines?.includes('uciok') && replyToE4(last.split(' ')[1]), `Vite build of the raw worker: uciok, then ${last}`);
  });

  // Next.js: the route handler on the server, the client component in the
  // browser.
  const next = await startServer('next start', ['next', 'start', '-H', '127.0.0.1', '-p'], join(work, 'next'));
  try {
    const legal = new Chess().moves({ verbose: true }).map((move) => move.lan);
    const answer = await (await fetch(`${next.url}api/move`)).json();
    check(legal.includes(answer.move) && answer.depth === 6, `Next.js route handler: ${JSON.stringify(answer)}`);
    const mate = await (await fetch(`${next.url}api/move?fen=${encodeURIComponent('6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1')}`)).json();
    check(mate.move === 'd1d8' && mate.score?.mate === 1, `Next.js route handler, a mate in one: ${JSON.stringify(mate)}`);
    await tryPage('Next.js client component', next.url, async (page) => {
      await page.waitForFunction(() => /Quill plays [a-h][1-8][a-h][1-8]/.test(document.body.textContent), null, { timeout: 30000 });
      const move = (await page.textContent('#move')).split(' ').at(-1);
      check(replyToE4(move), `Next.js client component: Quill plays ${move}`);
    });
  } finally {
    next.stop();
  }

  // Without the wasm: createEngine rejects, naming what is missing, as soon as
  // the fetch fails, with no timer to wait out. Allowed: 5 s, or four times
  // the slowest start of a working engine seen above where the machine is
  // slow or busy enough to need more.
  const allowed = Math.max(5000, 4 * Math.max(0, ...readyTimes));
  const page = await browser.newPage();
  try {
    await page.goto(`${site.url}/static/missing.html`);
    await page.waitForFunction(() => window.quillResult !== undefined, null, { timeout: 30000 });
    const result = await page.evaluate(() => window.quillResult);
    const expected = {
      wasmURL: `${site.url}/static/no-such-dir/quill.wasm`,
      workerURL: `${site.url}/static/lonely/quill.wasm`,
      notWasm: `${site.url}/static/missing.html`,
    };
    for (const [name, url] of Object.entries(expected)) {
      const { millis, message } = result[name];
      check(millis < allowed && message.includes(url),
        `missing wasm (${name}): rejected in ${millis.toFixed(0)} ms (${allowed.toFixed(0)} allowed): ${message}`);
    }
  } finally {
    await page.close();
  }
} finally {
  for (const server of servers) server.close();
  await browser.close();
}
finish('bundlers');
process.exit();
