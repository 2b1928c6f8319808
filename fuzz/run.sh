#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, ASan, UBSan) and runs
# each one for a while on a scratch copy of its seed corpus.
#
#   fuzz/run.sh [SECONDS] [TARGET...]      e.g. fuzz/run.sh 60, fuzz/run.sh 1800 uci_fuzz
#
# SECONDS is per target (default 60); targets default to all of them. The
# scratch corpora, logs and crash reproducers go to corpus-work/ (ignored by
# git; QUILL_FUZZ_WORK moves it). Exits non-zero if any target reports a
# crash, a sanitizer error, a violated property, a timeout or a memory blow-up.
set -euo pipefail

seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fen_fuzz uci_fuzz)

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${QUILL_FUZZ_WORK:-$root/corpus-work}
cd "$root"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}" --parallel "${QUILL_FUZZ_JOBS:-2}"

failed=()
for target in "${targets[@]}"; do
    name=${target%_fuzz}
    corpus=$work/$name
    artifacts=$work/artifacts/$name
    log=$work/$name.log
    mkdir -p "$corpus" "$artifacts"
    # Inputs found by earlier local runs stay; the seeds are refreshed.
    cp -f fuzz/corpus/"$name"/* "$corpus"/

    echo "== $target: ${seconds}s, corpus $corpus, log $log"
    status=0
    build/fuzz/fuzz/"$target" "$corpus" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -dict=fuzz/"$name".dict -artifact_prefix="$artifacts"/ \
        -print_final_stats=1 >"$log" 2>&1 || status=$?

    if [ "$status" -ne 0 ]; then
        echo "!! $target failed (exit $status); end of its log:"
        tail -n 80 "$log"
        echo "!! reproducers in $artifacts/; replay one with: build/fuzz/fuzz/$target FILE"
        failed+=("$target")
    else
        grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing failed: ${failed[*]}"
    exit 1
fi
echo "fuzzing passed: ${targets[*]}"
