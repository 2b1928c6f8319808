// quill-chess in browsers: the engine runs in a Web Worker. By default the
// worker is started from a Blob holding the engine's script, and the wasm
// travels inside this package's JavaScript, so that a bundler (or a static
// page) needs to know nothing about either file.
import { Engine, checkEngineOptions } from './engine.js';

export { MAX_LEVEL, LEVELS } from './levels.js';
export { toScore, parseInfo, EngineQuitError } from './engine.js';

function resolveURL(url) {
  const base = globalThis.document?.baseURI ?? globalThis.location?.href;
  return new URL(String(url), base).href;
}

export async function createEngine(options = {}) {
  checkEngineOptions(options);
  const wasmURL = options.wasmURL === undefined ? undefined : resolveURL(options.wasmURL);
  let worker;
  let blobURL = null;
  let where;
  if (options.workerURL !== undefined) {
    where = resolveURL(options.workerURL);
    worker = new Worker(where);
  } else {
    const { workerSource } = await import('./worker-source.mjs');
    blobURL = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
    where = 'a Blob (a Content-Security-Policy may need worker-src blob:, or the workerURL option)';
    try {
      worker = new Worker(blobURL);
    } catch (error) {
      URL.revokeObjectURL(blobURL);
      throw new Error(`quill-chess: could not start the engine's worker from ${where}: ${error.message}`);
    }
  }
  const engine = new Engine({
    send: (line) => worker.postMessage(line),
    close: () => worker.terminate(),
  });
  worker.onmessage = (event) => engine.receive(String(event.data));
  worker.onerror = (event) => {
    event.preventDefault();
    const message = (event.message || '').replace(/^Uncaught (Error: )?/, '');
    engine.fail(new Error(message || `quill-chess: could not start the engine's worker from ${where}`));
    worker.terminate();
  };
  const init = {};
  if (wasmURL !== undefined) init.wasmURL = wasmURL;
  else if (blobURL !== null) init.wasmBase64 = (await import('./wasm-base64.mjs')).wasmBase64;
  worker.postMessage({ quillInit: init });
  try {
    return await engine.start();
  } finally {
    if (blobURL !== null) URL.revokeObjectURL(blobURL);
  }
}

export default createEngine;
