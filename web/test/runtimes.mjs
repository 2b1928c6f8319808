// quill-chess in the JavaScript runtimes beside Node and the browsers: the
// packed tarball installed into a fresh folder together with Deno, Bun and
// Miniflare (Cloudflare's workerd), all pinned by test/runtimes's lockfile.
//
// Under Node, Deno and Bun the package must load, find the mate in one
// (d1d8, { mate: 1 }), quit, and leave a process that ends by itself; the
// quill command must answer uci and isready. In workerd, which starts no
// threads, createEngine() must reject with the package's own error, and a
// Worker's fetch handler must get it. Each runtime's time from createEngine()
// to ready and its nodes a second in a search from the start position are
// reported, never judged: the machine's load decides them.
//
//   node test/runtimes.mjs TARBALL WORKDIR     (from web/)
import { spawnSync, execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, relative, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { build } from 'esbuild';
import { check, finish } from './check.mjs';

const [tarball, workdirArg] = process.argv.slice(2);
if (!tarball || !workdirArg) {
  console.error('usage: node test/runtimes.mjs TARBALL WORKDIR');
  process.exit(2);
}
const work = resolve(workdirArg);
const WORKERD_ERROR = 'quill-chess: this runtime cannot start a Web Worker (it has no Worker, as in Cloudflare Workers); '
  + 'run the engine in a browser, Node, Deno or Bun';

// No runtime may ask for its own updates or prompt for a permission: the
// machine reaches no network but the package registries, and has no terminal.
const env = { ...process.env, NO_COLOR: '1', DENO_NO_UPDATE_CHECK: '1', DENO_NO_PROMPT: '1', DO_NOT_TRACK: '1' };
function sh(command, args, cwd) {
  console.log(`$ ${command} ${args.join(' ')}   (in ${cwd.replace(work, 'WORKDIR')})`);
  execFileSync(command, args, { cwd, stdio: ['ignore', 'inherit', 'inherit'], env });
}

rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
cpSync(fileURLToPath(new URL('runtimes/', import.meta.url)), work, { recursive: true });
sh('npm', ['ci', '--no-audit', '--no-fund', '--loglevel=error'], work);
sh('npm', ['install', '--no-save', '--no-audit', '--no-fund', '--loglevel=error', resolve(tarball)], work);

const bin = (name) => join(work, 'node_modules', '.bin', name);

// Runs a program to its end. The limit only keeps a process that would
// never end from holding the run: a working one takes a second or two.
function run(command, args, input) {
  const shown = [relative(work, command).startsWith('node_modules') ? relative(work, command) : command, ...args].join(' ');
  const result = spawnSync(command, args, {
    cwd: work, env, input, encoding: 'utf8', timeout: 600000, killSignal: 'SIGKILL',
    stdio: [input === undefined ? 'ignore' : 'pipe', 'pipe', 'pipe'],
  });
  const ended = result.error ? `did not run: ${result.error.message}`
    : result.signal ? `was ended by ${result.signal} (it did not end by itself)`
      : result.status !== 0 ? `ended with status ${result.status}` : null;
  return { shown, ended, stdout: result.stdout ?? '', stderr: result.stderr ?? '' };
}

const runtimes = [
  { name: 'Node', command: process.execPath, script: [] },
  { name: 'Deno', command: bin('deno'), script: ['run'] },
  { name: 'Bun', command: bin('bun'), script: [] },
];
const figures = [];
for (const { name, command, script } of runtimes) {
  console.log(`\n-- ${name}`);
  const version = run(command, ['--version']);
  check(version.ended === null, `${name} starts: ${version.shown}${version.ended ? ` ${version.ended}: ${version.stderr.trim()}` : ''}`);
  if (version.ended !== null) continue;
  console.log(`version: ${version.stdout.split('\n')[0].trim()}`);

  const probe = run(command, [...script, 'probe.mjs']);
  console.log(`ran: ${probe.shown}`);
  check(probe.ended === null, `${name}: the script loads the package, is answered and ends by itself`
    + (probe.ended ? `; it ${probe.ended}: ${probe.stderr.trim().slice(-800)}` : ''));
  let report = null;
  try {
    report = JSON.parse(probe.stdout.trim().split('\n').pop());
  } catch {
    check(false, `${name}: the script printed its report: ${probe.stdout.slice(-400)}`);
  }
  if (report !== null) {
    const { entry, readyMillis, mate, search } = report;
    check(mate?.move === 'd1d8' && mate?.score?.mate === 1 && Object.keys(mate.score).length === 1,
      `${name}: the mate in one is d1d8 with score { mate: 1 }: ${JSON.stringify(mate)}`);
    const nps = search?.time > 0 ? Math.round(search.nodes / search.time * 1000) : null;
    console.log(`entry: ${entry.replace(/^.*node_modules\/quill-chess\//, '')}; createEngine() to ready: ${Math.round(readyMillis)} ms; `
      + `bestMove({ depth: 7 }) from the start: ${search?.nodes} nodes in ${search?.time} ms, ${nps ?? '?'} nps`);
    figures.push({ name, nps });
  }

  const line = run(command, [...script, 'node_modules/quill-chess/bin/quill.js'], 'uci\nisready\nquit\n');
  const answers = line.stdout.split('\n').map((text) => text.trim());
  check(line.ended === null && answers.includes('uciok') && answers.includes('readyok'),
    `${name}: the quill command (${line.shown}) answers uci and isready and ends`
    + (line.ended ? `; it ${line.ended}: ${line.stderr.trim().slice(-400)}` : ''));
}

console.log('\n-- Cloudflare Workers (workerd through Miniflare)');
try {
  const require = createRequire(join(work, 'package.json'));
  const { Miniflare } = await import(pathToFileURL(require.resolve('miniflare')).href);
  const workerd = run(bin('workerd'), ['--version']);
  check(workerd.ended === null, `workerd starts: ${workerd.shown}${workerd.ended ? ` ${workerd.ended}: ${workerd.stderr.trim()}` : ''}`);
  console.log(`version: ${workerd.stdout.trim()}, Miniflare ${require('miniflare/package.json').version}`);
  // Bundled as wrangler bundles a Worker: the package's browser entry.
  const bundle = await build({
    entryPoints: [join(work, 'worker.mjs')], absWorkingDir: work, bundle: true, write: false, format: 'esm',
    platform: 'neutral', conditions: ['workerd', 'worker', 'browser'], mainFields: ['browser', 'module', 'main'],
    logLevel: 'warning',
  });
  console.log('ran: worker.mjs bundled by esbuild (conditions workerd, worker, browser), one fetch through Miniflare on 127.0.0.1');
  const miniflare = new Miniflare({
    modules: [{ type: 'ESModule', path: 'worker.mjs', contents: bundle.outputFiles[0].text }],
    compatibilityDate: '2026-04-01',
    host: '127.0.0.1',
    // No request.cf object fetched from Cloudflare, and no fetch of the
    // Worker's own leaves the machine.
    cf: false,
    outboundService: () => new Response('no network here', { status: 503 }),
  });
  try {
    const response = await miniflare.dispatchFetch('http://localhost/');
    const text = await response.text();
    console.log(`answer: ${response.status} ${text}`);
    check(response.status === 500 && text === WORKERD_ERROR,
      'workerd: createEngine() rejects with the error that names the missing Web Worker, and the fetch handler gets it');
  } finally {
    await miniflare.dispose();
  }
} catch (error) {
  check(false, `workerd: ${error.stack ?? error}`);
}

const node = figures.find(({ name }) => name === 'Node')?.nps;
console.log('\nsearch speed, bestMove({ depth: 7 }) from the start position, in this run:');
for (const { name, nps } of figures) {
  console.log(`  ${name}: ${nps ?? '?'} nps${node && nps ? `, ${(nps / node).toFixed(2)} of Node's` : ''}`);
}
finish('runtimes');
