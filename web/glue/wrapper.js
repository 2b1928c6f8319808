// How quill.js presents the engine. Emscripten's factory (QuillModule) is
// defined above; this part picks one of three uses:
//
//   - a Web Worker:  new Worker('quill.js'); each message posted to it is a
//                    command line, each message it posts back an output line;
//   - Node, run as a program (node quill.js, or the quill command): UCI on
//                    standard input and output, as the native engine speaks it;
//   - Node, loaded with require or import: a function that starts an engine
//                    and returns the same postMessage/onmessage pair, in the
//                    caller's thread.
(function () {
  'use strict';

  var isNode = typeof process === 'object' && process.versions != null && process.versions.node != null;
  var isWorker = !isNode && typeof importScripts === 'function';

  // How long the search may run before it lets the event loop deliver new
  // commands. One suspension (unwinding the wasm stack, one turn of the event
  // loop, rewinding) costs the search about 0.6 to 0.9 ms under Node, so
  // every 10 ms it took 9% of the search's time and every 25 ms about 3%,
  // while "stop" is still answered within about 30 ms (10 ms typically).
  var YIELD_MILLIS = 25;

  var yieldToEventLoop;
  if (isNode) {
    yieldToEventLoop = setImmediate;
  } else {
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

  // Starts one engine. print receives each output line, onExit the status
  // once the engine has quit. Returns its input queue.
  function start(print, onExit) {
    var input = new InputQueue();
    var options = {
      quillInput: input,
      print: print,
      printErr: function (line) { if (isNode) process.stderr.write(line + '\n'); else console.error(line); },
      noInitialRun: true,
      // Nothing in the engine ends the page or the program that loaded it.
      quit: function (status, toThrow) { throw toThrow; },
    };
    if (isNode) {
      // Emscripten's loader would fetch() a file path, which Node refuses.
      options.wasmBinary = require('fs').readFileSync(require('path').join(__dirname, 'quill.wasm'));
    }
    // main is started here rather than by the loader: a main that was
    // suspended returns through Asyncify, and only ccall's promise learns
    // that it has returned.
    QuillModule(options).then(function (engine) {
      return engine.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
    }).then(function (status) {
      onExit(status);
    }, function (error) {
      options.printErr('quill: ' + (error && error.message ? error.message : error));
      onExit(1);
    });
    return input;
  }

  // The engine as an object with the interface of a worker.
  function createEngine() {
    var engine = {
      onmessage: null,
      postMessage: function (line) { input.pushLine(String(line)); },
      // Ends the engine as the end of its input does.
      terminate: function () { input.end(); },
    };
    var input = start(function (line) {
      if (typeof engine.onmessage === 'function') engine.onmessage({ data: line });
    }, function (status) {
      if (typeof engine.onexit === 'function') engine.onexit(status);
    });
    return engine;
  }

  // UCI on the process's standard streams.
  function runCommandLine() {
    var fs = require('fs');
    var pause = new Int32Array(new SharedArrayBuffer(4));
    var outputOpen = true;
    function writeLine(line) {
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
    }
    var input = start(writeLine, function (status) { process.exit(status); });
    process.stdin.on('data', function (bytes) { input.push(bytes); });
    process.stdin.on('end', function () { input.end(); });
    process.stdin.on('error', function () { input.end(); });
  }

  if (isWorker) {
    var input = start(function (line) { self.postMessage(line); }, function () { self.close(); });
    self.onmessage = function (event) { input.pushLine(String(event.data)); };
  } else if (isNode) {
    createEngine.createEngine = createEngine;
    createEngine.default = createEngine;
    createEngine.runCommandLine = runCommandLine;
    module.exports = createEngine;
    if (require.main === module) runCommandLine();
  } else if (typeof window === 'object') {
    window.createQuillEngine = createEngine;
  }
})();
