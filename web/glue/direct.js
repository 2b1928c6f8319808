// How quill-direct.js presents the engine: a Web Worker of the package's
// promise API (web/src/direct.js starts it), never a program of its own.
// Emscripten's factory (QuillModule) is defined above.
//
// The first message configures it: { quillInit: { module } }, the engine's
// WebAssembly.Module, compiled once by the page for every worker it starts.
// Each later message is a command line, carried out before the next is
// looked at (a go with its whole search), or { quillStopped: line }, a go
// that ends as it would with a stop already waiting. After each, the worker
// posts { quillDone: true }, so that the page knows which commands the
// engine has carried out when it ends the worker in the middle of one.
(function () {
  'use strict';

  // The engine drops a longer line whole, as it does when reading a pipe.
  var MAX_LINE_BYTES = 1 << 20;
  var encoder = new TextEncoder();
  var engine = null;
  var early = [];
  var ended = false;

  function throwLater(error) {
    setTimeout(function () { throw error; });
  }

  function run(message) {
    if (ended) return;
    var stopped = typeof message === 'object' && message !== null && 'quillStopped' in message;
    var bytes = encoder.encode(String(stopped ? message.quillStopped : message));
    var more = 1;
    if (bytes.length <= MAX_LINE_BYTES) {
      engine.HEAPU8.set(bytes, engine._quill_direct_line(bytes.length));
      more = engine._quill_direct_run(stopped ? 1 : 0);
    }
    self.postMessage({ quillDone: true });
    if (!more) {
      ended = true;
      self.close();
    }
  }

  function start(config) {
    if (!(config.module instanceof WebAssembly.Module)) {
      throw new Error('quill-chess: quill-direct.js runs the engine the package compiled and sends it');
    }
    QuillModule({
      print: function (line) { self.postMessage(line); },
      printErr: function (line) { console.error(line); },
      instantiateWasm: function (imports, receive) {
        WebAssembly.instantiate(config.module, imports).then(function (instance) {
          receive(instance, config.module);
        }, throwLater);
        return {};
      },
    }).then(function (module) {
      engine = module;
      engine._quill_direct_start();
      while (early.length > 0) run(early.shift());
    }, throwLater);
  }

  var configured = false;
  self.onmessage = function (event) {
    var data = event.data;
    if (!configured) {
      configured = true;
      start(data !== null && typeof data === 'object' && data.quillInit ? data.quillInit : {});
      return;
    }
    if (engine === null) early.push(data);
    else run(data);
  };
})();
