// A page whose policy allows no blob: worker: the engine's worker comes from
// the package's quill.js, served as a file.
import { createEngine } from '../node_modules/quill-chess/dist/index.mjs';
import { run } from '../scenario.js';

run(() => createEngine({ workerURL: '../node_modules/quill-chess/dist/quill.js' }));
