"""What the module's tests compare against: the release build's multigrid_render and tiling_dump (the
library's own output), found under MULTIGRID_BUILD (default: build/release at the project's top)."""

import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("MULTIGRID_BUILD", ROOT / "build" / "release"))


def _tool(relative):
    path = BUILD / relative
    if not path.exists():
        pytest.fail(f"{path} is missing: build the release preset first (or set MULTIGRID_BUILD)")
    return path


@pytest.fixture(scope="session")
def multigrid_render():
    return _tool("programs/multigrid_render/multigrid_render")


@pytest.fixture(scope="session")
def tiling_dump():
    return _tool("tests/python/tiling_dump")


def render_words(families=None, directions=None, offsets=None, preset=None, random_offsets=None):
    """multigrid_render's options for the same Grid(...) arguments (repr keeps every float exactly)."""
    words = []
    if preset is not None:
        words += ["--preset", preset]
    if families is not None:
        words += ["--families", str(families)]
    if directions is not None:
        words += ["--directions", ",".join(repr(float(d)) for d in directions)]
    if offsets is not None:
        values = [offsets] if np.isscalar(offsets) else offsets
        words += ["--offsets", ",".join(repr(float(g)) for g in values)]
    if random_offsets is not None:
        words += ["--random-offsets", str(random_offsets)]
    return words


def run(command):
    return subprocess.run([str(word) for word in command], capture_output=True, text=True)
