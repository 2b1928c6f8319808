// The engine's standard input, as seen from the wasm side. The input itself
// (Module.quillInput) is made by wrapper.js: a queue that messages feed, in
// the build with Asyncify, or shared memory (shared-input.js) in the other.
mergeInto(LibraryManager.library, {
#if ASYNCIFY
  // When a suspended engine resumes, Asyncify calls the import that
  // suspended it once more; that call must go to handleSleep, which hands
  // back the value given to wakeUp, whatever the queue or the clock say by
  // then.
  //
  // Without waiting: the bytes queued (1 at end of input, so that a search
  // stops and the next read finds the end). At most every yieldMillis it
  // first suspends the engine for one turn of the event loop, which delivers
  // whatever commands were sent in the meantime.
  quill_input_waiting__deps: ['$Asyncify'],
  quill_input_waiting: function () {
    var input = Module['quillInput'];
    var resuming = Asyncify.state !== Asyncify.State.Normal;
    if (!resuming && performance.now() - input.lastYield < input.yieldMillis) return input.waiting();
    return Asyncify.handleSleep(function (wakeUp) {
      input.yieldToEventLoop(function () {
        input.lastYield = performance.now();
        wakeUp(input.waiting());
      });
    });
  },

  // Copies what is queued into buffer without suspending the engine: the
  // bytes copied, 0 at end of input, -1 when nothing is queued.
  quill_input_take: function (buffer, size) {
    var input = Module['quillInput'];
    if (input.bytes > 0) return input.take(HEAPU8, buffer, size);
    return input.ended ? 0 : -1;
  },

  // Copies at least one byte into buffer, suspending the engine until some
  // arrive; 0 at end of input.
  quill_input_read__deps: ['$Asyncify'],
  quill_input_read: function (buffer, size) {
    var input = Module['quillInput'];
    var resuming = Asyncify.state !== Asyncify.State.Normal;
    if (!resuming && (input.bytes > 0 || input.ended)) return input.take(HEAPU8, buffer, size);
    return Asyncify.handleSleep(function (wakeUp) {
      input.whenData(function () {
        input.lastYield = performance.now();
        wakeUp(input.take(HEAPU8, buffer, size));
      });
    });
  },
#else
  // Shared memory: the poll and the take look without waiting; the read
  // waits in Atomics.wait while there is nothing to read.
  quill_input_waiting: function () {
    return Module['quillInput'].waiting();
  },

  quill_input_take: function (buffer, size) {
    var input = Module['quillInput'];
    if (input.bytes() > 0) return input.take(HEAPU8, buffer, size);
    return input.ended() ? 0 : -1;
  },

  quill_input_read: function (buffer, size) {
    return Module['quillInput'].read(HEAPU8, buffer, size);
  },
#endif
});
