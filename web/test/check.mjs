// What the test scripts share: a check that prints "ok" or "FAIL" and counts
// the failures, and the summary that sets the exit status from them.
let failures = 0;

export function check(condition, text) {
  console.log((condition ? 'ok   ' : 'FAIL ') + text);
  if (!condition) failures++;
}

export function finish(name) {
  console.log(failures === 0 ? `${name}: all passed` : `${name}: ${failures} failed`);
  process.exitCode = failures === 0 ? 0 : 1;
}
