#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tests the Debian package as a user meets it, on this machine (root or
# sudo; it installs and removes the package for real):
#
#   bash scripts/test-package.sh
#
# Builds morlinde_VERSION_amd64.deb with scripts/package.sh, installs it with
# apt-get, checks the installed programs' version, that the renderer reads
# HEIF, AVIF and JPEG XL through the libraries opened on first use, that the
# viewer can be made the default viewer of PNG pictures, that its manual page
# is found, then purges it and compares the names of every file under /usr
# and /etc with those before: the package must leave nothing behind.
#
# The i386 package is never built here: that takes the whole 32-bit build
# (bash scripts/package.sh --i386), about a quarter of an hour, which CI
# does not spend.  Where morlinde_VERSION_i386.deb lies beside the amd64 one,
# made from the same commit, it is checked too: lintian, its contents (the
# same files as the amd64 package) and its 32-bit programs, unpacked, asked
# for their version through the 32-bit loader.  The output says which.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
start=$SECONDS

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
apt_get() { DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

if dpkg-query -W -f='${Status}' morlinde 2>/dev/null | grep -q "installed"; then
  echo "test-package.sh: morlinde is installed already; remove it first (apt-get purge morlinde)" >&2
  exit 1
fi
bash scripts/install-deps.sh
missing=()
for p in xdg-utils man-db; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then apt_get install --no-install-recommends "${missing[@]}" >/dev/null; fi

bash scripts/package.sh

version=$(sed -n 's/^project(Morlinde VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$root/morlinde_${version}_amd64.deb"
[[ -f $deb ]] || { echo "test-package.sh: package.sh made no $deb" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the package holds, as names under /.
contents() { dpkg-deb --contents "$1" | awk '{print $6}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort; }
contents "$deb" >"$work/amd64.list"
wanted=(/usr/bin/morlinde /usr/bin/morlinde-render /usr/share/applications/io.github.morlinde.Morlinde.desktop
  /usr/share/metainfo/io.github.morlinde.Morlinde.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/io.github.morlinde.Morlinde.svg
  /usr/share/man/man1/morlinde.1.gz /usr/share/man/man1/morlinde-render.1.gz /usr/share/doc/morlinde/copyright)
for f in "${wanted[@]}"; do
  grep -qx "$f" "$work/amd64.list" || fail "the amd64 package lacks $f"
done

# What the package pulls in is installed first, so that the file lists
# before and after differ by the package's own files only.
mapfile -t needs < <(apt-get install -s "$deb" 2>/dev/null | sed -n 's/^Inst \([^ ]*\) .*/\1/p' | grep -vx morlinde || true)
if ((${#needs[@]})); then
  echo "Installing what the package needs: ${needs[*]}"
  apt_get install --no-install-recommends "${needs[@]}" >/dev/null
fi

snapshot() { $SUDO find /usr /etc -xdev 2>/dev/null | LC_ALL=C sort; }
snapshot >"$work/before"

apt_get install "$deb" >/dev/null
dpkg-query -W -f='${Status}' morlinde | grep -q "install ok installed" || fail "apt-get did not install the package"

answer=$(/usr/bin/morlinde --version) || fail "/usr/bin/morlinde --version exits $?"
[[ $answer == "morlinde $version (64-bit)" ]] && pass "/usr/bin/morlinde --version: $answer" ||
  fail "/usr/bin/morlinde --version says '$answer', the project is $version"
answer=$(/usr/bin/morlinde-render --version) || fail "/usr/bin/morlinde-render --version exits $?"
[[ $answer == "morlinde-render $version (64-bit)" ]] && pass "/usr/bin/morlinde-render --version: $answer" ||
  fail "/usr/bin/morlinde-render --version says '$answer', the project is $version"

# The codec libraries opened only when a picture needs them are among the
# package's dependencies, found and working: the installed renderer reads a
# picture of each of their kinds.
for picture in fuzz/corpus/heif/8bit.heic fuzz/corpus/avif/base420.avif fuzz/corpus/jxl/lossy-8bit.jxl; do
  /usr/bin/morlinde-render "$picture" "$work/late.png" >/dev/null 2>"$work/late.err" &&
    pass "/usr/bin/morlinde-render reads $(basename "$picture")" ||
    fail "/usr/bin/morlinde-render cannot read $picture: $(cat "$work/late.err")"
done

# Debian's trigger has told the desktop which kinds the entry opens.
entry=io.github.morlinde.Morlinde.desktop
grep -q "^image/png=.*$entry" /usr/share/applications/mimeinfo.cache 2>/dev/null &&
  pass "the desktop's cache offers $entry for image/png" || fail "mimeinfo.cache does not offer $entry for image/png"
# The default is the user's choice, made in a throw-away home.
mkdir -p "$work/home/.config"
default=$(env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_DIRS=/usr/share \
  sh -c "xdg-mime default $entry image/png && xdg-mime query default image/png") || true
[[ $default == "$entry" ]] && pass "xdg-mime query default image/png: $default" ||
  fail "xdg-mime query default image/png says '$default' after setting $entry"

for page in morlinde morlinde-render; do
  where=$(man -w "$page" 2>/dev/null) || true
  [[ $where == /usr/share/man/man1/$page.1.gz ]] && pass "man -w $page: $where" || fail "man -w $page finds '$where'"
done
# The page renders without a complaint of the formatter.
complaints=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z /usr/share/man/man1/morlinde.1.gz 2>&1 >/dev/null)
[[ -z $complaints ]] && pass "morlinde(1) formats cleanly" || fail "morlinde(1) formats with: $complaints"

apt_get purge morlinde >/dev/null
dpkg-query -W -f='${Status}' morlinde 2>/dev/null | grep -q "installed" && fail "apt-get purge left morlinde installed"
snapshot >"$work/after"
if diff "$work/before" "$work/after" >"$work/diff"; then
  pass "apt-get purge morlinde left the same files under /usr and /etc as before"
else
  fail "the files under /usr and /etc differ after apt-get purge morlinde (< before, > after):"
  cat "$work/diff" >&2
fi

# The i386 package, where one was built (package.sh --i386).
deb32="$root/morlinde_${version}_i386.deb"
# package.sh dates every file of a package at the last commit.
built_at() { dpkg-deb --fsys-tarfile "$1" | tar -tv --full-time -f - ./usr/share/doc/morlinde/copyright | awk '{print $4, $5}'; }
if [[ ! -f $deb32 ]]; then
  echo "skipped: the i386 package: there is no $(basename "$deb32") (bash scripts/package.sh --i386 --no-amd64 builds it)"
elif [[ $(built_at "$deb32") != "$(built_at "$deb")" ]]; then
  echo "skipped: the i386 package: $(basename "$deb32") is of another commit ($(built_at "$deb32"), not $(built_at "$deb")); build it anew with bash scripts/package.sh --i386 --no-amd64"
else
  echo "== the i386 package $(basename "$deb32")"
  [[ $(dpkg-deb -f "$deb32" Architecture) == i386 ]] && pass "$(basename "$deb32") is for i386" ||
    fail "$deb32 is not for i386"
  # Its remark on running as root goes to stderr, shown only with a verdict.
  said=$(lintian --fail-on error,warning "$deb32" 2>"$work/lintian.err") &&
    pass "lintian has no error or warning on $(basename "$deb32")${said:+: $said}" ||
    fail "lintian rejects $deb32: $said $(cat "$work/lintian.err")"
  contents "$deb32" >"$work/i386.list"
  if diff "$work/amd64.list" "$work/i386.list" >"$work/diff"; then
    pass "the i386 package holds the same files as the amd64 one"
  else
    fail "the i386 package's files differ from the amd64 one's (< amd64, > i386):"
    cat "$work/diff" >&2
  fi
  for f in "${wanted[@]}"; do
    grep -qx "$f" "$work/i386.list" || fail "the i386 package lacks $f"
  done
  # Its programs are 32-bit x86 ones, and answer as such through the 32-bit
  # loader (under qemu-i386 where the kernel runs no 32-bit program) with
  # the i386 libraries of this machine.
  dpkg-deb -x "$deb32" "$work/i386"
  loader=(/lib/ld-linux.so.2)
  if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    loader=("$(command -v qemu-i386-static || command -v qemu-i386 || echo qemu-i386-static)" /lib/ld-linux.so.2)
  fi
  for program in morlinde morlinde-render; do
    bin="$work/i386/usr/bin/$program"
    header=$(readelf -h "$bin" 2>&1 | sed -n 's/^ *\(Class\|Machine\): *//p' | paste -sd' ')
    [[ $header == "ELF32 Intel 80386" ]] && pass "/usr/bin/$program is a 32-bit x86 program ($header)" ||
      fail "/usr/bin/$program of the i386 package is '$header'"
    if [[ ! -e /lib/ld-linux.so.2 ]] || ! dpkg-query -W -f='${Status}' libqt6widgets6:i386 2>/dev/null | grep -q "install ok installed"; then
      echo "skipped: running the i386 $program (the i386 libraries are not installed: MORLINDE_WITH_I386=1 bash scripts/install-deps.sh)"
      continue
    fi
    answer=$("${loader[@]}" "$bin" --version 2>&1) || fail "${loader[*]} $program --version exits $?: $answer"
    [[ $answer == "$program $version (32-bit)" ]] && pass "${loader[*]} usr/bin/$program --version: $answer" ||
      fail "the i386 $program --version says '$answer', the project is $version"
  done
fi

echo "test-package.sh: $failures failure(s) in $((SECONDS - start)) s"
((failures == 0))
