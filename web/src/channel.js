// The engine's standard input in shared memory, as the caller's thread
// writes it. The engine's thread reads it without ever giving up its thread
// (web/glue/shared-input.js, which lays the buffer out the same way):
//
//   Int32 0  bytes written, ever (wraps at 2^32)
//   Int32 1  bytes read, ever
//   Int32 2  1 once the input has ended
//   Int32 3  1 while this side holds bytes that did not fit
//   Int32 4  bumped at every write and at the end, for Atomics.wait
//   then, from byte 32, the ring of bytes; its size is a power of two.
//
// The writer never waits: what does not fit stays here until the engine's
// side reports that it has made room (drained()).
const HEADER_BYTES = 32;
const WRITTEN = 0;
const READ = 1;
const ENDED = 2;
const WANT_DRAIN = 3;
const SIGNAL = 4;

const encoder = new TextEncoder();

export class InputChannel {
  #header;
  #ring;
  #pending = [];
  #pendingBytes = 0;
  #ended = false;

  /** The SharedArrayBuffer to hand to the engine's thread. */
  buffer;

  constructor(capacity = 1 << 18) {
    if (capacity & (capacity - 1)) throw new RangeError('the ring\'s size must be a power of two');
    this.buffer = new SharedArrayBuffer(HEADER_BYTES + capacity);
    this.#header = new Int32Array(this.buffer, 0, HEADER_BYTES / 4);
    this.#ring = new Uint8Array(this.buffer, HEADER_BYTES);
  }

  /** Bytes held on this side, waiting for room in the ring. */
  get pendingBytes() {
    return this.#pendingBytes;
  }

  writeLine(text) {
    this.write(encoder.encode(`${text}\n`));
  }

  write(bytes) {
    if (this.#ended || bytes.length === 0) return;
    this.#pending.push(bytes);
    this.#pendingBytes += bytes.length;
    this.flush();
  }

  end() {
    if (this.#ended) return;
    this.#ended = true;
    this.flush();
  }

  // Moves what fits into the ring; called again when the engine has drained.
  flush() {
    const header = this.#header;
    let moved = false;
    for (;;) {
      while (this.#pending.length > 0) {
        const written = Atomics.load(header, WRITTEN);
        const room = this.#ring.length - ((written - Atomics.load(header, READ)) >>> 0);
        if (room === 0) break;
        const chunk = this.#pending[0];
        const n = Math.min(room, chunk.length);
        const start = written & (this.#ring.length - 1);
        const first = Math.min(n, this.#ring.length - start);
        this.#ring.set(chunk.subarray(0, first), start);
        if (n > first) this.#ring.set(chunk.subarray(first, n), 0);
        Atomics.store(header, WRITTEN, (written + n) | 0);
        this.#pendingBytes -= n;
        if (n === chunk.length) this.#pending.shift();
        else this.#pending[0] = chunk.subarray(n);
        moved = true;
      }
      if (this.#pending.length === 0) break;
      // Ask for word of the next read, then look once more: a read between
      // the look above and the request would otherwise go unreported.
      Atomics.store(header, WANT_DRAIN, 1);
      if (this.#ring.length - ((Atomics.load(header, WRITTEN) - Atomics.load(header, READ)) >>> 0) === 0) break;
    }
    if (this.#ended && this.#pending.length === 0 && Atomics.load(header, ENDED) === 0) {
      Atomics.store(header, ENDED, 1);
      moved = true;
    }
    if (moved) {
      Atomics.add(header, SIGNAL, 1);
      Atomics.notify(header, SIGNAL);
    }
  }
}
