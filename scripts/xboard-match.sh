#!/usr/bin/env bash
# Plays a node-counted match of Quill against itself under xboard, a real
# tournament manager, without a screen (Xvfb). With -firstNPS/-secondNPS
# xboard keeps each engine's clock in nodes rather than seconds, and
# polyglot, its UCI adapter, turns every move's budget into "go nodes N".
# Prints the match result and the games' results, and fails when the match
# does not finish or a game is not played to a result.
#
#   scripts/xboard-match.sh [GAMES] [NODES_PER_SECOND]
#
# Installs xboard, polyglot and Xvfb when missing; builds the release engine.
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-4}
nps=${2:-20000}

scripts/deps.sh xboard polyglot xvfb xauth
[ -x build/release/quill ] || { cmake --preset release && cmake --build --preset release; }
engine=$PWD/build/release/quill
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 40 moves in one virtual minute: 1.2 million nodes per 40 moves at the
# default rate, some 30,000 a move. Debian keeps xboard and polyglot in
# /usr/games.
PATH=/usr/games:$PATH timeout 600 xvfb-run -a xboard -noGUI \
    -fcp "$engine" -fUCI -scp "$engine" -sUCI \
    -firstNPS "$nps" -secondNPS "$nps" -tc 1 -mps 40 -xponder \
    -mg "$games" -sgf "$work/match.pgn" -popupExitMessage false \
    -adapterCommand "polyglot -noini -log true -lf $work/polyglot.log -ec \"%fcp\" -ed \"%fd\"" \
    > "$work/xboard.out" 2>&1 || {
    echo "xboard did not finish the match:"; tail -20 "$work/xboard.out"; exit 1; }

echo "go commands polyglot sent: $(grep -a -c 'Adapter->Engine: go ' "$work/polyglot.log"), of them with nodes: $(grep -a -c 'Adapter->Engine: go nodes ' "$work/polyglot.log")"
grep -a -m 3 'Adapter->Engine: go ' "$work/polyglot.log" | sed 's/^[0-9.]* /  /' || true
results=$(grep -c '^\[Result "\(1-0\|0-1\|1/2-1/2\)"\]' "$work/match.pgn" || true)
echo "games saved: $(grep -c '^\[Event' "$work/match.pgn"), with a result: $results"
# The last line of each game holds how it ended.
grep -a -o '{[^{}]*} \(1-0\|0-1\|1/2-1/2\)$' "$work/match.pgn" | sort | uniq -c || true
[ "$results" -eq "$games" ] || { echo "FAIL: $results of $games games ended with a result"; exit 1; }
