// A match between two players, the games written as PGN: how the playing
// levels are measured. chess.js keeps the game and decides its end
// (checkmate, stalemate, threefold repetition, the 50-move rule,
// insufficient material).
//
//   node scripts/match.mjs A B [options]          (from web/, after the build)
//
// A player is one of
//   quill:N            quill-chess (dist/node.mjs) at level N
//   random             a player that chooses among the legal moves at random
//   uci:PATH[,NAME=VALUE...]   a UCI engine, with options to set, for example
//                      uci:/usr/games/stockfish,UCI_LimitStrength=true,UCI_Elo=1350
// Options:
//   --games N          games to play (default 100), in pairs from the same
//                      opening with colours reversed
//   --movetime MS      time for each move (default 1000); a level below 8
//                      mostly stops at its own limit first
//   --opening-plies N  random legal moves that open each pair (default 4)
//   --seed N           makes the openings and the levels' choices repeatable
//   --pgn FILE         where the games go (default: none)
// Prints each result, then A's score: wins, draws and losses, and its share.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { writeFileSync } from 'node:fs';
import { Chess } from 'chess.js';
import { createEngine } from '../dist/node.mjs';
import { generator } from '../src/levels.js';

function parseArguments(argv) {
  const options = { games: 100, movetime: 1000, openingPlies: 4, seed: 1, pgn: null, players: [] };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const value = () => argv[++i];
    if (arg === '--games') options.games = Number(value());
    else if (arg === '--movetime') options.movetime = Number(value());
    else if (arg === '--opening-plies') options.openingPlies = Number(value());
    else if (arg === '--seed') options.seed = Number(value());
    else if (arg === '--pgn') options.pgn = value();
    else options.players.push(arg);
  }
  if (options.players.length !== 2 || !(options.games > 0)) {
    console.error('usage: node scripts/match.mjs A B [--games N] [--movetime MS] [--opening-plies N] [--seed N] [--pgn FILE]');
    process.exit(2);
  }
  return options;
}

