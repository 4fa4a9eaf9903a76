// The panel and the keyboard in a real window: the grid changes only when the person changes it.
// Leaving an offset entry untouched, Ctrl+Z with an entry focused, the wheel over the panel, Page Up
// from a preset, and quitting while a picture is on its way. Every step waits on what the explorer
// reports (the command it copies, the frames it shows, its end), never on a delay.
#include "explorer_paths.h"
#include "explorer_session.h"
#include "support/image.h"
#include "support/process.h"
#include "support/test_folders.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <initializer_list>

namespace {

// Upper bounds in seconds, not delays: each wait returns as soon as its report arrives, so only a
// failing run uses up the limit.
constexpr double START_TIME_LIMIT = 60;
constexpr double FRAME_TIME_LIMIT = 60;
constexpr double EXIT_TIME_LIMIT = 30;

// XTest buttons act wherever the pointer is, so the move has to come first. The coordinates are
// those of the screen; callers convert from the window with the session's screen_x functions.
void click_at(Display *display, int x, int y)
{
    move_pointer(display, x, y);
    pointer_button(display, 1, true);
    pointer_button(display, 1, false);
}

// Ctrl+Shift+C: the command of the grid as it is now, once every earlier input was handled.
std::string copied_command(ExplorerSession &session, Display *display)
{
    chord(display, {"Control_L", "Shift_L"}, "c");
    std::string line;
    std::string error;
    EXPECT_TRUE(session.wait_for_line("copied", FRAME_TIME_LIMIT, line, error)) << error;
    return line;
}

// Every word gets a space after it, the last one too, so a search for "--families 6 " matches the
// whole value and not the beginning of 60.
std::string tiling_command_text(const FrameReport &frame)
{
    std::string text;
    for (const std::string &word : frame.command) {
        text += word + " ";
    }
    return text;
}

// What the steps of one test share: the server its sessions run against, the folder for their
// files, and the message of the step that failed. Sessions are local to the test bodies, so they
// are destroyed before the server is.
struct Window {
    XServer server;
    std::string scratch;
    std::string error;
};

// Returns only after the first picture has settled, so that whatever a test sees later comes from
// its own input. On failure window.error holds the reason. A test that must act before the first
// picture calls session.start directly.
bool start_window(Window &window, ExplorerSession &session, const std::vector<std::string> &arguments)
{
    if (!session.start(arguments, START_TIME_LIMIT, window.error)) {
        return false;
    }
    FrameReport frame;
    return session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, window.error);
}

// Each test gets a fresh server of its own. A failed assertion in SetUp keeps the test body from
// running, so the bodies can use the display without checking it.
class ExplorerControls : public testing::Test {
  protected:
    void SetUp() override
    {
        window.scratch = current_test_folder(SCRATCH_FOLDER);
        ASSERT_TRUE(window.server.start(window.scratch + "/xvfb.log", window.error)) << window.error;
    }
    Window window;
};

// Clicks into an offset entry, leaves it with Tab and expects the same command as before. The
// first case carries a tiny offset, 0.0000004, which must come back as 4e-07; the second must stay
// a seed instead of turning into a list of offsets.
TEST_F(ExplorerControls, LeavingAnEntryUntouchedKeepsTheOffsetAndItsForm)
{
    struct Case {
        std::vector<std::string> arguments;
        // The space at the end is part of the match: it shows that nothing was appended to the
        // last value.
        const char *kept; // in the copied command
    };
    for (const Case &c :
         {Case{{"--offsets", "0.3,0.2,0.0000004,0.8,0.4"}, "--offsets 0.3,0.2,4e-07,0.8,0.4 "},
          Case{{"--random-offsets", "2"}, "--random-offsets 2 "}}) {
        // A new session for each case on the same server; the close at the end of the round makes
        // sure the earlier window is gone before the next one is clicked.
        ExplorerSession session(window.server, EXPLORER_PATH, window.scratch);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--size", "320x240", "--edge", "25"});
        ASSERT_TRUE(start_window(window, session, arguments)) << window.error;
        Display *display = window.server.display();
        AreaPlace entry;
        ASSERT_TRUE(session.place("offset-entry-2", entry));
        click_at(display, session.screen_x_of(entry, 0.5), session.screen_y_of(entry, 0.5));
        press(display, "Tab");
        const std::string command = copied_command(session, display);
        EXPECT_NE(command.find(c.kept), std::string::npos) << command;
        // Looking for a missing line is sound only at this point: the copy was answered after the
        // click and the Tab, so a request they had caused would already be among the messages.
        EXPECT_EQ(session.messages().find("trace: request generation=2"), std::string::npos)
            << "a new picture was asked for";
        send_close_request(display, session.window());
        EXPECT_TRUE(session.process().wait_ended(EXIT_TIME_LIMIT));
    }
}

