#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# As root it runs apt-get; otherwise it prints the exact apt-get line and stops.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config git
  clang-14 libclang-rt-14-dev clang-format
  libgtest-dev libbenchmark-dev libpng-dev libx11-dev libxtst-dev
  libcairo2-dev libgtk-4-dev libcli11-dev
  xvfb
)

# Either SDL 1.2 will do: the classic library or the compatibility library built on SDL 2, which
# replaces it (asking apt for the classic one then would remove the other and fail).
SDL_PACKAGES=(libsdl1.2-dev libsdl1.2-compat-dev)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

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

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them as root with:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
