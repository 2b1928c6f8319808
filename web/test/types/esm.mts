// The package as an ES module under Node sees it (module nodenext): the
// default import, and the line interface of quill.js.
import createEngine, { type Score } from 'quill-chess';
import createLineEngine from 'quill-chess/quill.js';

export async function play(): Promise<string | null> {
  const engine = await createEngine();
  const { move, score } = await engine.bestMove({ depth: 3 });
  const text = (s: Score | null) => (s === null ? '-' : 'mate' in s ? `#${s.mate}` : `${s.cp}`);
  console.log(text(score), engine.version);
  await engine.quit();
  const lines = createLineEngine();
  lines.onmessage = (event) => console.log(event.data.toUpperCase());
  lines.onexit = (status: number) => console.log(status);
  lines.postMessage('uci');
  lines.terminate();
  return move;
}
