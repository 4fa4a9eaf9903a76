#!/usr/bin/env bash
# Regenerates the gallery: the last view of each windowed program, exactly as the program shows it,
# written by export_views with no display. The last views use only fixed Palette entries, so the
# pictures are the same for every seed; the seed is given all the same, to make that explicit.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release --target export_views
build/release/programs/export_views/export_views --seed 1 --final-only --out docs/gallery all
