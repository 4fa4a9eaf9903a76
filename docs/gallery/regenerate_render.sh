#!/usr/bin/env bash
# Regenerates the multigrid_render pictures of the README: the middle of the 7680x4320 Penrose poster
# (the same centre and scale as the poster), an even-N tiling and a singular grid
# resolved.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release --target multigrid_render
render=build/release/programs/multigrid_render/multigrid_render
$render --preset penrose --size 960x540 --edge 20 --quiet -o docs/gallery/render_poster_crop.png
$render --preset dodecagonal --lines 5 --edge 12 --palette ocean --quiet -o docs/gallery/render_dodecagonal.png
$render --families 5 --offsets 0 --lines 6 --edge 16 --colour pair --palette pastel --stroke 1.5 --quiet \
  -o docs/gallery/render_singular.png
