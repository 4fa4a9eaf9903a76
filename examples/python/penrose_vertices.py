"""A patch of the Penrose tiling coloured by vertex index, and how often each vertex configuration
occurs in it.

    python3 examples/python/penrose_vertices.py [OUTPUT.png] [HALF_SIDE]

The patch is the cover of a square (every rhombus of the infinite tiling that meets it). Every vertex
of a Penrose rhombus tiling is surrounded in one of seven ways (eight when matching arrows tell the sun
from the star): the corners around it, read around the vertex, as angles in units of 36 degrees (a
thin rhombus has corners of 1 and 4 units, a thick one of 2 and 3). The corners meeting at a vertex
come from the exact vertex keys, so no rounding decides them. (A complete patch, grid.patch(lines),
is the dual of finitely many lines: Penrose near its centre only.)
"""

import sys
from collections import Counter

import matplotlib

matplotlib.use("Agg")  # a file, no window
import matplotlib.pyplot as plt
import numpy as np
from matplotlib.collections import PolyCollection

import multigrid


def corner_angles(tiling):
    """(R, 4): each corner's angle in units of 36 degrees."""
    sides_r = tiling.corners[:, 1] - tiling.corners[:, 0]
    sides_s = tiling.corners[:, 3] - tiling.corners[:, 0]
    at_base = np.arccos(np.clip(np.sum(sides_r * sides_s, axis=1), -1, 1))
    units = np.rint(np.degrees(at_base) / 36).astype(int)
    return np.stack([units, 5 - units, units, 5 - units], axis=1)


def canonical(cycle):
    """The same configuration however it is turned or mirrored."""
    turns = [cycle[i:] + cycle[:i] for i in range(len(cycle))]
    mirrored = [tuple(reversed(t)) for t in turns]
    return min(turns + mirrored)


def vertex_configurations(tiling):
    keys = tiling.vertex_keys.reshape(-1)
    angles = corner_angles(tiling).reshape(-1)
    centres = tiling.corners.mean(axis=1)
    # The direction from each corner into its rhombus orders the corners around their vertex.
    inward = np.repeat(centres, 4, axis=0) - tiling.corners.reshape(-1, 2)
    bearing = np.arctan2(inward[:, 1], inward[:, 0])
    order = np.lexsort((bearing, keys))
    keys, angles = keys[order], angles[order]
    starts = np.flatnonzero(np.r_[True, keys[1:] != keys[:-1]])
    counts = Counter()
    for cycle in np.split(angles, starts[1:]):
        if cycle.sum() == 10:  # the corners close the full turn: every rhombus at it is in the cover
            counts[canonical(tuple(int(a) for a in cycle))] += 1
    return counts


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else "penrose.png"
    half = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    tiling = multigrid.Grid(preset="penrose").cover(-half, -half, half, half)
    print(f"{len(tiling)} rhombi, {tiling.vertices} vertices, {tiling.edges} edges")

    figure, axes = plt.subplots(figsize=(8, 8))
    index = tiling.index
    rhombi = PolyCollection(tiling.corners, array=index, cmap="viridis", edgecolors="black", linewidths=0.3)
    axes.add_collection(rhombi)
    axes.set_aspect("equal")
    axes.set_axis_off()
    axes.set_xlim(-half, half)
    axes.set_ylim(-half, half)
    figure.colorbar(rhombi, ax=axes, shrink=0.7, label="vertex index of corner 0")
    figure.savefig(output, dpi=100, bbox_inches="tight")
    print(f"wrote {output}")

    counts = vertex_configurations(tiling)
    print(f"{len(counts)} vertex configurations among {sum(counts.values())} interior vertices:")
    for configuration, count in counts.most_common():
        print(f"  {' '.join(map(str, configuration)):<24} {count}")


if __name__ == "__main__":
    main()
