"""The module's speed beside the library's own and beside plain numpy, in one run (a benchmark, not a
test): a complete Penrose patch of about 10^6 rhombi into numpy arrays.

    build/python-venv/bin/python -P python/benchmark.py [LINES] [REPEATS]

- library: the same patch through the C++ library alone, into a sink that only sums (as the library's
  own benchmark measures it), on the same threads;
- library kept: the same, the sink keeping every Rhombus record in order in memory reserved within the
  timing (a C++ program's own copy of the patch, 48 bytes a rhombus);
- module: grid.patch(lines), the arrays filled by the library's workers;
- arrays alone: the same arrays allocated and every byte written once (memset) on the same threads, no
  tiling: what writing that much fresh memory costs, the floor of any filling of them;
- cover: grid.cover of a square of about as many rhombi, against the library alone on the same square
  in its order (a cover's rows are in the library's order, delivered on one thread);
- plain numpy, one crossing at a time: the closed form as Python tilings are usually written (numpy
  for each crossing's vectors), timed on a smaller patch and given as rhombi per second;
- plain numpy, vectorised: the same closed form a family pair at a time, on the whole patch.
Both numpy versions are checked against the module's corners first.
"""

import math
import statistics
import sys
import time

import numpy as np

import multigrid


def closed_form_corners_loop(directions_degrees, offsets, lines):
    """The complete patch's corners, one crossing at a time: K_k = the side of the crossing (clamped to
    the patch's lines), base = sum K_k e_k relative to the patch's centre."""
    angles = np.radians(directions_degrees)
    normals = np.stack([np.cos(angles), np.sin(angles)], axis=1)
    n = len(offsets)
    first = -(lines // 2)
    origin = (first + lines / 2) * normals.sum(axis=0)
    rhombi = []
    for r in range(n):
        for s in range(r + 1, n):
            inverse = np.linalg.inv(np.stack([normals[r], normals[s]]))
            for line_r in range(first, first + lines):
                for line_s in range(first, first + lines):
                    x = inverse @ np.array([line_r - offsets[r], line_s - offsets[s]])
                    k = np.clip(np.ceil(normals @ x + offsets), first, first + lines)
                    k[r], k[s] = line_r, line_s
                    base = k @ normals - origin
                    rhombi.append([base, base + normals[r], base + normals[r] + normals[s], base + normals[s]])
    return np.array(rhombi)


def closed_form_corners_vectorised(directions_degrees, offsets, lines):
    angles = np.radians(directions_degrees)
    normals = np.stack([np.cos(angles), np.sin(angles)], axis=1)
    n = len(offsets)
    first = -(lines // 2)
    origin = (first + lines / 2) * normals.sum(axis=0)
    numbers = np.arange(first, first + lines, dtype=np.float64)
    parts = []
    for r in range(n):
        for s in range(r + 1, n):
            inverse = np.linalg.inv(np.stack([normals[r], normals[s]]))
            line_r, line_s = np.meshgrid(numbers, numbers, indexing="ij")
            right = np.stack([line_r.ravel() - offsets[r], line_s.ravel() - offsets[s]], axis=1)
            x = right @ inverse.T
            k = np.clip(np.ceil(x @ normals.T + offsets), first, first + lines)
            k[:, r], k[:, s] = line_r.ravel(), line_s.ravel()
            base = k @ normals - origin
            parts.append(np.stack([base, base + normals[r], base + normals[r] + normals[s], base + normals[s]],
                                  axis=1))
    return np.concatenate(parts)


def timed(function, repeats):
    seconds = []
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        seconds.append(time.perf_counter() - start)
    return statistics.median(seconds), min(seconds)


def main():
    lines = int(sys.argv[1]) if len(sys.argv) > 1 else 316
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    grid = multigrid.Grid(preset="penrose")
    directions, offsets = grid.directions, grid.offsets
    rhombi = math.comb(grid.families, 2) * lines * lines

    small = grid.patch(6)
    for plain in (closed_form_corners_loop, closed_form_corners_vectorised):
        np.testing.assert_allclose(plain(directions, offsets, 6), small.corners, atol=1e-9)

    print(f"Penrose patch, {lines} lines per family: {rhombi} rhombi; median (best) of {repeats}")
    side = math.sqrt(rhombi / 1.23) / 2  # a Penrose tiling has about 1.23 rhombi per unit of area
    cover_rhombi = len(grid.cover(-side, -side, side, side))
    for threads, label in [(1, "1 thread"), (0, "every core")]:
        library, kept, module, alone, cover_library, cover = [], [], [], [], [], []
        for _ in range(repeats):  # in turns, so the machine's load falls on all alike
            library.append(grid._library_patch_seconds(lines, threads=threads))
            kept.append(grid._library_patch_seconds(lines, threads=threads, keep=True))
            module.append(timed(lambda: grid.patch(lines, threads=threads), 1)[0])
            alone.append(grid._fill_patch_seconds(lines, threads=threads))
            cover_library.append(grid._library_cover_seconds(-side, -side, side, side, threads=threads))
            cover.append(timed(lambda: grid.cover(-side, -side, side, side, threads=threads), 1)[0])
        library, kept, module, alone, cover_library, cover = [
            (statistics.median(t), min(t)) for t in (library, kept, module, alone, cover_library, cover)]
        print(f"  {label:>10}: library {library[0] * 1e3:6.1f} ms ({library[1] * 1e3:5.1f}), "
              f"library kept {kept[0] * 1e3:6.1f} ms ({kept[1] * 1e3:5.1f}), "
              f"module {module[0] * 1e3:6.1f} ms ({module[1] * 1e3:5.1f}): "
              f"{module[0] / library[0]:.2f}x the library, {module[0] / kept[0]:.2f}x kept; "
              f"{rhombi / module[0] / 1e6:.1f} M rhombi/s")
        print(f"  {'':>10}  arrays alone {alone[0] * 1e3:6.1f} ms ({alone[1] * 1e3:5.1f}): the module is "
              f"{module[0] / (library[0] + alone[0]):.2f}x the library plus the arrays alone")
        print(f"  {'':>10}  cover of {cover_rhombi} rhombi: library {cover_library[0] * 1e3:6.1f} ms ({cover_library[1] * 1e3:5.1f}), "
              f"module {cover[0] * 1e3:6.1f} ms ({cover[1] * 1e3:5.1f}): "
              f"{cover[0] / cover_library[0]:.2f}x the library")

    loop_lines = 30
    loop = timed(lambda: closed_form_corners_loop(directions, offsets, loop_lines), 1)[0]
    loop_rate = math.comb(grid.families, 2) * loop_lines**2 / loop
    vectorised = timed(lambda: closed_form_corners_vectorised(directions, offsets, lines), 3)[0]
    module = timed(lambda: grid.patch(lines), repeats)[0]
    print(f"  plain numpy, one crossing at a time ({loop_lines} lines): {loop_rate / 1e3:.1f} k rhombi/s, "
          f"so {rhombi / loop_rate:.1f} s for this patch: the module is {rhombi / loop_rate / module:.0f}x faster")
    print(f"  plain numpy, vectorised by family pair: {vectorised * 1e3:.1f} ms: "
          f"the module (every core) is {vectorised / module:.1f}x faster")


if __name__ == "__main__":
    main()
