#!/usr/bin/env bash
# Measures Quill's speed against the reference engines that Debian packages
# (stockfish, ethereal-chess) and, if asked, against another build of Quill.
# It prints medians and ratios; it judges nothing.
#
#   scripts/bench-compare.sh [--build DIR] [--baseline REV | --baseline-dir DIR]
#                            [--runs N] [--movetime MS] [--bench-depth D]
#                            [--skip perft,bench,search,startup,memory]
#
# --build DIR         the build to measure (default build/release, built with
#                     the release preset when it is missing)
# --baseline REV      also build commit REV with its own release preset (in
#                     build/bench-compare) and compare the two in the same run
# --baseline-dir DIR  compare with the build in DIR instead
#
# How each figure is taken:
# - perft: quill-perft against Stockfish's "go perft", leaves per second, on the
#   start position (depth 6), Kiwipete (5) and two endgames. Each tool times
#   its own count, so start-up is excluded: quill-perft prints its time, and
#   Stockfish is timed from "go perft" to its "Nodes searched" line after it
#   has answered "readyok". Both counts must agree.
# - bench: quill-bench of the measured build against the baseline build, the
#   nps that quill-bench prints (same positions, same fixed depth, same tree).
# - search: Quill and Ethereal cannot search the same tree, so both get the
#   same work instead: every bench position with "go movetime MS", one thread,
#   a new game each. A position's figure is the nps of the engine's last info
#   line; an engine's figure is the geometric mean over the positions where
#   every engine reported one (mates and stalemates report none).
# - startup: from starting the process to reading "uciok" after sending
#   "uci", against a trivial C program that answers its first line at once.
# - memory: peak resident memory of Quill over a 10 s search from the start
#   position.
#
# Timings are noisy on a shared machine, so the engines run in turn (A B A B
# ...) and every figure is a median of --runs runs; a ratio is the median of
# the ratios of the pairs. Every build is copied to one path and run from
# there, without address randomisation (setarch -R), so that nothing but the
# environment moves the stack. Where the stack starts changed the speed of
# builds before the engine placed its own stack by 10-35%, and a build that
# happened to land well could win a comparison it should lose; so the
# environment is padded to a different size for each pair of runs, cycling
# through 13 sizes from 0 to 4,000 bytes, and the bench runs at every size
# (at least 13 pairs) and gives the geometric mean over them. The output
# says so in its header.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=build/release
baseline_rev=""
baseline_dir=""
runs=5
movetime=300
bench_depth=5
skip=""
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --baseline) baseline_rev=$2; shift 2 ;;
        --baseline-dir) baseline_dir=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --movetime) movetime=$2; shift 2 ;;
        --bench-depth) bench_depth=$2; shift 2 ;;
        --skip) skip=$2; shift 2 ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
    esac
done
wanted() { [[ ",$skip," != *",$1,"* ]]; }

scripts/deps.sh stockfish ethereal-chess gcc
stockfish=/usr/games/stockfish
ethereal=/usr/games/ethereal-chess

work=$root/build/bench-compare
mkdir -p "$work/run"
cc -O2 -Wall -o "$work/uci-clock" scripts/uci-clock.c
cat >"$work/answer.c" <<'EOF'
#include <stdio.h>
int main(void) {
    char line[256];
    if (fgets(line, sizeof line, stdin)) puts("uciok");
    return 0;
}
EOF
cc -O2 -o "$work/answer" "$work/answer.c"

if [ ! -x "$build/tools/quill-bench" ]; then
    [ "$build" = build/release ] || { echo "no build in $build" >&2; exit 2; }
    cmake --preset release >/dev/null
    cmake --build --preset release --parallel 2 --target quill quill-bench quill-perft >/dev/null
fi
build=$(cd "$build" && pwd)

