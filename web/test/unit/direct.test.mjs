// The transport of plain pages (src/direct.js) over fake workers: what it
// answers itself during a search, what a fresh worker is given when a search
// is ended by ending its worker, and, under the promise API, one answer per
// request, in order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DirectTransport, iterationMove } from '../../src/direct.js';
import { Engine } from '../../src/engine.js';

// A worker driven by the test: it keeps what it is given, and says what the
// test makes it say.
class FakeWorker {
  constructor() {
    this.messages = [];
    this.terminated = false;
    this.onmessage = null;
    this.onerror = null;
  }
  postMessage(message) {
    assert.ok(!this.terminated, 'nothing is posted to an ended worker');
    this.messages.push(message);
  }
  terminate() { this.terminated = true; }
  say(...lines) { for (const line of lines) this.onmessage?.({ data: line }); }
  done() { this.onmessage?.({ data: { quillDone: true } }); }
}

function setUp() {
  const workers = [];
  const heard = [];
  const transport = new DirectTransport({
    startWorker: () => {
      const worker = new FakeWorker();
      workers.push(worker);
      return worker;
    },
    receive: (line) => heard.push(line),
    onError: (event) => heard.push(`error ${event.message}`),
  });
  transport.start();
  return { transport, workers, heard };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const ITERATION = (depth, pv) => `info depth ${depth} score cp 20 nodes 100 nps 1000 time 1 pv ${pv} `;

test('an iteration line gives its first move; other info lines none', () => {
  assert.equal(iterationMove(ITERATION(3, 'e2e4 e7e5 g1f3')), 'e2e4');
  assert.equal(iterationMove('info depth 1 score cp -99999 nodes 1 nps 0 time 0 pv '), '0000');
  assert.equal(iterationMove('info depth 7 currmove e2e4 currmovenumber 1 nodes 5000 nps 1 time 1000'), null);
  assert.equal(iterationMove('info string hello'), null);
});

test('without a search, lines go to the worker and its lines come back, in order', async () => {
  const { transport, workers, heard } = setUp();
  transport.send('uci');
  transport.send('isready');
  assert.deepEqual(workers[0].messages, ['uci', 'isready']);
  workers[0].say('id name Quill', 'uciok');
  workers[0].done();
  workers[0].say('readyok');
  workers[0].done();
  assert.deepEqual(heard, ['id name Quill', 'uciok', 'readyok']);
  assert.equal(transport.searching, false);
  await settle();
  assert.equal(workers.length, 1);
});

test('isready during a search is answered at once, and the search goes on', async () => {
  const { transport, workers, heard } = setUp();
  transport.send('position startpos');
  transport.send('go infinite');
  assert.equal(transport.searching, true);
  transport.send('isready');
  await settle();
  assert.deepEqual(heard, ['readyok']);
  assert.equal(workers.length, 1, 'the worker carries on, and no spare is started');
  assert.deepEqual(workers[0].messages, ['position startpos', 'go infinite']);
});

test('a stop answers with the last completed iteration, and a fresh worker carries on', async () => {
  const { transport, workers, heard } = setUp();
  transport.send('position startpos moves e2e4');
  workers[0].done();
  transport.send('go infinite');
  workers[0].say(ITERATION(1, 'e7e5'), ITERATION(2, 'c7c5 g1f3'), 'info depth 3 currmove d7d5 currmovenumber 3 nodes 900 nps 1 time 1000');
  transport.send('stop');
  assert.ok(workers[0].terminated);
  await settle();
  assert.deepEqual(heard.slice(-1), ['bestmove c7c5']);
  assert.equal(transport.searching, false);
  // The fresh engine has the position, then the stop (which it ignores).
  assert.deepEqual(workers[1].messages, ['position startpos moves e2e4', 'stop']);
  // What the ended worker still says is not heard.
  workers[0].say('bestmove d7d5');
  workers[0].done();
  assert.equal(heard.filter((line) => line.startsWith('bestmove')).length, 1);
});

test('a search ended before an iteration completed is answered by the fresh engine', async () => {
  const { transport, workers, heard } = setUp();
  transport.send('position fen 8/8/8/8/8/2k5/8/K1q5 w - - 0 1');
  transport.send('go depth 9 searchmoves a1a2');
  transport.send('stop');
  await settle();
  assert.deepEqual(heard, [], 'nothing is made up');
  assert.deepEqual(workers[1].messages, [
    'position fen 8/8/8/8/8/2k5/8/K1q5 w - - 0 1',
    { quillStopped: 'go depth 9 searchmoves a1a2' },
    'stop',
  ]);
  assert.equal(transport.searching, false);
  workers[1].done();
  workers[1].say('bestmove a1a2');
  assert.deepEqual(heard, ['bestmove a1a2']);
});

test('a new request ends the search and is carried out from its own position', async () => {
  const { transport, workers, heard } = setUp();
  transport.send('position startpos');
  workers[0].done();
  transport.send('go movetime 5000');
  workers[0].say(ITERATION(1, 'd2d4'));
  transport.send('position startpos moves e2e4');
  transport.send('go depth 3');
  await settle();
  assert.deepEqual(heard.slice(-1), ['bestmove d2d4']);
  assert.deepEqual(workers[1].messages, ['position startpos', 'position startpos moves e2e4', 'go depth 3']);
  assert.equal(transport.searching, true);
  // ucinewgame counts as a position, and "\0" ends what the engine reads.
  transport.send('ucinewgame');
  await settle();
  // The spare started at the first interruption carries on now.
  assert.deepEqual(workers[2].messages, [
    'position startpos', 'position startpos moves e2e4', { quillStopped: 'go depth 3' }, 'ucinewgame',
  ]);
  assert.equal(workers.length, 4, 'and a new spare waits');
  assert.deepEqual(workers[3].messages, []);
  transport.send('go\0 depth 2');
  assert.equal(transport.searching, true);
});

test('a search whose answer came is not ended again, before or after its worker is done', async () => {
  const { transport, workers, heard } = setUp();
  transport.send('position startpos');
  transport.send('go depth 1');
  workers[0].done();
  workers[0].say(ITERATION(1, 'e2e4'), 'bestmove e2e4');
  assert.equal(transport.searching, false);
  transport.send('position startpos moves e2e4');
  transport.send('go depth 1');
  await settle();
  assert.equal(workers.length, 1);
  assert.deepEqual(heard, [ITERATION(1, 'e2e4'), 'bestmove e2e4']);
  // The first go is done only now, then the position; the second go runs,
  // and a stop ends it.
  workers[0].done();
  workers[0].done();
  transport.send('stop');
  await settle();
  assert.deepEqual(workers[1].messages, [
    'position startpos moves e2e4', { quillStopped: 'go depth 1' }, 'stop',
  ]);
});

test('commands a starting worker had not carried out are given to the fresh one', async () => {
  const { transport, workers } = setUp();
  transport.send('uci');
  transport.send('isready');
  transport.send('position startpos');
  transport.send('go infinite');
  transport.send('quit');
  await settle();
  assert.deepEqual(workers[1].messages, ['uci', 'isready', 'position startpos', { quillStopped: 'go infinite' }, 'quit']);
});

test('an iteration without moves answers 0000, as the engine does', async () => {
  const { transport, workers, heard } = setUp();
  transport.send('position fen 7k/5QK1/8/8/8/8/8/8 b - - 0 1');
  workers[0].done();
  transport.send('go infinite');
  workers[0].say('info depth 1 score cp 0 nodes 1 nps 0 time 0 pv ');
  transport.send('stop');
  await settle();
  assert.equal(heard.at(-1), 'bestmove 0000');
});

test('errors of the current worker are told; those of an ended one, and everything after close, are not', async () => {
  const { transport, workers, heard } = setUp();
  transport.send('go infinite');
  transport.send('stop');
  workers[0].onerror?.({ message: 'old' });
  workers[1].onerror({ message: 'boom' });
  assert.deepEqual(heard, ['error boom']);
  // A spare that fails is dropped, unheard.
  workers[2].onerror({ message: 'spare', preventDefault() {} });
  assert.ok(workers[2].terminated);
  transport.close();
  assert.ok(workers.every((worker) => worker.terminated));
  transport.send('isready');
  workers[1].say('readyok');
  await settle();
  assert.deepEqual(heard, ['error boom']);
});

// A worker that acts as the engine would, on its own turn of the event loop:
// a search with a depth completes it; one without runs until ended.
class EngineWorker extends FakeWorker {
  postMessage(message) {
    super.postMessage(message);
    setTimeout(() => this.#carryOut(message));
  }
  #busy = false;
  #queue = [];
  #carryOut(message) {
    if (this.terminated) return;
    if (this.#busy) { this.#queue.push(message); return; }
    const line = typeof message === 'string' ? message : message.quillStopped;
    if (line === 'uci') this.say('id name Quill', 'uciok');
    else if (line.startsWith('isready')) this.say('readyok');
    else if (typeof message === 'object') this.say('bestmove a2a3');
    else if (line.startsWith('go')) {
      const depth = Number(line.match(/depth (\d+)/)?.[1] ?? 0);
      const last = Math.min(depth || 3, 3);
      for (let d = 1; d <= last; d++) this.say(ITERATION(d, d === 1 ? 'g1f3' : 'e2e4 e7e5'));
      if (depth === 0) { this.#busy = true; return; }
      this.say(last === 1 ? 'bestmove g1f3' : 'bestmove e2e4');
    }
    this.done();
  }
}

test('under the promise API: stop, a pre-empting request, an abort and isready during a search', async () => {
  const workers = [];
  let engine = null;
  const transport = new DirectTransport({
    startWorker: () => { const worker = new EngineWorker(); workers.push(worker); return worker; },
    receive: (line) => engine.receive(line),
    onError: (event) => engine.fail(new Error(event.message)),
  });
  engine = new Engine({ send: (line) => transport.send(line), close: () => transport.close() });
  const lines = [];
  engine.onLine = (line) => lines.push(line);
  transport.start();
  await engine.start();

  const analysis = engine.analyse({});
  await new Promise((resolve) => setTimeout(resolve, 20));
  engine.send('isready');
  await settle();
  assert.ok(lines.includes('readyok'));
  assert.equal(workers.length, 1, 'isready does not end the search');
  const stopped = await analysis.stop();
  assert.equal(stopped.move, 'e2e4');
  assert.equal(stopped.depth, 3);
  assert.equal(stopped.interrupted, false);

  // A request pre-empted by the next: each answer goes to its own request.
  const first = engine.bestMove({ movetime: 60000, timeLimit: 2147483647 });
  const second = engine.bestMove({ depth: 2 });
  const [a, b] = await Promise.all([first, second]);
  assert.equal(a.move, 'a2a3', 'ended before any iteration: the engine\'s own answer');
  assert.equal(a.interrupted, true);
  assert.deepEqual([b.move, b.depth, b.interrupted], ['e2e4', 2, false]);

  const controller = new AbortController();
  const aborted = engine.bestMove({ movetime: 60000, signal: controller.signal });
  await new Promise((resolve) => setTimeout(resolve, 20));
  controller.abort();
  await assert.rejects(aborted, { name: 'AbortError' });
  const next = await engine.bestMove({ depth: 1 });
  assert.equal(next.move, 'g1f3');
  assert.equal(lines.filter((line) => line.startsWith('bestmove')).length, 5, 'one answer to each search');
  await engine.quit();
  assert.ok(workers.every((worker) => worker.terminated));
});
