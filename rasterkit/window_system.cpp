#include "private/window_system.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char *watched_program = "";

// Xlib's own handler prints two lines that do not name the program and exits. Nothing may run at
// exit (SDL_Quit would talk to the dead server), so the program ends with _Exit.
int connection_lost(Display *display)
{
    std::fprintf(stderr, "%s: lost the connection to the X server %s\n", watched_program,
                 DisplayString(display));
    std::_Exit(1);
}

bool destroyed = false;

#if defined(SDL_VIDEO_DRIVER_X11)
// The top-level window and SDL's window inside it.
Window watched_windows[2] = {0, 0};

bool watched(Window window)
{
    return window != 0 && (window == watched_windows[0] || window == watched_windows[1]);
}

XErrorHandler previous_error_handler = nullptr;

// A request on the window fails once another client has destroyed it: a flip drawn before its
// destruction was seen, or SDL's own requests on it. That is the window's end, not an error.
int window_error(Display *display, XErrorEvent *error)
{
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && watched(error->resourceid)) {
        end_without_window();
    }
    return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

// SDL 1.2 hands the X event of a system window manager event to a filter only: the message lives
// on SDL's stack while the filter runs, so the queue never holds a pointer to it. Every other such
// event is dropped.
int watch_destruction(const SDL_Event *event)
{
    if (event->type != SDL_SYSWMEVENT) {
        return 1;
    }
    const SDL_SysWMmsg *message = event->syswm.msg;
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11 ||
        message->event.xevent.type != DestroyNotify) {
        return 0;
    }
    if (watched(message->event.xevent.xdestroywindow.window)) {
        destroyed = true;
        return 1;
    }
    return 0;
}
#endif

} // namespace

void watch_window_system(const char *program_name)
{
    watched_program = program_name;
    char driver[32] = "";
    if (SDL_VideoDriverName(driver, sizeof driver) == nullptr || std::strcmp(driver, "x11") != 0) {
        return;
    }
    // The handler is Xlib's, global to the process; SDL installs its own while it starts up, so
    // this one is installed after the window is made.
    XSetIOErrorHandler(connection_lost);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    watched_windows[0] = info.info.x11.wmwindow;
    watched_windows[1] = info.info.x11.window;
    previous_error_handler = XSetErrorHandler(window_error);
    SDL_SetEventFilter(watch_destruction);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

bool window_destroyed(const SDL_Event &event)
{
    return event.type == SDL_SYSWMEVENT && destroyed;
}

void end_without_window()
{
    // SDL_Quit would only fail on the window that is gone, and Xlib would report that as an error,
    // so nothing runs at exit.
    std::fflush(nullptr);
    std::_Exit(0);
}
