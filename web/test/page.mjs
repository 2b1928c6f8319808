// The play page in headless Chromium, driven as a person drives it: through
// the controls' accessible names, the move box, and the board with the mouse
// (drag, and click-click) or with a finger on a phone. Each scenario runs in a
// fresh browser context and must leave the console without an error or a
// warning. The player's moves in the scripted game come from the package
// itself at full strength, under Node; chess.js (independent of the engine)
// checks the moves and reads back the PGN the page copies.
//
//   node test/page.mjs [--screenshots DIR]     (from web/, after the build)
//
// Needs Chromium (Debian's chromium, or CHROMIUM=path). Skips, saying so, only
// when the browser cannot be started.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Chess } from 'chess.js';
import { ISOLATION, launchChromium, serve } from './serve.mjs';
import { check, finish } from './check.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const screenshotArg = process.argv.indexOf('--screenshots');
const screenshotDir = screenshotArg > 0 ? process.argv[screenshotArg + 1] : null;
const WAIT = { timeout: 30000 };

// ---- driving the page ------------------------------------------------------

async function openPage(browser, servers, { phone = false, isolated = false } = {}) {
  const server = isolated ? servers.isolated : servers.plain;
  const context = await browser.newContext(phone
    ? { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true }
    : { viewport: { width: 1100, height: 820 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
  const page = await context.newPage();
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') {
      const { url, lineNumber } = message.location();
      page.problems.push(`${message.type()}: ${message.text()} (${url}:${lineNumber})`);
    }
  });
  await page.goto(`${server.url}/demo/`);
  await page.waitForFunction(() => window.quillPage !== undefined, null, WAIT);
  return page;
}

const engineReady = (page) => page.waitForFunction(() => window.quillPage.engine() !== null, null, WAIT);
const moves = (page) => page.evaluate(() => [...window.quillPage.game().moves]);
const fen = (page) => page.evaluate(() => window.quillPage.fen());
const state = (page) => page.evaluate(() => window.quillPage.state());
const button = (page, name) => page.getByRole('button', { name, exact: true });
const select = (page, name, value) => page.getByRole('combobox', { name, exact: true }).selectOption(value);

async function waitForPlayer(page) {
  await page.waitForFunction(() => ['human', 'over'].includes(window.quillPage.state()), null, WAIT);
}

async function squareCentre(page, square) {
  const box = await page.locator(`#board rect[data-square="${square}"]`).first().boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
}

// A move on the board: 'drag' (press, move, release), 'click' (one square,
// then the other), or 'tap' (the same with a finger).
async function boardMove(page, uci, how = 'drag') {
  // As a person would, the test waits for the board to finish moving pieces.
  await page.waitForFunction(() => window.quillPage.boardIdle(), null, WAIT);
  const [x0, y0] = await squareCentre(page, uci.slice(0, 2));
  const [x1, y1] = await squareCentre(page, uci.slice(2, 4));
  if (how === 'tap') {
    await page.touchscreen.tap(x0, y0);
    await page.touchscreen.tap(x1, y1);
  } else if (how === 'click') {
    await page.mouse.click(x0, y0);
    await page.mouse.click(x1, y1);
  } else {
    await page.mouse.move(x0, y0);
    await page.mouse.down();
    await page.mouse.move(x1, y1, { steps: 6 });
    await page.mouse.up();
  }
  if (uci.length > 4) {
    const names = { q: 'Queen', r: 'Rook', b: 'Bishop', n: 'Knight' };
    await button(page, names[uci[4]]).click();
  }
}

// The player's move, made on the board, then the page's answer awaited: the
// move is in the record, and it is the player's turn again (or the game is
// over).
async function playerMove(page, uci, how = 'drag') {
  const before = (await moves(page)).length;
  await boardMove(page, uci, how);
  await page.waitForFunction((n) => window.quillPage.game().moves.length > n, before, { timeout: 5000 });
  const after = await moves(page);
  if (after[before] !== uci) throw new Error(`the page recorded ${after[before]} for ${uci}`);
  await waitForPlayer(page);
}

// Any legal move in the page's position, chosen by chess.js.
async function someLegalMove(page) {
  const move = new Chess(await fen(page)).moves({ verbose: true })[0];
  return move.from + move.to + (move.promotion ?? '');
}

async function clipboard(page, name) {
  await button(page, name).click();
  await page.waitForFunction(() => /copied/.test(document.getElementById('notice').textContent), null, { timeout: 5000 });
  return page.evaluate(() => navigator.clipboard.readText());
}

