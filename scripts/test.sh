#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test, then builds the
# toolkit-free core as a 32-bit program and runs its tests, comparing its
# display runs with the 64-bit build's byte for byte.  Exits non-zero on any
# failure.  The window tests run on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
bash scripts/test-core-32.sh
