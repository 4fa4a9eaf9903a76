/*
 * Runs the explorer program as a child on an X display, works it with synthetic keys and buttons,
 * and learns from its trace lines what it did. start() joins the child's output and errors in one
 * pipe; read_more() appends what arrives to one growing text, and next_line() takes whole lines
 * from it in order, noting the newest request, frame and named places on the way. The waits loop
 * over these two until their condition or deadline. A line is taken once: what one wait passes
 * over, the next does not see. Captures and screen positions need a successful start() first.
 */
#include "explorer_session.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// After the newest picture is on screen, this long without a new request means the input is done.
constexpr double QUIET_SECONDS = 0.4;

// Finds " name=" with the blank in front, so a name is not found at the tail of a longer one; the
// field must therefore not open the line. From "trace: frame generation=3 rhombi=40", rhombi gives
// "40". A missing field gives "".
std::string field(const std::string &line, const std::string &name)
{
    const std::string key = " " + name + "=";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t start = at + key.size();
    // The command is the last field and runs to the end of the line.
    if (name == "command") {
        return line.substr(start);
    }
    // For the last field find() gives npos, and npos - start is still longer than the rest, so
    // substr() stops at the end of the line.
    return line.substr(start, line.find(' ', start) - start);
}

std::vector<std::string> split_words(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

} // namespace

// XSync waits until the server has handled the event, so a step that follows finds the button
// already in its new state.
void pointer_button(Display *display, unsigned button, bool down)
{
    XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
    XSync(display, False);
}

void type_text(Display *display, const std::string &text)
{
    const KeyCode shift = XKeysymToKeycode(display, XStringToKeysym("Shift_L"));
    for (const char character : text) {
        // XStringToKeysym takes the names of keysyms, not characters. Letters and digits are their
        // own names; the four signs below have to be translated, and any other sign needs a line
        // here before it can be typed.
        std::string name(1, character);
        name = character == '/'   ? "slash"
               : character == '.' ? "period"
               : character == '_' ? "underscore"
               : character == '-' ? "minus"
                                  : name;
        const KeySym symbol = XStringToKeysym(name.c_str());
        const KeyCode code = XKeysymToKeycode(display, symbol);
        // A character that is not the key's first symbol needs Shift.
        const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
        if (shifted) {
            XTestFakeKeyEvent(display, shift, True, CurrentTime);
        }
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shifted) {
            XTestFakeKeyEvent(display, shift, False, CurrentTime);
        }
        XSync(display, False);
    }
}

std::vector<std::string> headless_gtk_environment(const std::string &display)
{
    // The cairo renderer without GL, no accessibility helper process (it can outlive the program and
    // hold its output open), the X11 back end.
    return child_environment({"DISPLAY=" + display, "GSK_RENDERER=cairo", "GDK_DEBUG=gl-disable",
                              "GTK_A11Y=none", "GDK_BACKEND=x11", "MULTIGRID_EXPLORER_TRACE=1",
                              "NO_AT_BRIDGE=1"});
}

// Leaves the frame untouched and gives false for a line of another kind or one without a
// generation. The three other numbers must be there in a frame line: stol and stod throw on the
// empty text of a missing field.
bool parse_frame(const std::string &line, FrameReport &frame)
{
    if (!line.starts_with("trace: frame ")) {
        return false;
    }
    const std::string generation = field(line, "generation");
    if (generation.empty()) {
        return false;
    }
    frame.generation = std::stoull(generation);
    frame.rhombi = std::stol(field(line, "rhombi"));
    frame.singular = std::stol(field(line, "singular"));
    frame.input_to_frame_ms = std::stod(field(line, "input_to_frame_ms"));
    frame.command = split_words(field(line, "command"));
    return true;
}

// Reads "x,y,width,height", as in "12,40,400,300"; the characters between the numbers are skipped
// without a look at them.
AreaPlace parse_place(const std::string &text)
{
    AreaPlace where;
    std::istringstream in(text);
    char comma = 0;
    in >> where.x >> comma >> where.y >> comma >> where.width >> comma >> where.height;
    return where;
}