// A FEN or a PGN pasted into the box and loaded.
async function loadPosition(page, text) {
  await page.getByLabel('A FEN or a PGN to play from').fill(text);
  await button(page, 'Load position').click();
}

const arrowShown = (page) => page.waitForFunction(() => document.querySelectorAll('#board .arrows > *').length > 0, null, WAIT);

const statusText = (page) => page.textContent('#status');
const resultText = (page) => page.textContent('#result-text');

// ---- the scenarios --------------------------------------------------------

const scenarios = [];
const scenario = (name, run, options) => scenarios.push({ name, run, options });

scenario('new game as Black right after load, as White during Quill\'s thought, then Random', async (page) => {
  // Straight after load, before the engine has answered.
  await select(page, 'Colour', 'b');
  await button(page, 'New game').click();
  await page.waitForFunction(() => window.quillPage.game().moves.length === 1, null, WAIT);
  await waitForPlayer(page);
  check((await page.textContent('#bottom-name')) === 'You', 'as Black: the player sits at the bottom');
  await playerMove(page, await someLegalMove(page));
  check((await moves(page)).length === 3, 'as Black: the board takes a move and Quill answers it');

  // Level 8 thinks a second: time to start a new game during the thought.
  await select(page, 'Level', '8');
  await boardMove(page, await someLegalMove(page));
  await page.waitForFunction(() => window.quillPage.thinking() === 'move', null, WAIT);
  await select(page, 'Colour', 'w');
  await button(page, 'New game').click();
  check((await moves(page)).length === 0 && (await state(page)) === 'human', 'New game as White during Quill\'s thought: an empty record, the player to move');
  await playerMove(page, 'e2e4');
  const record = await moves(page);
  check(record.length === 2 && record[0] === 'e2e4', `as White: 1.e4 is played and answered, nothing stale arrives (${record.join(' ')})`);

  await select(page, 'Colour', 'random');
  await button(page, 'New game').click();
  await waitForPlayer(page);
  const human = await page.evaluate(() => window.quillPage.game().human);
  const startLength = (await moves(page)).length;
  check(startLength === (human === 'b' ? 1 : 0), `Random gave ${human === 'w' ? 'White' : 'Black'}, and Quill moved first only as White`);
  await playerMove(page, await someLegalMove(page));
  check((await moves(page)).length === startLength + 2, 'Random: the board takes a move and Quill answers it');
});

scenario('take-back during Quill\'s thought and after the game', async (page) => {
  await engineReady(page);
  await select(page, 'Level', '8');
  await boardMove(page, 'e2e4');
  await page.waitForFunction(() => window.quillPage.thinking() === 'move', null, WAIT);
  await button(page, 'Take back').click();
  check((await moves(page)).length === 0 && (await state(page)) === 'human', 'take back during the thought: back to the start, the player to move');
  await page.waitForTimeout(1500); // longer than level 8's second
  check((await moves(page)).length === 0, 'the stopped search\'s answer is not played');
  await playerMove(page, 'd2d4', 'click');
  check((await moves(page))[0] === 'd2d4', 'a click-click move after the take-back is played and answered');

  // A mate in one for the player, played, then taken back.
  await loadPosition(page, '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1');
  await playerMove(page, 'd1d8');
  check((await resultText(page)) === 'You won by checkmate', `the result line says: ${await resultText(page)}`);
  check(await button(page, 'Rematch').isVisible(), 'Rematch is offered');
  await button(page, 'Take back').click();
  check((await moves(page)).length === 0 && (await state(page)) === 'human' && !(await page.isVisible('#result')),
    'take back after the mate: the game goes on from the player\'s last turn');
  await playerMove(page, 'd1d8');
  await button(page, 'Rematch').click();
  await page.waitForFunction(() => window.quillPage.game().moves.length === 1, null, WAIT);
  check((await page.evaluate(() => window.quillPage.game().human)) === 'b' && (await page.textContent('#bottom-name')) === 'You',
    'Rematch: the same position with the colours changed, Quill moving first');
});

