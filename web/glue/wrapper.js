// How quill.js (and quill-shared.js) present the engine. Emscripten's
// factory (QuillModule) is defined above; the engine itself always runs in a
// thread of its own:
//
//   - a Web Worker:  new Worker('quill.js'); each message posted to it is a
//                    command line, each message it posts back an output line.
//                    The first message may be an object that configures it
//                    ({ quillInit: { wasmURL } }, or what the package sends);
//   - a Node worker thread that the package started (workerData.quill): the
//                    engine reads its input from shared memory;
//   - Node's main thread (node quill.js, the quill command, or require):
//                    the package's Node entry, which starts such a thread.
(function () {
  'use strict';

  var isNode = typeof process === 'object' && process.versions != null && process.versions.node != null;
  var isWorker = !isNode && typeof importScripts === 'function';
  // quill-shared.js carries the reader of shared-memory input.
  var shared = typeof SharedInput === 'function';

  // Input as messages (quill.js in a Web Worker): how long the search may run
  // before it lets the event loop deliver new commands. One suspension
  // (unwinding the wasm stack, one turn of the event loop, rewinding) costs
  // the search about 0.6 to 0.9 ms, so every 10 ms it took 9% of the
  // search's time and every 25 ms about 3%, while "stop" is still answered
  // within about 30 ms (10 ms typically).
  var YIELD_MILLIS = 25;

  var yieldToEventLoop = null;
  if (isWorker && !shared) {
    // setTimeout(0) would be clamped to 4 ms once timers nest; a message to
    // ourselves comes back after the messages already queued, without delay.
    var channel = new MessageChannel();
    var resumes = [];
    channel.port1.onmessage = function () { resumes.shift()(); };
    yieldToEventLoop = function (resume) {
      resumes.push(resume);
      channel.port2.postMessage(0);
    };
  }

  // The engine's standard input: bytes in arrival order, and its end.
  function InputQueue() {
    this.chunks = [];
    this.offset = 0;  // into chunks[0]
    this.bytes = 0;
    this.ended = false;
    this.waiter = null;
    this.lastYield = 0;
    this.yieldMillis = YIELD_MILLIS;
    this.yieldToEventLoop = yieldToEventLoop;
  }
  InputQueue.prototype.push = function (bytes) {
    if (this.ended || bytes.length === 0) return;
    this.chunks.push(bytes);
    this.bytes += bytes.length;
    this.wake();
  };
  InputQueue.prototype.pushLine = function (text) {
    this.push(encoder.encode(text + '\n'));
  };
  InputQueue.prototype.end = function () {
    this.ended = true;
    this.wake();
  };
  // A waiting engine resumes on a later turn of the event loop, never inside
  // the postMessage call that fed it.
  InputQueue.prototype.wake = function () {
    var waiter = this.waiter;
    this.waiter = null;
    if (waiter) yieldToEventLoop(waiter);
  };
  InputQueue.prototype.whenData = function (callback) {
    this.waiter = callback;
  };
  InputQueue.prototype.waiting = function () {
    if (this.bytes > 0) return Math.min(this.bytes, 0x7fffffff);
    return this.ended ? 1 : 0;
  };
  InputQueue.prototype.take = function (heap, pointer, size) {
    var n = 0;
    while (n < size && this.chunks.length > 0) {
      var chunk = this.chunks[0];
      var count = Math.min(size - n, chunk.length - this.offset);
      heap.set(chunk.subarray(this.offset, this.offset + count), pointer + n);
      n += count;
      this.offset += count;
      if (this.offset === chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    this.bytes -= n;
    return n;
  };

  var encoder = new TextEncoder();

  function describe(error) {
    return error && error.message ? error.message : String(error);
  }

  // The wasm's bytes in a browser: those given, or fetched from url. A server
  // that answers with a page of its own (a 404 page, an app's index.html)
  // fails here, with the URL in the message, instead of inside the compiler.
  function fetchWasm(url) {
    var where = 'quill-chess: could not load the engine from ' + url;
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(where + ' (HTTP ' + response.status + ')');
      return response.arrayBuffer().then(function (buffer) {
        var bytes = new Uint8Array(buffer);
        if (bytes.length < 4 || bytes[0] !== 0 || bytes[1] !== 0x61 || bytes[2] !== 0x73 || bytes[3] !== 0x6d) {
          throw new Error(where + ': not WebAssembly (' + (response.headers.get('Content-Type') || 'no type') + ')');
        }
        return bytes;
      });
    }, function (error) {
      throw new Error(where + ': ' + describe(error));
    });
  }

  function decodeBase64(text) {
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // Starts one engine on input, its InputQueue or SharedInput. print
  // receives each output line; onExit the status once the engine has quit,
  // and the error when it could not start or failed. wasm is the module's
  // bytes, or a promise of them.
  function start(input, print, onExit, wasm) {
    var options = {
      quillInput: input,
      print: print,
      printErr: function (line) { if (isNode) process.stderr.write(line + '\n'); else console.error(line); },
      noInitialRun: true,
      // Nothing in the engine ends the page or the program that loaded it.
      quit: function (status, toThrow) { throw toThrow; },
    };
    // main is started here rather than by the loader: a main that was
    // suspended returns through Asyncify, and only ccall's promise learns
    // that it has returned. Without Asyncify, main runs to its end here.
    Promise.resolve(wasm).then(function (bytes) {
      options.wasmBinary = bytes;
      return QuillModule(options);
    }).then(function (engine) {
      return engine.ccall('main', 'number', ['number', 'number'], [0, 0], shared ? undefined : { async: true });
    }).then(function (status) {
      onExit(status, null);
    }, function (error) {
      onExit(1, error instanceof Error ? error : new Error(describe(error)));
    });
  }

  // A failure inside a worker is thrown there, where the thread that started
  // it hears it as the worker's error event.
  function throwLater(error) {
    setTimeout(function () { throw error; });
  }

  // Writes a line to standard output at once, from any thread.
  function lineWriter() {
    var fs = require('fs');
    var pause = new Int32Array(new SharedArrayBuffer(4));
    var outputOpen = true;
    return function writeLine(line) {
      if (!outputOpen) return;
      var bytes = Buffer.from(line + '\n');
      for (var done = 0; done < bytes.length;) {
        try {
          done += fs.writeSync(1, bytes, done, bytes.length - done);
        } catch (error) {
          // A non-blocking pipe that is full: wait for the reader.
          if (error.code === 'EAGAIN') { Atomics.wait(pause, 0, 0, 1); continue; }
          // The reader has gone; the engine carries on until its input ends.
          outputOpen = false;
          return;
        }
      }
    };
  }

  var threads = isNode ? require('worker_threads') : null;

  if (isWorker) {
    // The engine starts with the first message. One that is an object
    // configures it (the package's promise API sends the wasm, or where to
    // find it, and in quill-shared.js the shared memory of its input); a
    // line starts it with the wasm beside this script.
    var input = null;
    var startWorker = function (config) {
      var wasm = config.wasmBase64 ? decodeBase64(config.wasmBase64)
        : fetchWasm(config.wasmURL ? String(config.wasmURL) : new URL(shared ? 'quill-shared.wasm' : 'quill.wasm', self.location.href).href);
      var engineInput = shared
        ? new SharedInput(config.input, function () { self.postMessage({ quillDrain: true }); })
        : new InputQueue();
      start(engineInput, function (line) { self.postMessage(line); }, function (status, error) {
        if (error) throwLater(error);
        else self.close();
      }, wasm);
      return engineInput;
    };
    self.onmessage = function (event) {
      var data = event.data;
      var config = data !== null && typeof data === 'object' && data.quillInit;
      if (input === null) {
        if (shared && !(config && config.input instanceof SharedArrayBuffer)) {
          throw new Error('quill-chess: quill-shared.js reads its input from shared memory, given by the package');
        }
        input = startWorker(config || {});
        if (config) return;
      }
      // quill-shared.js never reads messages: its input is in shared memory.
      if (!shared) input.pushLine(String(data));
    };
  } else if (isNode && !threads.isMainThread && threads.workerData && threads.workerData.quill) {
    // A thread of the package's Node entry: input in shared memory, output
    // as messages or, for the quill command, straight to standard output.
    var config = threads.workerData.quill;
    var port = threads.parentPort;
    start(new SharedInput(config.input, function () { port.postMessage({ quillDrain: true }); }),
      config.stdout ? lineWriter() : function (line) { port.postMessage(line); },
      function (status, error) {
        if (error) throwLater(error);
        else process.exit(status);
      }, config.wasm);
  } else if (isNode) {
    // Node's main thread: the package's Node entry starts the engine's thread.
    var node = require('./node.cjs');
    module.exports = node.createLineEngine;
    node.createLineEngine.createLineEngine = node.createLineEngine;
    node.createLineEngine.runCommandLine = node.runCommandLine;
    if (require.main === module) node.runCommandLine();
  }
})();
