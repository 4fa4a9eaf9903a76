#!/usr/bin/env bash
# scripts/setup.sh's decisions, with dpkg-query, pkg-config, id, apt-get and apt-cache replaced by
# stubs: each case names the packages "installed", whether pkg-config knows sdl and the user, and
# expects the exit status and the apt-get install line (empty: apt-get not called). apt-cache knows the
# two SDL 1.2 runtimes' dependencies once there are package lists: from the start unless LISTS=no,
# else after apt-get update.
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
[ "$1" = update ] && touch "$STUB_LISTS"
[ "$1" = install ] && echo "$*" >>"$STUB_APT_LOG"
exit 0
STUB
cat >"$work/bin/apt-cache" <<'STUB'
#!/usr/bin/env bash
# apt-cache depends [OPTIONS] PACKAGE, as Debian 12 answers it for the two runtimes.
[ "$1" = depends ] && [ -e "$STUB_LISTS" ] || exit 100
case ${!#} in
  libsdl1.2-compat) printf '%s\n' libsdl1.2-compat '  Depends: libsdl2-2.0-0' '  Depends: libc6' ;;
  libsdl1.2debian) printf '%s\n' libsdl1.2debian '  Depends: libc6' '  Depends: libcaca0' ;;
  *) exit 100 ;;
esac
STUB
chmod +x "$work/bin/"*

# Every package of setup.sh's own list (read from it, so a package added there needs no change here)
# but SDL, and the two runtimes' dependencies; each case adds or removes from it.
mapfile -t listed < <(sed -n '/^PACKAGES=(/,/^)/{/^PACKAGES=(/d;/^)/d;p}' "$setup" | tr -s ' ' '\n' | sed '/^$/d')
if [ ${#listed[@]} -lt 5 ]; then
  echo "FAIL cannot read the PACKAGES list of $setup"
  exit 1
fi
base=("${listed[@]}" libc6 libsdl2-2.0-0 libcaca0)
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
  rm -f "$work/lists"
  [ "${LISTS:-yes}" = yes ] && touch "$work/lists"
  STUB_INSTALLED="$work/installed" STUB_PKG_CONFIG_SDL=$pkg_config_sdl STUB_UID=$uid \
    STUB_APT_LOG="$work/apt.log" STUB_LISTS="$work/lists" PATH="$work/bin:$PATH" bash "$setup" >"$work/out" 2>&1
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
# The second runtime's dependencies come in the same apt-get call: the compatibility library's while
# the classic library is in use (or about to be installed), the classic one's while the compatibility
# library is.
run_case SecondRuntimeNeedsInTheSameCall 0 no 0 "$apt_line libsdl2-2.0-0" +libsdl1.2-dev -libsdl2-2.0-0
run_case ClassicRuntimeNeedsBesideTheCompatibilityLibrary 0 no 0 "$apt_line git libcaca0" \
  +libsdl1.2-compat-dev +libsdl1.2-compat -git -libcaca0
run_case NoSdlInstallsTheClassicOneAndTheCompatibilityLibrarysNeeds 0 no 0 \
  "$apt_line libsdl1.2-dev libsdl2-2.0-0" -libsdl2-2.0-0
LISTS=no run_case FreshMachineUpdatesBeforeAskingTheSecondRuntimesNeeds 0 no 0 "$apt_line libsdl2-2.0-0" \
  +libsdl1.2-dev -libsdl2-2.0-0

# Not root: one line up front, with the second runtime's needs and the options root's call uses.
expect_line() {
  local name=$1 line=$2
  if ! grep -qxF -- "  $line" "$work/out"; then
    echo "FAIL $name: no line '$line' in:"
    sed 's/^/  | /' "$work/out"
    failures=$((failures + 1))
  fi
}
run_case NotRootPrintsTheLineAndStops 1000 no 1 "" -xvfb +libsdl1.2-compat-dev
expect_line NotRootPrintsTheLineAndStops "apt-get update && apt-get install -y --no-install-recommends xvfb"
run_case NotRootListsTheClassicRuntimesNeeds 1000 no 1 "" +libsdl1.2-compat-dev +libsdl1.2-compat -libcaca0
expect_line NotRootListsTheClassicRuntimesNeeds \
  "apt-get update && apt-get install -y --no-install-recommends libcaca0"
run_case NotRootWithoutSdlListsBothSdlPackages 1000 no 1 "" -git -libsdl2-2.0-0
expect_line NotRootWithoutSdlListsBothSdlPackages \
  "apt-get update && apt-get install -y --no-install-recommends git libsdl1.2-dev libsdl2-2.0-0"
run_case NotRootWithEverythingStopsNot 1000 no 0 "" +libsdl1.2-dev
LISTS=no run_case NotRootWithoutPackageListsStillNamesTheRest 1000 no 1 "" +libsdl1.2-dev -git
expect_line NotRootWithoutPackageListsStillNamesTheRest \
  "apt-get update && apt-get install -y --no-install-recommends git"

[ "$failures" -eq 0 ]
