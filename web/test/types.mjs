// The package's types, as TypeScript users meet them: tsc --strict on the
// files of test/types, resolving quill-chess as installed in WORKDIR (by
// test/bundlers.mjs). usage.ts, require.cts and esm.mts must pass, as
// bundler and as Node (nodenext) modules; wrong.ts must fail on each line
// marked "error TSnnnn", with that code, and on no other line. Then
// arethetypeswrong, the check package authors run, on the tarball.
//
//   node test/types.mjs WORKDIR TARBALL     (from web/)
import { execFileSync } from 'node:child_process';
import { cpSync, readFileSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { check, finish } from './check.mjs';

const work = join(resolve(process.argv[2] ?? ''), 'types');
const tsc = fileURLToPath(new URL('../node_modules/typescript/bin/tsc', import.meta.url));
rmSync(work, { recursive: true, force: true });
cpSync(fileURLToPath(new URL('types/', import.meta.url)), work, { recursive: true });

function compile(project) {
  try {
    execFileSync(process.execPath, [tsc, '-p', project], { cwd: work, encoding: 'utf8' });
    return { passed: true, output: '' };
  } catch (error) {
    return { passed: false, output: error.stdout + error.stderr };
  }
}

for (const project of ['tsconfig.json', 'tsconfig.node.json']) {
  const { passed, output } = compile(project);
  check(passed, `tsc --strict -p ${project}${passed ? '' : ':\n' + output}`);
}

const { passed, output } = compile('tsconfig.wrong.json');
const expected = new Set();
readFileSync(join(work, 'wrong.ts'), 'utf8').split('\n').forEach((line, i) => {
  const marked = line.match(/\/\/ error (TS\d+)/);
  if (marked) expected.add(`${i + 1} ${marked[1]}`);
});
const found = new Set([...output.matchAll(/^wrong\.ts\((\d+),\d+\): error (TS\d+)/gm)].map((m) => `${m[1]} ${m[2]}`));
const foundLines = new Set([...found].map((entry) => entry.split(' ')[0]));
const missing = [...expected].filter((entry) => !found.has(entry));
const unexpected = [...foundLines].filter((line) => ![...expected].some((entry) => entry.startsWith(`${line} `)));
check(!passed && missing.length === 0 && unexpected.length === 0,
  `tsc rejects each of the ${expected.size} mistakes of wrong.ts` +
  (missing.length ? `; not caught: ${missing.join(', ')}` : '') + (unexpected.length ? `; errors on other lines: ${unexpected.join(', ')}` : ''));

// Every entry in every resolution mode, as attw checks by default.
const attw = join(resolve(process.argv[2] ?? ''), 'node_modules/.bin/attw');
const tarball = resolve(process.argv[3] ?? '');
try {
  const report = execFileSync(attw, [tarball, '--format', 'table-flipped'],
    { encoding: 'utf8', env: { ...process.env, NO_COLOR: '1', FORCE_COLOR: '0' } });
  check(true, `arethetypeswrong finds no problem:\n${report.trim()}`);
} catch (error) {
  check(false, `arethetypeswrong:\n${error.stdout}${error.stderr}`);
}

finish('types');
process.exit();
