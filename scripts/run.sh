#!/usr/bin/env bash
# Sets up what is missing, builds the release preset and runs one program (default: pentagrid_tiling).
# Usage: scripts/run.sh [program]
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-pentagrid_tiling}
case "$program" in
  pentagrid_index_table | pentagrid_index_map | pentagrid_tiling | pentagrid_tiling_unshifted | \
    tetragrid_tiling | decagrid_tiling | decagrid_tiling_offsets) ;;
  *)
    echo "run.sh: unknown program '$program'" >&2
    echo "programs: pentagrid_index_table pentagrid_index_map pentagrid_tiling pentagrid_tiling_unshifted tetragrid_tiling decagrid_tiling decagrid_tiling_offsets" >&2
    exit 2
    ;;
esac

scripts/setup.sh >&2
# Build output goes to standard error, so that a console program's output stays its own.
cmake --preset release >&2
cmake --build --preset release --target "$program" >&2
exec "build/release/programs/$program/$program"
