/*
 * Runs an Xvfb process for a test and talks to it over one Xlib connection. XServer::start
 * launches the server, reads its display number from a pipe and connects; the free functions then
 * take that connection to find a window, read its state and pixels, and inject input. The window
 * queries share the error counter that the installed handler raises: they compare it before and
 * after their requests to notice that a window has gone. A successful start must come first,
 * because display() is null until then and again after end_server.
 */
#include "x_server.h"

#include <X11/Xlib.h>

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// Requests on a window that has just gone (the program ended) fail with BadWindow or BadMatch;
// the default handler would end the test process, so errors are only counted.
int x_error_count = 0;

// The counter is never reset, so callers compare it with an earlier reading, not with zero. Xlib
// ignores the returned value; returning at all is what keeps the process alive.
int count_x_error(Display *, XErrorEvent *)
{
    ++x_error_count;
    return 0;
}

} // namespace

XServer::~XServer()
{
    // The connection is null here after end_server, which keeps it from being closed twice.
    if (connection != nullptr) {
        XCloseDisplay(connection);
    }
    server.stop(5.0);
}

void XServer::end_server(int signal_number)
{
    // The connection has to go before the server does: Xlib ends the whole process when it finds a
    // connection broken.
    if (connection != nullptr) {
        XCloseDisplay(connection);
        connection = nullptr;
    }
    if (!server.ended()) {
        kill(server.pid(), signal_number);
        server.wait_ended(10.0);
    }
}

bool XServer::start(const std::string &log_path, std::string &error)
{
    int ready_pipe[2];
    if (pipe2(ready_pipe, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // The write end must survive exec in the server: a plain duplicate without close-on-exec.
    const int ready_fd = fcntl(ready_pipe[1], F_DUPFD, 3);
    close(ready_pipe[1]);
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string screen = std::to_string(X_SCREEN_WIDTH) + "x" + std::to_string(X_SCREEN_HEIGHT) + "x24";
    // -r: no autorepeat, a key held down between two views stays one key press; -s 0: no screen saver.
    const bool started =
        server.start({"/usr/bin/Xvfb", "-displayfd", std::to_string(ready_fd), "-screen", "0", screen,
                      "-nolisten", "tcp", "-noreset", "-r", "-s", "0"},
                     child_environment({}), ChildStreams{.input = -1, .output = log, .error = log}, error);
    // With the parent's copy closed, only the server holds the write end, so its early death shows
    // as end of file instead of costing the full wait.
    close(ready_fd);
    if (log >= 0) {
        close(log);
    }
    if (!started) {
        close(ready_pipe[0]);
        return false;
    }
    // Xvfb writes the number and a newline once it accepts connections.
    std::string number;
    const double number_deadline = now_seconds() + 30.0;
    while (number.find('\n') == std::string::npos && now_seconds() < number_deadline) {
        // The number may arrive in pieces, so each round asks for one byte more than is held: with
        // "12" read so far, at least 3. A round that adds nothing ends the loop, which would
        // otherwise spin.
        const std::size_t before = number.size();
        if (!read_at_least(ready_pipe[0], number, before + 1, number_deadline - now_seconds()) ||
            number.size() == before) {
            break;
        }
    }
    // Only the newline proves the number complete, as "1" could be the start of "12". This is
    // noted before the trimming below removes it.
    const bool got_number = number.find('\n') != std::string::npos;
    close(ready_pipe[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
        number.pop_back();
    }
    if (!got_number || number.empty()) {
        error =
            "Xvfb did not report its display within 30 s (" + server.describe_status() + "); see " + log_path;
        return false;
    }
    display_name = ":" + number;
    // The handler holds for the whole process, not for one connection, and is in place before the
    // first request is sent.
    XSetErrorHandler(count_x_error);
    const double deadline = now_seconds() + 30.0;
    while ((connection = XOpenDisplay(display_name.c_str())) == nullptr) {
        if (now_seconds() > deadline || server.ended()) {
            error = "cannot connect to Xvfb on " + display_name + "; see " + log_path;
            return false;
        }
        sleep_seconds(0.05);
    }
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(connection, &event_base, &error_base, &major, &minor)) {
        error = "Xvfb on " + display_name + " has no XTest extension";
        return false;
    }
    return true;
}

// Only direct children of the root are searched, which is where top-level windows sit without a
// window manager. A window that vanishes during the loop yields no name and is passed over.
XWindow find_window(Display *display, const std::string &caption)
{
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return None;
    }
    for (unsigned i = 0; i < count && found == None; ++i) {
        char *name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (caption == name) {
                found = children[i];
            }
            XFree(name);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

bool query_window(Display *display, XWindow window, WindowState &state)
{
    XWindowAttributes attributes{};
    const int errors_before = x_error_count;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || x_error_count != errors_before) {
        return false;
    }
    Window child = 0;
    // The window's own origin is translated to the root, since the attributes give a position
    // relative to the parent only.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &state.x, &state.y, &child);
    state.viewable = attributes.map_state == IsViewable;
    state.width = attributes.width;
    state.height = attributes.height;
    return x_error_count == errors_before;
}

bool capture_window(Display *display, XWindow window, Image &image)
{
    WindowState state;
    if (!query_window(display, window, state) || !state.viewable) {
        return false;
    }
    const int errors_before = x_error_count;
    XImage *shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(state.width),
                             static_cast<unsigned>(state.height), AllPlanes, ZPixmap);
    // The round trip brings in errors of earlier requests before the counter is read.
    XSync(display, False);
    if (shot == nullptr || x_error_count != errors_before) {
        if (shot != nullptr) {
            XDestroyImage(shot);
        }
        return false;
    }
    // The channel masks of the visual say where each component sits; the shift of each is the
    // position of its lowest set bit.
    const unsigned long masks[3] = {shot->red_mask, shot->green_mask, shot->blue_mask};
    int shifts[3];
    for (int c = 0; c < 3; ++c) {
        // A red mask of 0xff0000 gives shift 16, so pixel 0x336699 yields red 0x33. A zero mask is
        // kept from __builtin_ctzl, whose result is undefined for 0.
        shifts[c] = masks[c] == 0 ? 0 : __builtin_ctzl(masks[c]);
    }
    image.width = state.width;
    image.height = state.height;
    image.pixels.resize(static_cast<std::size_t>(state.width) * static_cast<std::size_t>(state.height));
    for (int y = 0; y < state.height; ++y) {
        for (int x = 0; x < state.width; ++x) {
            const unsigned long value = XGetPixel(shot, x, y);
            int component[3];
            for (int c = 0; c < 3; ++c) {
                component[c] = static_cast<int>((value & masks[c]) >> shifts[c]);
            }
            image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(state.width) +
                         static_cast<std::size_t>(x)] = rgb(component[0], component[1], component[2]);
        }
    }
    XDestroyImage(shot);
    return true;
}

void move_pointer(Display *display, int x, int y)
{
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
}

void click(Display *display, unsigned button)
{
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

void key_event(Display *display, const char *key_name, bool press)
{
    // The keysym is reduced to a key, without its modifiers: a capital letter presses the same key
    // as the small one unless Shift is held too.
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key_name));
    XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
    XSync(display, False);
}

void send_close_request(Display *display, XWindow window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}
