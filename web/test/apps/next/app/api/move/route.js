// The README's route handler: GET /api/move?fen=… answers Quill's move.
import { createPool, PoolBusyError } from 'quill-chess';

// One pool for the server process, started when the route is first loaded.
const pool = (globalThis.quillPool ??= createPool({ size: 2 }));

export async function GET(request) {
  const fen = new URL(request.url).searchParams.get('fen') ?? undefined;
  try {
    const { move, score, depth } = await (await pool).bestMove({ fen, depth: 6, signal: request.signal });
    return Response.json({ move, score, depth });
  } catch (error) {
    if (error instanceof PoolBusyError) return Response.json({ error: error.message }, { status: 503 });
    return Response.json({ error: error.message }, { status: 400 });   // a bad FEN
  }
}
