// The two players' bars, above and below the board: the names, the material
// count and the clocks. The clocks are drawn from the deadline every tenth
// of a second, and a flag falls here.
import { clockOf, flagDown, materialBalance, sideToMove, clockRunning, timeLeft } from './game.js';
import * as page from './state.js';

const { state } = page;
const $ = (id) => document.getElementById(id);
const other = (side) => (side === 'w' ? 'b' : 'w');

export function formatClock(ms) {
  const left = Math.max(0, ms);
  if (left < 10000) return (Math.floor(left / 100) / 10).toFixed(1);
  const seconds = Math.ceil(left / 1000);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

function renderClocks() {
  const { game } = state;
  const clock = clockOf(game);
  const bottom = page.bottomSide();
  for (const [where, side] of [['bottom', bottom], ['top', other(bottom)]]) {
    const element = $(`${where}-clock`);
    element.hidden = !clock;
    if (!clock) continue;
    const text = formatClock(timeLeft(game, side));
    if (element.textContent !== text) element.textContent = text;
    element.classList.toggle('running', clockRunning(game) && side === sideToMove(game));
    element.setAttribute('aria-label', side === game.human ? 'Your clock' : "Quill's clock");
  }
}

function render() {
  const { game } = state;
  const bottom = page.bottomSide();
  const balance = materialBalance(page.shownPosition());
  for (const [where, side] of [['bottom', bottom], ['top', other(bottom)]]) {
    $(`${where}-name`).textContent = side === game.human ? 'You' : `Quill · level ${game.level}`;
    const ahead = side === 'w' ? balance : -balance;
    const material = $(`${where}-material`);
    material.textContent = ahead > 0 ? `+${ahead}` : '';
    material.title = ahead > 0 ? `${ahead} ahead in material` : '';
  }
  renderClocks();
}

function tick() {
  if (!clockRunning(state.game)) return;
  renderClocks();
  if (flagDown(state.game)) page.flag();
}

export function startPlayers() {
  page.subscribe(render);
  render();
  setInterval(tick, 100);
  // Back from another tab or from sleep: the clock shows what passed.
  document.addEventListener('visibilitychange', tick);
}
