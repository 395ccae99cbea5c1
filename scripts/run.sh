#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts the viewer on the picture
# given, or on the sample picture kept in the repository.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
picture="${1:-$root/data/sample.png}"
if [[ "$picture" != /* && -e "$PWD/$picture" ]]; then picture="$PWD/$picture"; fi
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
if [[ -x "$root/build/src/shell/morlinde" ]]; then
  exec "$root/build/src/shell/morlinde" "$picture"
fi
# Until the window exists, render the picture headless next to it.
out="${TMPDIR:-/tmp}/morlinde-preview.png"
"$root/build/src/render/morlinde-render" "$picture" "$out"
echo "Rendered $picture to $out"
