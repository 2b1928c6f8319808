// What every test app does with the engine, its results left on window for
// the test to read: start it, ask for a move, analyse and stop, quit.
export function run(createEngine) {
  window.quillResult = (async () => {
    const started = performance.now();
    const engine = await createEngine();
    const readyMillis = performance.now() - started;
    const best = await engine.bestMove({ movetime: 300 });
    const infos = [];
    const analysis = engine.analyse({ moves: ['e2e4'] }, (info) => infos.push(info));
    while (infos.filter((info) => info.score).length < 3) await new Promise((resolve) => setTimeout(resolve, 20));
    const stopSent = performance.now();
    const stopped = await analysis.stop();
    const stopMillis = performance.now() - stopSent;
    await engine.quit();
    return { readyMillis, best, infos, stopped, stopMillis };
  })().catch((error) => ({ error: String(error && error.message) }));
}
