// The package's entry for Node's import: the module that require loads
// (node.cjs), so that there is one of each class, whichever way the package
// was loaded.
import quill from './node.cjs';

export const { createEngine, createPool, PoolBusyError, MAX_LEVEL, LEVELS, toScore, parseInfo, EngineQuitError } = quill;
export default createEngine;
