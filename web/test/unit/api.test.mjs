// The promise API's logic against a scripted engine, and the rules it
// checks positions with against published perft counts.
//
//   node --test test/unit/       (from web/)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Engine, EngineQuitError, parseInfo, planBestMove, toScore } from '../../src/engine.js';
import { LEVELS, MAX_LEVEL, levelSearch } from '../../src/levels.js';
import { START_FEN, legalMoves, parseFEN, perft, playMove } from '../../src/movegen.js';

// An engine whose lines the test writes; sent holds what the API sent.
function scripted() {
  const sent = [];
  const engine = new Engine({ send: (line) => sent.push(line), close: () => { sent.push('(closed)'); } });
  const ready = engine.start();
  engine.receive('id name Quill');
  engine.receive('uciok');
  engine.receive('readyok');
  return { engine, sent, ready };
}

test('scores in the mate band become moves to mate, for either side', () => {
  const cases = [
    [38, { cp: 38 }], [-120, { cp: -120 }], [0, { cp: 0 }],
    [99934, { cp: 99934 }], [-99934, { cp: -99934 }],       // 65 plies away: outside the band
    [99935, { mate: 32 }], [-99935, { mate: -32 }],
    [99998, { mate: 1 }], [99996, { mate: 2 }], [99994, { mate: 3 }], [99936, { mate: 32 }],
    [-99997, { mate: -1 }], [-99995, { mate: -2 }], [-99998, { mate: -1 }], [-99999, { mate: 0 }],
  ];
  for (const [cp, score] of cases) assert.deepEqual(toScore(cp), score, `cp ${cp}`);
  assert.ok(!Object.is(toScore(-99999).mate, -0));
});

test('info lines become objects of numbers, scores and move arrays', () => {
  assert.deepEqual(parseInfo('info depth 3 score cp 38 nodes 26779 nps 1200000 time 22 pv f1b5 c6e5 e1g1'),
    { depth: 3, score: { cp: 38 }, nodes: 26779, nps: 1200000, time: 22, pv: ['f1b5', 'c6e5', 'e1g1'] });
  assert.deepEqual(parseInfo('info depth 4 score cp 99996 nodes 10 pv h5f7'),
    { depth: 4, score: { mate: 2 }, nodes: 10, pv: ['h5f7'] });
  // A progress line: no score, no pv.
  assert.deepEqual(parseInfo('info depth 7 currmove e2e4 currmovenumber 3 nodes 500 nps 9 time 1000'),
    { depth: 7, currmove: 'e2e4', currmovenumber: 3, nodes: 500, nps: 9, time: 1000 });
  assert.deepEqual(parseInfo('info score mate -3 upperbound string hello there'),
    { score: { mate: -3 }, bound: 'upper', string: 'hello there' });
  assert.deepEqual(parseInfo('info depth'), {});
});

test('createEngine resolves only after uciok and readyok', async () => {
  const sent = [];
  const engine = new Engine({ send: (line) => sent.push(line), close() {} });
  let ready = false;
  const started = engine.start().then(() => { ready = true; });
  engine.receive('id name Quill');
  engine.receive('uciok');
  await Promise.resolve();
  assert.equal(ready, false);
  assert.deepEqual(sent, ['uci', 'isready']);
  engine.receive('readyok');
  await started;
  assert.equal(engine.name, 'Quill');
});

test('a load failure rejects createEngine with its message', async () => {
  const engine = new Engine({ send() {}, close() {} });
  const started = engine.start();
  engine.fail(new Error('quill-chess: could not load the engine from http://x/quill.wasm (HTTP 404)'));
  await assert.rejects(started, /http:\/\/x\/quill\.wasm/);
});

