// quill-chess under Node: the engine runs in the caller's own thread, and
// lets the event loop run while it searches.
import { fileURLToPath } from 'node:url';
import { Engine, checkEngineOptions } from './engine.js';

// The package's createEngine, over quill.js (which exports start and
// nodeWasm).
export function nodeCreateEngine(quill) {
  return async function createEngine(options = {}) {
    checkEngineOptions(options);
    // workerURL is a browser's matter; Node runs no worker for the engine.
    let path;
    if (options.wasmURL !== undefined) {
      const url = options.wasmURL;
      path = url instanceof URL || String(url).startsWith('file:') ? fileURLToPath(url) : String(url);
    }
    let quitting = null;
    let input = null;
    const engine = new Engine({
      send: (line) => input.pushLine(line),
      close: () => new Promise((resolve) => {
        quitting = resolve;
        input.end();
      }),
    });
    input = quill.start((line) => engine.receive(line), (status, error) => {
      if (quitting) quitting();
      else engine.fail(error ?? new Error(`quill-chess: the engine ended with status ${status}`));
    }, quill.nodeWasm(path));
    return engine.start();
  };
}
