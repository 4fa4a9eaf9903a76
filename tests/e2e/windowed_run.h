// One run of a windowed program in a private X server, driven the way a user drives it.
#pragma once

#include "support/image.h"
#include "support/process.h"
#include "x_server.h"

#include <ctime>
#include <string>
#include <vector>

class WindowedRun {
  public:
    WindowedRun(const XServer &server, std::string program_name, std::string program_path,
                std::string log_path)
        : x(server), name(std::move(program_name)), path(std::move(program_path)), log(std::move(log_path))
    {
    }

    // Starts the program and waits for its window to be shown, without any input. The program gets
    // the extra environment entries and sets itself up as setup says.
    bool launch_and_find_window(double seconds, std::string &error,
                                const std::vector<std::string> &extra = {}, const ChildSetup &setup = {});
    // The program's srand seed lies in this range: it seeds between its start and its window.
    std::time_t seed_low() const
    {
        return launched_at;
    }
    std::time_t seed_high() const
    {
        return window_found_at;
    }
    const WindowState &window_state() const
    {
        return window_at_start;
    }

    // Waits until the window holds a picture other than previous (when given) and the program
    // waits for input: over a third of a second the picture stays the same, the process is seen
    // sleeping and uses next to no CPU time.
    bool wait_for_settled_view(const Image *previous, double seconds, Image &view, std::string &error);

    // Everything that must not move the program on: pointer movement, clicks of every button,
    // the release of the key held from the previous key press (when held_key is set), and a
    // release of a key whose press the window never saw.
    void send_ignored_input(const char *held_key);
    // Holds key_name down; its release comes with the next view's ignored input.
    void press_key(const char *key_name);
    void request_close();
    // What another client does: destroys the program's top-level window.
    void destroy_window();

    ChildProcess &process()
    {
        return program;
    }
    // The program's standard error so far, for messages.
    std::string program_messages() const;

  private:
    void move_inside(int x, int y);

    const XServer &x;
    std::string name;
    std::string path;
    std::string log;
    ChildProcess program;
    XWindow window = 0;
    WindowState window_at_start;
    std::time_t launched_at = 0;
    std::time_t window_found_at = 0;
};