ExplorerSession::~ExplorerSession()
{
    // The program is stopped before the pipe's reading end is closed; the other way round, its
    // last writes would meet a broken pipe.
    program.stop(5.0);
    // What the program reported, for a look after a failure.
    std::ofstream(scratch + "/explorer.log") << text;
    if (error_stream >= 0) {
        close(error_stream);
    }
}

// Waits for at least one more byte and tells whether any came. False may mean a quiet program or
// one that has ended, so the callers ask program.ended() as well. The text is not trimmed:
// read_up_to stays valid, and error messages can quote the whole of it.
bool ExplorerSession::read_more(double seconds)
{
    const std::size_t before = text.size();
    read_at_least(error_stream, text, before + 1, seconds);
    return text.size() > before;
}

bool ExplorerSession::next_line(std::string &line)
{
    const std::size_t end = text.find('\n', read_up_to);
    // A line without its newline yet stays in the text until the rest has arrived.
    if (end == std::string::npos) {
        return false;
    }
    line = text.substr(read_up_to, end - read_up_to);
    read_up_to = end + 1;
    if (line.starts_with("trace: request generation=")) {
        // 26 is the length of the prefix just matched, and 13 that of "trace: place " below. A
        // request or a frame also restarts the quiet time, counted from when its line is read.
        last_request = std::stoull(line.substr(26));
        last_activity = now_seconds();
    }
    if (line.starts_with("trace: place ")) {
        const std::size_t equals = line.find('=');
        places[line.substr(13, equals - 13)] = parse_place(line.substr(equals + 1));
    }
    FrameReport frame;
    // Parsed into a frame of its own, so that other lines leave the last one as it was.
    if (parse_frame(line, frame)) {
        last_frame = frame;
        have_frame = true;
        last_activity = now_seconds();
    }
    return true;
}

bool ExplorerSession::start(const std::vector<std::string> &arguments, double seconds, std::string &error)
{
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return false;
    }
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const bool started =
        program.start(argv, headless_gtk_environment(x.name()),
                      ChildStreams{.input = -1, .output = pipe_ends[1], .error = pipe_ends[1]}, error,
                      ChildSetup{.working_folder = scratch});
    // The child has its own copy of the writing end. This one must go, whether the start succeeded
    // or not, or the pipe would never report its end. The reading end is stored at once, so the
    // destructor closes it after a failure too.
    close(pipe_ends[1]);
    error_stream = pipe_ends[0];
    if (!started) {
        return false;
    }
    std::string ready;
    if (!wait_for_line("ready", seconds, ready, error)) {
        return false;
    }
    // A title has blanks in it, so field() would cut it short: it is taken as what lies between
    // "title=" and " area=". The window is then looked for under that title.
    const std::size_t area_at = ready.find(" area=");
    const std::string title =
        ready.starts_with("title=") && area_at != std::string::npos ? ready.substr(6, area_at - 6) : "";
    area_place = parse_place(field(ready, "area"));
    window_id = find_window(x.display(), title);
    if (window_id == 0) {
        error = "no window named \"" + title + "\"";
        return false;
    }
    return true;
}

bool ExplorerSession::wait_for_line(const std::string &kind, double seconds, std::string &line,
                                    std::string &error)
{
    const std::string prefix = "trace: " + kind + " ";
    const double deadline = now_seconds() + seconds;
    for (;;) {
        std::string next;
        // Lines already read are gone through first, so a line that came earlier is found even
        // with no time left. Those of other kinds are used up on the way, though next_line() has
        // noted what they report.
        while (next_line(next)) {
            if (next.starts_with(prefix)) {
                line = next.substr(prefix.size());
                return true;
            }
        }
        if (now_seconds() > deadline) {
            error = "no \"" + prefix + "\" line within " + std::to_string(seconds) +
                    " s; the program wrote:\n" + text;
            return false;
        }
        // Waits in slices of at most 0.1 s. The end of the program counts only once nothing more
        // arrives, so its last lines are still searched.
        if (!read_more(std::min(0.1, deadline - now_seconds())) && program.ended()) {
            error = "the explorer ended (" + program.describe_status() + ") before \"" + prefix +
                    "\"; it wrote:\n" + text;
            return false;
        }
    }
}

