// The SVG picture of a whole tiling: every rhombus once, as the exact polygon of its four corners,
// filled with its shape class's Palette colour and outlined in black. The view box is the bounding
// box of all corners with one pixel to spare for the outlines, so rhombi off the Screen are shown
// too; one SVG unit is one Screen pixel.
#pragma once

#include "tiling_record.h"

#include <cstdio>

// Writes the picture to stream; write errors stay on the stream for the caller's ferror.
void write_svg(std::FILE *stream, const char *title, const TilingRecord &tiling);

// The picture as DIR/file_name, through a temporary file; one line and false on failure.
bool export_svg(const char *folder, const char *file_name, const char *title, const TilingRecord &tiling);
