// The engine flips the Screen inside a view too (tetragrid_tiling after every crossing disc). To see
// those flips without touching the engine, this executable defines SDL_Flip itself: the raster kit,
// linked statically into it, binds to this definition, which notes the flip and then hands the
// surface on to SDL's own SDL_Flip, found behind it with RTLD_NEXT.
#include "export_program.h"

#include <SDL.h>
#include <dlfcn.h>

extern "C" int SDL_Flip(SDL_Surface *screen)
{
    using Flip = int (*)(SDL_Surface *);
    static const auto sdl_flip = reinterpret_cast<Flip>(dlsym(RTLD_NEXT, "SDL_Flip"));
    note_flip();
    return sdl_flip != nullptr ? sdl_flip(screen) : -1;
}