bool ExplorerSession::wait_for_settled_frame(double seconds, FrameReport &frame, std::string &error)
{
    const double deadline = now_seconds() + seconds;
    // The quiet time starts with the call. Input sent just before may not have reached the program
    // yet, and the old picture, still the newest one asked for, would otherwise pass as settled at
    // once. A success thus takes at least QUIET_SECONDS.
    last_activity = now_seconds();
    for (;;) {
        std::string line;
        while (next_line(line)) {
        }
        const bool newest_shown = have_frame && last_frame.generation == last_request;
        if (newest_shown && now_seconds() - last_activity >= QUIET_SECONDS) {
            frame = last_frame;
            return true;
        }
        if (now_seconds() > deadline) {
            error = "the explorer did not settle on its newest picture (asked " +
                    std::to_string(last_request) + ", shown " + std::to_string(last_frame.generation) +
                    ") within " + std::to_string(seconds) + " s";
            return false;
        }
        if (!read_more(0.05) && program.ended()) {
            error = "the explorer ended (" + program.describe_status() + "); it wrote:\n" + text;
            return false;
        }
    }
}

bool ExplorerSession::capture_area(Image &image, std::string &error)
{
    Image whole;
    if (!capture_window(x.display(), window_id, whole)) {
        error = "cannot capture the explorer's window";
        return false;
    }
    // The place is the one reported at the start. It is checked against the window as captured
    // now, since the loop below reads the pixels without further tests.
    if (area_place.x < 0 || area_place.y < 0 || area_place.x + area_place.width > whole.width ||
        area_place.y + area_place.height > whole.height) {
        error = "the drawing area lies outside the window";
        return false;
    }
    image.width = area_place.width;
    image.height = area_place.height;
    image.pixels.clear();
    for (int y = 0; y < area_place.height; ++y) {
        for (int x_at = 0; x_at < area_place.width; ++x_at) {
            image.pixels.push_back(whole.at(area_place.x + x_at, area_place.y + y));
        }
    }
    return true;
}

// The window's position is asked for on each call, so a window that has moved is still hit.
// Fractions of a pixel are dropped: 10.7 becomes 10.
int ExplorerSession::screen_x(double area_x) const
{
    WindowState state;
    query_window(x.display(), window_id, state);
    return state.x + area_place.x + static_cast<int>(area_x);
}

int ExplorerSession::screen_y(double area_y) const
{
    WindowState state;
    query_window(x.display(), window_id, state);
    return state.y + area_place.y + static_cast<int>(area_y);
}

// Knows only the places in lines already taken by a wait; it reads nothing itself, and leaves
// where alone when the name is not among them.
bool ExplorerSession::place(const std::string &name, AreaPlace &where) const
{
    const auto found = places.find(name);
    if (found == places.end()) {
        return false;
    }
    where = found->second;
    return true;
}

// The fraction runs across the place: with a width of 80, 0.5 is 40 pixels in, while 1 is already
// the first pixel beyond it.
int ExplorerSession::screen_x_of(const AreaPlace &where, double fraction) const
{
    WindowState state;
    query_window(x.display(), window_id, state);
    return state.x + where.x + static_cast<int>(where.width * fraction);
}

int ExplorerSession::screen_y_of(const AreaPlace &where, double fraction) const
{
    WindowState state;
    query_window(x.display(), window_id, state);
    return state.y + where.y + static_cast<int>(where.height * fraction);
}

bool has_keyboard(Display *display, XWindow window)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // The focus may lie in a window inside the one asked about, so the search climbs from parent
    // to parent until it meets that window or the root. 0 and PointerRoot are answers that name no
    // window.
    while (focus != 0 && focus != PointerRoot) {
        if (focus == window) {
            return true;
        }
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, focus, &root, &parent, &children, &count) == 0) {
            return false;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root) {
            return false;
        }
        focus = parent;
    }
    return false;
}

std::string window_class(Display *display, XWindow window)
{
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return "";
    }
    // Copied before the two strings, which Xlib allocated, are given back.
    const std::string name = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

