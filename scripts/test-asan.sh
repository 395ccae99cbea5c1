#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers and
# runs every test under them.  Slower than scripts/test.sh; CI runs both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$(nproc)"
ctest --preset asan --parallel "$(nproc)" --timeout 900
