// The README's raw-worker recipe for Vite: the UCI lines themselves, with
// the worker and its wasm as files that Vite serves and names.
import workerURL from 'quill-chess/quill.js?url';
import wasmURL from 'quill-chess/quill.wasm?url';

const engine = new Worker(workerURL);
engine.postMessage({ quillInit: { wasmURL } });   // before any command

window.quillResult = new Promise((resolve) => {
  const lines = [];
  engine.onerror = (event) => resolve({ error: event.message });
  engine.onmessage = (event) => {
    lines.push(event.data);
    if (event.data.startsWith('bestmove')) resolve({ lines });
  };
  engine.postMessage('uci');
  engine.postMessage('position startpos moves e2e4');
  engine.postMessage('go depth 5');
});
