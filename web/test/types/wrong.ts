// Each call here is a mistake the types must catch: tsc must fail on every
// line marked "error", with the code given.
import { createEngine } from 'quill-chess';

export async function mistakes(): Promise<void> {
  const engine = await createEngine({ wasmUrl: 'quill.wasm' });   // error TS2561
  await engine.bestMove({ movetime: '1000' });                      // error TS2322
  await engine.bestMove({ movetim: 1000 });                         // error TS2561
  await engine.bestMove({ level: '9' });                            // error TS2322
  await engine.bestMove({ moves: 'e2e4 e7e5' });                    // error TS2322
  const move: string = (await engine.bestMove()).move;              // error TS2322
  engine.analyse({ fen: 42 });                                      // error TS2322
  const score: number = (await engine.bestMove()).score.cp;         // error TS2531
  const mate: number = (await engine.bestMove()).score!.mate;       // error TS2339
  await engine.bestMove({ signal: 'abort' });                       // error TS2322
  console.log(move, score, mate);
}
