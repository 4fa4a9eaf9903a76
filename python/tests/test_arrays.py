"""The module's arrays are exactly the rhombi the library delivers (tiling_dump): a cover's in the
library's order, a patch's by family pair, then line of r, then line of s."""

import math

import multigrid
import numpy as np
import pytest

from conftest import render_words, run

# (grid arguments, region): odd and even N, a singular grid, any directions, covers near and far out; a
# patch large enough that each of the three threads writes rows of its own, a cover of many batches.
CASES = {
    "penrose patch": (dict(preset="penrose"), ("patch", 7)),
    "patch of three threads": (dict(preset="penrose"), ("patch", 64)),
    "even N patch": (dict(families=6), ("patch", 5)),
    "singular patch": (dict(offsets=0.0), ("patch", 6)),
    "own directions": (dict(families=3, directions=[0.0, 50.0, 110.0], offsets=[0.2, 0.3, 0.4]), ("patch", 9)),
    "even N cover": (dict(preset="ammann-beenker"), ("cover", (-7.5, -3.0, 6.0, 4.25))),
    "singular cover": (dict(families=4, offsets=0.0), ("cover", (-4.0, -4.0, 4.0, 4.0))),
    "cover of many batches": (dict(preset="penrose"), ("cover", (-60.0, -45.0, 60.0, 45.0))),
    "far cover": (dict(families=7, random_offsets=3), ("cover", (1e6, -2e6 + 0.5, 1e6 + 12, -2e6 + 9))),
}


def dump(tiling_dump, tmp_path, grid_arguments, region):
    path = tmp_path / "dump.bin"
    kind, value = region
    words = ["--lines", value] if kind == "patch" else ["--size", "1x1", "--cover", ",".join(map(repr, value))]
    result = run([tiling_dump, path, *render_words(**grid_arguments), *words, "-o", "unused.png"])
    assert result.returncode == 0, result.stderr
    data = path.read_bytes()
    rows = int(np.frombuffer(data, np.uint64, 1)[0])
    at = 8
    columns = {}
    for name, dtype, width in [("corners", np.float64, 8), ("families", np.int32, 2), ("lines", np.int64, 2),
                               ("index", np.int64, 1), ("shape_class", np.int32, 1), ("keys", np.uint64, 1)]:
        count = rows * width
        columns[name] = np.frombuffer(data, dtype, count, at)
        at += count * np.dtype(dtype).itemsize
    columns["singular"] = int(np.frombuffer(data, np.uint64, 1, at)[0])
    return rows, columns


# One thread writes the rows in the library's order; more write them at once, each at its own rows.
@pytest.mark.parametrize("threads", [1, 3])
@pytest.mark.parametrize("case", CASES, ids=list(CASES))
def test_arrays_are_the_librarys_rhombi(case, threads, tiling_dump, tmp_path):
    grid_arguments, region = CASES[case]
    grid = multigrid.Grid(**grid_arguments)
    kind, value = region
    tiling = grid.patch(value, threads=threads) if kind == "patch" else grid.cover(*value, threads=threads)
    rows, expected = dump(tiling_dump, tmp_path, grid_arguments, region)
    assert len(tiling) == rows > 0
    if kind == "patch":
        families, lines = expected["families"].reshape(-1, 2), expected["lines"].reshape(-1, 2)
        order = np.lexsort((lines[:, 1], lines[:, 0], families[:, 1], families[:, 0]))
        for name, width in [("corners", 8), ("families", 2), ("lines", 2), ("index", 1), ("shape_class", 1),
                            ("keys", 1)]:
            expected[name] = expected[name].reshape(rows, width)[order].reshape(-1)
    assert tiling.corners.shape == (rows, 4, 2) and tiling.corners.dtype == np.float64
    np.testing.assert_array_equal(tiling.corners.reshape(-1), expected["corners"])
    np.testing.assert_array_equal(tiling.families.reshape(-1), expected["families"])
    np.testing.assert_array_equal(tiling.lines.reshape(-1), expected["lines"])
    np.testing.assert_array_equal(tiling.index, expected["index"])
    np.testing.assert_array_equal(tiling.shape_class, expected["shape_class"])
    np.testing.assert_array_equal(tiling.vertex_keys[:, 0], expected["keys"])
    assert len(tiling.singular_points) == expected["singular"]
    assert (expected["singular"] > 0) == case.startswith("singular")


@pytest.mark.parametrize("case", [c for c in CASES if CASES[c][1][0] == "patch"])
def test_patch_counts_follow_from_eulers_formula(case):
    # A complete patch is a disc of R rhombi whose boundary, the 2N-gon, has N*L edges on each half.
    grid_arguments, (_, lines) = CASES[case]
    grid = multigrid.Grid(**grid_arguments)
    tiling = grid.patch(lines)
    n = grid.families
    assert len(tiling) == math.comb(n, 2) * lines * lines
    assert tiling.edges == 2 * len(tiling) + n * lines
    assert tiling.vertices == 1 + len(tiling) + n * lines
    # Each rhombus's sides are the unit normals of its two families, at the grid's directions.
    angles = np.radians(grid.directions)
    r, s = tiling.families[:, 0], tiling.families[:, 1]
    side_r = tiling.corners[:, 1] - tiling.corners[:, 0]
    side_s = tiling.corners[:, 3] - tiling.corners[:, 0]
    np.testing.assert_allclose(side_r, np.stack([np.cos(angles[r]), np.sin(angles[r])], 1), atol=1e-9)
    np.testing.assert_allclose(side_s, np.stack([np.cos(angles[s]), np.sin(angles[s])], 1), atol=1e-9)