scenario('a whole game to mate at level 1, its PGN read back by chess.js, analysis after it', async (page, { player }) => {
  await select(page, 'Level', '1');
  await select(page, 'Colour', 'w');
  await button(page, 'New game').click();
  await engineReady(page);
  const ways = ['drag', 'click'];
  for (let ply = 0; ply < 400 && (await state(page)) === 'human'; ply++) {
    const record = await moves(page);
    const { move } = await player.bestMove({ moves: record, depth: 6 });
    await playerMove(page, move, ways[ply % 2]);
  }
  const result = await resultText(page);
  check(result === 'You won by checkmate', `the game ended: ${result} after ${(await moves(page)).length} plies`);
  check((await statusText(page)).startsWith(result), 'the status line says the result too');

  const text = await clipboard(page, 'Copy PGN');
  const read = new Chess();
  read.loadPgn(text);
  const headers = read.getHeaders();
  const record = await moves(page);
  const replayed = read.history({ verbose: true }).map((m) => m.from + m.to + (m.promotion ?? ''));
  check(JSON.stringify(replayed) === JSON.stringify(record) && read.isCheckmate(),
    `chess.js reads the PGN back: the same ${record.length} plies, ending in mate`);
  check(headers.Result === '1-0' && headers.White === 'You' && headers.Black === 'Quill (level 1)' && /^\d{4}\.\d\d\.\d\d$/.test(headers.Date) && headers.Event !== undefined,
    `the PGN's headers: ${['Event', 'Date', 'White', 'Black', 'Result'].map((k) => `${k} "${headers[k]}"`).join(', ')}`);
  check(headers.SetUp === undefined, 'a game from the start has no SetUp header');

  // Analysis of an earlier position of the finished game.
  await page.locator('#moves button[data-ply="6"]').click();
  await button(page, 'Analyse').click();
  await page.waitForFunction(() => /^([+-]\d+\.\d\d|0\.00|#-?\d+)$/.test(document.getElementById('analysis-score').textContent)
    && document.querySelectorAll('#board .arrows > *').length > 0, null, WAIT);
  const score = await page.textContent('#analysis-score');
  const line = (await page.textContent('#analysis-line')).replace(/\d+(\.|…)\s*/g, '').trim().split(/\s+/);
  const position = new Chess();
  for (const uci of record.slice(0, 6)) position.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
  let legal = true;
  for (const san of line) {
    try { position.move(san); } catch { legal = false; break; }
  }
  check(legal && line.length > 0, `analysis after the game, at ply 6: ${score}, an arrow, and a legal line ${line.join(' ')}`);
  check(await page.isVisible('#eval-bar'), 'the evaluation bar is shown');
  await button(page, 'Back to the game').click();
  check((await page.evaluate(() => window.quillPage.game().moves.length)) === record.length && !(await page.isVisible('#viewing')),
    '"Back to the game" returns to the final position');
  await button(page, 'Analyse').click();
});

scenario('mates in the analysis read #N for White and #-N for Black', async (page) => {
  await engineReady(page);
  await button(page, 'Analyse').click();
  for (const [position, expected] of [
    ['6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1', '#1'],
    ['3r2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1', '#-1'],
  ]) {
    await loadPosition(page, position);
    // The player has the side to move, so the analysis runs at once.
    await page.waitForFunction((want) => document.getElementById('analysis-score').textContent === want, expected, { timeout: 10000 })
      .catch(() => {});
    check((await page.textContent('#analysis-score')) === expected, `${position}: the analysis shows ${await page.textContent('#analysis-score')}, wanted ${expected}`);
  }
});

scenario('a loaded FEN is played on, and its PGN carries SetUp and FEN', async (page) => {
  const start = 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3';
  await loadPosition(page, start);
  check((await fen(page)) === start, 'the board shows the loaded position');
  await playerMove(page, 'f1b5');
  const text = await clipboard(page, 'Copy PGN');
  const read = new Chess();
  read.loadPgn(text);
  const headers = read.getHeaders();
  check(headers.SetUp === '1' && headers.FEN === start, `the PGN has [SetUp "1"] and [FEN "${headers.FEN}"]`);
  check(read.history().length === 2 && read.history()[0] === 'Bb5' && headers.Result === '*', `the PGN's moves: ${read.history().join(' ')} ${headers.Result}`);
  check((await clipboard(page, 'Copy FEN')) === (await fen(page)), 'Copy FEN gives the position on the board');

  // A promotion asks for the piece.
  await loadPosition(page, '8/P5k1/8/8/8/8/8/K7 w - - 0 1');
  await playerMove(page, 'a7a8n');
  check((await page.evaluate(() => window.quillPage.game().moves[0])) === 'a7a8n', 'a promotion asks for the piece, and a knight is a knight');

  await loadPosition(page, 'not a position');
  check(/Could not load/.test(await page.textContent('#notice')) && (await page.evaluate(() => window.quillPage.game().moves[0])) === 'a7a8n',
    'a bad position is refused with a message, and the game is kept');
});

scenario('with a clock, Quill plays on its own time, and each side\'s flag can fall', async (page) => {
  await engineReady(page);
  await select(page, 'Clock', '3+2');
  await select(page, 'Level', '8');
  await select(page, 'Colour', 'w');
  await button(page, 'New game').click();
  check(await page.isVisible('#top-clock') && (await page.textContent('#top-clock')) === '3:00', 'the clocks show 3:00');
  await playerMove(page, 'e2e4');
  const quillClock = await page.evaluate(() => window.quillPage.game().times);
  check(quillClock.b > 170000 && quillClock.b <= 182000, `Quill answered on its own clock, ${(quillClock.b / 1000).toFixed(1)} s left with the increment`);
  // Quill's clock is almost out: it cannot answer in time.
  await page.evaluate(() => window.quillPage.setClock('b', 0));
  await boardMove(page, 'd2d4');
  await page.waitForFunction(() => window.quillPage.state() === 'over', null, WAIT);
  check((await resultText(page)) === 'You won on time', `the result line says: ${await resultText(page)}`);
  const text = await clipboard(page, 'Copy PGN');
  check(/\[Result "1-0"\]/.test(text) && /\[Termination "time forfeit"\]/.test(text) && /\[TimeControl "180\+2"\]/.test(text),
    'the PGN records the time control and the loss on time');
  // Taken back, the game goes on with the clocks of that turn; then the
  // player's own flag falls while the page waits for a move.
  await button(page, 'Take back').click();
  check((await state(page)) === 'human' && (await moves(page)).length === 2, 'take back after the flag fall: the player to move again');
  await page.evaluate(() => window.quillPage.setClock('w', 300));
  await page.waitForFunction(() => window.quillPage.state() === 'over', null, WAIT);
  check((await resultText(page)) === 'Quill won on time', `the player's flag: ${await resultText(page)}`);
});

scenario('the move box takes SAN and coordinates', async (page) => {
  await engineReady(page);
  const box = page.getByLabel('Your move');
  await box.focus();
  await page.keyboard.type('Nf3');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.quillPage.game().moves.length === 2, null, WAIT);
  await waitForPlayer(page);
  check((await moves(page))[0] === 'g1f3', 'Nf3 typed and Enter: played');
  check(/^Quill played .+\. (Check\. )?Your move\.$/.test(await statusText(page)), `the status line announces Quill's move: ${await statusText(page)}`);
  await page.keyboard.type('g2g3');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.quillPage.game().moves.length === 4, null, WAIT);
  check((await moves(page))[2] === 'g2g3', 'g2g3 typed and Enter: played');
  await waitForPlayer(page);
  await page.keyboard.type('Ke3');
  await page.keyboard.press('Enter');
  check(/Not a legal move/.test(await page.textContent('#notice')) && (await moves(page)).length === 4, 'an illegal move is refused with a message');
  // The arrow keys walk the record once the focus has left the move box.
  await page.getByRole('button', { name: 'Flip board', exact: true }).focus();
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  check((await page.locator('#moves [aria-current="step"]').getAttribute('data-ply')) === '2' && await page.isVisible('#viewing'),
    'the left arrow key steps back through the record');
  await page.keyboard.press('End');
  check(!(await page.isVisible('#viewing')), 'End returns to the game');
});

