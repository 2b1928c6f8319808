// A Cloudflare Worker that asks quill-chess for the mate in one, bundled as
// wrangler bundles (the workerd, worker and browser conditions). Cloudflare
// Workers start no threads, so createEngine() must reject with the
// package's own word on it, which the worker answers with.
import { createEngine } from 'quill-chess';

export default {
  async fetch() {
    try {
      const engine = await createEngine();
      const result = await engine.bestMove({ fen: '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', depth: 5 });
      await engine.quit();
      return Response.json(result);
    } catch (error) {
      return new Response(String(error?.message ?? error), { status: 500 });
    }
  },
};
