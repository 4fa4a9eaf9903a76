"""Exact rhombus tilings of any multigrid (de Bruijn's dual method) as numpy arrays."""

import os
from typing import Callable, Literal, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

__version__: str

Path = Union[str, "os.PathLike[str]"]
Progress = Optional[Callable[[float], object]]

class SingularPoint:
    """A point where three or more lines of the grid meet."""

    @property
    def position(self) -> tuple[float, float]:
        """(x, y) in the grid plane."""
    @property
    def tiling_position(self) -> tuple[float, float]:
        """(x, y): the centre of its 2m-gon in the tiling plane, relative to the tiling's origin."""
    @property
    def lines(self) -> list[tuple[int, int]]:
        """[(family, line), ...]: the lines through it, by family."""

class Tiling:
    """The rhombi of a region, one row per rhombus.

    Rhombus i is the crossing of line lines[i, 0] of family families[i, 0] with line lines[i, 1] of
    family families[i, 1] (the first family the lower). Its corners run base, base + e_r,
    base + e_r + e_s, base + e_s, relative to `origin`. The rows of a patch are in the order family
    pair, then the first line, then the second; those of a cover in the library's order; either is the
    same for any thread count.
    """

    @property
    def corners(self) -> npt.NDArray[np.float64]:
        """float64 (R, 4, 2): the corners, relative to origin."""
    @property
    def families(self) -> npt.NDArray[np.int32]:
        """int32 (R, 2): the two families, r < s."""
    @property
    def lines(self) -> npt.NDArray[np.int64]:
        """int64 (R, 2): the line of each family."""
    @property
    def index(self) -> npt.NDArray[np.int64]:
        """int64 (R,): the vertex index the library gives corner 0 (de Bruijn's index where it exists)."""
    @property
    def shape_class(self) -> npt.NDArray[np.int32]:
        """int32 (R,): min(d, N - d) for d = s - r: rhombi of one class are congruent."""
    @property
    def vertex_keys(self) -> npt.NDArray[np.uint64]:
        """uint64 (R, 4): each corner's vertex, exactly (equal keys: the same vertex)."""
    @property
    def singular_points(self) -> list[SingularPoint]:
        """The points where three or more lines meet."""
    @property
    def vertices(self) -> int:
        """Number of distinct vertices."""
    @property
    def edges(self) -> int:
        """Number of distinct edges."""
    @property
    def origin(self) -> tuple[float, float]:
        """(x, y): the tiling-plane point the corners are relative to."""
    @property
    def kind(self) -> Literal["patch", "cover"]:
        """"patch" or "cover"."""
    def __len__(self) -> int: ...
    def to_png(self, path: Path, *, edge: float = 20.0, rotate: float = 0.0, colour: str = "shape",
               palette: str = "classic", stroke: Optional[float] = 1.0, stroke_colour: str = "#000000",
               background: str = "#ffffff", summary: Optional[str] = None, threads: int = 0,
               progress: Progress = None) -> None:
        """The picture as an 8-bit RGB PNG file, exactly the one multigrid_render writes for the same
        grid, region and options (a patch fitted at `edge` pixels per edge; a cover as the picture of
        its rectangle at that scale). colour: "shape", "pair", "orientation" or "vertex-index";
        stroke None: no edges. Raises ValueError with multigrid_render's reason, OSError when the file
        cannot be written, KeyboardInterrupt on Ctrl-C (no file is left behind)."""
    def to_svg(self, path: Path, *, edge: float = 20.0, rotate: float = 0.0, colour: str = "shape",
               palette: str = "classic", stroke: Optional[float] = 1.0, stroke_colour: str = "#000000",
               background: str = "#ffffff", summary: Optional[str] = None, cut: Union[bool, str] = False,
               threads: int = 0, progress: Progress = None) -> None:
        """The picture as SVG, as to_png; cut=True or "edges": a cutting file, every edge once
        ("pieces", "map", "shapes": multigrid_render's other --cut files)."""
    def to_pdf(self, path: Path, *, edge: float = 20.0, rotate: float = 0.0, colour: str = "shape",
               palette: str = "classic", stroke: Optional[float] = 1.0, stroke_colour: str = "#000000",
               background: str = "#ffffff", summary: Optional[str] = None, threads: int = 0,
               progress: Progress = None) -> None:
        """The picture as a one-page PDF, as to_png."""

class Grid:
    """A multigrid: N families of parallel lines, ready to tile.

    Takes multigrid_render's options with its defaults and checks: families 3 to 256 (default 5, or
    the preset's), directions in degrees (default k*180/N), offsets one for every family or one each
    (default frac(0.1 + k*0.618...)), preset "penrose", "anti-penrose", "ammann-beenker", "decagonal"
    or "dodecagonal" (applied first), random_offsets a seed. A bad value raises ValueError with
    multigrid_render's one-line reason.
    """

    def __init__(self, families: Optional[int] = None, directions: Optional[Sequence[float]] = None,
                 offsets: Union[float, Sequence[float], None] = None, preset: Optional[str] = None,
                 random_offsets: Optional[int] = None) -> None: ...
    @property
    def families(self) -> int:
        """N, the number of families."""
    @property
    def directions(self) -> npt.NDArray[np.float64]:
        """float64 (N,): the directions in degrees."""
    @property
    def offsets(self) -> npt.NDArray[np.float64]:
        """float64 (N,): every family's offset."""
    def patch(self, lines: int, *, threads: int = 0, progress: Progress = None) -> Tiling:
        """The complete patch of `lines` lines per family: C(N,2)*lines^2 rhombi forming a centrally
        symmetric 2N-gon around the origin. threads: 0 every core; progress: called now and then with
        the fraction done. The GIL is released while the library's workers fill the arrays; Ctrl-C
        stops them and raises KeyboardInterrupt."""
    def cover(self, x0: float, y0: float, x1: float, y1: float, *, threads: int = 0,
              progress: Progress = None) -> Tiling:
        """Every rhombus that meets the rectangle [x0, x1] x [y0, y1] of the tiling plane (edge length
        1), so it has no gap at its edges; corners relative to the rectangle's centre (origin)."""
