"""A bad value raises ValueError with the reason multigrid_render gives for the same options."""

import math

import multigrid
import pytest

from conftest import render_words, run

BAD_GRIDS = [
    dict(families=2),
    dict(families=257),
    dict(offsets=[0.1, 0.2]),
    dict(offsets=math.nan),
    dict(directions=[0, 36, 72]),
    dict(directions=[0, 36, 72, 108, 36.0000000001]),
    dict(directions=[0, 36, math.inf, 108, 144]),
    dict(preset="no-such-preset"),
    dict(random_offsets=4, offsets=0.5),
]


@pytest.mark.parametrize("arguments", BAD_GRIDS, ids=[str(a) for a in BAD_GRIDS])
def test_grid_errors_are_multigrid_renders(arguments, multigrid_render):
    with pytest.raises(ValueError) as error:
        multigrid.Grid(**arguments)
    result = run([multigrid_render, *render_words(**arguments), "--lines", "1", "-o", "unused.png"])
    assert result.returncode == 2
    assert result.stderr == f"multigrid_render: {error.value}\n"


def test_region_and_drawing_errors(multigrid_render, tmp_path):
    grid = multigrid.Grid(preset="penrose")
    cases = [
        (lambda: grid.patch(0), ["--lines", "0"]),
        (lambda: grid.patch(1_000_001), ["--lines", "1000001"]),
        (lambda: grid.patch(3, threads=-1), ["--lines", "3", "--threads", "-1"]),
        (lambda: grid.patch(3).to_png(tmp_path / "a.png", palette="neon"), ["--lines", "3", "--palette", "neon"]),
        (lambda: grid.patch(3).to_png(tmp_path / "a.png", colour="rainbow"), ["--lines", "3", "--colour", "rainbow"]),
        (lambda: grid.patch(3).to_png(tmp_path / "a.png", edge=0.1), ["--lines", "3", "--edge", "0.1"]),
        (lambda: grid.patch(3).to_png(tmp_path / "a.png", stroke_colour="red"), ["--lines", "3", "--stroke-colour", "red"]),
    ]
    for call, words in cases:
        with pytest.raises(ValueError) as error:
            call()
        result = run([multigrid_render, "--preset", "penrose", *words, "-o", tmp_path / "a.png"])
        assert result.returncode == 2, words
        assert result.stderr == f"multigrid_render: {error.value}\n", words
    assert not (tmp_path / "a.png").exists()
    # Beyond the arrays' limit, or no rectangle at all: refused before any work.
    with pytest.raises(ValueError, match="limit"):
        multigrid.Grid(families=50).patch(1000)
    with pytest.raises(ValueError):
        grid.cover(1, 0, 0, 1)
    with pytest.raises(ValueError, match="expected a name ending in .png"):
        grid.patch(2).to_png(tmp_path / "a.svg")
