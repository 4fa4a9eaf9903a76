/*
 * Exercises the display layer through the global Screen surface and SDL's real event queue. The
 * pixel tests write through put_pixel and read back either through get_pixel or through a raw copy
 * of the surface, so that the two views check each other. The event test pushes hand-made events
 * and judges wait_key_or_quit by how many stay queued. The flip test gets its results through two
 * variables that its observer writes, and the failing open runs in a child process, which keeps
 * its damage away from the Screen used here.
 */
#include "support/screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reads the surface as one run of 800 * 600 words, which is right only while the pitch leaves no
// padding between rows. The vector owns its copy, so later drawing does not alter it.
std::vector<Color> copy_pixels()
{
    const auto *words = static_cast<const Color *>(Screen->pixels);
    return {words, words + SCREEN_WIDTH * SCREEN_HEIGHT};
}

TEST(OpenDisplay, GivesAnEightHundredBySixHundredThirtyTwoBitScreen)
{
    open_test_screen();
    ASSERT_NE(Screen, nullptr);
    EXPECT_EQ(Screen->w, SCREEN_WIDTH);
    EXPECT_EQ(Screen->h, SCREEN_HEIGHT);
    EXPECT_EQ(Screen->format->BitsPerPixel, 32);
    // The pitch is in bytes: 4 * 800 = 3200 means that row y starts at word 800 * y.
    EXPECT_EQ(Screen->pitch, 4 * SCREEN_WIDTH);
    EXPECT_EQ(white, SDL_MapRGB(Screen->format, 255, 255, 255));
    EXPECT_EQ(black, SDL_MapRGB(Screen->format, 0, 0, 0));
    EXPECT_NE(white, black);
}

TEST(PixelAccess, ClearedScreenIsWhiteAndPixelsHoldWhatWasWritten)
{
    fresh_white_screen();
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            ASSERT_EQ(get_pixel(x, y), white) << "at (" << x << ", " << y << ")";
        }
    }
    // Its bytes all differ, so a store that swapped or dropped one would show.
    const Color odd = 0x00123456;
    put_pixel(123, 456, odd);
    EXPECT_EQ(get_pixel(123, 456), odd);
}

// Each write must land on exactly one word: the one the row-major layout names.
TEST(PixelAccess, CornersAddressTheExpectedWords)
{
    struct Case {
        int x;
        int y;
        int word;
    };
    // The word is y * 800 + x, so (799, 599) gives 479200 + 799 = 479999. The words 799 and 800
    // are neighbours in memory but lie on different rows, which catches a wrong row step.
    const Case cases[] = {
        {0, 0, 0},
        {799, 0, 799},
        {0, 1, 800},
        {799, 599, SCREEN_WIDTH * SCREEN_HEIGHT - 1},
        {0, 599, SCREEN_WIDTH * (SCREEN_HEIGHT - 1)},
    };
    for (const Case &c : cases) {
        fresh_white_screen();
        const std::vector<Color> before = copy_pixels();
        const Color colour = 0x00abcdef;
        put_pixel(c.x, c.y, colour);
        const std::vector<Color> after = copy_pixels();
        for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) {
            if (i == c.word) {
                EXPECT_EQ(after[i], colour) << "(" << c.x << ", " << c.y << ")";
            } else {
                // Stops at the first stray word, as one bad write could otherwise report thousands
                // of failures.
                ASSERT_EQ(after[i], before[i]) << "(" << c.x << ", " << c.y << ") also changed word " << i;
            }
        }
        EXPECT_EQ(get_pixel(c.x, c.y), colour);
    }
}

// SDL_PushEvent takes a non-const pointer, hence the copy. A failed ASSERT here returns from this
// helper only, so the caller still has to check the queue length.
void push_event(const SDL_Event &event)
{
    SDL_Event copy = event;
    ASSERT_EQ(SDL_PushEvent(&copy), 0);
}

SDL_Event key_event(Uint8 type, SDLKey key)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event mouse_button_event(Uint8 type)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    event.button.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = 10;
    event.button.y = 20;
    return event;
}

