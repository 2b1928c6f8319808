import { QuillMove } from './quill-move';

export default function Page() {
  return <QuillMove fen="rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1" />;
}
