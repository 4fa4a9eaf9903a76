#!/usr/bin/env bash
# Runs the release and asan test suites again on the other SDL 1.2 runtime Debian has: the
# compatibility library (SDL 1.2 on SDL 2) when the classic one is installed, the classic one when
# the compatibility library is. Both are drop-ins with the same ABI, so the programs built here load
# either. The other runtime is not installed (the two packages conflict): apt-get downloads it, it is
# unpacked under build/other-sdl12, and the programs and tests find it through LD_LIBRARY_PATH. Only
# its dependencies are installed for real (for the compatibility library: SDL 2), by scripts/setup.sh.
# scripts/test.sh runs this after its builds; alone, build the release and asan presets first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sdl12_runtimes.sh

other=$(other_sdl12_runtime)
if ! missing=$(missing_runtime_dependencies "$other"); then
  echo "test_sdl12_compat.sh: apt's package lists do not know $other: run scripts/setup.sh as root" >&2
  exit 1
fi
if [ -n "$missing" ]; then
  echo "test_sdl12_compat.sh: $other needs" $missing": run scripts/setup.sh (as root it installs them)" >&2
  exit 1
fi

root=$PWD/build/other-sdl12/$other
if [ ! -d "$root/usr" ]; then
  rm -rf "$root" && mkdir -p "$root/debs"
  (cd "$root/debs" && apt-get download "$other" 2>&1 | grep -v "^W: Download is performed unsandboxed" || true)
  for deb in "$root"/debs/*.deb; do
    dpkg -x "$deb" "$root"
  done
fi
library=$(find "$root/usr" -name 'libSDL-1.2.so.0' | head -n 1)
if [ -z "$library" ]; then
  echo "test_sdl12_compat.sh: no libSDL-1.2.so.0 in $other" >&2
  exit 1
fi
export LD_LIBRARY_PATH="$(dirname "$library")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

# Make sure the programs really load the other library.
loaded=$(LD_DEBUG=libs build/release/programs/export_views/export_views --seed 1 --final-only \
  --out build/other-sdl12/probe pentagrid_index_map 2>&1 >/dev/null | grep -c "calling init: $library" || true)
rm -rf build/other-sdl12/probe
if [ "$loaded" -lt 1 ]; then
  echo "test_sdl12_compat.sh: $library was not loaded" >&2
  exit 1
fi
echo "== using $other: $library"

for preset in release asan; do
  echo "== $preset on $other: tests"
  ctest --preset "$preset"
done
