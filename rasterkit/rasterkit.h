// Raster kit: the one 800 x 600, 32-bit display surface (the Screen) and pixel-level drawing on it.
//
// Memory: the Screen is the surface SDL returns for the window; it is program-wide from open_display
// until the process exits and is never freed by the program (SDL_Quit runs at exit). The flood fill
// keeps its explicit stack in one program-wide array sized for the whole Screen. Nothing is allocated.
//
// Coordinates come first in every call. put_pixel, get_pixel and the flood-fill seed are not clipped:
// the caller keeps 0 <= x < 800 and 0 <= y < 600. draw_line and fill_disc draw exactly the pixels of
// the whole figure that lie on the Screen, so their arguments may lie anywhere in the range of int;
// they walk only the part of the figure that crosses the Screen, so far-away coordinates cost no
// more than near ones.
//
// Nothing drawn is visible until flip_screen; the Screen keeps its pixels across flips.
#pragma once

#include <SDL.h>

#include <cstdint>

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;

// A pixel value in the Screen's format, made by SDL_MapRGB; pixels and Colors compare by equality.
// The type keeps the name the programs were written with; every other name says "colour".
using Color = std::uint32_t;

extern SDL_Surface *Screen; // the window surface, set by open_display
extern Color white;         // (255, 255, 255), the colour the Screen is cleared to
extern Color black;         // (0, 0, 0)

// open_display: SDL_Init(video), srand(time(NULL)), the 800 x 600 32-bit HW | DOUBLEBUF window
// captioned program_name, then white and black. SDL_Quit runs at exit. SIGINT and SIGTERM keep the
// dispositions the program started with (SDL's quit handlers are undone), and one that arrives
// while SDL starts up acts after it. When the display cannot be opened it prints one line naming
// program_name and SDL's reason to standard error and exits with status 1, before anything is
// drawn. On X11, losing the X server prints one line naming program_name and exits with status 1.
void open_display(const char *program_name);

// Pixel (x, y) is the 32-bit word at row y of the pixel memory, rows pitch bytes apart.
// No bounds check, no locking: the caller keeps 0 <= x < 800, 0 <= y < 600.
inline void put_pixel(int x, int y, Color colour)
{
    reinterpret_cast<Color *>(static_cast<std::uint8_t *>(Screen->pixels) + y * Screen->pitch)[x] = colour;
}

// Same addressing and the same caller guarantee as put_pixel.
inline Color get_pixel(int x, int y)
{
    return reinterpret_cast<const Color *>(static_cast<const std::uint8_t *>(Screen->pixels) +
                                           y * Screen->pitch)[x];
}

// SDL_FillRect of the whole Screen with white.
void clear_screen();

// SDL_Flip of the Screen: shows everything drawn so far; then the flip observer, when one is set.
void flip_screen();

// Told of every flip, right after SDL_Flip: how a tool or a test sees the flips inside a view.
using FlipObserver = void (*)();

// Sets the program-wide flip observer; nullptr (the start-up value) for none.
void set_flip_observer(FlipObserver observer);

// Blocks until a key press or a close request; every other event is consumed and ignored.
// An error from SDL_WaitEvent ends the wait as a close request would. When another client destroys
// the window (seen on X11) the program ends with status 0, as after a close request of its last view.
void wait_key_or_quit();

// Four-connected staircase from (x0, y0) to (x1, y1), both ends included, 1 + |dx| + |dy| pixels
// long, cut to the Screen; at most one step per Screen column (or row) is walked. Integer
// arithmetic, 64-bit where int could overflow.
void draw_line(int x0, int y0, int x1, int y1, Color colour);

// Solid disc of radius r (r >= 0) around (cx, cy): the rows of the traced outline's mirrored spans,
// each found in closed form, cut to the Screen; one span per Screen row it crosses.
void fill_disc(int cx, int cy, int r, Color colour);

// Span flood fill from the seed (x, y) up to pixels of the border colour, in the order of the
// recursive procedure (left scan, right scan, then each column from the left stop up to the right
// stop, row above before row below, depth first). Reads and writes only through get_pixel and
// put_pixel. The seed is not clipped: 0 <= x < 800, 0 <= y < 600.
void flood_fill(int x, int y, Color fill, Color border);
