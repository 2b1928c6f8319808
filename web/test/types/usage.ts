// Every call of the README, as TypeScript sees it.
import createEngineDefault, { createEngine, createPool, PoolBusyError, type Engine, type PoolStats, type Info, type Score, type SearchResult, MAX_LEVEL, EngineQuitError } from 'quill-chess';

function describe(score: Score | null): string {
  if (score === null) return '-';
  if ('mate' in score) {
    const moves: number = score.mate;
    return `#${moves}`;
  }
  return (score.cp / 100).toFixed(2);
}

export async function play(): Promise<void> {
  const engine: Engine = await createEngine();
  const other = await createEngineDefault({ wasmURL: new URL('https://cdn.example/quill.wasm'), workerURL: '/quill.js' });
  const result: SearchResult = await engine.bestMove({
    fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1',
    moves: ['e2e4', 'e7e5'],
    movetime: 500,
    level: 3,
    seed: 42,
    onInfo: (info: Info) => console.log(info.depth, info.nodes, info.pv?.join(' '), describe(info.score ?? null)),
  });
  const move: string | null = result.move;
  console.log(move, result.depth, result.nodes, result.pv.length, describe(result.score));
  await engine.bestMove({ wtime: 60000, btime: 60000, winc: 1000, binc: 1000, movestogo: 30 });
  await engine.bestMove({ depth: 6, nodes: 100000, timeLimit: 5000 });
  // A level as a server reads it from a query, checked by the engine.
  const fromQuery: SearchResult = await engine.bestMove({ level: Number(new URLSearchParams('level=3').get('level')) });
  const cut: boolean = fromQuery.interrupted;
  console.log(cut);
  await engine.bestMove();
  const analysis = engine.analyse({ moves: ['d2d4'] }, (info) => console.log(info.currmove, info.nps, info.time));
  const stopped: SearchResult = await analysis.stop();
  const controller = new AbortController();
  const cancelled = engine.bestMove({ movetime: 60000, signal: controller.signal });
  controller.abort();
  await cancelled.catch((error: unknown) => console.log(error instanceof DOMException && error.name === 'AbortError'));
  engine.analyse({ fen: '8/8/8/8/8/8/8/K6k w - - 0 1', signal: controller.signal });
  const took: number = stopped.time + stopped.nodes;
  console.log(took);
  console.log(stopped.move, MAX_LEVEL, engine.name, engine.version);
  engine.onLine = (line: string) => console.log(line);
  engine.send('isready');
  try {
    await engine.bestMove({ level: MAX_LEVEL });
  } catch (error) {
    if (error instanceof EngineQuitError) console.log('quit');
  }
  await engine.quit();
  await other.quit();
  const pool = await createPool({ size: 2, maxQueue: 50, timeLimit: 5000 });
  try {
    const served: SearchResult = await pool.bestMove({ fen: '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', depth: 4, signal: AbortSignal.timeout(8000) });
    console.log(served.move);
  } catch (error) {
    if (error instanceof PoolBusyError) console.log('busy');
  }
  const stats: PoolStats = pool.stats();
  console.log(stats.queued + stats.busy + stats.searches + pool.size);
  await pool.close();
}
