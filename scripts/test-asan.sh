#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything with the address and undefined-behaviour sanitizers and
# runs every test under them, leak checks included: a test process that ends
# with memory nobody points to fails.  The toolkit's and the system
# libraries' own leaks are listed, one function each, in tests/lsan.supp;
# the preset's environment points LeakSanitizer at it.  Slower than
# scripts/test.sh; CI runs both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$(nproc)"
ctest --preset asan --parallel "$(nproc)" --timeout 900
