// What the engine does for the page, chosen again after every change of the
// state: Quill's move when it is Quill's turn, the review's next position
// while a review runs, the analysis of the position on view when it is on,
// or nothing. Work begun for a state that has moved on is aborted, and its
// answer never reaches the state.
import { judge, quillToMove, replay, timeLeft, clockOf } from './game.js';
import * as page from './state.js';

const { state } = page;
// Each position of a review gets this many nodes: enough for four or five
// plies, which see a piece left hanging or a mate in one, and few enough
// for a 60-move game in well under a minute. (A fixed depth costs far more
// in some positions than in others.)
export const REVIEW_NODES = 500000;

let engine = null;
let job = null; // { key, kind, controller }

function wanted() {
  if (!engine || state.engineError) return null;
  const { game, epoch } = state;
  if (quillToMove(game)) return { key: `move ${epoch} ${game.moves.length}`, kind: 'move' };
  const ply = page.nextReviewPly();
  if (ply !== null) return { key: `review ${epoch} ${ply}`, kind: 'review', ply };
  if (!state.analysisOn || judge(page.shownPosition()) !== null) return null;
  const shown = page.viewedPly();
  return { key: `analysis ${epoch} ${shown}`, kind: 'analysis', ply: shown };
}

function stop() {
  if (!job) return;
  job.controller.abort();
  job = null;
}

// Answers to aborted work are dropped; anything else is the engine failing.
function failed(controller, error) {
  if (controller.signal.aborted) return;
  if (job?.controller === controller) job = null;
  page.engineFailed(error.message);
}

function startMove(want, signal) {
  const { game, epoch } = state;
  const at = game.moves.length;
  const options = { ...page.positionAt(at), level: game.level, seed: game.seed, signal };
  const clock = clockOf(game);
  if (clock) {
    options.wtime = Math.max(1, Math.floor(timeLeft(game, 'w')));
    options.btime = Math.max(1, Math.floor(timeLeft(game, 'b')));
    options.winc = clock.increment;
    options.binc = clock.increment;
  }
  return engine.bestMove(options).then((result) => {
    job = null;
    page.quillMove(result.move, at, epoch);
  });
}

function startReview(want, signal) {
  const epoch = state.epoch;
  const ended = judge(replay(state.game, want.ply));
  if (ended) {
    return Promise.resolve().then(() => {
      if (signal.aborted) return;
      job = null;
      page.reviewed(want.ply, { ended }, epoch);
    });
  }
  return engine.bestMove({ ...page.positionAt(want.ply), nodes: REVIEW_NODES, signal }).then((result) => {
    job = null;
    page.reviewed(want.ply, { score: result.score, best: result.move }, epoch);
  });
}

function startAnalysis(want, signal) {
  engine.analyse({ ...page.positionAt(want.ply), signal }, (info) => {
    if (signal.aborted || !info.score || !info.pv || info.bound) return;
    page.analysisLine(want.key, info);
  });
  return new Promise(() => {}); // runs until aborted
}

const STARTERS = { move: startMove, review: startReview, analysis: startAnalysis };

function schedule() {
  const want = wanted();
  if (job && want && job.key === want.key) return;
  stop();
  if (want) {
    const controller = new AbortController();
    job = { key: want.key, kind: want.kind, controller };
    try {
      STARTERS[want.kind](want, controller.signal).catch((error) => failed(controller, error));
    } catch (error) {
      failed(controller, error);
    }
  }
  // Said after the job is settled: the state's listeners run this again.
  queueMicrotask(() => page.setThinking(job?.kind ?? null));
}

export function startWork(enginePromise) {
  page.subscribe(schedule);
  enginePromise.then((ready) => {
    performance.mark('quill-engine-ready');
    engine = ready;
    page.engineStarted();
  }, (error) => page.engineFailed(error.message));
}

export const currentJob = () => job?.kind ?? null;
