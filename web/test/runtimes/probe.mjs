// What test/runtimes.mjs runs under Node, Deno and Bun, with quill-chess
// installed from the tarball beside it: createEngine() to ready, the mate in
// one, a fixed-depth search from the start position for the speed, quit().
// Prints one line of JSON; after quit() nothing may keep the process alive.
import { createEngine } from 'quill-chess';

const started = performance.now();
const engine = await createEngine();
const readyMillis = performance.now() - started;
const mate = await engine.bestMove({ fen: '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', depth: 5 });
const search = await engine.bestMove({ depth: 7 });
await engine.quit();
console.log(JSON.stringify({ entry: import.meta.resolve('quill-chess'), readyMillis, mate, search }));
