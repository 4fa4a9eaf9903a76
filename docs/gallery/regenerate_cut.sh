#!/usr/bin/env bash
# Regenerates the README's pictures of the cut files: the first cutting sheet and the map of the
# Penrose preset's 10-line patch at 30 mm edges (PNGs at 40 and 30 dpi, drawn by multigrid_render
# itself), and the shapes template. Their labels are text, so their pixels depend on the fonts
# installed; they are not held to a recorded picture as the other renderer pictures are.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release --target multigrid_render
render=build/release/programs/multigrid_render/multigrid_render
patch=(--preset penrose --lines 10 --edge 30mm)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
$render "${patch[@]}" --cut pieces --sheet 600x400mm --gap 2mm --kerf 0.15mm --dpi 40 --quiet -o "$work/sheet.png"
cp "$work/sheet-1.png" docs/gallery/cut_sheet.png
$render "${patch[@]}" --cut map --dpi 30 --quiet -o docs/gallery/cut_map.png
$render "${patch[@]}" --cut shapes --dpi 96 --quiet -o docs/gallery/cut_shapes.png