test('each answer goes to the request that asked, and a new request stops the old', async () => {
  const { engine, sent, ready } = scripted();
  await ready;
  sent.length = 0;
  const infos = { first: [], second: [] };
  const first = engine.bestMove({ movetime: 5000, onInfo: (info) => infos.first.push(info.depth) });
  engine.receive('info depth 1 score cp 10 nodes 20 pv e2e4');
  const second = engine.bestMove({ moves: ['e2e4'], depth: 2, onInfo: (info) => infos.second.push(info.depth) });
  assert.deepEqual(sent, ['position startpos', 'go movetime 5000', 'stop', 'position startpos moves e2e4', 'go depth 2']);
  // The first search's last lines, then the second's.
  engine.receive('info depth 2 score cp 12 nodes 90 pv d2d4 d7d5');
  engine.receive('bestmove d2d4');
  engine.receive('info depth 1 score cp -5 nodes 30 pv e7e5');
  engine.receive('info depth 2 score cp -99998 nodes 60 pv e7e5 d1h5');
  engine.receive('bestmove e7e5');
  // The first was cut short, and says so.
  assert.deepEqual(await first, { move: 'd2d4', depth: 2, score: { cp: 12 }, nodes: 90, time: 0, pv: ['d2d4', 'd7d5'], interrupted: true });
  assert.deepEqual(await second, { move: 'e7e5', depth: 2, score: { mate: -1 }, nodes: 60, time: 0, pv: ['e7e5', 'd1h5'], interrupted: false });
  assert.deepEqual(infos, { first: [1, 2], second: [1, 2] });
});

test('an answer before any completed iteration, and one with no legal move', async () => {
  const { engine, ready } = scripted();
  await ready;
  const early = engine.bestMove({ nodes: 5 });
  engine.receive('info nodes 5 nps 100 time 1');
  engine.receive('bestmove a2a3');
  assert.deepEqual(await early, { move: 'a2a3', depth: 0, score: null, nodes: 5, time: 1, pv: ['a2a3'], interrupted: false });
  const mated = engine.bestMove({ fen: '7k/6Q1/6K1/8/8/8/8/8 b - - 0 1' });
  engine.receive('info depth 1 score cp -99999 nodes 1 pv');
  engine.receive('bestmove 0000');
  assert.deepEqual(await mated, { move: null, depth: 1, score: { mate: 0 }, nodes: 1, time: 0, pv: [], interrupted: false });
});

test('analyse runs until stopped; stop after the answer is harmless', async () => {
  const { engine, sent, ready } = scripted();
  await ready;
  sent.length = 0;
  const seen = [];
  const analysis = engine.analyse({ fen: START_FEN, moves: ['g1f3'] }, (info) => seen.push(info));
  assert.deepEqual(sent, [`position fen ${START_FEN} moves g1f3`, 'go infinite']);
  engine.receive('info depth 1 score cp 3 nodes 9 pv d7d5');
  engine.receive('info depth 2 currmove g8f6 currmovenumber 2 nodes 12');
  const stopped = analysis.stop();
  assert.equal(sent.at(-1), 'stop');
  engine.receive('bestmove d7d5');
  assert.equal((await stopped).move, 'd7d5');
  assert.equal(seen.length, 2);
  assert.equal((await analysis.stop()).move, 'd7d5');
  assert.equal(sent.filter((line) => line === 'stop').length, 1);
});

// Runs fn with console.error captured; returns what it was given.
async function capturingErrors(fn) {
  const errors = [];
  const original = console.error;
  console.error = (...args) => errors.push(args);
  try {
    await fn();
  } finally {
    console.error = original;
  }
  return errors;
}

test('a callback that throws changes no answer, and is reported once', async () => {
  const errors = await capturingErrors(async () => {
    const { engine, ready } = scripted();
    await ready;
    engine.onLine = () => { throw new Error('onLine'); };
    const onInfo = () => { throw new Error('onInfo'); };
    const first = engine.bestMove({ depth: 2, onInfo });
    engine.receive('info depth 1 score cp 10 nodes 20 pv e2e4');
    engine.receive('info depth 2 score cp 12 nodes 90 pv d2d4 d7d5');
    engine.receive('bestmove d2d4');
    const second = engine.bestMove({ fen: '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', depth: 2, onInfo });
    engine.receive('info depth 1 score cp 99998 nodes 30 pv d1d8');
    engine.receive('bestmove d1d8');
    const third = engine.analyse({}, onInfo);
    engine.receive('info depth 1 score cp 5 nodes 9 pv e2e4');
    const stopped = third.stop();
    engine.receive('bestmove e2e4');
    assert.equal((await first).move, 'd2d4');
    assert.deepEqual([(await second).move, (await second).score], ['d1d8', { mate: 1 }]);
    assert.equal((await stopped).move, 'e2e4');
  });
  assert.deepEqual(errors.map((args) => args[1].message), ['onLine', 'onInfo']);
});

