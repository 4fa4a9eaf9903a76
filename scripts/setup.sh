#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing, the dependencies of
# the second SDL 1.2 runtime the tests use (scripts/sdl12_runtimes.sh) included.
# As root it runs apt-get; otherwise it prints the one apt-get line that installs them all and stops.
set -euo pipefail
source "$(dirname "$0")/sdl12_runtimes.sh"

PACKAGES=(
  cmake ninja-build g++ pkg-config git
  clang-14 libclang-rt-14-dev clang-format
  libgtest-dev libbenchmark-dev libpng-dev libx11-dev libxtst-dev
  libcairo2-dev libgtk-4-dev libadwaita-1-dev libcli11-dev libgmp-dev appstream
  xvfb poppler-utils
  pybind11-dev python3-dev python3-venv python3-numpy python3-pytest python3-matplotlib
)

# Either SDL 1.2 will do: the classic library or the compatibility library built on SDL 2, which
# replaces it (asking apt for the classic one then would remove the other and fail).
SDL_PACKAGES=(libsdl1.2-dev libsdl1.2-compat-dev)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! installed "$package"; then
    missing+=("$package")
  fi
done

sdl_found=no
for package in "${SDL_PACKAGES[@]}"; do
  if installed "$package"; then
    sdl_found=yes
  fi
done
# An SDL 1.2 that apt does not know of (built from source) counts when pkg-config finds it.
if [ "$sdl_found" = no ] && command -v pkg-config >/dev/null && pkg-config --exists sdl; then
  sdl_found=yes
fi
if [ "$sdl_found" = no ]; then
  missing+=("${SDL_PACKAGES[0]}")
fi

# Sets other to what the second runtime needs; false when apt's package lists do not know it yet.
find_other_needs() {
  local needs
  needs=$(missing_runtime_dependencies "$(other_sdl12_runtime)") || return 1
  # shellcheck disable=SC2206 # package names split on white space
  other=($needs)
}

other=()
if [ "$(id -u)" -ne 0 ]; then
  known=yes
  find_other_needs || known=no
  missing+=("${other[@]}")
  if [ "$known" = no ]; then
    echo "setup.sh: apt's package lists do not know the second SDL 1.2 runtime yet; after apt-get update" \
      "(as root) this names what it needs" >&2
  fi
  if [ ${#missing[@]} -eq 0 ]; then
    exit 0
  fi
  echo "Missing packages. Install them as root with:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ] || ! find_other_needs || [ ${#other[@]} -gt 0 ]; then
  apt-get update -qq
  find_other_needs || echo "setup.sh: apt does not know $(other_sdl12_runtime): the tests on the second" \
    "SDL 1.2 runtime cannot run" >&2
fi
missing+=("${other[@]}")
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
apt-get install -y -qq --no-install-recommends "${missing[@]}"
