#!/usr/bin/env bash
# Builds the whole 32-bit x86 viewer and renderer (morlinde, morlinde-render)
# from the same source into build-32/, with the i386 libraries of Debian's
# multiarch (installed when missing), then renders a table of cases with the
# 32-bit and the 64-bit renderer (build/) and checks that every output byte
# is equal (tests/render/bitness_parity.py).
#
#   bash scripts/build-32.sh [CMAKE ARGS...]
#
# The toolkit's TIFF writer is a plugin whose i386 package cannot be
# installed beside the amd64 one; its files are unpacked into
# build-32/qt6-plugins instead.  Run the 32-bit programs with
# QT_PLUGIN_PATH=build-32/qt6-plugins to save TIFF files.  Where the kernel
# runs no 32-bit program, run them under qemu-i386-static.
set -euo pipefail
cd "$(dirname "$0")/.."
MORLINDE_WITH_I386=1 bash scripts/install-deps.sh
export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}"

cmake -S . -B build-32 -G Ninja --no-warn-unused-cli --toolchain cmake/i386-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DMORLINDE_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build build-32 --parallel "$(nproc)" --target morlinde morlinde-render

plugins="$PWD/build-32/qt6-plugins"
if [[ ! -e "$plugins/imageformats/libqtiff.so" ]]; then
  unpacked=$(mktemp -d)
  (cd "$unpacked" && apt-get download -qq -o APT::Sandbox::User=root qt6-image-formats-plugins:i386 && dpkg-deb -x ./*.deb root)
  mkdir -p "$plugins"
  cp -r "$unpacked"/root/usr/lib/i386-linux-gnu/qt6/plugins/imageformats "$plugins/"
  rm -rf "$unpacked"
fi

# The 64-bit renderer to compare with.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel "$(nproc)" --target morlinde-render

emulator=$(sed -n 's/^MORLINDE_I386_EMULATOR:FILEPATH=//p' build-32/CMakeCache.txt)
python3 tests/render/bitness_parity.py build/src/render/morlinde-render build-32/src/render/morlinde-render \
  "env QT_PLUGIN_PATH=$plugins $emulator"
echo "Built build-32/src/shell/morlinde and build-32/src/render/morlinde-render"
