#!/usr/bin/env node
// The quill command: UCI on standard input and output.
require('../dist/node.cjs').runCommandLine();
