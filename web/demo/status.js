// The status line (whose move, Quill's last move, check, the result said
// once with the score), the box after the game (Rematch, Review) and the
// line that says which earlier position is on view.
import { isOver, quillToMove, resultLine } from './game.js';
import * as page from './state.js';

const { state } = page;
const $ = (id) => document.getElementById(id);

function statusText() {
  const { game } = state;
  if (state.engineError) return `The engine failed: ${state.engineError}`;
  if (isOver(game)) return resultLine(game) + '.';
  if (quillToMove(game)) {
    if (!state.engineReady) return 'Loading the engine…';
    return state.premove ? 'Quill is thinking… Your premove waits.' : 'Quill is thinking…';
  }
  const check = state.chess.inCheck() ? 'Check. ' : '';
  return (state.lastQuillMove ? `Quill played ${state.lastQuillMove}. ` : '') + check + 'Your move.';
}

function render() {
  const text = statusText();
  if ($('status').textContent !== text) $('status').textContent = text;
  const over = isOver(state.game);
  $('result').hidden = !over;
  $('review').hidden = page.reviewing();
  $('viewing').hidden = state.view === null;
  if (state.view !== null) {
    $('viewing-text').textContent = state.view === 0 ? 'Looking at the start.' : `Looking at the position after ${state.sans[state.view - 1]}.`;
  }
}

export function startStatus() {
  $('rematch').onclick = page.rematch;
  $('review').onclick = page.startReview;
  $('back-to-game').onclick = () => page.setView(state.game.moves.length);
  page.subscribe(render);
  render();
}
