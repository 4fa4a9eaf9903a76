#!/usr/bin/env bash
# Makes the explorer's icon: a small complete Penrose patch (two lines per family, a decagon) drawn
# by multigrid_render, with the background rectangle dropped so the decagon stands on its own.
# Usage: programs/multigrid_explorer/data/make_icon.sh [path/to/multigrid_render]
set -euo pipefail
cd "$(dirname "$0")"
render=${1:-../../../build/release/programs/multigrid_render/multigrid_render}
"$render" --preset penrose --lines 2 --edge 14 --palette ember --stroke 1.5 --quiet -o icon.tmp.svg
grep -v '^<rect width="100%" height="100%"' icon.tmp.svg >org.multigrid.Explorer.svg
rm icon.tmp.svg
