#!/usr/bin/env bash
# Sets up what is missing, then builds and runs the whole test suite: the release build, the
# ASan + UBSan build and the clang fuzzing build, each with warnings as errors, and the format check;
# then the Python module's tests, and the release and asan suites again on the other SDL 1.2 runtime.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

echo "== format check"
# The tracked sources in a clone; in a copy without git (an unpacked release) every source under the
# project's own folders, the build trees left out.
if [ -e .git ] && command -v git >/dev/null; then
  mapfile -t sources < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t sources < <(find . \( -path ./build -o -path ./out \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
# With no file named, clang-format would read standard input and wait.
if [ ${#sources[@]} -eq 0 ]; then
  echo "format check: no C++ sources found under $(pwd)" >&2
  exit 1
fi
clang-format --dry-run --Werror "${sources[@]}"

for preset in release asan fuzz; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset: tests"
  ctest --preset "$preset"
done

echo "== python: the module in a virtual environment, and its tests"
scripts/test_python.sh

# The same programs on the other SDL 1.2 runtime Debian ships (classic or the compatibility library).
scripts/test_sdl12_compat.sh
