// The package's entry for Node's import.
import { createRequire } from 'node:module';
import { nodeCreateEngine } from './node.js';

export { MAX_LEVEL, LEVELS } from './levels.js';
export { toScore, parseInfo, EngineQuitError } from './engine.js';

export const createEngine = nodeCreateEngine(createRequire(import.meta.url)('./quill.js'));
export default createEngine;
