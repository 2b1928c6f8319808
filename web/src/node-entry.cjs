// The package's entry for Node's require: the function createEngine, which
// also carries the rest of the API (so both require('quill-chess')() and
// const { createEngine } = require('quill-chess') work).
'use strict';
const { nodeCreateEngine } = require('./node.js');
const { MAX_LEVEL, LEVELS } = require('./levels.js');
const { toScore, parseInfo, EngineQuitError } = require('./engine.js');

const createEngine = nodeCreateEngine(require('./quill.js'));
module.exports = Object.assign(createEngine, {
  createEngine, default: createEngine, MAX_LEVEL, LEVELS, toScore, parseInfo, EngineQuitError,
});
