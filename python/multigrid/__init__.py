"""Exact rhombus tilings of any multigrid (de Bruijn's dual method) as numpy arrays.

    import multigrid
    grid = multigrid.Grid(preset="penrose")
    tiling = grid.patch(10)          # 1000 rhombi: tiling.corners, .families, .lines, .index, ...
    tiling.to_png("penrose.png")     # the file multigrid_render writes for the same options
"""

from ._multigrid import Grid, SingularPoint, Tiling, __version__

__all__ = ["Grid", "SingularPoint", "Tiling", "__version__"]
