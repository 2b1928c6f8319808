#!/usr/bin/env bash
# Tests the WebAssembly build as its users meet it: under Node (the bench
# signature, the perft suites, the pipe tests against the quill command, the
# module interface), as the npm tarball installed offline into an empty
# folder, and in headless Chromium through the demo page. Prints the figures
# of the build: gzipped size, bench speed against the native release build,
# start-up time.
#
#   scripts/web-tests.sh
#
# Installs Emscripten, Chromium and the page's npm packages when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

step() { printf '== %s (%ds)\n' "$1" "$SECONDS"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

step "build (wasm preset) and the page's packages"
scripts/web-build.sh
scripts/deps.sh chromium bc

step "bench signature and perft suites under Node"
ctest --preset wasm

step "size"
js_gz=$(gzip -9c web/dist/quill.js | wc -c)
wasm_gz=$(gzip -9c web/dist/quill.wasm | wc -c)
total=$((js_gz + wasm_gz))
echo "gzipped: quill.js $js_gz + quill.wasm $wasm_gz = $total bytes"
[ "$total" -lt 102400 ] || fail "quill.js and quill.wasm take $total bytes gzipped, over 100 KB"

step "the pipe tests against the quill command under Node"
# The native harness drives the Node engine; the release build provides it.
if [ ! -x build/release/tests/process/quill_process_tests ]; then
    cmake --preset release -DQUILL_WERROR="${QUILL_WERROR:-ON}"
fi
cmake --build --preset release --target quill_process_tests quill-bench quill
# Timing limits get half as much again: a Node process on a busy machine
# misses the native limits now and then (a "go movetime 5" answered after
# 169 ms once, against 150). The stop limit of 100 ms is held strictly by the
# module and browser tests below.
QUILL_ENGINE="$root/web/bin/quill.js" QUILL_SOAK_ROUNDS="${QUILL_SOAK_ROUNDS:-40}" \
    QUILL_TIMEOUT_SCALE="${QUILL_TIMEOUT_SCALE:-1.5}" build/release/tests/process/quill_process_tests

step "the Node module interface"
(cd web && node test/node-api.mjs)

step "npm tarball installed offline into an empty folder"
rm -rf build/web
mkdir -p build/web/empty
(cd web && npm pack --loglevel=warn --pack-destination ../build/web >/dev/null)
tarball=$(ls build/web/quill-chess-*.tgz)
echo "tarball: $tarball, contents: $(tar tzf "$tarball" | sort | tr '\n' ' ')"
(
    cd build/web/empty
    npm install --offline --no-audit --no-fund "../$(basename "$tarball")" >/dev/null
    reply=$(printf 'uci\nquit\n' | timeout 20 npx --offline quill)
    grep -qx 'uciok' <<<"$reply" || fail "npx quill did not answer uci: $reply"
    node -e "const engine = require('quill-chess')(); engine.onmessage = (e) => {
        if (e.data === 'readyok') { console.log('require: readyok'); engine.terminate(); } };
        engine.postMessage('isready');" | grep -qx 'require: readyok' || fail "require('quill-chess') did not answer"
    node --input-type=module -e "import createEngine from 'quill-chess'; const engine = createEngine();
        engine.onmessage = (e) => { if (e.data === 'readyok') { console.log('import: readyok'); engine.terminate(); } };
        engine.postMessage('isready');" | grep -qx 'import: readyok' || fail "import of quill-chess did not answer"
    echo "installed: npx quill answers uci, require and import of quill-chess answer isready"
)

step "bench speed under Node against the native release build"
ratios=()
for round in 1 2 3 4 5; do
    native=$(build/release/tools/quill-bench 4 | sed -n 's/^nps //p')
    wasm=$(node build/wasm/tools/quill-bench.js 4 | sed -n 's/^nps //p')
    ratio=$(echo "scale=3; $wasm / $native" | bc)
    echo "round $round: native $native nps, Node $wasm nps, ratio $ratio"
    ratios+=("$ratio")
done
echo "bench nps ratio Node/native, median of 5: $(printf '%s\n' "${ratios[@]}" | sort -n | sed -n 3p)"

step "start-up to uciok"
(cd web && node test/startup.mjs 7 node-alone "node dist/quill.js" "$root/build/release/quill")

step "the demo page in headless Chromium"
(cd web && node test/browser.mjs --screenshot "$root/build/web/demo.png")
step "done"
