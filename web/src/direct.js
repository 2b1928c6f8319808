// The engine on a page without shared memory: quill-direct.js, a worker that
// carries out each command line as it arrives, a go with its whole search,
// and hears nothing until it is done. It needs no Asyncify (which costs the
// message build a tenth of its speed), but it cannot read a "stop" or an
// "isready" during a search, so this transport answers for it, as the engine
// answers when it reads them from its input:
//
//   - an isready during a search is answered "readyok" at once;
//   - any other line ends the search: the worker is ended, the search's
//     answer is the first move of its last completed iteration's line (what
//     the engine plays when stopped), and a fresh worker carries on from the
//     commands the old one had not carried out, then the line.
//
// A search ended before its first iteration completed is answered by the
// fresh engine itself: it runs that go as the engine runs one with a stop
// already waiting, and plays the move the engine plays then.
//
// A worker takes some 50 to 100 ms to start, in which a search that follows
// a stop would not yet run. So once a search has been ended, a spare worker
// is kept started and idle for the next: an engine that is never
// interrupted never pays for a second one.
//
// The lines the engine writes go to receive(line), in the order the engine
// would write them; a worker that fails goes to onError(event).

// What the engine reads of a line: up to its first NUL byte.
function command(line) {
  return line.split('\0')[0];
}

// The move an iteration's info line puts first ("0000" for a line without
// moves: the engine has none to play), or null for any other info line.
export function iterationMove(line) {
  const tokens = line.trim().split(/\s+/);
  if (!tokens.includes('score')) return null;
  const pv = tokens.indexOf('pv');
  if (pv < 0) return null;
  return tokens[pv + 1] ?? '0000';
}

export class DirectTransport {
  #startWorker;
  #receive;
  #onError;
  #worker = null;
  #spare = null;
  // The commands the current worker was given and has not finished, oldest
  // first: { message, kind: 'go' | 'stopped' | 'other', answered, position }.
  // The first is being carried out (or the worker is still starting).
  #posted = [];
  // The last position command given, with which a fresh engine starts.
  #position = null;
  // The move of the last completed iteration of the go being carried out.
  #best = null;
  #closed = false;

  // startWorker(): a new worker (Worker-like: postMessage, terminate,
  // onmessage, onerror), already given its configuration.
  constructor({ startWorker, receive, onError }) {
    this.#startWorker = startWorker;
    this.#receive = receive;
    this.#onError = onError;
  }

  // Starts the first worker; throws when it cannot be started.
  start() {
    this.#worker = this.#spawn();
  }

  // Whether a search runs: the newest command is a go without its answer.
  get searching() {
    const newest = this.#posted.at(-1);
    return newest !== undefined && newest.kind === 'go' && !newest.answered;
  }

  send(line) {
    if (this.#closed) return;
    if (this.searching) {
      if (line.startsWith('isready')) {
        this.#emit('readyok');
        return;
      }
      this.#interrupt();
    }
    this.#post(line, false);
  }

  close() {
    if (this.#closed) return;
    this.#closed = true;
    this.#worker?.terminate();
    this.#spare?.terminate();
    this.#worker = null;
    this.#spare = null;
    this.#posted = [];
  }

  // The worker that carries on: the spare when there is one.
  #spawn() {
    const worker = this.#spare ?? this.#startWorker();
    this.#spare = null;
    worker.onmessage = (event) => this.#heard(worker, event.data);
    worker.onerror = (event) => {
      if (worker === this.#worker && !this.#closed) this.#onError(event);
    };
    return worker;
  }

  // A spare that fails is dropped; the next interruption starts a worker.
  #startSpare() {
    const spare = this.#startWorker();
    spare.onerror = (event) => {
      event.preventDefault?.();
      spare.terminate();
      if (this.#spare === spare) this.#spare = null;
    };
    this.#spare = spare;
  }

  // Lines written on our own go out after the code that caused them, as the
  // worker's lines do.
  #emit(line) {
    queueMicrotask(() => {
      if (!this.#closed) this.#receive(line);
    });
  }

  #post(line, stopped) {
    const text = command(line);
    const go = text.startsWith('go');
    const entry = { message: line, kind: go ? (stopped ? 'stopped' : 'go') : 'other', answered: false, position: this.#position };
    if (text.startsWith('position') || text.startsWith('ucinewgame')) this.#position = line;
    this.#posted.push(entry);
    this.#worker.postMessage(stopped && go ? { quillStopped: line } : line);
  }

  #heard(worker, data) {
    if (worker !== this.#worker || this.#closed) return;
    if (typeof data === 'string') {
      const current = this.#posted[0];
      if (current !== undefined && current.kind !== 'other') {
        if (data.startsWith('info ') && current.kind === 'go') {
          const move = iterationMove(data);
          if (move !== null) this.#best = move;
        } else if (data.startsWith('bestmove')) {
          current.answered = true;
        }
      }
      this.#receive(data);
    } else if (data !== null && typeof data === 'object' && data.quillDone) {
      this.#posted.shift();
      this.#best = null;
    }
  }

  // Ends the worker in the middle of a search, and gives a fresh one what
  // the old one had not finished.
  #interrupt() {
    const unfinished = this.#posted;
    const best = this.#best;
    this.#worker.onmessage = null;
    this.#worker.onerror = null;
    this.#worker.terminate();
    this.#posted = [];
    this.#best = null;
    const first = unfinished[0];
    // The fresh engine starts from the position the old one had reached.
    this.#position = null;
    this.#worker = this.#spawn();
    if (first.position !== null) this.#post(first.position, false);
    for (const entry of unfinished) {
      if (entry.answered) continue;
      if (entry === first && entry.kind === 'go' && best !== null) {
        this.#emit(`bestmove ${best}`);
        continue;
      }
      this.#post(entry.message, entry.kind !== 'other');
    }
    this.#startSpare();
  }
}