// Raises the families from 5 to 6, then presses Ctrl+Z while an entry has the focus. The grid must
// go back to 5, which shows that the key reached the window's undo and was not used up by the
// entry.
TEST_F(ExplorerControls, CtrlZInAnEntryUndoesTheGrid)
{
    ExplorerSession session(window.server, EXPLORER_PATH, window.scratch);
    ASSERT_TRUE(start_window(window, session, {"--preset", "penrose", "--size", "320x240", "--edge", "25"}))
        << window.error;
    Display *display = window.server.display();
    // The middle of the 320 x 240 view, so the pointer is over the picture when the key is
    // pressed.
    move_pointer(display, session.screen_x(160), session.screen_y(120));
    press(display, "Page_Up");
    FrameReport frame;
    ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, window.error)) << window.error;
    // Confirms that the edit took place; without it, the 5 families expected after Ctrl+Z could
    // simply be the starting state.
    ASSERT_NE(tiling_command_text(frame).find("--families 6 "), std::string::npos);

    // The place is looked up after the edit has settled, so that the click goes by the panel with
    // six families.
    AreaPlace entry;
    ASSERT_TRUE(session.place("offset-entry-1", entry));
    click_at(display, session.screen_x_of(entry, 0.5), session.screen_y_of(entry, 0.5));
    chord(display, {"Control_L"}, "z");
    ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, window.error)) << window.error;
    EXPECT_NE(tiling_command_text(frame).find("--families 5 "), std::string::npos)
        << "the window undid the edit";
    // Return in the entry, which was not typed into, changes nothing.
    click_at(display, session.screen_x_of(entry, 0.5), session.screen_y_of(entry, 0.5));
    press(display, "Return");
    const std::string command = copied_command(session, display);
    // The preset's five offsets in full. The space after 0.35 rules out a sixth one left over from
    // the undone edit.
    EXPECT_NE(command.find("--offsets 0.12,0.31,0.27,0.43,0.35 "), std::string::npos) << command;
    send_close_request(display, session.window());
    EXPECT_TRUE(session.process().wait_ended(EXIT_TIME_LIMIT));
}

// A window tall enough for the whole panel, so the panel has nothing to scroll and the sliders
// would take the wheel.
TEST_F(ExplorerControls, TheWheelOverThePanelScrollsItAndMovesNoSlider)
{
    // The seed serves as the witness: a slider that moved would change one offset, and
    // "--random-offsets 2" could no longer describe the grid.
    ExplorerSession session(window.server, EXPLORER_PATH, window.scratch);
    ASSERT_TRUE(start_window(window, session, {"--random-offsets", "2", "--size", "480x620", "--edge", "25"}))
        << window.error;
    Display *display = window.server.display();
    AreaPlace slider;
    ASSERT_TRUE(session.place("offset-slider-4", slider));
    move_pointer(display, session.screen_x_of(slider, 0.5), session.screen_y_of(slider, 0.5));
    for (int notch = 0; notch < 5; ++notch) {
        // Button 5 is one notch of the wheel downwards in X, and a notch is a press with its
        // release.
        pointer_button(display, 5, true);
        pointer_button(display, 5, false);
    }
    const std::string command = copied_command(session, display);
    EXPECT_NE(command.find("--random-offsets 2 "), std::string::npos) << command;
    EXPECT_EQ(session.messages().find("trace: request generation=2"), std::string::npos)
        << "a new picture was asked for";
    send_close_request(display, session.window());
    EXPECT_TRUE(session.process().wait_ended(EXIT_TIME_LIMIT));
}

// Page Up on the five-family preset must keep the five offsets as they are and append one. The
// expected text ends in a comma after 0.35, so a sixth value has to follow, but the test does not
// fix which.
TEST_F(ExplorerControls, PageUpFromAPresetKeepsItsOffsetsAndAddsAGenericOne)
{
    ExplorerSession session(window.server, EXPLORER_PATH, window.scratch);
    ASSERT_TRUE(start_window(window, session, {"--preset", "penrose", "--size", "320x240", "--edge", "20"}))
        << window.error;
    Display *display = window.server.display();
    move_pointer(display, session.screen_x(160), session.screen_y(120));
    press(display, "Page_Up");
    FrameReport frame;
    ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, window.error)) << window.error;
    const std::string command = tiling_command_text(frame);
    EXPECT_NE(command.find("--families 6 --offsets 0.12,0.31,0.27,0.43,0.35,"), std::string::npos) << command;
    // The added offset must also leave the frame with no singular points reported, which the text
    // of the command alone would not show.
    EXPECT_EQ(frame.singular, 0) << command;
    send_close_request(display, session.window());
    EXPECT_TRUE(session.process().wait_ended(EXIT_TIME_LIMIT));
}

