#include "rasterkit.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

SDL_Surface *Screen = nullptr;
Color white = 0;
Color black = 0;

namespace {

[[noreturn]] void display_failed(const char *program_name)
{
    std::fprintf(stderr, "%s: cannot open the display: %s\n", program_name, SDL_GetError());
    std::exit(1);
}

} // namespace

void open_display(const char *program_name)
{
    // Registered once, before anything else, so that SDL is shut down on every exit path.
    static bool quit_registered = false;
    if (!quit_registered) {
        std::atexit(SDL_Quit);
        quit_registered = true;
    }

    // Without a display SDL would fall back to drawing text art on the terminal and wait there for a
    // key; ask for the window system unless a driver was chosen, so that case fails cleanly instead.
    setenv("SDL_VIDEODRIVER", "x11", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        display_failed(program_name);
    }
    // SDL turns Ctrl-C and SIGTERM into quit events, which would only move the program on to its
    // next view; a user who sends them wants the program ended.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);

    std::srand(static_cast<unsigned>(std::time(nullptr)));

    Screen = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 32, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (Screen == nullptr) {
        display_failed(program_name);
    }
    SDL_WM_SetCaption(program_name, program_name);

    white = SDL_MapRGB(Screen->format, 255, 255, 255);
    black = SDL_MapRGB(Screen->format, 0, 0, 0);
}

void clear_screen()
{
    SDL_FillRect(Screen, nullptr, white);
}

void flip_screen()
{
    SDL_Flip(Screen);
}

void wait_key_or_quit()
{
    SDL_Event event;
    for (;;) {
        // On error the record was not filled: never read it, and never spin on the failure.
        if (SDL_WaitEvent(&event) == 0) {
            return;
        }
        if (event.type == SDL_KEYDOWN || event.type == SDL_QUIT) {
            return;
        }
    }
}