test('an aborted request rejects with an AbortError; the next is answered as usual', async () => {
  const { engine, sent, ready } = scripted();
  await ready;
  sent.length = 0;
  // Aborted before: rejected at once, and nothing sent.
  const before = AbortSignal.abort();
  await assert.rejects(engine.bestMove({ depth: 3, signal: before }), { name: 'AbortError' });
  await assert.rejects(engine.analyse({ signal: before }).stop(), { name: 'AbortError' });
  assert.deepEqual(sent, []);
  // Aborted while it runs: stopped, rejected, its bestmove passed over.
  const during = new AbortController();
  const running = engine.bestMove({ movetime: 5000, signal: during.signal });
  during.abort();
  assert.equal(sent.at(-1), 'stop');
  await assert.rejects(running, (error) => error instanceof DOMException && error.name === 'AbortError');
  const next = engine.bestMove({ depth: 1 });
  engine.receive('bestmove e2e4');
  engine.receive('info depth 1 score cp 5 nodes 20 pv d2d4');
  engine.receive('bestmove d2d4');
  assert.equal((await next).move, 'd2d4');
  // Aborted while waiting behind another search: its stop follows its go,
  // and ends it as it starts; the older answer is not held up.
  const older = engine.bestMove({ movetime: 5000 });
  const queued = new AbortController();
  const waiting = engine.bestMove({ depth: 9, signal: queued.signal });
  sent.length = 0;
  queued.abort(new Error('changed my mind'));
  await assert.rejects(waiting, /changed my mind/);
  assert.deepEqual(sent, ['stop']);
  engine.receive('bestmove g1f3');
  assert.deepEqual(sent, ['stop']);
  assert.equal((await older).move, 'g1f3');
  engine.receive('bestmove b1c3');
  // Aborted after its answer: nothing happens.
  const after = new AbortController();
  const done = engine.bestMove({ depth: 1, signal: after.signal });
  engine.receive('bestmove a2a3');
  assert.equal((await done).move, 'a2a3');
  sent.length = 0;
  after.abort();
  assert.deepEqual(sent, []);
  // An analysis: aborting stops it, and stop() then rejects.
  const watching = new AbortController();
  const analysis = engine.analyse({ signal: watching.signal });
  watching.abort();
  assert.equal(sent.at(-1), 'stop');
  await assert.rejects(analysis.stop(), { name: 'AbortError' });
  engine.receive('bestmove e2e4');
  assert.throws(() => planBestMove({ signal: 'soon' }), /signal must be an AbortSignal/);
});

test('aborting a request that a newer one ended leaves the newer one to run', async () => {
  const { engine, sent, ready } = scripted();
  await ready;
  sent.length = 0;
  const controller = new AbortController();
  const older = engine.bestMove({ movetime: 3000, signal: controller.signal });
  const newer = engine.bestMove({ fen: '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', depth: 5 });
  controller.abort();
  await assert.rejects(older, { name: 'AbortError' });
  // One stop, for the older search: another would end the newer one.
  assert.deepEqual(sent, ['position startpos', 'go movetime 3000', 'stop',
    'position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', 'go depth 5']);
  engine.receive('bestmove e2e4');
  engine.receive('info depth 5 score cp 99998 nodes 900 pv d1d8');
  engine.receive('bestmove d1d8');
  const result = await newer;
  assert.deepEqual([result.move, result.depth, result.interrupted], ['d1d8', 5, false]);
});

test('a go sent as a line is nobody\'s request: its answer never reaches one', async () => {
  const { engine, sent, ready } = scripted();
  await ready;
  const lines = [];
  engine.onLine = (line) => lines.push(line);
  engine.send('position startpos');
  engine.send('go infinite');
  sent.length = 0;
  const mate = engine.bestMove({ fen: '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', depth: 3 });
  // The request ends the endless search before its own starts.
  assert.deepEqual(sent, ['stop', 'position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', 'go depth 3']);
  engine.receive('info depth 4 score cp 30 nodes 5000 pv d2d4');
  engine.receive('bestmove d2d4');
  engine.receive('info depth 3 score cp 99998 nodes 80 pv d1d8');
  engine.receive('bestmove d1d8');
  assert.deepEqual((await mate).move, 'd1d8');
  assert.ok(lines.includes('bestmove d2d4'));
  // Lines sent during a request: isready leaves it be, anything else ends
  // it, and its answer says so; a go there is again nobody's.
  const cases = [['isready', false], ['stop', true], ['ucinewgame', true], ['go depth 2', true], ['go\0x', true]];
  for (const [line, interrupted] of cases) {
    const request = engine.bestMove({ depth: 9 });
    sent.length = 0;
    engine.send(line);
    assert.deepEqual(sent, [line], line);
    engine.receive('bestmove e2e4');
    if (line.startsWith('go')) {
      // The line's own search, then a request that must get its own answer.
      const next = engine.bestMove({ depth: 1 });
      engine.receive('bestmove a2a3');
      engine.receive('bestmove h2h3');
      assert.equal((await next).move, 'h2h3', line);
    }
    assert.deepEqual([(await request).move, (await request).interrupted], ['e2e4', interrupted], line);
  }
});