if [ -n "$baseline_rev" ]; then
    rev=$(git rev-parse --short "$baseline_rev")
    src=$work/src-$rev
    if [ ! -x "$src/build/release/tools/quill-bench" ]; then
        rm -rf "$src" && mkdir -p "$src"
        git archive "$rev" | tar -x -C "$src"
        (cd "$src" && cmake --preset release -DQUILL_TESTS=OFF >/dev/null &&
            cmake --build build/release --parallel 2 --target quill quill-bench quill-perft >/dev/null)
    fi
    baseline_dir=$src/build/release
fi
[ -z "$baseline_dir" ] || baseline_dir=$(cd "$baseline_dir" && pwd)

# Every timed command: a small environment padded to one of pad_sizes (the
# next_pad call before each pair of runs chooses which), and no address
# randomisation.
pad_sizes=(0 64 128 256 512 768 1024 1536 2048 2560 3072 3584 4000)
pad_index=0
pad=""
next_pad() {
    pad=$(head -c "${pad_sizes[pad_index % ${#pad_sizes[@]}]}" /dev/zero | tr '\0' x)
    pad_index=$((pad_index + 1))
}
clean() { env -i PATH=/usr/bin:/bin LC_ALL=C PAD="$pad" setarch "$(uname -m)" -R "$@"; }

