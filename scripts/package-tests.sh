#!/usr/bin/env bash
# Builds the packages and tries each one as its user would.
#
#   scripts/package-tests.sh [deb] [zip]        (both when none is named)
#
# deb: the Debian package from the release build. lintian must report no
#      error; then dpkg installs it, the installed quill plays through a pipe,
#      and dpkg purges it again, leaving none of its files. Needs root (or
#      sudo): it installs the package on this machine.
# zip: the Windows zip from the MinGW cross build. It must hold quill.exe,
#      the README and the licence, and quill.exe must need no MinGW DLL; the
#      pipe tests then run against that quill.exe under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
version=$(sed -n 's/^project(quill VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }

fail() { echo "FAIL: $*" >&2; exit 1; }

# Talks to an engine over pipes: "say" writes a line, "expect REGEX SECONDS"
# reads (and echoes) lines until one matches, which it leaves in $reply.
start_engine() {
    coproc ENGINE { "$@" 2>&1; }
}
say() {
    echo "> $1"
    printf '%s\n' "$1" >&"${ENGINE[1]}"
}
expect() {
    local line
    while IFS= read -r -t "$2" line <&"${ENGINE[0]}"; do
        echo "< $line"
        if [[ $line =~ $1 ]]; then
            reply=$line
            return 0
        fi
    done
    fail "no line matching '$1' within $2 s"
}

# A short game session: identification, a legal move from the start
# position, a mate in one found, and a clean exit.
play_session() {
    local engine=$1
    start_engine "$engine"
    local pid=$ENGINE_PID
    say "uci"
    expect '^id name ' 10
    [ "$reply" = "id name Quill" ] || fail "identified as '$reply'"
    expect '^uciok$' 10
    say "isready"
    expect '^readyok$' 10
    say "position startpos"
    say "go depth 4"
    expect '^bestmove ' 60
    local opening=" a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 b1a3 b1c3 g1f3 g1h3 "
    [[ $opening == *" ${reply#bestmove } "* ]] || fail "not a legal first move: $reply"
    say "position startpos moves e2e4 e7e5 d1h5 b8c6 f1c4 g8f6"
    say "go movetime 1000"
    expect '^bestmove ' 60
    [ "$reply" = "bestmove h5f7" ] || fail "missed the mate in one: $reply"
    say "quit"
    local waited=0
    while kill -0 "$pid" 2>/dev/null; do
        [ $waited -lt 50 ] || fail "engine still running 5 s after quit"
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$pid" || fail "engine exited with status $?"
    echo "session passed"
}

test_deb() {
    echo "== Debian package"
    scripts/deps.sh dpkg-dev file lintian
    cmake --preset release -DQUILL_WERROR="${QUILL_WERROR:-ON}"
    cmake --build --preset release
    cpack --preset deb
    local deb=build/release/quill_${version}_amd64.deb
    [ -f "$deb" ] || fail "cpack made no $deb"
    dpkg-deb --info "$deb"

    echo "== lintian"
    # Errors fail the run; warnings and notes are shown.
    lintian --fail-on error --display-info "$deb"

    echo "== install"
    $sudo dpkg -i "$deb"
    # A failed check must not leave the package on the machine.
    trap '$sudo dpkg --purge quill >/dev/null 2>&1 || true' EXIT
    local files
    files=$(dpkg -L quill)
    local engine=/usr/games/quill
    for f in $engine /usr/games/quill-perft /usr/games/quill-bench \
             /usr/share/man/man6/quill.6.gz /usr/share/doc/quill/copyright; do
        grep -qx "$f" <<<"$files" || fail "the package does not install $f"
        [ -e "$f" ] || fail "$f is missing after installing"
    done
    gzip -t /usr/share/man/man6/quill.6.gz
    /usr/games/quill-perft 3 | grep -qx 'nodes 8902' || fail "installed quill-perft miscounts"
    play_session "$engine"

    echo "== purge"
    $sudo dpkg --purge quill
    trap - EXIT
    if dpkg -s quill >/dev/null 2>&1; then
        fail "dpkg still knows quill after purging it"
    fi
    local left
    left=$(while read -r f; do [ -f "$f" ] || [ -L "$f" ] && echo "$f"; done <<<"$files"; true)
    [ -z "$left" ] || fail "left behind: $left"
    [ ! -e /usr/share/doc/quill ] || fail "left behind: /usr/share/doc/quill"
    echo "deb: installed, played and purged"
}

test_zip() {
    echo "== Windows zip"
    scripts/deps.sh g++-mingw-w64-x86-64
    cmake --preset mingw
    cmake --build --preset mingw
    cpack --preset windows-zip
    local zip=build/mingw/quill-${version}-win64.zip
    [ -f "$zip" ] || fail "cpack made no $zip"

    local unpacked=build/zip-check
    rm -rf "$unpacked"
    mkdir -p "$unpacked"
    (cd "$unpacked" && cmake -E tar xf "../../$zip")
    local top=$unpacked/quill-${version}-win64
    local listing
    listing=$(cd "$top" && find . -type f | sort | tr '\n' ' ')
    echo "zip holds: $listing"
    [ "$listing" = "./LICENSE.txt ./README.md ./quill.exe " ] || fail "unexpected zip contents: $listing"

    # A GUI on Windows starts quill.exe with no MinGW runtime beside it.
    local dlls
    dlls=$(x86_64-w64-mingw32-objdump -p "$top/quill.exe" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')
    echo "quill.exe imports: $dlls"
    if grep -qiE 'libstdc|libgcc|libwinpthread' <<<"$dlls"; then
        fail "quill.exe needs MinGW DLLs: $dlls"
    fi

    scripts/windows-tests.sh --engine "$top/quill.exe"
}

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(deb zip)
for kind in "${kinds[@]}"; do
    case "$kind" in
        deb) test_deb ;;
        zip) test_zip ;;
        *) echo "usage: $0 [deb] [zip]" >&2; exit 2 ;;
    esac
done
