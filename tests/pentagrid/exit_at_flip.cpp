// Preloaded (LD_PRELOAD) into a program whose start-up is timed: its first SDL_Flip shows the Screen
// as usual and then ends the process with status 0, so the process's run time is its time from start
// to its first flip.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

extern "C" int SDL_Flip(SDL_Surface *screen)
{
    using Flip = int (*)(SDL_Surface *);
    const auto sdl_flip = reinterpret_cast<Flip>(dlsym(RTLD_NEXT, "SDL_Flip"));
    if (sdl_flip == nullptr || sdl_flip(screen) != 0) {
        _exit(2);
    }
    _exit(0);
}
