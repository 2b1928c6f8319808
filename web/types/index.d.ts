/** Where the engine's files are, when the defaults do not suit. */
export interface EngineOptions {
  /**
   * Browsers: where quill.wasm is served. By default the wasm inside the
   * package is used. Ignored under Node, which always runs the engine inside
   * the package.
   */
  wasmURL?: string | URL;
  /**
   * Browsers: the URL of the package's dist/quill.js, served as a file, to
   * start the worker from instead of a Blob (for a Content-Security-Policy
   * without worker-src blob:). Its wasm is then fetched from beside it, or
   * from wasmURL. Ignored under Node.
   */
  workerURL?: string | URL;
}

/**
 * A score from the side to move's point of view: `'mate' in score` tells
 * the two apart.
 */
export type Score =
  /** Centipawns. */
  | { cp: number }
  /** Mate in that many moves; negative when the side to move is mated, 0 when it is mated already. */
  | { mate: number };

/** One of the engine's info lines. A progress line has no score or pv. */
export interface Info {
  depth?: number;
  seldepth?: number;
  score?: Score;
  /** Set when the score is only a bound. */
  bound?: 'lower' | 'upper';
  nodes?: number;
  /** Nodes a second. */
  nps?: number;
  /** Milliseconds since the search began. */
  time?: number;
  /** The principal variation, in coordinate notation. */
  pv?: string[];
  currmove?: string;
  currmovenumber?: number;
  hashfull?: number;
  multipv?: number;
  string?: string;
}

/** A position: a FEN (the start position when absent) and moves played from it. */
export interface PositionOptions {
  fen?: string;
  /** Moves in coordinate notation: "e2e4", "e7e8q". */
  moves?: readonly string[];
}

export interface AnalyseOptions extends PositionOptions {
  /** Aborting it ends the analysis; its result then rejects with the signal's reason (an AbortError). */
  signal?: AbortSignal;
}

export interface BestMoveOptions extends PositionOptions {
  /** Milliseconds for this move. */
  movetime?: number;
  /** Plies to search, at most. */
  depth?: number;
  /** Nodes to search, at most. */
  nodes?: number;
  /** Clocks in milliseconds, with increments, as a game is played. */
  wtime?: number;
  btime?: number;
  winc?: number;
  binc?: number;
  /** Moves until the next time control. */
  movestogo?: number;
  /**
   * 1 (beginner) to 8 (full strength, the default): a whole number, checked
   * when the request is made (anything else rejects with a TypeError), so a
   * level read from a query or a form can be passed as it is.
   */
  level?: number;
  /** Makes a level's choices repeatable: the same seed, position and level give the same move. */
  seed?: number;
  /** Called with each info line of this search. */
  onInfo?: (info: Info) => void;
  /**
   * Aborting it ends the search and rejects the request with the signal's
   * reason: a DOMException named AbortError unless another was given.
   */
  signal?: AbortSignal;
  /**
   * Milliseconds at most, whatever the other limits: the search then ends
   * with its best move so far, as at a movetime (not `interrupted`). A
   * `depth` or `nodes` request alone can take minutes in a middlegame.
   */
  timeLimit?: number;
}

/** The levels, for those who want to narrow a number to one. */
export type Level = 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8;

/** The answer to bestMove, or to an analysis's stop. */
export interface SearchResult {
  /** The move, in coordinate notation; null when the side to move has no legal move. */
  move: string | null;
  /** The depth of the last completed iteration; 0 when none completed. */
  depth: number;
  /** Its score; null when no iteration completed. */
  score: Score | null;
  /** Nodes searched, all of them, the last unfinished iteration's included. */
  nodes: number;
  /** Milliseconds the search took, as the engine reported it. */
  time: number;
  /** The principal variation, starting with move. */
  pv: string[];
  /**
   * True when the search was ended short of its limits by something other
   * than them: a newer request to the same engine, or a line sent with
   * send(). Its move is then the best found by then, which may be no search
   * at all (depth 0). False for an answer searched to its limits (depth,
   * nodes, time, timeLimit) and for an analysis ended by its stop().
   */
  interrupted: boolean;
}

export interface Analysis {
  /** Ends the analysis; resolves to its result. */
  stop(): Promise<SearchResult>;
}

export interface Engine {
  /** The engine's name, as it gave it. */
  readonly name: string;
  /** The version of this package. */
  readonly version: string;
  /**
   * Finds a move. Requests to one engine pre-empt: a request made while
   * another runs ends that one first, and the earlier one resolves with
   * `interrupted: true`. For requests that must each be searched in full
   * (a server's), use a pool, whose requests queue.
   */
  bestMove(options?: BestMoveOptions): Promise<SearchResult>;
  /** Searches until stopped, reporting each line to onInfo. */
  analyse(position?: AnalyseOptions, onInfo?: (info: Info) => void): Analysis;
  /**
   * Sends one UCI command line as it stands. Any line but isready ends a
   * running request (`interrupted: true`); a go sent this way is nobody's
   * request, and its bestmove reaches only onLine.
   */
  send(line: string): void;
  /** Receives every line the engine writes. */
  onLine: ((line: string) => void) | null;
  /** Ends the engine; what is pending is rejected with EngineQuitError. */
  quit(): Promise<void>;
}

/** Starts an engine; resolves once it has answered uci and isready. */
export declare function createEngine(options?: EngineOptions): Promise<Engine>;
export default createEngine;

export interface PoolOptions {
  /** Engines kept, each a thread of its own (2 by default). */
  size?: number;
  /** Requests that may wait for an engine; one more rejects with PoolBusyError (100 by default). */
  maxQueue?: number;
  /** Milliseconds a request may search at most, whatever it asks (10,000 by default). */
  timeLimit?: number;
}

/** What a pool is doing, for a server's metrics. */
export interface PoolStats {
  size: number;
  /** Engines started and alive. */
  ready: number;
  /** Engines searching. */
  busy: number;
  /** Requests waiting for an engine. */
  queued: number;
  /** Requests answered. */
  searches: number;
  /** Engines that failed (each replaced). */
  failures: number;
  restarts: number;
}

export interface Pool {
  readonly size: number;
  /**
   * Queues a request: it waits its turn, in order, and is searched to its
   * own limits (and the pool's timeLimit) by the next free engine; requests
   * never pre-empt each other. Rejects at once with PoolBusyError when the
   * queue is full. An engine that fails is replaced, and its request tried
   * once more.
   */
  bestMove(options?: BestMoveOptions): Promise<SearchResult>;
  stats(): PoolStats;
  /** Rejects what waits or runs (EngineQuitError) and ends every engine. */
  close(): Promise<void>;
}

/** Starts a pool of engines; resolves once all are ready. */
export declare function createPool(options?: PoolOptions): Promise<Pool>;

/** The rejection of a request made while a pool's queue is full. */
export declare class PoolBusyError extends Error {}

export interface LevelSettings {
  readonly depth?: number;
  readonly nodes?: number;
  readonly blunder: number;
  readonly keep: number;
}
/** The highest level: full strength. */
export declare const MAX_LEVEL: 8;
/** Each level's settings, by level (index 0 is unused). */
export declare const LEVELS: readonly (LevelSettings | null)[];
/** The engine's centipawn score as a score object. */
export declare function toScore(cp: number): Score;
/** One "info" line as an object. */
export declare function parseInfo(line: string): Info;
/** The rejection of what was pending when the engine quit. */
export declare class EngineQuitError extends Error {}
