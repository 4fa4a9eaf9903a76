// The raster kit's watch on the window system behind SDL (internal to the raster kit): what SDL 1.2
// does not report by itself, the X server's end and the window's destruction by another client.
#pragma once

#include <SDL.h>

// After the window is made: when SDL runs on X11, a lost connection to the X server prints one line
// naming program_name and exits with status 1, and the window's destruction is watched for (an X
// error on the window that is gone ends the program at once, through end_without_window). With any
// other video driver (or an SDL whose headers give no X11 window information) it does nothing.
void watch_window_system(const char *program_name);

// Whether event reports that the window has been destroyed by another client.
bool window_destroyed(const SDL_Event &event);

// Ends the program whose window is gone with status 0, as a close request of its last view would.
[[noreturn]] void end_without_window();
