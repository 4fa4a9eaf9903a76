#!/usr/bin/env bash
# Sets up what is missing, builds the release preset and runs one program (default: pentagrid_tiling).
# Usage: scripts/run.sh [program [arguments...]] (arguments go to the program: multigrid_render and multigrid_explorer take them)
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-pentagrid_tiling}
# The programs are listed in programs/programs.txt, one a line after the comment lines.
mapfile -t programs < <(grep -v '^#' programs/programs.txt)
known=no
for name in "${programs[@]}"; do
  [[ "$name" == "$program" ]] && known=yes
done
if [[ $known == no ]]; then
  echo "run.sh: unknown program '$program'" >&2
  echo "programs: ${programs[*]}" >&2
  exit 2
fi

scripts/setup.sh >&2
# Build output goes to standard error, so that a console program's output stays its own.
cmake --preset release >&2
cmake --build --preset release --target "$program" >&2
shift $(($# > 0 ? 1 : 0))
exec "build/release/programs/$program/$program" "$@"
