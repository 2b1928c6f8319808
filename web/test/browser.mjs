// The demo page in headless Chromium, served once with and once without the
// cross-origin isolation headers: the page loads and talks to the engine, a
// move made with the mouse is answered by a legal move in time, and a
// "go infinite" shows info lines until "stop" ends it within 100 ms.
//
//   node test/browser.mjs [--screenshot FILE]     (from web/, after the build)
//
// Needs Chromium (Debian's chromium, or CHROMIUM=path). Skips, saying so, only
// when the browser cannot be started.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, serve } from './serve.mjs';
import { check, finish } from './check.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const screenshotArg = process.argv.indexOf('--screenshot');
const screenshotFile = screenshotArg > 0 ? process.argv[screenshotArg + 1] : null;

function serveWeb(isolated) {
  return serve(root, isolated ? { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' } : {});
}

// Drags a piece as a person does: press on one square, release on another.
async function dragMove(page, from, to) {
  const centre = async (square) => {
    const box = await page.locator(`rect[data-square="${square}"]`).boundingBox();
    return [box.x + box.width / 2, box.y + box.height / 2];
  };
  const [x0, y0] = await centre(from);
  const [x1, y1] = await centre(to);
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  await page.mouse.move(x1, y1, { steps: 8 });
  await page.mouse.up();
}

async function playOnce(browser, isolated) {
  const server = await serveWeb(isolated);
  const url = `${server.url}/demo/`;
  const label = isolated ? '[isolated] ' : '[not isolated] ';
  const page = await browser.newPage({ viewport: { width: 1000, height: 720 } });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  try {
    await page.goto(url);
    await page.waitForFunction(() => window.quillDemo && window.quillDemo.state() === 'human', null, { timeout: 20000 });
    check(true, label + 'the page loads and the engine answers uci and isready');
    check(await page.evaluate(() => self.crossOriginIsolated) === isolated,
      label + `crossOriginIsolated is ${isolated}`);

    // A move with the mouse, answered within its time: from the page's go
    // to the engine's bestmove.
    await page.selectOption('#movetime', '300');
    await page.evaluate(() => {
      const { engine } = window.quillDemo;
      const post = engine.postMessage.bind(engine);
      engine.postMessage = (line) => {
        if (line.startsWith('go ')) window.goSent = performance.now();
        post(line);
      };
      engine.addEventListener('message', (e) => {
        if (e.data.startsWith('bestmove')) window.bestmoveSeen = performance.now();
      });
    });
    await dragMove(page, 'e2', 'e4');
    await page.waitForFunction(() => window.quillDemo.game.history().length === 2, null, { timeout: 10000 });
    const replyMillis = await page.evaluate(() => window.bestmoveSeen - window.goSent);
    const reply = await page.evaluate(() => window.quillDemo.game.history()[1]);
    // chess.js applied the reply, so it is legal; the page also shows it.
    check(typeof reply === 'string' && /^[a-hNBRQKO]/.test(reply), label + `Quill answered 1.e4 with the legal ${reply}`);
    check(replyMillis < 300 + 200, label + `the reply came ${replyMillis.toFixed(0)} ms after go movetime 300`);
    await page.waitForFunction(() => window.quillDemo.state() === 'human');
    // A second exchange: 2.d4 is legal whatever Black replied.
    await dragMove(page, 'd2', 'd4');
    await page.waitForFunction(() => window.quillDemo.game.history().length === 4, null, { timeout: 10000 });
    await page.waitForFunction(() => window.quillDemo.state() === 'human');
    const status = await page.textContent('#status');
    check(status.includes('Your move'), label + `the page says: ${status}`);

    // Thinking shown live during go infinite, and stop answered promptly.
    await page.evaluate(() => {
      window.stopTimes = {};
      window.quillDemo.engine.addEventListener('message', (e) => {
        if (e.data.startsWith('bestmove')) window.stopTimes.bestmove = performance.now();
      });
    });
    const linesBefore = await page.evaluate(() => window.quillDemo.engineLines.length);
    await page.click('#analyse');
    await page.waitForTimeout(1500);
    const infos = await page.evaluate((n) => window.quillDemo.engineLines.slice(n).filter((l) => l.startsWith('info depth')), linesBefore);
    const depthShown = await page.textContent('#depth');
    const pvShown = await page.textContent('#pv');
    check(infos.length >= 3 && Number(depthShown) >= 3 && pvShown.length > 1,
      label + `${infos.length} info lines during go infinite; the page shows depth ${depthShown}, line ${pvShown}`);
    if (screenshotFile && !isolated) await page.screenshot({ path: screenshotFile });
    const stopMillis = await page.evaluate(async () => {
      const sent = performance.now();
      document.getElementById('analyse').click();
      while (!window.stopTimes.bestmove) await new Promise((r) => setTimeout(r, 1));
      return window.stopTimes.bestmove - sent;
    });
    check(stopMillis < 100, label + `stop during go infinite answered in ${stopMillis.toFixed(1)} ms`);
    check(errors.length === 0, label + 'no errors in the page' + (errors.length ? ': ' + errors.join('; ') : ''));
  } catch (error) {
    check(false, label + error.message);
  } finally {
    await page.close();
    server.close();
  }
}

if (!existsSync(join(root, 'dist/quill.js'))) {
  console.error('web/dist/quill.js is missing: run scripts/web-build.sh first');
  process.exit(1);
}
const browser = await launchChromium();
if (browser === null) process.exit(0);
try {
  await playOnce(browser, false);
  await playOnce(browser, true);
} finally {
  await browser.close();
}
finish('browser');
process.exit();
