#!/usr/bin/env bash
# The Python module as a user installs it: `pip install .` into a virtual environment (the project's
# own build backend, nothing downloaded; warnings as errors here), then its tests, which compare it with
# the release build's multigrid_render and tiling_dump, and run the example script.
# scripts/test.sh runs this after its builds; alone, build the release preset first.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's interpreter, for which set-up installs numpy, pytest and matplotlib.
python=/usr/bin/python3
venv=build/python-venv
if [ ! -x "$venv/bin/python" ]; then
  "$python" -m venv --system-site-packages "$venv"
fi
"$venv/bin/python" -m pip install --no-index --quiet --config-settings=cmake-args=-DWARNINGS_AS_ERRORS=ON .
# -P: the project's top folder (which has a multigrid/ of its own) stays off the import path.
MULTIGRID_BUILD=$PWD/build/release MPLBACKEND=Agg \
  "$venv/bin/python" -P -m pytest -q -p no:cacheprovider python/tests