// Tabbed back from the seed to "All equal", Space is still the walk's: it plays, the offsets stay.
TEST_F(ExplorerControls, SpaceOnAFocusedButtonPlaysTheWalk)
{
    ExplorerSession session(window.server, EXPLORER_PATH, window.scratch);
    ASSERT_TRUE(start_window(window, session, {"--offsets", "0.1,0.2,0.3,0.4,0.45", "--size", "320x240"}))
        << window.error;
    Display *display = window.server.display();
    AreaPlace seed;
    ASSERT_TRUE(session.place("seed", seed));
    click_at(display, session.screen_x_of(seed, 0.2), session.screen_y_of(seed, 0.5));
    chord(display, {"Shift_L"}, "Tab"); // the Random button
    chord(display, {"Shift_L"}, "Tab"); // All equal
    press(display, "space");
    std::string status;
    std::string error;
    bool playing = false;
    // Other status lines may come before the one that tells of the walk, so lines are read until
    // "construction " turns up. A wait that fails ends the loop too, and its error is printed by
    // the check below.
    while (!playing && session.wait_for_line("status", FRAME_TIME_LIMIT, status, error)) {
        playing = status.find("construction ") != std::string::npos;
    }
    EXPECT_TRUE(playing) << error;
    press(display, "space"); // pause it again
    // The five starting offsets all differ, so if Space had pressed the focused "All equal"
    // button, the copied command would show it.
    const std::string command = copied_command(session, display);
    EXPECT_NE(command.find("--offsets 0.1,0.2,0.3,0.4,0.45 "), std::string::npos) << command;
    send_close_request(display, session.window());
    EXPECT_TRUE(session.process().wait_ended(EXIT_TIME_LIMIT));
}

// A --size the renderer takes but no screen shows: the window fits the screen and says so.
TEST_F(ExplorerControls, ASizeLargerThanTheScreenIsCutToIt)
{
    ExplorerSession session(window.server, EXPLORER_PATH, window.scratch);
    ASSERT_TRUE(start_window(window, session, {"--size", "32768x200", "--edge", "20"})) << window.error;
    // Only the width is too large: 32768 against a screen of 1024, while the height of 200 fits.
    // The test asks for an upper bound, not an exact width, since the panel needs room as well.
    EXPECT_LE(session.area().width, X_SCREEN_WIDTH);
    EXPECT_NE(session.messages().find("--size 32768x200 does not fit on the screen: the view is "),
              std::string::npos)
        << session.messages();
    EXPECT_EQ(session.messages().find("CRITICAL"), std::string::npos) << session.messages();
    send_close_request(window.server.display(), session.window());
    EXPECT_TRUE(session.process().wait_ended(EXIT_TIME_LIMIT));
}

// Ctrl+Q while the picture of an edit is still being made: the window goes first, the picture after.
TEST_F(ExplorerControls, QuittingWhileAPictureIsOnItsWayEndsCleanly)
{
    // Where the quit falls within the making of the picture varies from run to run, so one pass
    // would prove little; ten give the orders of events a chance to differ.
    for (int run = 0; run < 10; ++run) {
        ExplorerSession session(window.server, EXPLORER_PATH, window.scratch);
        // No settled frame is awaited here, unlike in the other tests: 30 families at 800 x 600
        // keep the program busy, and the keys are to arrive during that work.
        ASSERT_TRUE(session.start({"--families", "30", "--size", "800x600"}, START_TIME_LIMIT, window.error))
            << window.error;
        Display *display = window.server.display();
        move_pointer(display, session.screen_x(400), session.screen_y(300));
        press(display, "Page_Up");
        chord(display, {"Control_L"}, "q");
        ASSERT_TRUE(session.process().wait_ended(EXIT_TIME_LIMIT)) << "run " << run;
        const int status = session.process().status();
        // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first. An end
        // by a signal fails the check, as does any code but 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "run " << run << ": " << session.process().describe_status();
        // Everything it wrote, up to its end.
        std::string line;
        // No such line is expected, so the wait goes on reading until the program's output ends,
        // and its failure is the wanted result. Only then is messages() complete enough to search
        // for what must not be there.
        std::string error;
        EXPECT_FALSE(session.wait_for_line("no-such-line", EXIT_TIME_LIMIT, line, error));
        EXPECT_EQ(session.messages().find("CRITICAL"), std::string::npos) << session.messages();
        // The wording of the undefined behaviour sanitizer's reports, which a program can print
        // and still exit with 0.
        EXPECT_EQ(session.messages().find("runtime error"), std::string::npos) << session.messages();
    }
}

