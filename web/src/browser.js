// quill-chess in browsers: the engine runs in a Web Worker. By default the
// worker is started from a Blob holding the engine's script, and the wasm
// travels inside this package's JavaScript, so that a bundler (or a static
// page) needs to know nothing about either file.
//
// A cross-origin-isolated page has shared memory: there the engine reads
// its input from a SharedArrayBuffer and needs no Asyncify, which makes it
// faster (quill-shared.js). Elsewhere the engine carries out each command as
// it arrives, and a search is ended by ending its worker (quill-direct.js,
// direct.js): as fast, without shared memory. The engine's own files, given
// by URL (wasmURL, workerURL), are those of the build that takes its input
// as messages through Asyncify (quill.js), which reads them during a search.
import { Engine, checkEngineOptions } from './engine.js';
import { InputChannel } from './channel.js';
import { DirectTransport } from './direct.js';
import { createPoolWith } from './pool.js';

export { MAX_LEVEL, LEVELS } from './levels.js';
export { toScore, parseInfo, EngineQuitError } from './engine.js';
export { PoolBusyError } from './pool.js';

function resolveURL(url) {
  const base = globalThis.document?.baseURI ?? globalThis.location?.href;
  return new URL(String(url), base).href;
}

// The engine's script and wasm as this package carries them: 'shared' and
// 'direct' (see above), or 'message', the script of quill.js alone, for a
// page that names the wasm with wasmURL.
async function packagedEngine(mode) {
  if (mode === 'shared') {
    const [{ sharedWorkerSource }, { sharedWasmBase64 }] = await Promise.all([
      import('./shared-worker-source.mjs'), import('./shared-wasm-base64.mjs')]);
    return { source: sharedWorkerSource, wasmBase64: sharedWasmBase64 };
  }
  if (mode === 'direct') {
    const [{ directWorkerSource }, { directWasmBase64 }] = await Promise.all([
      import('./direct-worker-source.mjs'), import('./direct-wasm-base64.mjs')]);
    return { source: directWorkerSource, wasmBase64: directWasmBase64 };
  }
  const { workerSource } = await import('./worker-source.mjs');
  return { source: workerSource, wasmBase64: null };
}

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// A worker that could not be started from where, and why (if known).
function startFailure(where, why) {
  return new Error(`quill-chess: could not start the engine's worker from ${where}${why === undefined ? '' : `: ${why}`}`);
}

// The message of a worker's error event.
function workerError(event, where) {
  event.preventDefault?.();
  const message = (event.message || '').replace(/^Uncaught (Error: )?/, '');
  return message ? new Error(message) : startFailure(where);
}

const BLOB_WHERE = 'a Blob (a Content-Security-Policy may need worker-src blob:, or the workerURL option)';

// A page without shared memory, with the package's own engine: each worker
// runs quill-direct.js on a module compiled once, so that a search ended by
// ending its worker costs a fresh worker, not a fresh compilation.
async function createDirectEngine() {
  const packaged = await packagedEngine('direct');
  let module;
  try {
    module = await WebAssembly.compile(decodeBase64(packaged.wasmBase64));
  } catch (error) {
    throw new Error(`quill-chess: could not compile the engine's WebAssembly: ${error.message}`);
  }
  let blobURL = null;
  try {
    blobURL = URL.createObjectURL(new Blob([packaged.source], { type: 'text/javascript' }));
  } catch (error) {
    throw startFailure(BLOB_WHERE, error.message);
  }
  let engine = null;
  const transport = new DirectTransport({
    startWorker: () => {
      const worker = new Worker(blobURL);
      worker.postMessage({ quillInit: { module } });
      return worker;
    },
    receive: (line) => engine.receive(line),
    onError: (event) => {
      engine.fail(workerError(event, BLOB_WHERE));
      transport.close();
    },
  });
  engine = new Engine({
    send: (line) => transport.send(line),
    close: () => {
      transport.close();
      URL.revokeObjectURL(blobURL);
    },
  });
  try {
    transport.start();
  } catch (error) {
    URL.revokeObjectURL(blobURL);
    throw startFailure(BLOB_WHERE, error.message);
  }
  try {
    return await engine.start();
  } catch (error) {
    URL.revokeObjectURL(blobURL);
    throw error;
  }
}

// The engine searches in a thread of its own, so that the caller's thread
// stays free: a runtime without Web Workers (Cloudflare Workers, for one)
// cannot run it, and is told so before anything is loaded.
function checkRuntime() {
  if (typeof Worker !== 'function') {
    throw new Error('quill-chess: this runtime cannot start a Web Worker (it has no Worker, as in Cloudflare Workers); '
      + 'run the engine in a browser, Node, Deno or Bun');
  }
}

export async function createEngine(options = {}) {
  checkEngineOptions(options);
  checkRuntime();
  const wasmURL = options.wasmURL === undefined ? undefined : resolveURL(options.wasmURL);
  const packagedFiles = options.wasmURL === undefined && options.workerURL === undefined;
  const shared = globalThis.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function' && packagedFiles;
  if (packagedFiles && !shared) return createDirectEngine();
  let worker;
  let blobURL = null;
  let where;
  let packaged = null;
  if (options.workerURL !== undefined) {
    where = resolveURL(options.workerURL);
    worker = new Worker(where);
  } else {
    packaged = await packagedEngine(shared ? 'shared' : 'message');
    where = BLOB_WHERE;
    try {
      // A runtime may have Worker and still make no Blob URL: that is a
      // failure to start the worker as much as a refused one is.
      blobURL = URL.createObjectURL(new Blob([packaged.source], { type: 'text/javascript' }));
      worker = new Worker(blobURL);
    } catch (error) {
      if (blobURL !== null) URL.revokeObjectURL(blobURL);
      throw startFailure(where, error.message);
    }
  }
  const channel = shared ? new InputChannel() : null;
  const engine = new Engine({
    send: channel ? (line) => channel.writeLine(line) : (line) => worker.postMessage(line),
    close: () => worker.terminate(),
  });
  worker.onmessage = (event) => {
    if (typeof event.data === 'string') engine.receive(event.data);
    else if (event.data?.quillDrain) channel?.flush();
  };
  worker.onerror = (event) => {
    engine.fail(workerError(event, where));
    worker.terminate();
  };
  const init = {};
  if (wasmURL !== undefined) init.wasmURL = wasmURL;
  else if (packaged?.wasmBase64) init.wasmBase64 = packaged.wasmBase64;
  if (channel) init.input = channel.buffer;
  worker.postMessage({ quillInit: init });
  try {
    return await engine.start();
  } finally {
    if (blobURL !== null) URL.revokeObjectURL(blobURL);
  }
}

// A pool of engines whose requests queue: see pool.js.
export function createPool(options) {
  return createPoolWith(createEngine, options);
}

export default createEngine;
