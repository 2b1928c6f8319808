// What every test app does with the engine, its results left on window for
// the test to read: start it, ask for a move, analyse and stop, let callbacks
// throw, abort requests, quit.
const MATE_IN_ONE = '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1';
const pause = (millis) => new Promise((resolve) => setTimeout(resolve, millis));
const outcome = (promise) => promise.then((result) => result.move, (error) => error.name);

export function run(createEngine) {
  window.quillResult = (async () => {
    const started = performance.now();
    const engine = await createEngine();
    const readyMillis = performance.now() - started;
    const best = await engine.bestMove({ movetime: 300 });
    const infos = [];
    const analysis = engine.analyse({ moves: ['e2e4'] }, (info) => infos.push(info));
    while (infos.filter((info) => info.score).length < 3) await pause(20);
    // The time a stop takes, the best of three: a busy machine can hold up
    // any one of them.
    const stops = [];
    let stopped = null;
    for (let i = 0; i < 3; i++) {
      const current = i === 0 ? analysis : engine.analyse({ moves: ['e2e4'] });
      if (i > 0) await pause(100);
      const stopSent = performance.now();
      stopped = await current.stop();
      stops.push(performance.now() - stopSent);
    }

    // Callbacks that throw are reported, once each, and change no answer.
    const reported = [];
    const consoleError = console.error;
    console.error = (...args) => reported.push(String(args[1]?.message));
    let thrown;
    let mate;
    try {
      engine.onLine = (line) => { if (line.startsWith('bestmove')) throw new Error('onLine'); };
      thrown = await outcome(engine.bestMove({ depth: 3, onInfo: () => { throw new Error('onInfo'); } }));
      const throwing = engine.analyse({}, () => { throw new Error('analysis'); });
      await pause(200);
      await throwing.stop();
      mate = await outcome(engine.bestMove({ fen: MATE_IN_ONE, depth: 3 }));
    } finally {
      console.error = consoleError;
      engine.onLine = null;
    }

    // Aborted requests: before, during and after a search.
    const abortedBefore = await outcome(engine.bestMove({ depth: 3, signal: AbortSignal.abort() }));
    const controller = new AbortController();
    const during = engine.bestMove({ movetime: 60000, signal: controller.signal });
    setTimeout(() => controller.abort(), 200);
    const abortedDuring = await outcome(during);
    const later = new AbortController();
    const abortedAfter = await outcome(engine.bestMove({ fen: MATE_IN_ONE, depth: 3, signal: later.signal }));
    later.abort();
    const afterAborts = await outcome(engine.bestMove({ fen: MATE_IN_ONE, depth: 3 }));

    await engine.quit();
    return {
      readyMillis, best, infos, stopped, stopMillis: Math.min(...stops), isolated: crossOriginIsolated,
      reported, thrown, mate, abortedBefore, abortedDuring, abortedAfter, afterAborts,
    };
  })().catch((error) => ({ error: String(error && error.message) }));
}
