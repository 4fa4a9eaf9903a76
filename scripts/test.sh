#!/usr/bin/env bash
# Sets up what is missing, then builds and runs the whole test suite: the release build, the
# ASan + UBSan build and the clang fuzzing build, each with warnings as errors, and the format check.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

echo "== format check"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"

for preset in release asan fuzz; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset: tests"
  ctest --preset "$preset"
done
