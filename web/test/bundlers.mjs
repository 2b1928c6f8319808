// quill-chess as web developers use it: the packed tarball installed into a
// fresh folder of tiny apps (test/apps), each built for production by its
// bundler with nothing but the bundler's defaults (Vite, webpack, esbuild),
// served, and opened in headless Chromium; also Vite's dev server, a plain
// static page, a page under a strict Content-Security-Policy, and the
// failure path without the wasm.
//
//   node test/bundlers.mjs TARBALL WORKDIR     (from web/)
//
// Each app must: resolve createEngine, answer bestMove with a legal move,
// report scored info objects while analysing, resolve stop() within 100 ms,
// and leave nothing in the console.
import { spawn, execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:net';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { Chess } from 'chess.js';
import { launchChromium, serve } from './serve.mjs';
import { check, finish } from './check.mjs';

const [tarball, workdirArg] = process.argv.slice(2);
if (!tarball || !workdirArg) {
  console.error('usage: node test/bundlers.mjs TARBALL WORKDIR');
  process.exit(2);
}
const work = resolve(workdirArg);
const apps = fileURLToPath(new URL('apps/', import.meta.url));

function sh(command, args, cwd) {
  console.log(`$ ${command} ${args.join(' ')}   (in ${cwd.replace(work, 'WORKDIR')})`);
  execFileSync(command, args, { cwd, stdio: ['ignore', 'inherit', 'inherit'], env: { ...process.env, NO_COLOR: '1' } });
}

// The bytes a page downloads (gzipped, as a server sends them): the files
// the bundler wrote, JavaScript and wasm.
function downloadBytes(dir) {
  let total = 0;
  for (const name of readdirSync(dir, { recursive: true })) {
    const file = join(dir, name);
    if (statSync(file).isFile() && /\.(m?js|wasm)$/.test(name)) total += gzipSync(readFileSync(file), { level: 9 }).length;
  }
  return total;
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
sh('npx', ['esbuild', 'main.js', '--bundle', '--minify', '--outfile=dist/app.js'], join(work, 'esbuild'));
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

// Vite's dev server, started as a developer does; resolves with its URL.
async function startViteDev() {
  const port = await freePort();
  const child = spawn('npx', ['vite', '--host', '127.0.0.1', '--port', String(port), '--strictPort'],
    { cwd: join(work, 'vite'), stdio: ['ignore', 'pipe', 'inherit'], detached: true, env: { ...process.env, NO_COLOR: '1' } });
  let output = '';
  await new Promise((ready, failed) => {
    const timer = setTimeout(() => failed(new Error(`the Vite dev server did not start: ${output}`)), 60000);
    child.stdout.on('data', (bytes) => {
      output += bytes;
      if (output.includes(`:${port}`)) { clearTimeout(timer); ready(); }
    });
    child.on('exit', () => failed(new Error(`the Vite dev server ended: ${output}`)));
  });
  return { url: `http://127.0.0.1:${port}/`, stop: () => { try { process.kill(-child.pid); } catch { /* gone */ } } };
}

const browser = await launchChromium();
if (browser === null) process.exit(0);

// Opens url and checks the scenario's result.
async function tryApp(label, url) {
  const page = await browser.newPage();
  const messages = [];
  page.on('pageerror', (error) => messages.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error' || message.type() === 'warning') messages.push(message.text()); });
  try {
    await page.goto(url);
    await page.waitForFunction(() => window.quillResult !== undefined, null, { timeout: 30000 });
    const result = await page.evaluate(() => window.quillResult);
    if (result.error) {
      check(false, `${label}: ${result.error}`);
      return;
    }
    const legal = new Chess().moves({ verbose: true }).map((move) => move.lan);
    check(legal.includes(result.best.move) && result.best.depth >= 1 && result.best.score && result.best.pv[0] === result.best.move,
      `${label}: ready in ${result.readyMillis.toFixed(0)} ms; bestMove gave the legal ${result.best.move} (depth ${result.best.depth}, ${JSON.stringify(result.best.score)})`);
    const scored = result.infos.filter((info) => info.score);
    check(scored.length >= 3 && scored.every((info) => typeof info.depth === 'number' && typeof info.nodes === 'number' && Array.isArray(info.pv)),
      `${label}: analyse gave ${result.infos.length} info objects, ${scored.length} with a score`);
    const afterE4 = new Chess();
    afterE4.move('e4');
    check(afterE4.moves({ verbose: true }).some((move) => move.lan === result.stopped.move) && result.stopMillis < 100,
      `${label}: stop() resolved in ${result.stopMillis.toFixed(1)} ms with ${result.stopped.move}`);
  } catch (error) {
    check(false, `${label}: ${error.message.split('\n')[0]}`);
  } finally {
    check(messages.length === 0, `${label}: nothing in the console${messages.length ? ': ' + messages.join(' | ') : ''}`);
    await page.close();
  }
}

const servers = [];
try {
  for (const [label, dir] of [['Vite build', 'vite/dist'], ['webpack', 'webpack/dist'], ['esbuild', 'esbuild/dist']]) {
    const server = await serve(join(work, dir));
    servers.push(server);
    console.log(`${label}: the page downloads ${downloadBytes(join(work, dir))} bytes of script and wasm, gzipped`);
    await tryApp(label, `${server.url}/`);
  }

  const dev = await startViteDev();
  try {
    await tryApp('Vite dev server', dev.url);
  } finally {
    dev.stop();
  }

  const site = await serve(work);
  servers.push(site);
  await tryApp('static page', `${site.url}/static/`);
  const strict = await serve(work, {
    'Content-Security-Policy': "default-src 'self'; img-src data:; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'",
  });
  servers.push(strict);
  await tryApp('strict CSP page with workerURL', `${strict.url}/static/strict.html`);

  // Without the wasm: createEngine rejects, in time, naming what is missing.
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
      check(millis < 5000 && message.includes(url), `missing wasm (${name}): rejected in ${millis.toFixed(0)} ms: ${message}`);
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
