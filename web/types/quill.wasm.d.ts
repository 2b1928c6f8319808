// quill-chess/quill.wasm is the engine's WebAssembly as a file, an asset and
// not a module: a bundler gives its URL with its own syntax
// (`import wasmURL from 'quill-chess/quill.wasm?url'` in Vite,
// `new URL('quill-chess/quill.wasm', import.meta.url)` in webpack), which is
// what `createEngine({ wasmURL })` and the worker's `{ quillInit: { wasmURL } }`
// take. Imported as a module it gives nothing.
export {};