scenario('a reload keeps the game (on a cross-origin isolated page)', async (page) => {
  await engineReady(page);
  check(await page.evaluate(() => self.crossOriginIsolated), 'the page is cross-origin isolated, and the engine runs there too');
  await select(page, 'Clock', '10+5');
  await select(page, 'Level', '2');
  await select(page, 'Colour', 'b');
  await button(page, 'New game').click();
  await waitForPlayer(page);
  await playerMove(page, await someLegalMove(page));
  const before = await page.evaluate(() => window.quillPage.game());
  await page.reload();
  await page.waitForFunction(() => window.quillPage !== undefined, null, WAIT);
  const after = await page.evaluate(() => window.quillPage.game());
  check(JSON.stringify(after.moves) === JSON.stringify(before.moves) && after.human === 'b' && after.level === 2 && after.timeControl === '10+5'
    && Math.abs(after.times.w - before.times.w) < 20000, `after a reload: the same ${after.moves.length} plies, colour, level and clock`);
  await waitForPlayer(page);
  await playerMove(page, await someLegalMove(page));
  check((await moves(page)).length === before.moves.length + 2, 'the game goes on after the reload');
}, { isolated: true });

scenario('the engine starts before the board\'s libraries load', async (page) => {
  await engineReady(page);
  const order = await page.evaluate(() => {
    const mark = (name) => performance.getEntriesByName(name)[0].startTime;
    const board = performance.getEntriesByType('resource').find((entry) => entry.name.endsWith('/Chessboard.js'));
    return { created: mark('quill-engine-created'), board: board.startTime, drawn: mark('quill-board-loaded'), ready: mark('quill-engine-ready') };
  });
  check(order.created < order.board, `from navigation: the worker is created at ${order.created.toFixed(0)} ms, the board's library requested at ${order.board.toFixed(0)} ms `
    + `and loaded at ${order.drawn.toFixed(0)} ms; the engine answered uci and isready at ${order.ready.toFixed(0)} ms`);
});

