// What the browser tests share: a static file server and Debian's Chromium.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { basename, extname, join, normalize, sep } from 'node:path';
import { chromium } from 'playwright-core';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.svg': 'image/svg+xml', '.wasm': 'application/wasm', '.json': 'application/json',
};

// The headers that make a page cross-origin isolated, with shared memory.
export const ISOLATION = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };

// Serves the files under root on a free port of 127.0.0.1; headers are added
// to every answer (for cross-origin isolation, or a Content-Security-Policy).
export function serve(root, headers = {}) {
  const base = normalize(root + sep);
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    let file = join(base, path);
    if (!file.startsWith(base)) file = base;
    try {
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', ...headers });
      response.end(body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    server.url = `http://127.0.0.1:${server.address().port}`;
    resolve(server);
  }));
}

// Whether this runs under continuous integration: CI services set CI, to
// "true" mostly.
const underCI = !['', '0', 'false'].includes((process.env.CI ?? '').trim().toLowerCase());

// Chromium, headless. When it cannot start, a browser test has not run, so it
// has not passed either: under CI that ends the run as a failure (status 1);
// elsewhere, where a machine may lack Chromium, the browser tests are skipped
// with a warning that cannot be missed, and this returns null for the caller
// to end the run there.
export async function launchChromium() {
  const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
  try {
    return await chromium.launch({
      executablePath,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--no-first-run'],
    });
  } catch (error) {
    const script = basename(process.argv[1] ?? 'the browser tests');
    const why = `Chromium did not start (${executablePath}): ${error.message.split('\n')[0]}`;
    if (underCI) {
      console.error(`FAIL ${script}: ${why}. Under CI (CI=${process.env.CI}) the browser tests must run.`);
      process.exit(1);
    }
    const rule = '!'.repeat(78);
    console.error([rule, `SKIPPED: ${script} tested nothing in a browser.`, why,
      'Install Chromium with scripts/deps.sh chromium, or name it in CHROMIUM. Under CI=true this fails.',
      rule].join('\n'));
    return null;
  }
}
