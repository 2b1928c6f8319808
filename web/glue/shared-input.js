// The engine's standard input in shared memory, as the engine's thread reads
// it (quill-shared.js only). The writer is the package's InputChannel
// (web/src/channel.js), which lays the buffer out the same way:
//
//   Int32 0  bytes written, ever (wraps at 2^32)
//   Int32 1  bytes read, ever
//   Int32 2  1 once the input has ended
//   Int32 3  1 while the writer holds bytes that did not fit
//   Int32 4  bumped at every write and at the end, for Atomics.wait
//   then, from byte 32, the ring of bytes; its size is a power of two.
//
// drained() is called after a read that made room while the writer waits.
function SharedInput(buffer, drained) {
  this.header = new Int32Array(buffer, 0, 8);
  this.ring = new Uint8Array(buffer, 32);
  this.mask = this.ring.length - 1;
  this.drained = drained;
}
SharedInput.prototype.bytes = function () {
  return (Atomics.load(this.header, 0) - Atomics.load(this.header, 1)) >>> 0;
};
SharedInput.prototype.ended = function () {
  return Atomics.load(this.header, 2) === 1;
};
// What the input poll sees: the bytes waiting, or 1 at the end of input, so
// that a search stops and the next read finds the end.
SharedInput.prototype.waiting = function () {
  var bytes = this.bytes();
  if (bytes > 0) return Math.min(bytes, 0x7fffffff);
  return this.ended() ? 1 : 0;
};
SharedInput.prototype.take = function (heap, pointer, size) {
  var read = Atomics.load(this.header, 1);
  var n = Math.min(size, this.bytes());
  var start = read & this.mask;
  var first = Math.min(n, this.ring.length - start);
  heap.set(this.ring.subarray(start, start + first), pointer);
  if (n > first) heap.set(this.ring.subarray(0, n - first), pointer + first);
  Atomics.store(this.header, 1, (read + n) | 0);
  if (n > 0 && Atomics.exchange(this.header, 3, 0) === 1) this.drained();
  return n;
};
// Waits until there is something to read: the bytes copied, 0 at the end.
SharedInput.prototype.read = function (heap, pointer, size) {
  for (;;) {
    var signal = Atomics.load(this.header, 4);
    if (this.bytes() > 0) return this.take(heap, pointer, size);
    if (this.ended()) return 0;
    Atomics.wait(this.header, 4, signal);
  }
};
