#!/usr/bin/env bash
# Runs the release and asan test suites again on the other SDL 1.2 runtime Debian has: the
# compatibility library (SDL 1.2 on SDL 2) when the classic one is installed, the classic one when
# the compatibility library is. Both are drop-ins with the same ABI, so the programs built here load
# either. The other runtime is not installed (the two packages conflict): apt-get downloads it, it is
# unpacked under build/other-sdl12, and the programs and tests find it through LD_LIBRARY_PATH. Only
# its dependencies are installed for real (for the compatibility library: SDL 2), as root.
# scripts/test.sh runs this after its builds; alone, build the release and asan presets first.
set -euo pipefail
cd "$(dirname "$0")/.."

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

if installed libsdl1.2-compat; then
  other=libsdl1.2debian
else
  other=libsdl1.2-compat
fi

root=$PWD/build/other-sdl12/$other
if [ ! -d "$root/usr" ]; then
  mapfile -t dependencies < <(apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "$other" | awk '$1 == "Depends:" && $2 !~ /^</ { print $2 }')
  missing=()
  for package in "${dependencies[@]}"; do
    installed "$package" || missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "test_sdl12_compat.sh: $other needs: apt-get install -y ${missing[*]} (as root)" >&2
      exit 1
    fi
    echo "Installing $other's dependencies: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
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
