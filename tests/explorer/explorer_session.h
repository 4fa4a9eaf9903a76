// One run of multigrid_explorer in a private X server, read through the timing and state lines it
// prints on standard error when MULTIGRID_EXPLORER_TRACE is set: the tests wait on what the program
// reports instead of sleeping.
#pragma once

#include "support/image.h"
#include "support/process.h"
#include "x_server.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// "trace: frame ..." of a picture shown on screen.
struct FrameReport {
    unsigned long long generation = 0;
    long rhombi = 0;
    long singular = 0;
    double input_to_frame_ms = 0;
    std::vector<std::string> command; // the multigrid_render words that draw the same picture
};

struct AreaPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class ExplorerSession {
  public:
    ExplorerSession(const XServer &server, std::string program_path, std::string scratch_folder)
        : x(server), path(std::move(program_path)), scratch(std::move(scratch_folder))
    {
    }
    ~ExplorerSession();

    // Starts the explorer with the arguments and waits for its first frame and window.
    bool start(const std::vector<std::string> &arguments, double seconds, std::string &error);

    // Waits until the picture on screen is the newest one asked for and nothing new is asked for a
    // moment; the frame's report.
    bool wait_for_settled_frame(double seconds, FrameReport &frame, std::string &error);
    // Waits for a "trace: <kind> ..." line after the ones already read; its text after the kind.
    bool wait_for_line(const std::string &kind, double seconds, std::string &line, std::string &error);

    // The drawing area's pixels as shown now.
    bool capture_area(Image &image, std::string &error);
    const AreaPlace &area() const
    {
        return area_place;
    }
    XWindow window() const
    {
        return window_id;
    }
    // Where a control the explorer named in a "trace: place" line is (window coordinates); false
    // when it named none so.
    bool place(const std::string &name, AreaPlace &where) const;
    // Screen coordinates of a point of a control, given as fractions of its width and height.
    int screen_x_of(const AreaPlace &where, double fraction) const;
    int screen_y_of(const AreaPlace &where, double fraction) const;
    // Window coordinates of a point of the area, on the screen.
    int screen_x(double area_x) const;
    int screen_y(double area_y) const;

    ChildProcess &process()
    {
        return program;
    }
    // Everything the program wrote on standard error so far.
    const std::string &messages() const
    {
        return text;
    }

  private:
    // Reads what is there within seconds; false at end of output with nothing new.
    bool read_more(double seconds);
    // The next complete line not yet looked at, or false.
    bool next_line(std::string &line);

    const XServer &x;
    std::string path;
    std::string scratch;
    ChildProcess program;
    int error_stream = -1;
    std::string text;
    std::size_t read_up_to = 0;
    unsigned long long last_request = 0;
    FrameReport last_frame;
    bool have_frame = false;
    double last_activity = 0;
    XWindow window_id = 0;
    AreaPlace area_place;
    std::map<std::string, AreaPlace> places;
};

// Presses (down) or releases a pointer button through XTest, flushed: a drag is a press, moves and a
// release.
void pointer_button(Display *display, unsigned button, bool down);

// Types text through XTest key by key, with Shift where the character needs it (letters, digits and
// / . _ - only: enough for a file path).
void type_text(Display *display, const std::string &text);

// Whether the X input focus is in the window (on it or on one of its children): without a window
// manager a new window takes the keyboard only when it asks for it.
bool has_keyboard(Display *display, XWindow window);

// The window's X11 class (WM_CLASS, its second part), or "".
std::string window_class(Display *display, XWindow window);

// A key pressed and released through XTest; the same with modifiers held.
void press(Display *display, const char *key);
void chord(Display *display, std::initializer_list<const char *> modifiers, const char *key);

// The explorer's export dialog when it is on screen, else 0.
XWindow shown_dialog(Display *display);

// Ctrl+S, then the name's base typed over the proposed one and Return, typed again until the dialog
// takes it, and the whole export again until its status names the file: that status line (exported
// or refused), or "" when none came within seconds. The dialog must open in the name's folder: that
// of the last export or -o, else the explorer's own (the session's scratch folder).
std::string export_through_dialog(ExplorerSession &session, Display *display, double seconds,
                                  const std::string &name);

// The environment that runs GTK headless, the same on every machine.
std::vector<std::string> headless_gtk_environment(const std::string &display);

// Parses "x,y,width,height".
AreaPlace parse_place(const std::string &text);

// Parses a frame line's fields; false when it is not one.
bool parse_frame(const std::string &line, FrameReport &frame);
