#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every line changed since the tree was last formatted as a
# whole follows .clang-format.  That commit is the last one listed in
# .git-blame-ignore-revs; lines older than it are left as they are, so a
# new clang-format release cannot fail an untouched file.
set -euo pipefail
cd "$(dirname "$0")/.."
base=$(grep -E '^[0-9a-f]{40}$' .git-blame-ignore-revs | tail -n 1)
if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
  echo "check-format: the formatting commit $base is not in this clone" >&2
  exit 2
fi
out=$(git clang-format --diff --extensions cpp,h,inc "$base" -- src tests bench fuzz 2>&1 || true)
case "$out" in
  *"no modified files to format"* | *"did not modify any files"* | "")
    echo "check-format: changed lines follow .clang-format"
    ;;
  *)
    printf '%s\n' "$out"
    echo "check-format: the lines above need clang-format (git clang-format $base)" >&2
    exit 1
    ;;
esac
