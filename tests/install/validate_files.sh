#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Validates the installed desktop entry (desktop-file-validate) or the
# installed metainfo together with the entry it launches (appstreamcli
# validate-tree, offline).  Any warning fails: software centres and
# desktops drop or demote an application for less.
# Exit 77 (skipped) where the validator is not installed.
#
#   validate_files.sh entry|metainfo PREFIX APP_ID
set -euo pipefail
what="$1" prefix="$2" app_id="$3"
case "$what" in
  entry)
    command -v desktop-file-validate >/dev/null || { echo "skipped: desktop-file-validate not installed"; exit 77; }
    # It exits 0 on warnings and hints; it prints nothing for a clean file.
    said=$(desktop-file-validate "$prefix/share/applications/$app_id.desktop" 2>&1) || { echo "$said"; exit 1; }
    if [[ -n "$said" ]]; then echo "$said"; exit 1; fi
    echo "desktop entry $app_id.desktop: valid, no warnings"
    ;;
  metainfo)
    command -v appstreamcli >/dev/null || { echo "skipped: appstreamcli not installed"; exit 77; }
    appstreamcli validate-tree --no-net --explain "$prefix"
    ;;
  *)
    echo "usage: $0 entry|metainfo PREFIX APP_ID" >&2
    exit 2
    ;;
esac
