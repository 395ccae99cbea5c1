#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages the build, the viewer and the tests need.
# Quick when everything is there already: apt is only asked for what is missing.
#
# MORLINDE_WITH_I386=1 adds what the whole 32-bit viewer needs
# (scripts/build-32.sh): the i386 architecture and the i386 Qt and codec
# libraries.  The 32-bit core tests of scripts/test.sh need only g++-multilib.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ g++-multilib pkg-config ccache
  qt6-base-dev qt6-image-formats-plugins libgl-dev
  libgif-dev zlib1g-dev libjpeg-dev libtiff-dev libpng-dev liblcms2-dev
  libwebp-dev libavif-dev libheif-dev libjxl-dev
  webp libavif-bin libheif-examples libjxl-tools
  libtiff-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk
  xvfb xauth xdotool
  weston qt6-wayland
  clang-format
  python3
  desktop-file-utils xdg-utils appstream
  help2man
)
if [[ "${MORLINDE_WITH_FUZZ:-0}" == 1 ]]; then
  PACKAGES+=(clang libclang-rt-dev)
fi
if [[ "${MORLINDE_WITH_SCREENSHOT:-0}" == 1 ]]; then
  PACKAGES+=(imagemagick)
fi
if [[ "${MORLINDE_WITH_OPENCV:-0}" == 1 ]]; then
  PACKAGES+=(libopencv-dev)
fi
# Every one of these is Multi-Arch: same and sits beside its amd64 twin (apt
# moves the amd64 one to the same version where the two differ).  Not
# qt6-image-formats-plugins:i386: it is not, and would replace the amd64 one;
# the viewer reads every kind through its own decoders and needs none of it.
# The runtime libraries these bring carry the shlibs and symbols files that
# dpkg-shlibdeps reads for the i386 package's dependencies.
I386_PACKAGES=(
  qt6-base-dev:i386 libgl-dev:i386
  libgif-dev:i386 zlib1g-dev:i386 libjpeg-dev:i386 libtiff-dev:i386 libpng-dev:i386 liblcms2-dev:i386
  libwebp-dev:i386 libavif-dev:i386 libheif-dev:i386 libjxl-dev:i386
  libgtest-dev:i386
)

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
updated=0

install_missing() {
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if ((!updated)); then
      $SUDO apt-get update -qq
      updated=1
    fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

install_missing "${PACKAGES[@]}"

# Some 64-bit kernels run no 32-bit x86 program at all (IA-32 emulation left
# out, as in some virtual machines); there the 32-bit tests run under QEMU's
# user-mode emulator.  The 32-bit loader that g++-multilib brings is the probe.
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  install_missing qemu-user-static
fi

if [[ "${MORLINDE_WITH_I386:-0}" == 1 ]]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
    updated=0
  fi
  install_missing "${I386_PACKAGES[@]}"
fi
