#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Asks the desktop which program opens each kind of picture, in throw-away
# home, data and configuration folders that see only the installed prefix:
#   - installed system-wide (the prefix among the system data folders) and
#     for one user (the prefix is the user's data folder), after
#     update-desktop-database, Morlinde is offered for every kind;
#   - with another viewer registered for the user, that one wins, until the
#     README's `xdg-mime default` command makes Morlinde the default again.
# The desktop is forced to the generic one, so that the answer comes from
# the freedesktop files and not from a session the test happens to run in.
# Exit 77 (skipped) where xdg-utils or desktop-file-utils are missing.
#
#   default_viewer.sh PREFIX APP_ID
set -euo pipefail
prefix="$1" app_id="$2"
for tool in xdg-mime update-desktop-database; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
kinds=(image/bmp image/jpeg image/tiff image/gif image/png image/webp image/avif image/heif image/heic image/jxl)
ours="$app_id.desktop"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# xdg-mime only names an application whose program is on PATH, as it is for
# a user whose prefix's bin/ is on PATH.
in_desktop() {
  local home="$1" data_home="$2" data_dirs="$3"
  shift 3
  env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" XDG_CURRENT_DESKTOP=X-Generic \
    XDG_DATA_HOME="$data_home" XDG_DATA_DIRS="$data_dirs" \
    XDG_CONFIG_HOME="$home/.config" XDG_CONFIG_DIRS="$home/etc-xdg" "$@"
}

failures=0
expect_default() {
  local label="$1" expected="$2" home="$3" data_home="$4" data_dirs="$5" kind got
  for kind in "${kinds[@]}"; do
    got=$(in_desktop "$home" "$data_home" "$data_dirs" xdg-mime query default "$kind")
    if [[ "$got" == "$expected" ]]; then
      printf '  %-34s %-11s %s\n' "$label" "$kind" "$got"
    else
      printf 'FAIL: %-28s %-11s %s, expected %s\n' "$label" "$kind" "${got:-nothing}" "$expected"
      failures=$((failures + 1))
    fi
  done
}

update-desktop-database "$prefix/share/applications"

mkdir -p "$work/system/home" "$work/user/home" "$work/user/empty-share"
expect_default "installed system-wide" "$ours" \
  "$work/system/home" "$work/system/home/.local/share" "$prefix/share"
expect_default "installed for the user" "$ours" \
  "$work/user/home" "$prefix/share" "$work/user/empty-share"

# Another viewer of the same five kinds, installed for the user: the user's
# folder is searched before the system's.
home="$work/rival/home"
data_home="$home/.local/share"
mkdir -p "$data_home/applications"
cat >"$data_home/applications/rival-viewer.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Rival
Exec=true %f
MimeType=$(printf '%s;' "${kinds[@]}")
ENTRY
update-desktop-database "$data_home/applications"
expect_default "another viewer for the user" "rival-viewer.desktop" "$home" "$data_home" "$prefix/share"
in_desktop "$home" "$data_home" "$prefix/share" xdg-mime default "$ours" "${kinds[@]}"
expect_default "after xdg-mime default" "$ours" "$home" "$data_home" "$prefix/share"

if ((failures)); then
  echo "$failures answers were wrong"
  exit 1
fi