// An engine that reads its input as the real one does: one line at a time
// while idle; while it searches, an isready is answered and any other line
// ends the search, to be read after its bestmove. Each search answers with
// a move naming its go, and with an iteration only when it ends by itself.
function streamEngine(random) {
  const input = [];
  let searching = null;
  const finishedByItself = new Set();
  const engine = new Engine({ send: (line) => input.push(line), close() {} });
  const ready = engine.start();
  engine.receive('uciok');
  engine.receive('readyok');
  const step = () => {
    if (searching !== null) {
      if (input.length > 0 && input[0].startsWith('isready')) {
        input.shift();
        engine.receive('readyok');
      } else if (input.length > 0) {
        engine.receive(`bestmove ${searching}`);
        searching = null;
      } else if (random() < 0.3) {
        finishedByItself.add(searching);
        engine.receive(`info depth 1 score cp 0 nodes 1 pv ${searching}`);
        engine.receive(`bestmove ${searching}`);
        searching = null;
      }
    } else if (input.length > 0) {
      const line = input.shift();
      if (line.startsWith('go')) searching = `d${line.split(' ')[2]}`;
      else if (line.startsWith('isready')) engine.receive('readyok');
    }
  };
  return { engine, ready, step, finishedByItself, idle: () => searching === null && input.length === 0 };
}

test('in any order of requests, aborts and lines sent, each answer is its own request\'s', async () => {
  // A small generator of its own, so that a failing order can be replayed.
  for (let seed = 1; seed <= 300; seed++) {
    let state = seed;
    const random = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
    const sim = streamEngine(random);
    await sim.ready;
    const requests = [];
    for (let op = 0; op < 40; op++) {
      const roll = random();
      if (roll < 0.35) {
        const depth = requests.length + 1;
        const controller = new AbortController();
        const request = { go: `d${depth}`, controller, aborted: false, outcome: null };
        engineRequest(sim.engine, depth, controller.signal).then(
          (result) => { request.outcome = result; }, (error) => { request.outcome = error; });
        requests.push(request);
      } else if (roll < 0.45 && requests.length > 0) {
        const request = requests[Math.floor(random() * requests.length)];
        request.aborted = true;
        request.controller.abort();
      } else if (roll < 0.55) {
        sim.engine.send(['isready', 'stop', 'go depth 50', 'position startpos', 'ucinewgame'][Math.floor(random() * 5)]);
      } else {
        sim.step();
      }
      await Promise.resolve();
    }
    while (!sim.idle()) sim.step();
    await new Promise((resolve) => setImmediate(resolve));
    for (const request of requests) {
      const { outcome } = request;
      const where = `seed ${seed}, ${request.go}`;
      assert.ok(outcome !== null, `${where}: never answered`);
      if (outcome instanceof Error || outcome instanceof DOMException) {
        assert.ok(request.aborted && outcome.name === 'AbortError', `${where}: ${outcome}`);
        continue;
      }
      assert.equal(outcome.move, request.go, `${where}: another search's answer`);
      // An answer the search did not reach by itself says so.
      assert.equal(outcome.interrupted, !sim.finishedByItself.has(request.go), `${where}: interrupted ${outcome.interrupted}`);
    }
  }
});

function engineRequest(engine, depth, signal) {
  return engine.bestMove({ depth, signal });
}

