// The live analysis of the position on view, off until asked for: the
// score, the depth, the line in SAN, and the vertical evaluation bar beside
// the board, which turns with it. During a review the bar shows the
// review's evaluation of the position on view.
import { judge, sanLine, scoreText, whiteShare } from './game.js';
import * as page from './state.js';

const { state } = page;
const $ = (id) => document.getElementById(id);

function render() {
  const shown = page.shownPosition();
  const ply = page.viewedPly();
  const review = page.reviewDone() ? state.review : null;
  $('analysis').hidden = !state.analysisOn;
  $('analyse').setAttribute('aria-pressed', String(state.analysisOn));
  const barOn = state.analysisOn || review !== null;
  $('board-area').classList.toggle('with-bar', barOn);
  $('eval-bar').hidden = !barOn;
  let score = '…';
  let depth = '';
  let line = '';
  let share = review ? review.shares[ply] : 0.5;
  const ended = judge(shown);
  if (ended) {
    score = ended.reason === 'checkmate' ? 'Checkmate' : 'Draw';
    share = ended.winner === 'w' ? 1 : ended.winner === 'b' ? 0 : 0.5;
  } else if (state.thinking === 'move') {
    depth = "(after Quill's move)";
  } else if (state.analysisOn && state.analysis?.key === `analysis ${state.epoch} ${ply}`) {
    const { analysis } = state;
    score = scoreText(analysis.score, shown.turn());
    depth = `depth ${analysis.depth}`;
    line = sanLine(shown.fen(), analysis.pv);
    share = whiteShare(analysis.score, shown.turn());
  }
  $('analysis-score').textContent = score;
  $('analysis-depth').textContent = depth;
  $('analysis-line').textContent = line;
  // The bar fills from the bottom with the colour of the side at the
  // bottom of the board.
  const bottom = page.bottomSide();
  const bar = $('eval-bar');
  bar.classList.toggle('black-below', bottom === 'b');
  $('eval-fill').style.height = `${((bottom === 'w' ? share : 1 - share) * 100).toFixed(1)}%`;
  bar.setAttribute('aria-valuenow', String(Math.round(share * 100)));
  bar.setAttribute('aria-valuetext', state.analysisOn ? score : `White's share ${Math.round(share * 100)}%`);
}

export function startAnalysis() {
  $('analyse').onclick = page.toggleAnalysis;
  page.subscribe(render);
  render();
}
