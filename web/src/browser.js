// quill-chess in browsers: the engine runs in a Web Worker. By default the
// worker is started from a Blob holding the engine's script, and the wasm
// travels inside this package's JavaScript, so that a bundler (or a static
// page) needs to know nothing about either file.
//
// A cross-origin-isolated page has shared memory: there the engine reads
// its input from a SharedArrayBuffer and needs no Asyncify, which makes it
// faster (quill-shared.js). Elsewhere it takes its input as messages.
import { Engine, checkEngineOptions } from './engine.js';
import { InputChannel } from './channel.js';
import { createPoolWith } from './pool.js';

export { MAX_LEVEL, LEVELS } from './levels.js';
export { toScore, parseInfo, EngineQuitError } from './engine.js';
export { PoolBusyError } from './pool.js';

function resolveURL(url) {
  const base = globalThis.document?.baseURI ?? globalThis.location?.href;
  return new URL(String(url), base).href;
}

// The engine's script and wasm as this package carries them, for the mode
// the page allows.
async function packagedEngine(shared) {
  if (shared) {
    const [{ sharedWorkerSource }, { sharedWasmBase64 }] = await Promise.all([
      import('./shared-worker-source.mjs'), import('./shared-wasm-base64.mjs')]);
    return { source: sharedWorkerSource, wasmBase64: sharedWasmBase64 };
  }
  const [{ workerSource }, { wasmBase64 }] = await Promise.all([import('./worker-source.mjs'), import('./wasm-base64.mjs')]);
  return { source: workerSource, wasmBase64 };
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
  // The engine's own files, given by URL, are those of the message build.
  const shared = globalThis.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function'
    && options.wasmURL === undefined && options.workerURL === undefined;
  let worker;
  let blobURL = null;
  let where;
  let packaged = null;
  if (options.workerURL !== undefined) {
    where = resolveURL(options.workerURL);
    worker = new Worker(where);
  } else {
    packaged = await packagedEngine(shared);
    where = 'a Blob (a Content-Security-Policy may need worker-src blob:, or the workerURL option)';
    try {
      // A runtime may have Worker and still make no Blob URL: that is a
      // failure to start the worker as much as a refused one is.
      blobURL = URL.createObjectURL(new Blob([packaged.source], { type: 'text/javascript' }));
      worker = new Worker(blobURL);
    } catch (error) {
      if (blobURL !== null) URL.revokeObjectURL(blobURL);
      throw new Error(`quill-chess: could not start the engine's worker from ${where}: ${error.message}`);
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
    event.preventDefault();
    const message = (event.message || '').replace(/^Uncaught (Error: )?/, '');
    engine.fail(new Error(message || `quill-chess: could not start the engine's worker from ${where}`));
    worker.terminate();
  };
  const init = {};
  if (wasmURL !== undefined) init.wasmURL = wasmURL;
  else if (packaged !== null) init.wasmBase64 = packaged.wasmBase64;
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
