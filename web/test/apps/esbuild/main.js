import { createEngine } from 'quill-chess';
import { run } from '../scenario.js';

run(createEngine);
