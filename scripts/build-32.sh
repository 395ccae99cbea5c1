#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the whole 32-bit x86 viewer and renderer (morlinde, morlinde-render)
# from the same source into build-32/, with the i386 libraries of Debian's
# multiarch (installed when missing), then renders a table of cases with the
# 32-bit and the 64-bit renderer (build/) and checks that every output byte
# is equal (tests/render/bitness_parity.py).
#
#   bash scripts/build-32.sh [CMAKE ARGS...]
#
# Where the kernel runs no 32-bit program, run them under qemu-i386-static.
set -euo pipefail
cd "$(dirname "$0")/.."
MORLINDE_WITH_I386=1 bash scripts/install-deps.sh
export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}"

cmake -S . -B build-32 -G Ninja --no-warn-unused-cli --toolchain cmake/i386-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DMORLINDE_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build build-32 --parallel "$(nproc)" --target morlinde morlinde-render

# The 64-bit renderer to compare with.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel "$(nproc)" --target morlinde-render

emulator=$(sed -n 's/^MORLINDE_I386_EMULATOR:FILEPATH=//p' build-32/CMakeCache.txt)
python3 tests/render/bitness_parity.py build/src/render/morlinde-render build-32/src/render/morlinde-render \
  "$emulator"
echo "Built build-32/src/shell/morlinde and build-32/src/render/morlinde-render"
