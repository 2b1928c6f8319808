// A pool of engines for servers: requests queue, in order, and each is
// searched in full by the next free engine, where requests to one engine
// pre-empt each other (the newest wins, as a game's page wants). An engine
// that fails is replaced; the queue waits for it and loses nothing.
//
// Written here rather than over a pooling library: the pool's work is the
// engine's own lifecycle (a failure seen through a request, a replacement
// started in the background, a queued request aborted by its signal), which
// such libraries leave to their callers, and the package stays free of
// dependencies.
import { EngineQuitError, MAX_TIME_LIMIT, abortReason, engineClosed, fail, planBestMove } from './engine.js';

const POOL_OPTIONS = new Set(['size', 'maxQueue', 'timeLimit']);
const DEFAULTS = { size: 2, maxQueue: 100, timeLimit: 10000 };
// How often a failed engine is started again, at most, before its slot is
// given up (an engine that cannot start at all fails createPool instead).
const MAX_RESTARTS_IN_A_ROW = 3;

export class PoolBusyError extends Error {
  constructor(queued) {
    super(`quill-chess: the pool's queue is full (${queued} requests wait); try again later`);
    this.name = 'PoolBusyError';
  }
}

function readOptions(options) {
  if (options === undefined) options = {};
  if (options === null || typeof options !== 'object') fail('createPool takes an options object');
  for (const key of Object.keys(options)) if (!POOL_OPTIONS.has(key)) fail(`createPool has no option "${key}"`);
  const read = (name, min, max) => {
    const value = options[name] ?? DEFAULTS[name];
    if (typeof value !== 'number' || !Number.isInteger(value) || value < min || value > max) {
      fail(`${name} must be a whole number from ${min} to ${max}`);
    }
    return value;
  };
  return { size: read('size', 1, 256), maxQueue: read('maxQueue', 0, 1e6), timeLimit: read('timeLimit', 1, MAX_TIME_LIMIT) };
}

// createEngine: the platform's. Resolves once every engine is ready.
export async function createPoolWith(createEngine, options) {
  const settings = readOptions(options);
  const slots = [];
  const queue = [];
  const counts = { searches: 0, failures: 0, restarts: 0 };
  let closed = null;

  function dispatch() {
    for (const slot of slots) {
      if (queue.length === 0) return;
      if (slot.engine === null || slot.job !== null) continue;
      run(slot, queue.shift());
    }
  }

  function run(slot, job) {
    job.signal?.removeEventListener('abort', job.onAbort);
    if (job.signal?.aborted) {
      job.reject(abortReason(job.signal));
      return;
    }
    slot.job = job;
    const engine = slot.engine;
    engine.bestMove({ ...job.options, timeLimit: Math.min(job.options.timeLimit ?? Infinity, settings.timeLimit) }).then(
      (result) => {
        counts.searches++;
        slot.failures = 0;
        job.resolve(result);
      },
      (error) => {
        // Nothing pre-empts a pool's request, so a rejection that is neither
        // the caller's (a bad option, an abort) nor the pool's closing is
        // its engine failing: the request gets one more try on another.
        const failed = !closed && !(error instanceof TypeError) && error?.name !== 'AbortError';
        if (failed) lost(slot, engine, error);
        if (failed && !job.retried) {
          job.retried = true;
          queue.unshift(job);
        } else {
          job.reject(error);
        }
      },
    ).finally(() => {
      if (slot.job === job) slot.job = null;
      dispatch();
    });
  }

  function start(slot) {
    const started = createEngine();
    started.then((engine) => {
      if (closed) {
        engine.quit();
        return;
      }
      slot.engine = engine;
      engineClosed(engine).then((error) => lost(slot, engine, error));
      dispatch();
    }, (error) => {
      if (closed) return;
      counts.failures++;
      replace(slot, error);
    });
    return started;
  }

  // An engine has ended: one that failed is replaced. Seen first through its
  // request or through its end, whichever comes first; the second is a no-op.
  function lost(slot, engine, error) {
    if (slot.engine !== engine) return;
    slot.engine = null;
    if (closed || error instanceof EngineQuitError) return;
    counts.failures++;
    replace(slot);
  }

  function replace(slot, error) {
    if (++slot.failures > MAX_RESTARTS_IN_A_ROW) {
      slot.dead = error ?? new Error('quill-chess: an engine of the pool failed again and again');
      // With no engine left, nothing would ever serve the queue.
      if (slots.every((s) => s.dead)) for (const job of queue.splice(0)) job.reject(slot.dead);
      return;
    }
    counts.restarts++;
    start(slot);
  }

  for (let i = 0; i < settings.size; i++) slots.push({ engine: null, job: null, failures: 0, dead: null });
  // One engine that cannot start means none can: the pool fails as
  // createEngine would.
  try {
    await Promise.all(slots.map(start));
  } catch (error) {
    closed = error;
    await Promise.all(slots.map((slot) => slot.engine?.quit()));
    throw error;
  }

  return {
    size: settings.size,
    bestMove(requestOptions) {
      if (closed) return Promise.reject(new EngineQuitError('quill-chess: the pool is closed'));
      const options = requestOptions ?? {};
      try {
        // Checked now, so that a bad request fails at once, not in its turn.
        planBestMove(options);
      } catch (error) {
        return Promise.reject(error);
      }
      const { signal } = options;
      if (signal?.aborted) return Promise.reject(abortReason(signal));
      if (slots.every((slot) => slot.dead)) return Promise.reject(slots[0].dead);
      if (queue.length >= settings.maxQueue && slots.every((slot) => slot.job !== null || slot.engine === null)) {
        return Promise.reject(new PoolBusyError(queue.length));
      }
      return new Promise((resolve, reject) => {
        const job = { options, resolve, reject, signal, retried: false, onAbort: null };
        if (signal) {
          job.onAbort = () => {
            const at = queue.indexOf(job);
            if (at < 0) return;
            queue.splice(at, 1);
            reject(abortReason(signal));
          };
          signal.addEventListener('abort', job.onAbort, { once: true });
        }
        queue.push(job);
        dispatch();
      });
    },
    /** Figures for a server to export. */
    stats() {
      return {
        size: settings.size,
        ready: slots.filter((slot) => slot.engine !== null).length,
        busy: slots.filter((slot) => slot.job !== null).length,
        queued: queue.length,
        searches: counts.searches,
        failures: counts.failures,
        restarts: counts.restarts,
      };
    },
    // Rejects what waits and what runs, and ends every engine.
    async close() {
      if (closed) return;
      closed = new EngineQuitError('quill-chess: the pool is closed');
      for (const job of queue.splice(0)) {
        job.signal?.removeEventListener('abort', job.onAbort);
        job.reject(closed);
      }
      await Promise.all(slots.map((slot) => slot.engine?.quit()));
    },
  };
}
