'use client';
// The README's client component: the engine runs in the visitor's browser.
import { useEffect, useState } from 'react';
import { createEngine } from 'quill-chess';

export function QuillMove({ fen }) {
  const [move, setMove] = useState('…');
  useEffect(() => {
    const controller = new AbortController();
    const started = createEngine();
    started
      .then((engine) => engine.bestMove({ fen, depth: 6, signal: controller.signal }))
      .then((result) => setMove(result.move ?? 'no move'), (error) => {
        if (error.name !== 'AbortError') setMove(error.message);
      });
    return () => {
      controller.abort();
      started.then((engine) => engine.quit(), () => {});
    };
  }, [fen]);
  return <p id="move">Quill plays {move}</p>;
}