test('a time limit ends the search with its best move so far, as a movetime would', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { engine, sent, ready } = scripted();
  await ready;
  sent.length = 0;
  const capped = engine.bestMove({ depth: 30, timeLimit: 2000 });
  t.mock.timers.tick(1999);
  assert.deepEqual(sent, ['position startpos', 'go depth 30']);
  t.mock.timers.tick(1);
  assert.equal(sent.at(-1), 'stop');
  engine.receive('info depth 9 score cp 20 nodes 99999 pv e2e4 e7e5');
  engine.receive('bestmove e2e4');
  assert.deepEqual([(await capped).move, (await capped).depth, (await capped).interrupted], ['e2e4', 9, false]);
  // Answered before the limit: no stop comes later.
  const quick = engine.bestMove({ depth: 1, timeLimit: 50 });
  engine.receive('bestmove d2d4');
  await quick;
  sent.length = 0;
  t.mock.timers.tick(100);
  assert.deepEqual(sent, []);
  assert.throws(() => planBestMove({ timeLimit: 0 }), /timeLimit must be a whole number/);
});

test('the engine is held while a request waits for it, and let go when none does', async () => {
  const holds = [];
  const engine = new Engine({ send() {}, close() {}, hold: (busy) => holds.push(busy) });
  const ready = engine.start();
  engine.receive('uciok');
  engine.receive('readyok');
  await ready;
  const first = engine.bestMove({ depth: 1 });
  const second = engine.bestMove({ depth: 1 });
  engine.receive('bestmove e2e4');
  engine.receive('bestmove d2d4');
  await Promise.all([first, second]);
  assert.deepEqual(holds, [true, false, true, false]);
});

test('quit rejects what is pending, and every later request', async () => {
  const { engine, sent, ready } = scripted();
  await ready;
  const pending = engine.bestMove({ movetime: 1000 });
  const analysis = engine.analyse();
  await engine.quit();
  assert.equal(sent.at(-1), '(closed)');
  await assert.rejects(pending, EngineQuitError);
  await assert.rejects(analysis.stop(), EngineQuitError);
  await assert.rejects(engine.bestMove(), EngineQuitError);
  assert.throws(() => engine.send('isready'), EngineQuitError);
  // A bestmove still on its way is dropped.
  engine.receive('bestmove e2e4');
});

test('requests are checked before anything reaches the engine', () => {
  const bad = [
    [{ movetim: 100 }, /no option "movetim"/],
    [{ movetime: '100' }, /movetime must be a whole number/],
    [{ depth: 0 }, /depth must be/],
    [{ nodes: 1.5 }, /nodes must be/],
    [{ level: 9 }, /level must be/],
    [{ seed: -1 }, /seed must be/],
    [{ onInfo: 'yes' }, /onInfo must be a function/],
    [{ fen: 'not a fen' }, /not a FEN/],
    [{ fen: `${START_FEN}\nquit` }, /not a FEN/],
    [{ fen: '8/8/8/8/8/8/8/K6k w - - 0 1', moves: [] }, null],
    [{ fen: '4k3/8/8/8/8/8/8/4K2R b K - 0 1' }, null],
    [{ fen: '4k3/8/8/8/8/8/8/R3K2r w - - 0 1' }, null],  // the side to move is in check
    [{ fen: '4k2R/8/8/8/8/8/8/4K3 w - - 0 1' }, /not a FEN/],  // the side not to move is in check
    [{ moves: 'e2e4' }, /moves must be an array/],
    [{ moves: ['e2e4', 'e2e4'] }, /"e2e4" \(move 2\) is not a legal move/],
    [{ moves: new Array(20001).fill('g1f3') }, /20001 moves, more than any game/],
    [{ moves: ['e2e4 quit'] }, /not a legal move/],
    [null, /options object/],
  ];
  for (const [options, error] of bad) {
    if (error === null) assert.doesNotThrow(() => planBestMove(options), JSON.stringify(options));
    else assert.throws(() => planBestMove(options), error, JSON.stringify(options));
  }
  assert.throws(() => scripted().engine.send('isready\nquit'), /one command line/);
});

test('limits: a second by default at full strength, the caller\'s clocks as given', () => {
  assert.equal(planBestMove().go, 'go movetime 1000');
  assert.equal(planBestMove({ level: 8 }).go, 'go movetime 1000');
  assert.equal(planBestMove({ wtime: 60000, btime: 50000, winc: 1000, binc: 0, movestogo: 20 }).go,
    'go wtime 60000 btime 50000 winc 1000 binc 0 movestogo 20');
  assert.equal(planBestMove({ depth: 6 }).go, 'go depth 6');
  assert.equal(planBestMove({ nodes: 1000, movetime: 50 }).go, 'go movetime 50 nodes 1000');
  // A level's own limit applies within the caller's.
  assert.ok(planBestMove({ level: 7, seed: 1, movetime: 300 }).go.startsWith(`go movetime 300 nodes ${LEVELS[7].nodes}`));
  assert.match(planBestMove({ level: 5, seed: 1, nodes: 100 }).go, /^go nodes 100( |$)/);
  assert.match(planBestMove({ level: 1, seed: 1 }).go, new RegExp(`^go depth ${LEVELS[1].depth}( |$)`));
});

