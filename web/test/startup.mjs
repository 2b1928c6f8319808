// Start-up time: from starting the process to reading "uciok", for each
// command given, interleaved, median of the runs.
//
//   node test/startup.mjs RUNS 'node dist/quill.js' '../build/release/quill' ...
//
// The command "node-alone" is Node answering uciok itself: what Node's own
// start-up costs.
import { spawn } from 'node:child_process';

const NODE_ALONE = ['node', '-e', "process.stdin.on('data', (d) => { if (/uci/.test(d)) process.stdout.write('uciok\\n'); " +
  "if (/quit/.test(d)) process.exit(0); });"];

const runs = Number(process.argv[2]);
const commands = process.argv.slice(3);

function once(command) {
  return new Promise((resolve, reject) => {
    const [program, ...args] = command === 'node-alone' ? NODE_ALONE : command.split(' ');
    const started = process.hrtime.bigint();
    const child = spawn(program, args, { stdio: ['pipe', 'pipe', 'inherit'] });
    let text = '';
    let millis = null;
    child.stdout.on('data', (bytes) => {
      text += bytes;
      if (millis === null && /^uciok$/m.test(text)) {
        millis = Number(process.hrtime.bigint() - started) / 1e6;
        child.stdin.end('quit\n');
      }
    });
    child.on('error', reject);
    child.on('exit', () => (millis === null ? reject(new Error(`${command}: no uciok`)) : resolve(millis)));
    child.stdin.write('uci\n');
  });
}

const times = commands.map(() => []);
for (let run = 0; run < runs; run++) {
  for (let i = 0; i < commands.length; i++) times[i].push(await once(commands[i]));
}
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
commands.forEach((command, i) => console.log(`start-up to uciok: ${median(times[i]).toFixed(1)} ms median of ${runs} (${command})`));
