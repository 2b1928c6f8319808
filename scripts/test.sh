#!/usr/bin/env bash
# Builds Quill and runs every test. With an argument, uses that preset
# (release by default; sanitize for AddressSanitizer and UBSan).
# Warnings are errors here, as in CI; QUILL_WERROR=OFF builds past them.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"

scripts/deps.sh
cmake --preset "$preset" -DQUILL_WERROR="${QUILL_WERROR:-ON}"
cmake --build --preset "$preset"
ctest --preset "$preset"
