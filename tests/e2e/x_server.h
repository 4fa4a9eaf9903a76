// A private X server (Xvfb) for one test, and the real X input a user would give a program's
// window: key presses and releases and pointer movement and clicks through XTest, and the close
// request a window manager sends (there is no window manager under Xvfb).
#pragma once

#include "support/image.h"
#include "support/process.h"

#include <string>

// Xlib's own types, declared here without its header: its macros (None, Bool, Status) clash with
// GoogleTest's names in the test files.
typedef struct _XDisplay Display;
using XWindow = unsigned long;

class XServer {
  public:
    XServer() = default;
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    ~XServer();

    // Starts Xvfb on a display number it picks itself (-displayfd), so tests running side by side
    // never share a server, and connects to it. Xvfb's own messages go to log_path.
    bool start(const std::string &log_path, std::string &error);
    // The value of DISPLAY for the programs, ":N".
    const std::string &name() const
    {
        return display_name;
    }
    Display *display() const
    {
        return connection;
    }
    // Closes the test's own connection, then ends Xvfb with the signal, as a crash or a kill would
    // end the server under its clients; waits for it to be gone.
    void end_server(int signal_number);

  private:
    ChildProcess server;
    Display *connection = nullptr;
    std::string display_name;
};

// The Xvfb screen is larger than the 800 x 600 window, so the pointer can be parked outside it.
constexpr int X_SCREEN_WIDTH = 1024;
constexpr int X_SCREEN_HEIGHT = 768;

// The top-level window whose name (caption) is caption, or 0.
XWindow find_window(Display *display, const std::string &caption);

struct WindowState {
    bool viewable = false;
    int x = 0; // position of the top-left pixel on the screen
    int y = 0;
    int width = 0;
    int height = 0;
};

// False when the window is gone.
bool query_window(Display *display, XWindow window, WindowState &state);

// The window's pixels as shown on the screen; false when the window is gone or not viewable.
bool capture_window(Display *display, XWindow window, Image &image);

// Real input through XTest, each flushed to the server before the call returns.
void move_pointer(Display *display, int x, int y);
void click(Display *display, unsigned button);
void key_event(Display *display, const char *key_name, bool press);

// The WM_DELETE_WINDOW client message a window manager sends when the user closes the window.
void send_close_request(Display *display, XWindow window);