# Runs a Quill program of a build from the one path every build shares.
# $1 the build directory, $2 the program's path inside it, then its arguments.
quill_path() { echo "$work/run/$(basename "$1")"; }
stage() { cp -f "$1/$2" "$(quill_path "$2")"; }

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f\n", a / b }'; }
millions() { awk -v x="$1" 'BEGIN { printf "%.1fM", x / 1e6 }'; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "Quill build:    $build"
[ -z "$baseline_dir" ] || echo "baseline build: $baseline_dir"
echo "$(clean "$stockfish" </dev/null 2>/dev/null | head -1 || true)"
echo "runs per figure: $runs (bench: one pair at each of the ${#pad_sizes[@]} environment sizes, at least)"
echo "placement: no address randomisation; the environment padded by ${pad_sizes[*]} bytes in turn,"
echo "  one size per pair of runs, so that no figure rests on one place of the stack"
echo

# ---- perft ----------------------------------------------------------------
perft_positions=(
    "startpos|6|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
    "kiwipete|5|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
    "rook+pawns|7|8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
    "rook ending|6|8/5pk1/6p1/8/3R4/6P1/r4PK1/8 w - - 0 1"
)

quill_perft() {  # prints "count leaves_per_second"
    stage "$build" tools/quill-perft
    clean "$(quill_path quill-perft)" "$2" "$1" 2>&1 |
        awk '/^nodes/ { n = $2 } /leaves\/s/ { r = $4 } END { print n, r }'
}

stockfish_perft() {  # prints "count leaves_per_second"
    clean "$work/uci-clock" '>uci' '<uciok' ">position fen $1" '>isready' '<readyok' '@' ">go perft $2" \
        '<Nodes searched' '=' '>quit' -- "$stockfish" |
        awk '/^Nodes searched/ { n = $3 } /^elapsed_us/ { t = $2 } END { print n, n / (t / 1e6) }'
}

if wanted perft; then
    echo "== perft: leaves/s, median of $runs; ratio = Quill / Stockfish, median of pairs"
    printf '%-12s %5s %11s %10s %10s %7s\n' position depth leaves quill stockfish ratio
    for entry in "${perft_positions[@]}"; do
        IFS='|' read -r name depth fen <<<"$entry"
        : >"$tmp/q" && : >"$tmp/s" && : >"$tmp/r"
        for _ in $(seq "$runs"); do
            next_pad
            read -r qn qr < <(quill_perft "$fen" "$depth")
            read -r sn sr < <(stockfish_perft "$fen" "$depth")
            if [ "$qn" != "$sn" ]; then
                echo "count mismatch on $name depth $depth: quill $qn, stockfish $sn" >&2
                exit 1
            fi
            echo "$qr" >>"$tmp/q"
            echo "$sr" >>"$tmp/s"
            ratio "$qr" "$sr" >>"$tmp/r"
        done
        printf '%-12s %5s %11s %10s %10s %7.2f\n' "$name" "$depth" "$qn" "$(millions "$(median <"$tmp/q")")" \
            "$(millions "$(median <"$tmp/s")")" "$(median <"$tmp/r")"
    done
    echo
fi

# ---- bench ----------------------------------------------------------------
quill_bench() {  # $1 build; prints "nodes nps"
    stage "$1" tools/quill-bench
    clean "$(quill_path quill-bench)" "$bench_depth" | awk '/^nodes/ { n = $2 } /^nps/ { r = $2 } END { print n, r }'
}

geomean() { awk '{ s += log($1); ++n } END { if (n == 0) print "nan"; else printf "%.4f\n", exp(s / n) }'; }

if wanted bench; then
    bench_runs=$((runs > ${#pad_sizes[@]} ? runs : ${#pad_sizes[@]}))
    echo "== bench: quill-bench $bench_depth nps over $bench_runs runs, the environment padded by"
    echo "   ${pad_sizes[*]} bytes in turn; geometric mean (median)"
    : >"$tmp/a" && : >"$tmp/b" && : >"$tmp/r"
    pad_index=0
    for _ in $(seq "$bench_runs"); do
        next_pad
        read -r an ar < <(quill_bench "$build")
        echo "$ar" >>"$tmp/a"
        if [ -n "$baseline_dir" ]; then
            read -r bn br < <(quill_bench "$baseline_dir")
            [ "$an" = "$bn" ] || echo "warning: the builds search different trees ($an and $bn nodes)" >&2
            echo "$br" >>"$tmp/b"
            ratio "$ar" "$br" >>"$tmp/r"
        fi
    done
    echo "nodes $an"
    echo "quill    $(millions "$(geomean <"$tmp/a")") nps ($(millions "$(median <"$tmp/a")"))," \
        "slowest/fastest $(ratio "$(sort -g "$tmp/a" | head -1)" "$(sort -g "$tmp/a" | tail -1)")"
    if [ -n "$baseline_dir" ]; then
        echo "baseline $(millions "$(geomean <"$tmp/b")") nps ($(millions "$(median <"$tmp/b")"))," \
            "slowest/fastest $(ratio "$(sort -g "$tmp/b" | head -1)" "$(sort -g "$tmp/b" | tail -1)")"
        echo "ratio    $(geomean <"$tmp/r") (quill / baseline, geometric mean of pairs; median $(median <"$tmp/r"))"
    fi
    echo
fi

# ---- search ---------------------------------------------------------------
search_steps() {  # the UCI lines for one pass over the bench positions
    local fen
    for fen in "${bench_fens[@]}"; do
        printf '%s\n' '>ucinewgame' ">position fen $fen" ">go movetime $movetime" '<bestmove'
    done
}

# Prints one nps figure per position ("0" where the engine reported none).
search_nps() {  # $1 label, then the command
    local label=$1 steps
    shift
    mapfile -t steps < <(search_steps)
    local setup=('>uci' '<uciok')
    [ "$label" = ethereal ] && setup+=('>setoption name Threads value 1')
    setup+=('>isready' '<readyok')
    clean "$work/uci-clock" "${setup[@]}" "${steps[@]}" '>quit' -- "$@" |
        awk '/^info/ { for (i = 1; i < NF; ++i) if ($i == "nps") last = $(i + 1) }
             /^bestmove/ { print last + 0; last = 0 }'
}

# Geometric means of the columns of $1, over the rows where every column is > 0.
geomeans() {
    awk '{ ok = 1; for (i = 1; i <= NF; ++i) if ($i <= 0) ok = 0
           if (ok) { ++n; for (i = 1; i <= NF; ++i) s[i] += log($i) } }
         END { for (i = 1; i <= NF; ++i) printf "%s%.0f", (i > 1 ? " " : ""), exp(s[i] / n); print "" }' "$1"
}

if wanted search; then
    mapfile -t bench_fens < <("$build/tools/quill-bench" --positions)
    echo "== search: nps at go movetime $movetime on the ${#bench_fens[@]} bench positions, one thread;"
    echo "   geometric mean over positions, median of $runs passes"
    : >"$tmp/g"
    for _ in $(seq "$runs"); do
        next_pad
        stage "$build" quill
        search_nps quill "$(quill_path quill)" >"$tmp/sq"
        search_nps ethereal "$ethereal" >"$tmp/se"
        if [ -n "$baseline_dir" ]; then
            stage "$baseline_dir" quill
            search_nps quill "$(quill_path quill)" >"$tmp/sb"
            paste -d' ' "$tmp/sq" "$tmp/se" "$tmp/sb" >"$tmp/all"
        else
            paste -d' ' "$tmp/sq" "$tmp/se" >"$tmp/all"
        fi
        geomeans "$tmp/all" >>"$tmp/g"
    done
    q=$(cut -d' ' -f1 "$tmp/g" | median)
    e=$(cut -d' ' -f2 "$tmp/g" | median)
    echo "quill    $(millions "$q") nps"
    echo "ethereal $(millions "$e") nps"
    echo "ratio    $(awk '{ print $1 / $2 }' "$tmp/g" | median) (quill / ethereal)"
    if [ -n "$baseline_dir" ]; then
        echo "baseline $(millions "$(cut -d' ' -f3 "$tmp/g" | median)") nps"
        echo "ratio    $(awk '{ print $1 / $3 }' "$tmp/g" | median) (quill / baseline)"
    fi
    echo
fi

# ---- start-up ---------------------------------------------------------------
startup_us() {  # the command; prints microseconds from start to "uciok"
    clean "$work/uci-clock" '>uci' '<uciok' '=' '>quit' -- "$@" | awk '/^elapsed_us/ { print $2 }'
}

if wanted startup; then
    startup_runs=$((runs * 6))
    echo "== start-up to uciok: milliseconds, median of $startup_runs"
    : >"$tmp/a" && : >"$tmp/b" && : >"$tmp/t" && : >"$tmp/d"
    cp -f "$work/answer" "$work/run/answer"
    for _ in $(seq "$startup_runs"); do
        next_pad
        stage "$build" quill
        a=$(startup_us "$(quill_path quill)")
        t=$(startup_us "$work/run/answer")
        echo "$a" >>"$tmp/a"
        echo "$t" >>"$tmp/t"
        echo "$((a - t))" >>"$tmp/d"
        if [ -n "$baseline_dir" ]; then
            stage "$baseline_dir" quill
            startup_us "$(quill_path quill)" >>"$tmp/b"
        fi
    done
    ms() { awk -v x="$1" 'BEGIN { printf "%.2f", x / 1000 }'; }
    echo "quill        $(ms "$(median <"$tmp/a")")"
    [ -z "$baseline_dir" ] || echo "baseline     $(ms "$(median <"$tmp/b")")"
    echo "trivial C    $(ms "$(median <"$tmp/t")")"
    echo "quill - trivial C: $(ms "$(median <"$tmp/d")") (median of pairs)"
    echo
fi

# ---- memory -----------------------------------------------------------------
peak_kb() {  # $1 build
    stage "$1" quill
    clean "$work/uci-clock" '>uci' '<uciok' '>position startpos' '>go movetime 10000' '<bestmove' '>quit' \
        -- "$(quill_path quill)" | awk '/^maxrss_kb/ { print $2 }'
}

if wanted memory; then
    echo "== peak resident memory over a 10 s search from the start position"
    echo "quill        $(peak_kb "$build") KiB"
    [ -z "$baseline_dir" ] || echo "baseline     $(peak_kb "$baseline_dir") KiB"
fi
