#include "windowed_run.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The program sleeps in its event wait; a process that still computes uses far more than this
// share of one CPU over the settle interval.
constexpr double SETTLE_INTERVAL = 0.3;
constexpr double IDLE_CPU_SHARE = 0.1;
constexpr int STATE_SAMPLES = 10;

} // namespace

bool WindowedRun::launch_and_find_window(double seconds, std::string &error,
                                         const std::vector<std::string> &extra, const ChildSetup &setup)
{
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    launched_at = std::time(nullptr);
    // Under the compatibility SDL 1.2, SDL_Quit would unload the GL driver SDL 2 loaded, and the
    // driver's memory, no longer reachable from its globals, would show up as leaks of no named
    // library; keeping the video up until exit leaves it reachable. The classic SDL ignores this.
    std::vector<std::string> environment = extra;
    environment.push_back("DISPLAY=" + x.name());
    environment.push_back("SDL12COMPAT_NO_QUIT_VIDEO=1");
    const bool started =
        program.start({path}, child_environment(environment),
                      ChildStreams{.input = -1, .output = output, .error = output}, error, setup);
    if (output >= 0) {
        close(output);
    }
    if (!started) {
        return false;
    }
    const double deadline = now_seconds() + seconds;
    for (;;) {
        if (program.ended()) {
            error = name + " ended (" + program.describe_status() + ") before showing its window\n" +
                    program_messages();
            return false;
        }
        window = find_window(x.display(), name);
        if (window != 0 && query_window(x.display(), window, window_at_start) && window_at_start.viewable) {
            window_found_at = std::time(nullptr);
            return true;
        }
        if (now_seconds() > deadline) {
            error = "no window named \"" + name + "\" was shown within " + std::to_string(seconds) + " s";
            return false;
        }
        sleep_seconds(0.01);
    }
}

bool WindowedRun::wait_for_settled_view(const Image *previous, double seconds, Image &view,
                                        std::string &error)
{
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    const double deadline = now_seconds() + seconds;
    Image first;
    Image second;
    for (;;) {
        if (program.ended()) {
            error = name + " ended (" + program.describe_status() + ") while a view was expected\n" +
                    program_messages();
            return false;
        }
        long long ticks_before = 0;
        long long ticks_after = 0;
        char state = '?';
        const double started = now_seconds();
        bool measured = program.cpu_ticks(ticks_before, state) && capture_window(x.display(), window, first);
        // A program that computes is runnable whenever it is looked at, however little CPU time a
        // busy machine gives it; one that waits for an event sleeps between its polls.
        int sleeping = 0;
        for (int sample = 0; sample < STATE_SAMPLES; ++sample) {
            sleep_seconds(SETTLE_INTERVAL / STATE_SAMPLES);
            measured = program.cpu_ticks(ticks_after, state) && measured;
            sleeping += state == 'S' ? 1 : 0;
        }
        measured = capture_window(x.display(), window, second) && measured;
        const double elapsed = now_seconds() - started;
        const double cpu =
            static_cast<double>(ticks_after - ticks_before) / static_cast<double>(ticks_per_second);
        // One tick of rounding is allowed in the CPU time, and one sample caught during a poll.
        const bool idle = sleeping >= STATE_SAMPLES - 1 &&
                          cpu <= IDLE_CPU_SHARE * elapsed + 1.0 / static_cast<double>(ticks_per_second);
        if (measured && idle && first == second && (previous == nullptr || !(second == *previous)) &&
            !program.ended()) {
            view = second;
            return true;
        }
        if (now_seconds() > deadline) {
            error = "the window of " + name + " did not settle on " + (previous ? "a new view" : "a view") +
                    " within " + std::to_string(seconds) + " s (" + program.describe_status() + ")";
            if (measured) {
                view = second;
            }
            return false;
        }
    }
}

void WindowedRun::move_inside(int dx, int dy)
{
    move_pointer(x.display(), window_at_start.x + dx, window_at_start.y + dy);
}

void WindowedRun::send_ignored_input(const char *held_key)
{
    Display *display = x.display();
    move_inside(100, 100);
    move_inside(700, 500);
    move_inside(400, 300);
    for (unsigned button = 1; button <= 5; ++button) {
        click(display, button);
    }
    if (held_key != nullptr) {
        key_event(display, held_key, false);
    }
    // A key pressed while no window has the keyboard focus, released over the program's window:
    // the window sees the release alone.
    Window focus = None;
    int revert = RevertToPointerRoot;
    XGetInputFocus(display, &focus, &revert);
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
    key_event(display, "b", true);
    XSetInputFocus(display, focus, revert, CurrentTime);
    key_event(display, "b", false);
    move_inside(20, 580);
}

void WindowedRun::press_key(const char *key_name)
{
    move_inside(400, 300);
    key_event(x.display(), key_name, true);
}

void WindowedRun::request_close()
{
    send_close_request(x.display(), window);
}

void WindowedRun::destroy_window()
{
    XDestroyWindow(x.display(), window);
    XSync(x.display(), False);
}

std::string WindowedRun::program_messages() const
{
    const std::string text = read_file(log);
    return text.empty() ? std::string() : "its output:\n" + text;
}
