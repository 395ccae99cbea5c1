#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the viewer and the tests need.
# Quick when everything is there already: apt is only asked for what is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-image-formats-plugins libgl-dev
  libgif-dev zlib1g-dev libjpeg-dev libtiff-dev libpng-dev
  libtiff-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk
  xvfb xauth xdotool
  weston qt6-wayland
  clang-format
  python3
  desktop-file-utils xdg-utils appstream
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

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