scenario('phone: nothing overlaps or scrolls sideways, the board fills the width', async (page) => {
  await engineReady(page);
  // A tapped piece is marked, with its legal targets.
  const [x, y] = await squareCentre(page, 'g1');
  await page.touchscreen.tap(x, y);
  const marks = await page.evaluate(() => ({
    selected: document.querySelectorAll('#board .marker-selected').length,
    targets: document.querySelectorAll('#board .marker-dot').length,
  }));
  check(marks.selected === 1 && marks.targets === 2, `a tapped knight on g1 is marked (${marks.selected}) with its 2 targets (${marks.targets})`);
  await page.touchscreen.tap(x, y); // a second tap puts it down again
  await playerMove(page, 'e2e4', 'tap');
  check((await page.locator('#board .marker-last').count()) === 2, 'the last move is highlighted');
  const layout = await page.evaluate(() => {
    const box = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
    return {
      scrollWidth: document.documentElement.scrollWidth,
      board: box('#board'),
      status: box('#status'),
      top: box('#top-player'),
      bottom: box('#bottom-player'),
      form: box('#move-form'),
    };
  });
  check(layout.scrollWidth <= 390, `no sideways scrolling (the page is ${layout.scrollWidth} px wide)`);
  check(layout.board.width >= 380, `the board fills the width (${layout.board.width} px of 390)`);
  check(layout.status.bottom <= 844, `the status line is visible without scrolling (its bottom at ${layout.status.bottom.toFixed(0)} px of 844)`);
  const order = [layout.top, layout.board, layout.bottom, layout.status, layout.form];
  check(order.every((box, i) => i === 0 || order[i - 1].bottom <= box.top + 0.5), 'the name bar, board, name bar, status and move box stack without overlapping');
  if (screenshotDir) {
    await button(page, 'Analyse').click();
    await arrowShown(page);
    await page.screenshot({ path: join(screenshotDir, 'page-phone.png') });
  }
}, { phone: true });

scenario('desktop screenshot', async (page) => {
  if (!screenshotDir) return;
  await loadPosition(page, '1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7');
  await engineReady(page);
  await select(page, 'Level', '6');
  await playerMove(page, 'f1e1');
  await button(page, 'Analyse').click();
  await arrowShown(page);
  await page.waitForTimeout(1500);
  await page.screenshot({ path: join(screenshotDir, 'page-desktop.png') });
});

// ---- running them ----------------------------------------------------------

if (!existsSync(join(root, 'dist/index.mjs'))) {
  console.error('web/dist is missing: run scripts/web-build.sh first');
  process.exit(1);
}
const browser = await launchChromium();
if (browser === null) process.exit(0);
const { createEngine } = await import('../dist/node.mjs');
const player = await createEngine();
const servers = {
  plain: await serve(root),
  isolated: await serve(root, ISOLATION),
};
try {
  for (const { name, run, options } of scenarios) {
    console.log(`-- ${name}`);
    const page = await openPage(browser, servers, options);
    try {
      await run(page, { player });
    } catch (error) {
      check(false, `${name}: ${error.message.split('\n')[0]}`);
    }
    check(page.problems.length === 0, 'nothing in the console' + (page.problems.length ? ': ' + page.problems.join('; ') : ''));
    await page.context().close();
  }
} finally {
  await browser.close();
  await player.quit();
  servers.plain.close();
  servers.isolated.close();
}
finish('page');
process.exit();