SDL_Event motion_event()
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_MOUSEMOTION;
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.x = 30;
    event.motion.y = 40;
    return event;
}

SDL_Event quit_event()
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_QUIT;
    return event;
}

// Counts the events left in SDL's queue without removing them.
int queued_events()
{
    // Peeking does not collect pending input by itself, so it is pumped into the queue first.
    SDL_PumpEvents();
    SDL_Event events[64];
    // The result is capped at 64, the size of the array.
    return SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_ALLEVENTS);
}

// Empties the queue of leftovers, so that a case's counts cover just the events it pushes.
void drain_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
}

// The wait ends at the first key press or quit event; everything queued before it is consumed and
// everything after it stays queued for the next wait.
TEST(WaitKeyOrQuit, EndsOnlyAtAKeyPressOrAQuit)
{
    open_test_screen();
    struct Case {
        const char *name;
        SDL_Event ender;
    };
    const Case cases[] = {
        {"key press", key_event(SDL_KEYDOWN, SDLK_SPACE)},
        {"quit", quit_event()},
    };
    for (const Case &c : cases) {
        drain_events();
        push_event(key_event(SDL_KEYUP, SDLK_a));
        push_event(mouse_button_event(SDL_MOUSEBUTTONDOWN));
        push_event(mouse_button_event(SDL_MOUSEBUTTONUP));
        push_event(motion_event());
        push_event(c.ender);
        push_event(key_event(SDL_KEYUP, SDLK_b));
        push_event(key_event(SDL_KEYDOWN, SDLK_RETURN));
        // Four events that must not end the wait, the ender and two more make 7. The first wait
        // should take 5 and leave 2; the second takes the release of b and the press of Return,
        // leaving 0.
        ASSERT_EQ(queued_events(), 7) << c.name;

        wait_key_or_quit();
        EXPECT_EQ(queued_events(), 2) << c.name << ": the wait must stop at its first key press or quit";

        wait_key_or_quit();
        EXPECT_EQ(queued_events(), 0) << c.name << ": the key press after a release ends the next wait";
    }
}

// The observer has no parameters or result, so it reports through these. The test resets the count
// before its first flip.
int observed_flips = 0;
Color observed_pixel = 0;

void observe_flip()
{
    ++observed_flips;
    observed_pixel = get_pixel(5, 7);
}

// The observer hears of every flip once, after it, with the Screen's pixels as they were drawn; after
// it is taken away flips are silent again.
TEST(FlipScreen, TellsTheFlipObserverOfEachFlip)
{
    fresh_white_screen();
    observed_flips = 0;
    flip_screen();
    EXPECT_EQ(observed_flips, 0) << "no observer is set at start-up";

    set_flip_observer(observe_flip);
    for (int k = 1; k <= 3; ++k) {
        // Gives 0x00010203, 0x00020406 and 0x00030609, so a pixel left over from the flip before
        // cannot pass.
        const Color colour = 0x00010203 * static_cast<Color>(k);
        put_pixel(5, 7, colour);
        flip_screen();
        EXPECT_EQ(observed_flips, k);
        EXPECT_EQ(observed_pixel, colour) << "flip " << k;
        EXPECT_EQ(get_pixel(5, 7), colour) << "the Screen keeps its pixels across the flip";
    }

    // Also keeps flips in later tests of the same process from reaching observe_flip.
    set_flip_observer(nullptr);
    flip_screen();
    EXPECT_EQ(observed_flips, 3);
}

TEST(OpenDisplay, CaptionsTheWindowWithTheProgramName)
{
    open_test_screen();
    char *title = nullptr;
    char *icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "test");
}

TEST(OpenDisplayDeathTest, UnknownVideoDriverGivesOneLineAndStatusOne)
{
    // This style runs the test binary afresh for the child instead of continuing in a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // SDL is shut down and Screen cleared so that open_display starts anew with the unknown
    // driver. The pattern is matched against standard error and wants the name passed to
    // open_display at its front.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
            SDL_Quit();
            Screen = nullptr;
            open_display("probe");
        },
        testing::ExitedWithCode(1), "^probe: cannot open the display: .+\n$");
}

} // namespace