test('a level chooses the same way for the same seed and position, and differently across seeds', () => {
  const position = parseFEN(START_FEN);
  const legal = legalMoves(position);
  for (let level = 1; level <= MAX_LEVEL; level++) {
    const plans = [];
    for (let seed = 0; seed < 200; seed++) {
      const plan = levelSearch(level, seed, 'position startpos', legal);
      assert.deepEqual(levelSearch(level, seed, 'position startpos', legal), plan);
      if (plan.searchMoves) {
        assert.ok(plan.searchMoves.length >= 2 && plan.searchMoves.length < legal.length);
        assert.equal(new Set(plan.searchMoves).size, plan.searchMoves.length);
        for (const move of plan.searchMoves) assert.ok(legal.includes(move));
      }
      plans.push(plan);
    }
    // How often this level limits its choice, over 200 seeds, is near its chance.
    const limited = plans.filter((plan) => plan.searchMoves).length / plans.length;
    assert.ok(Math.abs(limited - LEVELS[level].blunder) < 0.12, `level ${level}: limited ${limited}`);
    const subsets = plans.filter((plan) => plan.searchMoves).map((plan) => plan.searchMoves.join(' '));
    assert.ok(new Set(subsets).size >= 0.8 * subsets.length, `level ${level}: ${new Set(subsets).size} different choices`);
  }
  // A position with a single legal move is searched as it is.
  const single = parseFEN('7k/8/8/8/8/8/6q1/7K w - - 0 1');
  assert.deepEqual(legalMoves(single), ['h1g2']);
  for (let seed = 0; seed < 50; seed++) assert.equal(levelSearch(1, seed, 'single', ['h1g2']).searchMoves, null);
});

test('the rules agree with published perft counts', () => {
  const cases = [
    [START_FEN, [20, 400, 8902]],
    ['r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1', [48, 2039, 97862]],
    ['8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1', [14, 191, 2812, 43238]],
    ['r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1', [6, 264, 9467]],
    ['rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8', [44, 1486, 62379]],
    ['r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10', [46, 2079, 89890]],
  ];
  for (const [fen, counts] of cases) {
    counts.forEach((count, i) => assert.equal(perft(parseFEN(fen), i + 1), count, `${fen} depth ${i + 1}`));
  }
});

test('moves in coordinate notation: castling, en passant, promotion', () => {
  let position = parseFEN('r3k2r/8/8/3pP3/8/8/6p1/R3K2R w KQkq d6 0 1');
  assert.ok(legalMoves(position).includes('e5d6'));
  // The pawn on g2 guards f1, which the king would pass.
  assert.ok(!legalMoves(position).includes('e1g1'));
  position = playMove(position, 'e1c1');
  assert.equal(position.board[3], 'R');
  assert.equal(position.castling, 'kq');
  assert.ok(legalMoves(position).includes('g2g1q') && legalMoves(position).includes('g2g1n'));
  assert.equal(playMove(position, 'g2g1'), null);
  assert.equal(playMove(position, 'g2g1k'), null);
});

test('the package README states each level as it is', async () => {
  const { readFile } = await import('node:fs/promises');
  const readme = await readFile(new URL('../../README.md', import.meta.url), 'utf8');
  for (let level = 1; level < MAX_LEVEL; level++) {
    const { depth, nodes, blunder, keep } = LEVELS[level];
    const search = depth ? `depth ${depth}` : `${nodes.toLocaleString('en-US')} nodes`;
    const row = `| ${level} | ${search} | ${Math.round(blunder * 100)}% | ${Math.round(keep * 100)}%`;
    assert.ok(readme.includes(row), `the README has no row "${row}"`);
  }
});

test('engine.version is the package\'s version', async () => {
  const { readFile } = await import('node:fs/promises');
  const { version } = JSON.parse(await readFile(new URL('../../package.json', import.meta.url), 'utf8'));
  assert.equal(scripted().engine.version, version);
});
