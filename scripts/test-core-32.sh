#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the toolkit-free core (state, pipeline, geometry, folder logic) and
# its tests as a 32-bit x86 program into build-32-core/ and runs them.  When
# the 64-bit build in build/ is there (scripts/build.sh), a fixed table of
# display runs must come out of both byte for byte.  Needs only g++-multilib:
# Google Test is built from Debian's googletest source.  Where the kernel
# runs no 32-bit program, the tests run under qemu-i386 (qemu-user-static).
set -euo pipefail
cd "$(dirname "$0")/.."
other=""
if [[ -x build/tests/pipeline/display_cases ]]; then other="$PWD/build/tests/pipeline/display_cases"; fi
cmake -S . -B build-32-core -G Ninja --toolchain cmake/i386-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DMORLINDE_BUILD_GUI=OFF -DMORLINDE_BUILD_BENCH=OFF -DMORLINDE_GTEST_SOURCE_DIR=/usr/src/googletest \
  -DMORLINDE_OTHER_DISPLAY_CASES="$other" >/dev/null
cmake --build build-32-core --parallel "$(nproc)"
ctest --test-dir build-32-core --output-on-failure --parallel "$(nproc)" --timeout 600
