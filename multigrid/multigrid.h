// The seven programs' multigrid tiling engine (the general tools use the library in tiling/): turns a few
// families of parallel grid lines into a rhombus tiling by the dual construction, and shows it view by view
// (grid lines, crossing discs, the filled tiling).
//
// Memory: the Palette, the grid and the crossing_table are program-wide fixed arrays sized by
// ENGINE_MAX_FAMILIES, MAX_LINES_PER_FAMILY and MAX_CROSSINGS, built once per run and never freed; everything
// else lives in the step that uses it. Nothing is allocated.
//
// The algorithm: every grid line lists the lines of the other families it crosses, ordered along its
// own direction. Walking each line, every crossing with family f adds one rhombus with edges e_own and
// e_f to a ribbon; before a family is walked the other families' edge vectors are turned to point
// forward along its lines, and the walk point carries over from family to family, so the two walks
// that reach a rhombus put it at the same corners. Each rhombus is filled from its centre in the colour
// of its shape class, found from the sine of the angle between its edges.
//
// Precision: geometry is stored as float; expressions are evaluated in double and every store into a
// float is an explicit static_cast<float>; every pixel coordinate is truncated toward zero, after
// being held within PIXEL_LIMIT (pixel_conversion.h), and a rhombus centre off the Screen seeds no fill.
#pragma once

#include "grid.h"
#include "intersections.h"
#include "palette.h"
#include "pixel_conversion.h"
#include "run.h"
#include "tile_fill.h"
#include "tile_walk.h"
#include "tiling_config.h"
