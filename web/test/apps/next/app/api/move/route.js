// The README's route handler: GET /api/move?fen=… answers Quill's move.
import { createEngine } from 'quill-chess';

export async function GET(request) {
  const fen = new URL(request.url).searchParams.get('fen') ?? undefined;
  const engine = await createEngine();
  try {
    const { move, score, depth } = await engine.bestMove({ fen, depth: 6 });
    return Response.json({ move, score, depth });
  } catch (error) {
    return Response.json({ error: error.message }, { status: 400 });
  } finally {
    await engine.quit();
  }
}
