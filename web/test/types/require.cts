// The package through require, as a CommonJS TypeScript file sees it.
import quill = require('quill-chess');

export async function start(): Promise<string | null> {
  const engine: quill.Engine = await quill.createEngine();
  const again = await quill();
  await again.quit();
  const result: quill.SearchResult = await engine.bestMove({ depth: 3 });
  await engine.quit();
  return result.move;
}
