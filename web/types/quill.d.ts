// quill-chess/quill.js under Node: the engine's UCI lines, as a Web Worker
// gives them, with the engine in a worker thread of its own. (In browsers
// quill.js is the worker's script itself: new Worker(url).)

declare namespace createLineEngine {
  /** What onmessage receives: one line the engine wrote, without its newline. */
  interface LineEvent {
    readonly data: string;
  }
  interface LineEngine {
    /** Sends one UCI command line. */
    postMessage(line: string): void;
    /** Receives each line the engine writes. */
    onmessage: ((event: LineEvent) => void) | null;
    /** Ends the engine as the end of its input does. */
    terminate(): void;
    /** Told the engine's exit status once it has ended. */
    onexit: ((status: number) => void) | null;
  }
}
/** Starts an engine. */
declare function createLineEngine(): createLineEngine.LineEngine;
export = createLineEngine;
