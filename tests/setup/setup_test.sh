#!/usr/bin/env bash
# scripts/setup.sh's decisions, with dpkg-query, pkg-config, id and apt-get replaced by stubs: each
# case names the packages "installed", whether pkg-config knows sdl and the user, and expects the
# exit status and the apt-get install line (empty: apt-get not called).
# Usage: setup_test.sh PATH/TO/setup.sh
set -uo pipefail
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
# dpkg-query -W -f=FORMAT PACKAGE: installed when PACKAGE is a line of $STUB_INSTALLED.
grep -qxF "${!#}" "$STUB_INSTALLED" && printf 'install ok installed'
STUB
cat >"$work/bin/pkg-config" <<'STUB'
#!/usr/bin/env bash
[ "$*" = "--exists sdl" ] && [ "$STUB_PKG_CONFIG_SDL" = yes ]
STUB
cat >"$work/bin/id" <<'STUB'
#!/usr/bin/env bash
echo "$STUB_UID"
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
[ "$1" = install ] && echo "$*" >>"$STUB_APT_LOG"
exit 0
STUB
chmod +x "$work/bin/"*

# Every package of the list but SDL; each case adds or removes from it.
base=(cmake ninja-build g++ pkg-config git clang-14 libclang-rt-14-dev clang-format libgtest-dev
  libbenchmark-dev libpng-dev libx11-dev libxtst-dev libcairo2-dev libgtk-4-dev libcli11-dev xvfb)
apt_line="install -y -qq --no-install-recommends"

failures=0
# run_case NAME UID PKG_CONFIG_SDL EXPECTED_STATUS EXPECTED_APT_INSTALL PACKAGE_EDITS...
# PACKAGE_EDITS: +NAME adds NAME to the installed ones, -NAME removes it.
run_case() {
  local name=$1 uid=$2 pkg_config_sdl=$3 expected_status=$4 expected_apt=$5
  shift 5
  local installed=("${base[@]}") edit
  for edit in "$@"; do
    case $edit in
      +*) installed+=("${edit#+}") ;;
      -*) installed=($(printf '%s\n' "${installed[@]}" | grep -vxF -- "${edit#-}")) ;;
    esac
  done
  printf '%s\n' "${installed[@]}" >"$work/installed"
  : >"$work/apt.log"
  STUB_INSTALLED="$work/installed" STUB_PKG_CONFIG_SDL=$pkg_config_sdl STUB_UID=$uid \
    STUB_APT_LOG="$work/apt.log" PATH="$work/bin:$PATH" bash "$setup" >"$work/out" 2>&1
  local status=$?
  local apt
  apt=$(cat "$work/apt.log")
  if [ "$status" -ne "$expected_status" ] || [ "$apt" != "$expected_apt" ]; then
    echo "FAIL $name: status $status (expected $expected_status), apt-get '$apt' (expected '$expected_apt')"
    sed 's/^/  | /' "$work/out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

run_case ClassicSdlIsEnough 0 no 0 "" +libsdl1.2-dev
run_case CompatibilitySdlIsEnough 0 no 0 "" +libsdl1.2-compat-dev
run_case SdlKnownToPkgConfigIsEnough 0 yes 0 ""
run_case NoSdlInstallsTheClassicOne 0 no 0 "$apt_line libsdl1.2-dev"
run_case CompatibilitySdlIsKeptWhileGitIsAdded 0 no 0 "$apt_line git" +libsdl1.2-compat-dev -git
run_case MissingPackagesListedInOrder 0 no 0 "$apt_line git libcli11-dev libsdl1.2-dev" -git -libcli11-dev
run_case NotRootPrintsTheLineAndStops 1000 no 1 "" -xvfb +libsdl1.2-compat-dev
if ! grep -q "apt-get install -y xvfb$" "$work/out"; then
  echo "FAIL NotRootPrintsTheLineAndStops: no apt-get line for xvfb in:"
  sed 's/^/  | /' "$work/out"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
