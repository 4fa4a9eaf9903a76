# Sourced by setup.sh and test_sdl12_compat.sh: which SDL 1.2 runtime the tests load a second time,
# and what it needs. Debian has two runtimes with the same ABI that conflict as packages: the classic
# library (libsdl1.2debian) and the compatibility library on SDL 2 (libsdl1.2-compat). The other one
# is only unpacked under build/; its dependencies must be installed for real.

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# The runtime not in use: the classic one when the compatibility library is installed, else the
# compatibility library (setup.sh installs the classic one when there is no SDL 1.2).
other_sdl12_runtime() {
  if installed libsdl1.2-compat; then
    echo libsdl1.2debian
  else
    echo libsdl1.2-compat
  fi
}

# The packages the runtime $1 depends on that are not installed, one a line; false when apt's package
# lists do not know $1 (before the first apt-get update of a fresh machine).
missing_runtime_dependencies() {
  set -o pipefail
  apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances "$1" 2>/dev/null | awk '$1 == "Depends:" && $2 !~ /^</ { print $2 }' |
    while read -r package; do
      installed "$package" || echo "$package"
    done
}