// Tells the format from the first bytes of the content, independent of the file's name. An empty
// file fails, as both starts in use have characters in them.
bool starts_with_bytes(const std::string &path, const std::string &start)
{
    return read_file(path).starts_with(start);
}

// Three exports in one session, with the SVG filter as the starting choice: a name without suffix
// takes the filter's, an unknown suffix is refused, and a known one decides the format itself.
TEST_F(ExplorerControls, ExportTakesTheFormatOfTheFilterOrOfTheNamesSuffix)
{
    ExplorerSession session(window.server, EXPLORER_PATH, window.scratch);
    // -o names the dialog's first name and so its filter: SVG.
    ASSERT_TRUE(start_window(window, session,
                             {"--preset", "penrose", "--size", "480x360", "--edge", "25", "-o", "start.svg"}))
        << window.error;
    Display *display = window.server.display();
    const std::string folder = window.scratch;

    std::string status = export_through_dialog(session, display, START_TIME_LIMIT, folder + "/exp2");
    // The typed name was "exp2"; the status must name the file with the suffix added.
    EXPECT_NE(status.find("exported " + folder + "/exp2.svg"), std::string::npos) << status;
    EXPECT_TRUE(starts_with_bytes(folder + "/exp2.svg", "<?xml")) << "an SVG drawing by the filter";

    // The filter must not step in for a suffix that is present but unknown: the export is refused,
    // and no SVG is written under a .jpg name.
    status = export_through_dialog(session, display, START_TIME_LIMIT, folder + "/exp3.jpg");
    EXPECT_NE(status.find("not exported: -o " + folder + "/exp3.jpg: expected a name ending in"),
              std::string::npos)
        << status;
    EXPECT_TRUE(read_file(folder + "/exp3.jpg").empty()) << "nothing written for an unknown suffix";

    status = export_through_dialog(session, display, START_TIME_LIMIT, folder + "/exp4.pdf");
    EXPECT_NE(status.find("exported " + folder + "/exp4.pdf"), std::string::npos) << status;
    EXPECT_TRUE(starts_with_bytes(folder + "/exp4.pdf", "%PDF"))
        << "a PDF by the suffix, whatever the filter";
    send_close_request(display, session.window());
    EXPECT_TRUE(session.process().wait_ended(EXIT_TIME_LIMIT));
}

// Side by side, the file is the window's drawing area as it shows it (the divider apart): the grid
// half and the tiling half.
TEST_F(ExplorerControls, ExportOfSideBySideIsWhatTheWindowShows)
{
    // The odd width leaves equal halves: 481 columns are 240 for the grid, one for the divider and
    // 240 for the tiling.
    ExplorerSession session(window.server, EXPLORER_PATH, window.scratch);
    ASSERT_TRUE(start_window(window, session, {"--preset", "penrose", "--size", "481x300", "--edge", "25"}))
        << window.error;
    Display *display = window.server.display();
    move_pointer(display, session.screen_x(100), session.screen_y(100));
    press(display, "5");
    FrameReport frame;
    ASSERT_TRUE(session.wait_for_settled_frame(FRAME_TIME_LIMIT, frame, window.error)) << window.error;
    // Parks the pointer in the screen's last corner, away from the view, so that nothing drawn for
    // its position gets into the capture.
    move_pointer(display, X_SCREEN_WIDTH - 1, X_SCREEN_HEIGHT - 1);
    Image shown;
    // Captured before the export, because the dialog opens its own window and could cover the
    // area.
    ASSERT_TRUE(session.capture_area(shown, window.error)) << window.error;

    const std::string path = window.scratch + "/side.png";
    const std::string status = export_through_dialog(session, display, START_TIME_LIMIT, path);
    ASSERT_NE(status.find("exported " + path), std::string::npos) << status;
    Image file;
    ASSERT_TRUE(read_png(path, file, window.error)) << window.error;
    // Both sizes are asserted, not just expected: the loop below runs over the window's width and
    // height and reads the file at the same positions.
    ASSERT_EQ(file.width, shown.width);
    ASSERT_EQ(file.height, shown.height);
    // For a width of 481 this is column 240, which leaves 0 to 239 and 241 to 480 to be compared.
    const int divider = (shown.width - 1) / 2;
    long differing = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            // The mask drops the top byte and leaves the three colour channels, so 0xff336699 and
            // 0x00336699 count as equal.
            if (x != divider && (file.at(x, y) & 0xffffffu) != (shown.at(x, y) & 0xffffffu)) {
                ++differing;
            }
        }
    }
    EXPECT_EQ(differing, 0) << "pixels of the export that differ from the window's";
    send_close_request(display, session.window());
    EXPECT_TRUE(session.process().wait_ended(EXIT_TIME_LIMIT));
}

} // namespace
