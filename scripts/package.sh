#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of the release build into the source folder:
#
#   bash scripts/package.sh [--i386] [--no-amd64]
#
# morlinde_VERSION_amd64.deb from build-release/ (tests and benchmarks left
# out).  --i386 (or MORLINDE_PACKAGE_I386=1) also builds
# morlinde_VERSION_i386.deb from the 32-bit build: scripts/build-32.sh adds
# Debian's i386 architecture and libraries, so it is asked for, never done
# by default.  The version is the one of project(VERSION); the dependencies
# are computed from the binaries by dpkg-shlibdeps; lintian must find nothing
# to say.  DEBFULLNAME and DEBEMAIL, as for dch, name the maintainer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

amd64=1
i386=${MORLINDE_PACKAGE_I386:-0}
for arg in "$@"; do
  case $arg in
    --i386) i386=1 ;;
    --no-amd64) amd64=0 ;;
    *)
      echo "usage: bash scripts/package.sh [--i386] [--no-amd64]" >&2
      exit 2
      ;;
  esac
done

bash scripts/install-deps.sh
# The packaging tools themselves; the build needs none of them.
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
tools=(dpkg-dev lintian binutils gzip)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

version=$(sed -n 's/^project(Morlinde VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "package.sh: no project(VERSION) in CMakeLists.txt" >&2; exit 1; }

# No address is made up for the maintainer: who builds the package names
# himself as for dch.  The default is example.org's, reserved for examples
# (RFC 2606), so that nobody mistakes it for a real one.
maintainer="${DEBFULLNAME:-Morlinde package builder} <${DEBEMAIL:-packager@example.org}>"
# The date of the last commit, so that the same tree packs the same bytes.
if date_rfc=$(git -C "$root" log -1 --format=%cD 2>/dev/null) && [[ -n $date_rfc ]]; then
  export SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
else
  export SOURCE_DATE_EPOCH=$(date +%s)
  date_rfc=$(date -R)
fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-$(command -v ccache || true)}"

# pack ARCH BUILD_DIR: stages BUILD_DIR's install under /usr and packs it.
pack() {
  local arch=$1 build=$2
  local deb="morlinde_${version}_${arch}.deb"
  local stage="$root/$build/deb-stage"
  local doc="$stage/usr/share/doc/morlinde"
  rm -rf "$stage" "$root/$deb"
  umask 022
  DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null

  # Stripped as dh_strip strips an executable.
  local bin
  for bin in "$stage"/usr/bin/*; do
    strip --remove-section=.comment --remove-section=.note "$bin"
  done

  mkdir -p "$doc"
  cp packaging/debian/copyright "$doc/copyright"
  # A native package: its changelog is changelog.gz, not changelog.Debian.gz.
  {
    echo "morlinde ($version) unstable; urgency=medium"
    echo
    echo "  * Morlinde $version, packed by scripts/package.sh."
    echo
    echo " -- $maintainer  $date_rfc"
  } | gzip -9n >"$doc/changelog.gz"

  # The dependencies, from the libraries the binaries link and, for the
  # codec libraries the viewer opens only when a picture needs them, from the
  # witness that links those (src/load/late/late_codecs_witness.cpp).
  # dpkg-shlibdeps looks for a debian/control; a scratch one serves.
  local scratch
  scratch=$(mktemp -d)
  mkdir -p "$scratch/debian"
  printf 'Source: morlinde\n\nPackage: morlinde\nArchitecture: %s\n' "$arch" >"$scratch/debian/control"
  # For i386 it reads the shlibs and symbols files of the :i386 libraries,
  # which come with them (scripts/install-deps.sh, MORLINDE_WITH_I386=1).
  local depends
  depends=$(cd "$scratch" && DEB_HOST_ARCH=$arch DEB_HOST_MULTIARCH=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null) \
    dpkg-shlibdeps -O "$stage"/usr/bin/* "$root/$build/src/load/late_codecs_witness" 2>"$scratch/complaints" | sed -n 's/^shlibs:Depends=//p')
  if [[ -z $depends ]]; then
    cat "$scratch/complaints" >&2
    echo "package.sh: dpkg-shlibdeps found no dependencies for $arch" >&2
    exit 1
  fi
  rm -rf "$scratch"

  mkdir -p "$stage/DEBIAN"
  local size
  size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
  local line
  while IFS= read -r line; do
    line=${line//@VERSION@/$version}
    line=${line//@ARCH@/$arch}
    line=${line//@MAINTAINER@/$maintainer}
    line=${line//@DEPENDS@/$depends}
    printf '%s\n' "${line//@SIZE@/$size}"
  done <packaging/debian/control.in >"$stage/DEBIAN/control"
  (cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
  find "$stage" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$stage" "$root/$deb" >/dev/null
  rm -rf "$stage"

  echo "== lintian $deb"
  # Exits non-zero on an error; warnings fail here too.
  local said
  said=$(lintian --fail-on error,warning "$root/$deb") || {
    echo "$said"
    echo "package.sh: lintian rejects $deb" >&2
    exit 1
  }
  [[ -z $said ]] || echo "$said"
  echo "Built $deb"
}

if ((amd64)); then
  # Linked with the relocations read-only and bound at start, as Debian's
  # own packages are; the compile flags stay the project's.
  cmake -S . -B build-release -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release -DMORLINDE_BUILD_TESTS=OFF \
    -DMORLINDE_BUILD_BENCH=OFF -DMORLINDE_BUILD_MAN=ON "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro,-z,now" >/dev/null
  cmake --build build-release --parallel "$(nproc)"
  pack amd64 build-release
fi

if ((i386)); then
  # The whole 32-bit viewer, its i386 libraries and the byte comparison with
  # the 64-bit renderer; then its manual pages, from the 32-bit programs
  # (under qemu-i386 where the kernel runs no 32-bit program).  Linked as the
  # amd64 package is; -m32 is spelled out again since this replaces the
  # toolchain file's linker flags.
  bash scripts/build-32.sh -DMORLINDE_BUILD_MAN=ON "-DCMAKE_EXE_LINKER_FLAGS=-m32 -Wl,-z,relro,-z,now"
  cmake --build build-32 --parallel "$(nproc)" --target man-pages late_codecs_witness
  pack i386 build-32
fi
