// The package's entry for Node's require: the function createEngine, which
// also carries the rest of the API (so both require('quill-chess')() and
// const { createEngine } = require('quill-chess') work). Node's import
// takes the same module through node.mjs, so that there is one of each
// class, whichever way the package was loaded.
'use strict';
const { createEngine, createPool, createLineEngine, runCommandLine } = require('./node.js');
const { PoolBusyError } = require('./pool.js');
const { MAX_LEVEL, LEVELS } = require('./levels.js');
const { toScore, parseInfo, EngineQuitError } = require('./engine.js');

module.exports = Object.assign(createEngine, {
  createEngine, default: createEngine, MAX_LEVEL, LEVELS, toScore, parseInfo, EngineQuitError,
  createPool, PoolBusyError, createLineEngine, runCommandLine,
});
