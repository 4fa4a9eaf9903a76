#include "private/window_system.h"
#include "rasterkit.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

SDL_Surface *Screen = nullptr;
Color white = 0;
Color black = 0;

namespace {

FlipObserver flip_observer = nullptr;

[[noreturn]] void display_failed(const char *program_name)
{
    std::fprintf(stderr, "%s: cannot open the display: %s\n", program_name, SDL_GetError());
    std::exit(1);
}

// SDL installs handlers for SIGINT and SIGTERM while it starts up, which turn the signals into quit
// events and so into "next view"; a user who sends them wants the program ended, and a program
// started with them ignored (a script's background job) must go on ignoring them. Both signals are
// held back while SDL starts up, and what was in effect before is put back before they are let
// through, so a signal that arrives meanwhile acts as it would have without SDL.
constexpr int HELD_SIGNALS[2] = {SIGINT, SIGTERM};

struct HeldSignals {
    sigset_t previous_mask;
    struct sigaction previous_actions[2];
};

HeldSignals hold_signals()
{
    HeldSignals held{};
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal_number : HELD_SIGNALS) {
        sigaddset(&blocked, signal_number);
    }
    pthread_sigmask(SIG_BLOCK, &blocked, &held.previous_mask);
    for (int i = 0; i < 2; ++i) {
        sigaction(HELD_SIGNALS[i], nullptr, &held.previous_actions[i]);
    }
    return held;
}

void release_signals(const HeldSignals &held)
{
    for (int i = 0; i < 2; ++i) {
        sigaction(HELD_SIGNALS[i], &held.previous_actions[i], nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &held.previous_mask, nullptr);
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
    const HeldSignals held = hold_signals();
    const bool initialised = SDL_Init(SDL_INIT_VIDEO) >= 0;
    if (initialised) {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        Screen = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 32, SDL_HWSURFACE | SDL_DOUBLEBUF);
    }
    release_signals(held);
    if (!initialised || Screen == nullptr) {
        display_failed(program_name);
    }
    SDL_WM_SetCaption(program_name, program_name);

    white = SDL_MapRGB(Screen->format, 255, 255, 255);
    black = SDL_MapRGB(Screen->format, 0, 0, 0);
    watch_window_system(program_name);
}

void clear_screen()
{
    SDL_FillRect(Screen, nullptr, white);
}

void flip_screen()
{
    SDL_Flip(Screen);
    if (flip_observer != nullptr) {
        flip_observer();
    }
}

void set_flip_observer(FlipObserver observer)
{
    flip_observer = observer;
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
        // Without its window no later view can be shown: the program ends as a close request of its
        // last view would end it.
        if (window_destroyed(event)) {
            end_without_window();
        }
    }
}
