// quill-chess under Node: each engine runs in a worker thread of its own and
// reads its input from shared memory, so the caller's event loop only passes
// lines. The engine's script and wasm travel inside this module, so that a
// bundler (Next.js's, for one) has no file to find or copy.
import { Worker } from 'node:worker_threads';
import { Engine, checkEngineOptions } from './engine.js';
import { InputChannel } from './channel.js';
import { createPoolWith } from './pool.js';
import { sharedWorkerSource } from '../dist/shared-worker-source.mjs';
import { sharedWasmBase64 } from '../dist/shared-wasm-base64.mjs';

// Lines held back for an engine that reads slower than it is written to
// (a script piping in a long game): beyond this much, standard input pauses.
const INPUT_HIGH_WATER = 1 << 20;

// Decoded once, for every engine of the process.
let sharedWasm = null;

// Starts an engine's thread. stdout: whether it writes its lines to the
// process's standard output (the quill command) instead of as messages.
// onLine gets each line the engine writes as a message.
function startThread({ stdout, onLine, onDrain }) {
  const channel = new InputChannel();
  const worker = new Worker(sharedWorkerSource, {
    eval: true,
    // The engine's script is CommonJS, whatever flags (--input-type=module)
    // the caller's process was started with.
    execArgv: [],
    workerData: { quill: { wasm: (sharedWasm ??= Buffer.from(sharedWasmBase64, 'base64')), input: channel.buffer, stdout } },
  });
  worker.on('message', (message) => {
    if (typeof message === 'string') onLine(message);
    else if (message?.quillDrain) {
      channel.flush();
      onDrain?.();
    }
  });
  return { worker, channel };
}

function describeExit(code) {
  return new Error(`quill-chess: the engine ended with status ${code}`);
}

// Starting a worker thread holds the caller's thread for some milliseconds
// (Node builds much of the thread there), so engines asked for together
// start one per turn of the event loop: a server that starts twenty keeps
// answering between them.
let startTurn = Promise.resolve();
function nextStartTurn() {
  const turn = startTurn.then(() => new Promise((resolve) => setImmediate(resolve)));
  startTurn = turn;
  return turn;
}

export async function createEngine(options = {}) {
  checkEngineOptions(options);
  // wasmURL and workerURL are a browser's matter: under Node the engine
  // inside this module is always the one run.
  await nextStartTurn();
  let engine = null;
  let quitting = null;
  const { worker, channel } = startThread({ stdout: false, onLine: (line) => engine.receive(line) });
  engine = new Engine({
    send: (line) => channel.writeLine(line),
    // quit() resolves once the thread has gone, which it waits for.
    close: () => new Promise((resolve) => {
      quitting = resolve;
      worker.ref();
      channel.end();
    }),
    // An engine that waits for nothing keeps the process alive no longer.
    hold: (busy) => (busy ? worker.ref() : worker.unref()),
  });
  worker.on('error', (error) => engine.fail(error));
  worker.on('exit', (code) => {
    if (quitting) quitting();
    else engine.fail(describeExit(code));
  });
  return engine.start();
}

// A pool of engines whose requests queue: see pool.js.
export function createPool(options) {
  return createPoolWith(createEngine, options);
}

// The UCI lines themselves, as a Web Worker gives them: postMessage(line)
// sends a command, onmessage({ data }) receives each line the engine writes,
// terminate() ends the engine as the end of its input does, and onexit(status)
// says that it has ended. The engine keeps the process alive until then.
export function createLineEngine() {
  const lines = {
    onmessage: null,
    onexit: null,
    postMessage: (line) => channel.writeLine(String(line)),
    terminate: () => channel.end(),
  };
  const { worker, channel } = startThread({
    stdout: false,
    onLine: (line) => { if (typeof lines.onmessage === 'function') lines.onmessage({ data: line }); },
  });
  onExit(worker, (status) => { if (typeof lines.onexit === 'function') lines.onexit(status); });
  return lines;
}

// Calls ended(status) once the engine's thread has gone; a failure is
// reported on standard error, as the quill command reports it, and ends
// with status 1.
function onExit(worker, ended) {
  let failed = false;
  worker.on('error', (error) => {
    failed = true;
    const message = error?.message ?? String(error);
    process.stderr.write(`quill: ${message.replace(/^quill-chess: /, '')}\n`);
  });
  worker.on('exit', (code) => ended(failed && code === 0 ? 1 : code));
}

// UCI on the process's standard streams.
export function runCommandLine() {
  const { worker, channel } = startThread({
    stdout: true,
    onLine: () => {},
    onDrain: () => { if (channel.pendingBytes < INPUT_HIGH_WATER) process.stdin.resume(); },
  });
  onExit(worker, (status) => process.exit(status));
  process.stdin.on('data', (bytes) => {
    channel.write(bytes);
    if (channel.pendingBytes >= INPUT_HIGH_WATER) process.stdin.pause();
  });
  process.stdin.on('end', () => channel.end());
  process.stdin.on('error', () => channel.end());
}