// A UCI engine in its own process: lines in, lines out.
async function startUci(described) {
  const [path, ...settings] = described.split(',');
  const child = spawn(path, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  // Lines wait here until asked for: an engine writes many at once.
  const queue = [];
  let wake = null;
  lines.on('line', (line) => {
    queue.push(line);
    if (wake) wake();
  });
  const send = (line) => child.stdin.write(`${line}\n`);
  const expect = async (pattern) => {
    for (;;) {
      while (queue.length > 0) {
        const line = queue.shift();
        if (pattern.test(line)) return line;
      }
      await new Promise((resolve) => { wake = resolve; });
      wake = null;
    }
  };
  send('uci');
  const name = (await expect(/^id name /)).slice(8);
  await expect(/^uciok$/);
  for (const setting of settings) {
    const [option, value] = setting.split('=');
    send(`setoption name ${option} value ${value}`);
  }
  send('isready');
  await expect(/^readyok$/);
  return {
    name: settings.length ? `${name} (${settings.join(', ')})` : name,
    newGame: async () => { send('ucinewgame'); send('isready'); await expect(/^readyok$/); },
    move: async (moves, movetime) => {
      send(moves.length ? `position startpos moves ${moves.join(' ')}` : 'position startpos');
      send(`go movetime ${movetime}`);
      return (await expect(/^bestmove /)).split(' ')[1];
    },
    close: () => { send('quit'); child.stdin.end(); },
  };
}

async function startPlayer(described, seed) {
  if (described === 'random') {
    const random = generator(seed, 'random player');
    return {
      name: 'Random mover',
      newGame: async () => {},
      move: async (moves) => {
        const game = new Chess();
        for (const move of moves) game.move(move);
        const legal = game.moves({ verbose: true });
        return legal[Math.floor(random() * legal.length)].lan;
      },
      close: () => {},
    };
  }
  if (described.startsWith('quill:')) {
    const level = Number(described.slice(6));
    const engine = await createEngine();
    let gameSeed = 0;
    return {
      name: `Quill level ${level}`,
      newGame: async () => { gameSeed++; },
      move: async (moves, movetime) => (await engine.bestMove({ moves, level, movetime, seed: (seed * 1000 + gameSeed) >>> 0 })).move,
      close: () => engine.quit(),
    };
  }
  if (described.startsWith('uci:')) return startUci(described.slice(4));
  throw new Error(`not a player: ${described}`);
}

// Random legal moves that open a pair of games; none that ends the game.
function opening(random, plies) {
  for (;;) {
    const game = new Chess();
    for (let i = 0; i < plies && !game.isGameOver(); i++) {
      const legal = game.moves({ verbose: true });
      game.move(legal[Math.floor(random() * legal.length)]);
    }
    if (!game.isGameOver()) return game.history({ verbose: true }).map((move) => move.lan);
  }
}

function ending(game) {
  if (game.isCheckmate()) return game.turn() === 'w' ? ['0-1', 'checkmate'] : ['1-0', 'checkmate'];
  if (game.isStalemate()) return ['1/2-1/2', 'stalemate'];
  if (game.isInsufficientMaterial()) return ['1/2-1/2', 'insufficient material'];
  if (game.isThreefoldRepetition()) return ['1/2-1/2', 'repetition'];
  return ['1/2-1/2', '50-move rule'];
}

async function playGame(white, black, openingMoves, movetime) {
  const game = new Chess();
  for (const move of openingMoves) game.move(move);
  const moves = openingMoves.slice();
  await white.newGame();
  await black.newGame();
  while (!game.isGameOver()) {
    const player = game.turn() === 'w' ? white : black;
    const move = await player.move(moves, movetime);
    let played;
    try {
      played = game.move(move);
    } catch {
      played = null;
    }
    // An illegal move or none at all loses the game.
    if (!played) return { game, result: game.turn() === 'w' ? '0-1' : '1-0', reason: `${player.name} played "${move}"` };
    moves.push(played.lan);
  }
  const [result, reason] = ending(game);
  return { game, result, reason };
}

const options = parseArguments(process.argv.slice(2));
const [a, b] = await Promise.all(options.players.map((described, i) => startPlayer(described, options.seed * 2 + i)));
const random = generator(options.seed, 'openings');
const score = { wins: 0, draws: 0, losses: 0 };
const reasons = {};
const pgn = [];
const date = new Date().toISOString().slice(0, 10).replaceAll('-', '.');
let openingMoves = null;
for (let round = 1; round <= options.games; round++) {
  if (round % 2 === 1) openingMoves = opening(random, options.openingPlies);
  const aWhite = round % 2 === 1;
  const [white, black] = aWhite ? [a, b] : [b, a];
  const { game, result, reason } = await playGame(white, black, openingMoves, options.movetime);
  game.setHeader('Event', `${a.name} v ${b.name}`);
  game.setHeader('Site', 'scripts/match.mjs');
  game.setHeader('Date', date);
  game.setHeader('Round', String(round));
  game.setHeader('White', white.name);
  game.setHeader('Black', black.name);
  game.setHeader('Result', result);
  game.setHeader('Termination', reason);
  pgn.push(game.pgn());
  const aPoints = result === '1/2-1/2' ? 0.5 : (result === '1-0') === aWhite ? 1 : 0;
  if (aPoints === 1) score.wins++;
  else if (aPoints === 0) score.losses++;
  else score.draws++;
  reasons[reason] = (reasons[reason] ?? 0) + 1;
  console.log(`${round}. ${white.name} - ${black.name} ${result} (${reason}, ${game.history().length} plies)`);
  if (options.pgn) writeFileSync(options.pgn, pgn.join('\n\n') + '\n');
}
await Promise.all([a.close(), b.close()]);
const games = score.wins + score.draws + score.losses;
const share = (score.wins + score.draws / 2) / games;
console.log(`${a.name} v ${b.name}: +${score.wins} =${score.draws} -${score.losses} of ${games}, ` +
  `${(100 * share).toFixed(1)}% for ${a.name}; endings: ${Object.entries(reasons).map(([r, n]) => `${r} ${n}`).join(', ')}`);
process.exit(0);
