#!/usr/bin/env bash
# Regenerates the multigrid_render pictures of the README from docs/gallery/render_gallery.txt (the
# picture and its options, one a line).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release --target multigrid_render
render=build/release/programs/multigrid_render/multigrid_render
grep -v '^#' docs/gallery/render_gallery.txt | while read -r file options; do
  # shellcheck disable=SC2086 # the options are words
  $render $options --quiet -o "docs/gallery/$file"
done