void press(Display *display, const char *key)
{
    key_event(display, key, true);
    key_event(display, key, false);
}

// The modifiers stay down around the whole press of the key and are released afterwards.
void chord(Display *display, std::initializer_list<const char *> modifiers, const char *key)
{
    for (const char *modifier : modifiers) {
        key_event(display, modifier, true);
    }
    press(display, key);
    for (const char *modifier : modifiers) {
        key_event(display, modifier, false);
    }
}

XWindow shown_dialog(Display *display)
{
    const XWindow dialog = find_window(display, "Export the view");
    WindowState state;
    // A dialog can exist without being on screen, so one that is not viewable counts as none.
    return dialog != 0 && query_window(display, dialog, state) && state.viewable ? dialog : 0;
}

// The dialog's name entry takes the focus some time after the dialog appears: a name typed before
// that is lost and no status comes, so the name is typed again until one does. Keys that reach the
// dialog while it is still settling can also be dropped from the middle of a name: only the base
// name is typed (the dialog opens in its folder), so a name cut short is still a file of that
// folder, and the export is made again until its status names the file.
std::string export_through_dialog(ExplorerSession &session, Display *display, double seconds,
                                  const std::string &name)
{
    const double deadline = now_seconds() + seconds;
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string base = name.substr(folder.size());
    // Both outcomes for the wanted name end the work, written or refused; the full path is
    // compared, though only its last part is typed.
    const auto names_it = [&name](const std::string &status) {
        return status.find("exported " + name) != std::string::npos ||
               status.find("not exported: -o " + name) != std::string::npos;
    };
    // With the blank after it this matches a file that was written, under any name; "not
    // exported:" has a colon there and does not match.
    const auto is_export = [](const std::string &status) {
        return status.find("exported ") != std::string::npos;
    };
    std::string status;
    std::string error;
    while (now_seconds() < deadline) {
        // A dialog left from the round before has to go first, or it would be taken for the new
        // one and receive Ctrl+S.
        while (shown_dialog(display) != 0 && now_seconds() < deadline) {
        }
        // Where the focus follows the pointer, the keys go to the window under it: first the
        // explorer's, later the dialog's.
        move_pointer(display, session.screen_x(10), session.screen_y(10));
        chord(display, {"Control_L"}, "s");
        XWindow dialog = 0;
        while (dialog == 0 && now_seconds() < deadline) {
            dialog = shown_dialog(display);
        }
        if (dialog == 0) {
            return "";
        }
        WindowState place;
        query_window(display, dialog, place);
        move_pointer(display, place.x + place.width / 2, place.y + place.height / 2);
        // Keys typed before the dialog takes the keyboard would reach the explorer's window.
        while (!has_keyboard(display, dialog) && now_seconds() < deadline) {
        }
        bool taken = false; // the dialog took a name and the export's status came
        while (!taken && now_seconds() < deadline) {
            // Selects what an earlier attempt left in the entry, so that the name typed next
            // replaces it and is not added to it.
            chord(display, {"Control_L"}, "a");
            type_text(display, base);
            press(display, "Return");
            // Once the dialog is gone the name was taken: its status comes, however long it takes.
            const double wait = shown_dialog(display) != 0 ? 1 : std::max(0.0, deadline - now_seconds());
            while (session.wait_for_line("status", wait, status, error)) {
                if (names_it(status)) {
                    return status;
                }
                if (is_export(status)) {
                    taken = true; // another name: the keys were cut short
                    break;
                }
            }
            // The dialog closed during the short wait, so it did take a name: the status is
            // awaited for the rest of the time. No more typing follows in this round, since the
            // keys would now reach the explorer's window.
            if (!taken && shown_dialog(display) == 0) {
                while (
                    session.wait_for_line("status", std::max(0.0, deadline - now_seconds()), status, error)) {
                    if (names_it(status)) {
                        return status;
                    }
                    if (is_export(status)) {
                        break;
                    }
                }
                taken = true;
            }
        }
    }
    // The time ran out without a status for the wanted name; the status of a file with a shortened
    // name is not passed on.
    return "";
}
