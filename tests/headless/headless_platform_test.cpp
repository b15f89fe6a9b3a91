// The headless platform's services: displays and their buffers, presenting,
// the cursor, the clock, textures, the faults a test puts on it,
// input scripts, files and the environment.
#include "platform/headless/headless_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake/faulty_platform.h"
#include "platform/soft/png_writer.h"

namespace cw::test {
namespace {

// Drives an in-memory platform through its public calls and then reads back pixels, counters and
// state, so no real window or screen is needed. Each platform is built from options that begin as
// quiet(), which turns off the echo of message boxes. A display must be open before a device can
// be had, and that device makes the textures; closing the display drops both. Tests of failures
// put a wrapper around the platform, set its fault knobs and check what the inner platform is left
// with. Time is virtual unless a test asks for the real clock, so timing results are exact
// numbers.
HeadlessOptions quiet() {
    HeadlessOptions o;
    o.echo_message_boxes = false;
    return o;
}

// --- displays ------------------------------------------------------------------------

TEST(HeadlessDisplay, WindowedDisplayNeedsTheWindowAndHasItsSize) {
    HeadlessPlatform hp(quiet());
    EXPECT_FALSE(hp.display_open_windowed(640, 352));  // no window yet
    hp.window_open(640, 352, "Chromaweave");
    EXPECT_EQ(hp.window_title(), "Chromaweave");
    EXPECT_EQ(hp.window_width(), 640);
    EXPECT_EQ(hp.window_height(), 352);
    // The window is centred on a 1920 x 1080 desktop: x is (1920 - 640) / 2 = 640 and y is (1080 -
    // 352) / 2 = 364. The pointer test further down relies on the same origin.
    EXPECT_EQ(hp.window_x(), (1920 - 640) / 2);
    EXPECT_EQ(hp.window_y(), (1080 - 352) / 2);
    ASSERT_TRUE(hp.display_open_windowed(640, 352));
    EXPECT_EQ(hp.display_kind(), HeadlessPlatform::DisplayKind::windowed);
    for (FrameView f : {hp.back_buffer(), hp.front_buffer()}) {
        EXPECT_EQ(f.width, 640);
        EXPECT_EQ(f.height, 352);
        // The pitch of a FrameView counts pixels, not bytes: 640 for a row of 640 pixels. A locked
        // texture's pitch counts bytes instead.
        EXPECT_EQ(f.pitch, 640);
    }
    EXPECT_TRUE(hp.cursor_visible());  // a window leaves the cursor to the program
}

TEST(HeadlessDisplay, PresentCopiesTheBackBufferAndClearFillsIt) {
    HeadlessPlatform hp(quiet());
    hp.window_open(4, 2, "t");
    ASSERT_TRUE(hp.display_open_windowed(4, 2));
    hp.display_clear(0xFF336699);  // the top byte is not part of the colour
    EXPECT_EQ(hp.back_buffer().at(3, 1), 0x336699u);
    EXPECT_EQ(hp.back_buffer().pixels[0], 0x336699u);
    EXPECT_EQ(hp.front_buffer().at(3, 1), 0u);  // not shown until presented
    hp.display_present();
    EXPECT_EQ(hp.front_buffer().at(3, 1), 0x336699u);
    EXPECT_EQ(hp.presents(), 1);
    // Clearing after the present must leave the shown picture alone. This holds because a windowed
    // present copies; the two buffers stay separate and neither changes its role.
    hp.display_clear(0);
    EXPECT_EQ(hp.front_buffer().at(0, 0), 0x336699u);
}

// In full screen the two buffers swap roles, so after each present the back buffer holds the
// picture shown before it. The colours trace this: red is presented over black, then green over
// red, and each time the older colour turns up in the back buffer.
TEST(HeadlessDisplay, FullScreenPresentFlipsAndTheDeviceDrawsIntoTheNewBackBuffer) {
    HeadlessPlatform hp(quiet());
    ASSERT_TRUE(hp.display_open_fullscreen(4, 2, 32, "t", 0, 0));
    hp.display_clear(0xFF0000);
    hp.display_present();
    EXPECT_EQ(hp.front_buffer().at(3, 1), 0xFF0000u);
    EXPECT_EQ(hp.back_buffer().at(3, 1), 0u);  // the picture shown before
    hp.display_clear(0x00FF00);
    hp.display_present();
    EXPECT_EQ(hp.front_buffer().at(0, 0), 0x00FF00u);
    EXPECT_EQ(hp.back_buffer().at(0, 0), 0xFF0000u);
    hp.display_clear(0);  // black over red: not taken for a buffer still black
    EXPECT_EQ(hp.back_buffer().at(0, 0), 0u);

    // After a flip the device's target is the other buffer, its viewport kept.
    ASSERT_TRUE(hp.display_device()->create());
    // The viewport covers columns 1 and 2 of both rows. The present that follows puts the black
    // buffer in front and the green one behind, so the blue clear must colour columns 1 and 2 of
    // the green buffer, leave columns 0 and 3 green, and not touch the black front. A device still
    // aimed at the old buffer would turn the front blue.
    hp.display_device()->set_viewport(Viewport{1, 0, 2, 2, 0.0f, 1.0f});
    hp.display_present();
    hp.display_device()->clear(1, 0x0000FF, 1.0f, 0);
    const FrameView back = hp.back_buffer();
    EXPECT_EQ(back.at(0, 0), 0x00FF00u);
    EXPECT_EQ(back.at(1, 0), 0x0000FFu);
    EXPECT_EQ(back.at(2, 1), 0x0000FFu);
    EXPECT_EQ(back.at(3, 1), 0x00FF00u);
    EXPECT_EQ(hp.front_buffer().at(1, 0), 0u);
}

// Two ways of filling the back buffer are mixed here: display_clear fills the whole frame, while
// the device's clear stays inside the viewport. Neither colour may be lost, whichever pixels the
// second clear reaches.
TEST(HeadlessDisplay, DisplayClearThenViewportClearLeavesBothColours) {
    HeadlessPlatform hp(quiet());
    ASSERT_TRUE(hp.display_open_fullscreen(5, 4, 32, "t", 0, 0));
    ASSERT_TRUE(hp.display_device()->create());
    // Viewports inside, reaching past the edge, and empty.
    const Viewport viewports[] = {
        {1, 1, 2, 2, 0.0f, 1.0f}, {3, 2, 100, 100, 0.0f, 1.0f}, {0, 0, 0, 4, 0.0f, 1.0f}};
    for (const Viewport& v : viewports) {
        // Repaints what the previous viewport left behind, so each pass starts from one even
        // colour.
        hp.display_clear(0x112233);
        hp.display_device()->set_viewport(v);
        hp.display_device()->clear(1, 0xFF445566, 1.0f, 0);
        const FrameView back = hp.back_buffer();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // Works out the expected area separately from the platform. The second viewport
                // runs to column 103, but the loops stop at the 5 x 4 frame, so it covers columns
                // 3 and 4 of rows 2 and 3. The third has width 0, so no x satisfies both x >= 0
                // and x < 0 and the whole frame keeps the first colour.
                const bool inside =
                    x >= static_cast<int>(v.dwX) && x < static_cast<int>(v.dwX + v.dwWidth) &&
                    y >= static_cast<int>(v.dwY) && y < static_cast<int>(v.dwY + v.dwHeight);
                EXPECT_EQ(back.at(x, y), inside ? 0x445566u : 0x112233u) << x << "," << y;
            }
    }
}

TEST(HeadlessDisplay, FullScreenModesAndTheCursor) {
    HeadlessPlatform hp(quiet());
    // The full-screen window hides the cursor once; closing shows it once.
    ASSERT_TRUE(hp.display_open_fullscreen(1280, 1024, 32, "Chromaweave", 2, 75));
    EXPECT_FALSE(hp.cursor_visible());
    EXPECT_EQ(hp.back_buffer().width, 1280);
    EXPECT_EQ(hp.front_buffer().height, 1024);
    EXPECT_EQ(hp.fullscreen_title(), "Chromaweave");
    EXPECT_EQ(hp.fullscreen_vsync_mode(), 2);
    EXPECT_EQ(hp.fullscreen_refresh_rate(), 75);
    // An open full-screen display holds one timer period, and closing must give it back. The count
    // returning to 0 below shows that the two calls balance.
    EXPECT_EQ(hp.timer_periods_active(), 1);
    hp.display_close();
    EXPECT_TRUE(hp.cursor_visible());
    EXPECT_EQ(hp.timer_periods_active(), 0);
    EXPECT_EQ(hp.display_kind(), HeadlessPlatform::DisplayKind::none);
    hp.display_close();  // nothing open: nothing happens
    EXPECT_TRUE(hp.cursor_visible());
}

// A mode needs 32 bits and a size above zero, and a width of 16385 is refused. The accepted rows
// show that ordinary sizes pass.
TEST(HeadlessDisplay, RefusedFullScreenModes) {
    struct {
        int width, height, bits;
        bool ok;
    } cases[] = {
        {1920, 1080, 32, true}, {1024, 768, 32, true},   {1024, 0, 32, false},
        {0, 0, 32, false},      {1920, 1080, 16, false}, {16385, 8, 32, false},
    };
    for (const auto& c : cases) {
        // A new platform for each row, so a refusal is judged with no display left open by the row
        // before.
        HeadlessPlatform hp(quiet());
        EXPECT_EQ(hp.display_open_fullscreen(c.width, c.height, c.bits, "t", 2, 0), c.ok)
            << c.width << "x" << c.height << "x" << c.bits;
        // The result, the display kind and the device must agree: a refused mode leaves neither a
        // display nor a device.
        EXPECT_EQ(hp.display_kind() == HeadlessPlatform::DisplayKind::fullscreen, c.ok);
        EXPECT_EQ(hp.display_device() != nullptr, c.ok);
    }
}

// --- faults, through the wrapper any platform can wear ---------------------------------

TEST(HeadlessFaults, DisplayOpensFailAsScripted) {
    HeadlessPlatform hp(quiet());
    FaultyPlatform fp(hp);
    // The count runs over windowed and full-screen opens together: the first two calls succeed,
    // the third fails and the fourth succeeds again, because the knob names one call and not a
    // lasting state.
    fp.faults.open_fails_at = 3;
    fp.window_open(64, 32, "t");
    EXPECT_TRUE(fp.display_open_windowed(64, 32));
    EXPECT_TRUE(fp.display_open_fullscreen(1920, 1080, 32, "t", 2, 0));
    EXPECT_FALSE(fp.display_open_windowed(64, 32));
    // The platform's own failure path ran: what was open is closed.
    EXPECT_EQ(hp.display_kind(), HeadlessPlatform::DisplayKind::none);
    EXPECT_EQ(fp.display_device(), nullptr);
    EXPECT_TRUE(hp.cursor_visible());
    EXPECT_TRUE(fp.display_open_windowed(64, 32));
    // The refused third open is counted too: three successes and one failure make 4.
    EXPECT_EQ(hp.display_opens(), 4);

    HeadlessPlatform hk(quiet());
    FaultyPlatform kinds(hk);
    // This knob counts full-screen opens only. The windowed open in between does not move it, so
    // the second 1920 x 1080 request is the one that fails. The mode rule is separate and looks at
    // the size: 800 is refused, 801 passes.
    kinds.faults.fullscreen_open_fails_at = 2;
    kinds.faults.fullscreen_mode_refused = [](int w, int) { return w == 800; };
    kinds.window_open(64, 32, "t");
    EXPECT_TRUE(kinds.display_open_fullscreen(1920, 1080, 32, "t", 2, 0));
    EXPECT_TRUE(kinds.display_open_windowed(64, 32));
    EXPECT_FALSE(kinds.display_open_fullscreen(1920, 1080, 32, "t", 2, 0));
    EXPECT_FALSE(kinds.display_open_fullscreen(800, 600, 32, "t", 2, 0));
    EXPECT_TRUE(kinds.display_open_fullscreen(801, 600, 32, "t", 2, 0));
    kinds.faults.windowed_open_fails = true;  // knobs act at once
    EXPECT_FALSE(kinds.display_open_windowed(64, 32));
    kinds.faults.windowed_open_fails = false;
    // Failed opens count here as well. Six calls have been made on this wrapper by now, so the
    // next is the seventh and still succeeds, and the eighth fails.
    kinds.faults.opens_before_all_fail = 7;
    EXPECT_TRUE(kinds.display_open_windowed(64, 32));
    EXPECT_FALSE(kinds.display_open_windowed(64, 32));
}

TEST(HeadlessFaults, TextureCreationAndLockFailAsScripted) {
    HeadlessPlatform hp(quiet());
    FaultyPlatform fp(hp);
    fp.window_open(8, 8, "t");
    ASSERT_TRUE(fp.display_open_windowed(8, 8));
    // Taken from fp, which carries the fault knobs. The one reference serves the whole test, so
    // every knob set later must act on a device already handed out.
    Device& d = *fp.display_device();
    // Creations 3 and 6 fail, which are numbers 130 and 133. Of the seven attempts five textures
    // remain.
    fp.faults.texture_create_fails_every = 3;
    std::vector<bool> made;
    for (int i = 0; i < 7; ++i)
        made.push_back(static_cast<bool>(d.texture_create(128 + i, 2, 2, false)));
    EXPECT_EQ(made, (std::vector<bool>{true, true, false, true, true, false, true}));
    EXPECT_EQ(hp.textures_alive(), 5);
    // A failed creation leaves nothing under its number, as a real one does.
    ASSERT_TRUE(d.texture_create(1, 2, 2, true));
    fp.faults.texture_create_fails = true;
    EXPECT_FALSE(d.texture_create(1, 2, 2, true));
    EXPECT_EQ(hp.texture(1), nullptr);
    fp.faults.texture_create_fails = false;
    // The predicate looks at the texture's number and not at how many creations came before, so
    // 140 is refused as soon as it is asked for.
    fp.faults.texture_create_refused = [](int number) { return number == 140; };
    EXPECT_FALSE(d.texture_create(140, 2, 2, false));

    fp.faults.texture_create_fails_every = 0;
    fp.faults.texture_lock_fails_every = 2;
    TextureHandle t = d.texture_create(2, 2, 2, true);
    LockedSurface s{};
    EXPECT_TRUE(d.texture_lock(t, s));
    EXPECT_FALSE(d.texture_lock(t, s));
    EXPECT_TRUE(d.texture_lock(t, s));
    fp.faults.texture_lock_fails = true;
    EXPECT_FALSE(d.texture_lock(t, s));
    // A lock refused by a fault is not a misuse of the handle. The handle is still valid, so the
    // stale counter must stay at 0.
    EXPECT_EQ(hp.stale_handle_uses(), 0);
}

TEST(HeadlessDisplay, FullScreenPresentsOnlyWhileActive) {
    HeadlessPlatform hp(quiet());
    ASSERT_TRUE(hp.display_open_fullscreen(8, 8, 32, "t", 0, 0));
    EXPECT_TRUE(hp.display_is_active());
    hp.display_clear(0x00FF00);
    // While inactive, a present shows nothing and goes to its own counter. The back buffer keeps
    // its green, so the first present after reactivation shows it without another clear.
    hp.set_active(false);
    EXPECT_FALSE(hp.display_is_active());
    hp.display_present();
    EXPECT_EQ(hp.presents(), 0);
    EXPECT_EQ(hp.presents_skipped(), 1);
    EXPECT_EQ(hp.front_buffer().at(0, 0), 0u);
    hp.set_active(true);
    hp.display_present();
    EXPECT_EQ(hp.presents(), 1);
    EXPECT_EQ(hp.front_buffer().at(0, 0), 0x00FF00u);
    // Minimising deactivates it.
    hp.display_send_minimise();
    EXPECT_EQ(hp.minimise_messages(), 1);
    EXPECT_FALSE(hp.display_is_active());
    // A new open starts active again.
    ASSERT_TRUE(hp.display_open_fullscreen(8, 8, 32, "t", 0, 0));
    EXPECT_TRUE(hp.display_is_active());
}

TEST(HeadlessDisplay, WindowedDisplayIsActiveWhileInFront) {
    HeadlessPlatform hp(quiet());
    hp.window_open(8, 8, "t");
    ASSERT_TRUE(hp.display_open_windowed(8, 8));
    EXPECT_TRUE(hp.display_is_active());
    EXPECT_TRUE(hp.window_is_foreground());
    // For a windowed display, being active is the same as its window being in front; one call
    // changes both answers.
    hp.set_foreground(false);
    EXPECT_FALSE(hp.display_is_active());
    EXPECT_FALSE(hp.window_is_foreground());
}

// Every open begins without a device; closing frees it with every texture.
TEST(HeadlessDisplay, CloseReleasesTheDeviceAndTextures) {
    HeadlessPlatform hp(quiet());
    EXPECT_EQ(hp.display_device(), nullptr);  // no display, no device
    hp.window_open(8, 8, "t");
    ASSERT_TRUE(hp.display_open_windowed(8, 8));
    Device& first = *hp.display_device();
    // Opening a display gives a Device object, but nothing exists behind it until create()
    // succeeds.
    EXPECT_FALSE(first.exists());
    ASSERT_TRUE(first.create());
    EXPECT_TRUE(first.exists());
    // Creating the device sets its viewport to the size of the display, 8 here, without a call to
    // set_viewport.
    EXPECT_EQ(hp.device()->viewport().dwWidth, 8u);
    first.texture_create(1, 4, 4, true);
    first.texture_create(130, 4, 4, false);
    EXPECT_EQ(hp.textures_alive(), 2);
    ASSERT_TRUE(hp.display_open_windowed(8, 8));  // reopening closes first
    // The device is asked for again because `first` was handed out by the display that has just
    // been closed. The new one has not been created, which is also why begin_scene fails below.
    EXPECT_FALSE(hp.display_device()->exists());
    EXPECT_EQ(hp.textures_alive(), 0);
    EXPECT_EQ(hp.textures_freed(), 2);
    EXPECT_FALSE(hp.display_device()->begin_scene());
}

// --- cursor and message box --------------------------------------------------------------

// The pointer shows when the program last asked for it, however often it
// asked the other way before, and never over a full screen.
TEST(HeadlessServices, CursorFollowsTheLastWishAndTheFullScreen) {
    HeadlessPlatform hp(quiet());
    EXPECT_TRUE(hp.cursor_visible());
    hp.set_cursor_visible(false);
    // Hiding twice and showing once must end with a visible pointer. A counter like the one behind
    // the Windows ShowCursor call would still be below zero here.
    hp.set_cursor_visible(false);
    EXPECT_FALSE(hp.cursor_visible());
    hp.set_cursor_visible(true);
    EXPECT_TRUE(hp.cursor_visible());
    ASSERT_TRUE(hp.display_open_fullscreen(64, 32, 32, "t", 2, 0));
    // Asking for the pointer during full screen does not bring it up, but the wish stands and
    // takes effect once the display closes.
    hp.set_cursor_visible(true);
    EXPECT_FALSE(hp.cursor_visible());
    hp.display_close();
    EXPECT_TRUE(hp.cursor_visible());
    EXPECT_FALSE(hp.display_open_fullscreen(64, 32, 16, "t", 2, 0));
    EXPECT_TRUE(hp.cursor_visible()) << "a mode that could not be set hides nothing";
}

TEST(HeadlessServices, MessageBox) {
    HeadlessPlatform hp(quiet());
    hp.message_box("Error", "Can't initialize display.");
    ASSERT_EQ(hp.message_boxes().size(), 1u);
    // Each box is kept as one string, the title and the text joined by a colon and a space. It is
    // recorded even though the echo is off.
    EXPECT_EQ(hp.message_boxes()[0], "Error: Can't initialize display.");
}

TEST(HeadlessServices, EndServicesReleasesEverything) {
    HeadlessPlatform hp(quiet());
    hp.start_services();
    hp.window_open(8, 8, "t");
    ASSERT_TRUE(hp.display_open_windowed(8, 8));
    hp.display_device()->create();
    hp.display_device()->texture_create(1, 2, 2, true);
    auto path = std::filesystem::temp_directory_path() / "cw_headless_end_services.txt";
    // The returned file is left open on purpose, so that end_services has one to close;
    // open_files() reaching 0 below proves it did.
    ASSERT_NE(hp.file_create(path.string()), nullptr);
    hp.end_services();
    EXPECT_FALSE(hp.window_is_open());
    EXPECT_EQ(hp.display_kind(), HeadlessPlatform::DisplayKind::none);
    EXPECT_EQ(hp.display_device(), nullptr);
    EXPECT_EQ(hp.textures_alive(), 0);
    EXPECT_EQ(hp.open_files(), 0);
    EXPECT_EQ(hp.services_ended(), 1);
    // Removed only after end_services has closed it, since Windows can refuse to delete a file
    // that is still open.
    std::filesystem::remove(path);
}

// --- clock ---------------------------------------------------------------------------

TEST(HeadlessClock, VirtualClockMovesOnlyWhenDriven) {
    HeadlessOptions o = quiet();
    o.clock_start_ms = 0xFFFFFFF0u;  // 16 ms before the wrap
    HeadlessPlatform hp(o);
    EXPECT_EQ(hp.clock_ms(), 0xFFFFFFF0u);
    EXPECT_EQ(hp.clock_ms(), 0xFFFFFFF0u);  // reading does not move it
    // Sleeping moves the virtual clock just as advance_ms does. The two steps add 20 ms to
    // 0xFFFFFFF0, which passes 2^32 and leaves 4.
    hp.sleep_ms(10);
    EXPECT_EQ(hp.clock_ms(), 0xFFFFFFFAu);
    hp.advance_ms(10);
    EXPECT_EQ(hp.clock_ms(), 4u);  // wrapped
    // The microsecond clock counts from 0 whatever clock_start_ms says, and it does not wrap with
    // the millisecond one: 20 ms in all is 20000.
    EXPECT_EQ(hp.clock_us(), 20000u);
}

TEST(HeadlessClock, RealClockRuns) {
    HeadlessOptions o = quiet();
    o.real_clock = true;
    o.clock_start_ms = 5000;
    HeadlessPlatform hp(o);
    std::uint32_t t0 = hp.clock_ms();
    std::uint64_t c0 = hp.clock_us();
    hp.sleep_ms(3);
    // The bounds sit 1 ms under the 3 ms slept, since readings cut to whole units can lose part of
    // one. Unsigned subtraction keeps the difference right across a wrap.
    EXPECT_GE(hp.clock_ms() - t0, 2u);
    EXPECT_GE(hp.clock_us() - c0, 2000u);
    hp.advance_ms(100000);  // no effect on the real clock
    // The limit lies between the two possible outcomes: far above the few milliseconds really
    // spent, and far below the 100000 that advance_ms would have added.
    EXPECT_LT(hp.clock_ms() - t0, 50000u);
}

// A windowed display presents at most 61 times a second: on the virtual
// clock a present that comes too soon moves the clock to the first moment
// more than 1/61 s after the previous one.
TEST(HeadlessClock, WindowedFrameLimit) {
    HeadlessPlatform hp(quiet());
    hp.window_open(4, 4, "t");
    ASSERT_TRUE(hp.display_open_windowed(4, 4));
    hp.display_present();
    EXPECT_EQ(hp.clock_us(), 0u);  // the first one never waits
    hp.advance_ms(10);
    hp.display_present();
    // 1/61 s is 16393.44 microseconds, so the first whole microsecond beyond it is 16394. The
    // present came at 10000 and the clock was moved on from there.
    EXPECT_EQ(hp.clock_us(), 16394u);
    // 17 ms is 17000 microseconds, more than the 16393.44 needed, so the next present goes through
    // at once.
    hp.advance_ms(17);
    std::uint64_t before = hp.clock_us();
    hp.display_present();
    EXPECT_EQ(hp.clock_us(), before);  // late enough: no wait

    HeadlessOptions o = quiet();
    o.windowed_frame_limit = false;
    HeadlessPlatform free_running(o);
    free_running.window_open(4, 4, "t");
    ASSERT_TRUE(free_running.display_open_windowed(4, 4));
    // With the limit off, two presents in a row leave the clock at 0; with it on, the second would
    // have moved it to 16394.
    free_running.display_present();
    free_running.display_present();
    EXPECT_EQ(free_running.clock_us(), 0u);
}

// --- textures ------------------------------------------------------------------------

// A display of 8x8 in a window, whose device makes the textures.
Device& open_display(HeadlessPlatform& hp) {
    hp.window_open(8, 8, "t");
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot be
    // used in a function that returns one.
    EXPECT_TRUE(hp.display_open_windowed(8, 8));
    return *hp.display_device();
}

TEST(HeadlessTextures, RegisteredByNumber) {
    HeadlessPlatform hp(quiet());
    Device& d = open_display(hp);
    TextureHandle a = d.texture_create(130, 4, 2, false);
    ASSERT_TRUE(a);
    LockedSurface s{};
    ASSERT_TRUE(d.texture_lock(a, s));
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 2);
    // Bytes here: 4 pixels of 4 bytes each make 16.
    EXPECT_EQ(s.pitch, 16);
    EXPECT_EQ(s.format.bits_per_pixel, 32);
    EXPECT_EQ(s.format.red_mask, 0x00FF0000u);
    // The last argument of texture_create decides this: false gives a format without alpha and a
    // mask of 0, true gives the top byte, as the second texture shows.
    EXPECT_EQ(s.format.alpha_mask, 0u);
    d.texture_unlock(a);
    TextureHandle b = d.texture_create(1, 2, 2, true);
    ASSERT_TRUE(d.texture_lock(b, s));
    EXPECT_EQ(s.format.alpha_mask, 0xFF000000u);
    d.texture_unlock(b);

    TextureHandle replaced = d.texture_create(130, 1, 1, false);  // replaces the first
    // Creating under a number already in use frees the old texture first. Three were created and
    // one was freed, which leaves numbers 130 and 1 alive.
    EXPECT_EQ(hp.textures_alive(), 2);
    EXPECT_EQ(hp.textures_created(), 3);
    EXPECT_EQ(hp.textures_freed(), 1);
    d.texture_free(130);
    d.texture_free(130);  // no texture there any more: nothing
    d.texture_free(77);
    EXPECT_EQ(hp.textures_freed(), 2);
    EXPECT_EQ(hp.stale_handle_uses(), 0);
    // A released handle is never valid again.
    EXPECT_FALSE(d.texture_lock(replaced, s));
    EXPECT_FALSE(d.texture_lock(a, s));
    // One use for each dead handle: `replaced` was freed by its number, `a` was pushed out by a
    // later creation. Freeing a number with no texture, as above, is not counted.
    EXPECT_EQ(hp.stale_handle_uses(), 2);
    EXPECT_FALSE(d.texture_create(5, 0, 4, false));
}

// A released texture's slot goes to the next texture, under a new
// generation: the old handle finds nothing, never its successor.
TEST(HeadlessTextures, StaleHandleNeverFindsTheTextureThatTookItsSlot) {
    HeadlessPlatform hp(quiet());
    Device& d = open_display(hp);
    const TextureHandle old_handle = d.texture_create(130, 2, 2, false);
    d.texture_free(130);
    const TextureHandle successor = d.texture_create(131, 2, 2, false);
    // The rest of the test proves nothing unless the slot really was reused, so it stops here if
    // it was not.
    ASSERT_EQ(successor.slot, old_handle.slot);  // the slot was reused
    LockedSurface s{};
    EXPECT_FALSE(d.texture_lock(old_handle, s));
    // A write through the old handle is the dangerous case: if only the slot were compared, it
    // would change texture 131. It must do nothing except count as the second stale use, after the
    // lock above.
    d.texture_set_colour_key(old_handle, 0x123456);
    EXPECT_FALSE(hp.texture(131)->has_colour_key);
    EXPECT_EQ(hp.stale_handle_uses(), 2);
    EXPECT_TRUE(d.texture_lock(successor, s));
    d.texture_unlock(successor);
    EXPECT_FALSE(d.texture_lock(kNoTexture, s));
    EXPECT_EQ(hp.stale_handle_uses(), 2);  // the zero handle is no texture, not a stale one
}

// A texture released while bound stays usable by the device, as the bound
// reference keeps it; binding the released handle again is caught.
TEST(HeadlessTextures, BoundTextureOutlivesItsRelease) {
    HeadlessPlatform hp(quiet());
    hp.window_open(2, 1, "t");
    ASSERT_TRUE(hp.display_open_windowed(2, 1));
    Device& d = *hp.display_device();
    ASSERT_TRUE(d.create());
    TextureHandle t = d.texture_create(1, 1, 1, true);
    LockedSurface s{};
    ASSERT_TRUE(d.texture_lock(t, s));
    *static_cast<std::uint32_t*>(s.bits) = 0xFF00FF00u;
    d.texture_unlock(t);
    // Binding has to come before the release, because only the reference held by the stage keeps
    // the texture alive after texture_free.
    d.set_texture(0, t);
    d.texture_free(1);
    EXPECT_NE(hp.device()->texture(0), nullptr);
    d.begin_scene();
    // Two triangles that cover the whole 2 x 1 display. The vertices are opaque white, so the
    // green read back comes from the released texture.
    std::vector<ScreenVertex> v = {
        {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {2, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
        {0, 1, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {2, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
        {2, 1, 0.5f, 1, 0xFFFFFFFF, 1, 1}, {0, 1, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
    d.draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf, v.data(), 6, 0);
    EXPECT_EQ(hp.back_buffer().at(1, 0), 0x00FF00u);
    EXPECT_EQ(hp.stale_handle_uses(), 0);
    // The handle is dead even though the texture it named was still bound. The call counts as a
    // stale use and also empties the stage, dropping the last bound reference.
    d.set_texture(0, t);
    EXPECT_EQ(hp.stale_handle_uses(), 1);
    EXPECT_EQ(hp.device()->texture(0), nullptr);
}

// --- input ---------------------------------------------------------------------------

TEST(HeadlessInput, NoDevicesUnlessScripted) {
    HeadlessPlatform hp(quiet());
    std::uint8_t keys[256];
    EXPECT_FALSE(hp.keyboard_setup());
    EXPECT_FALSE(hp.keyboard_read(keys));
    EXPECT_FALSE(hp.mouse_button(1));
    int x = 0, y = 0;
    hp.pointer_client(x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);

    HeadlessOptions o = quiet();
    o.keyboard_available = true;
    HeadlessPlatform scripted(o);
    ASSERT_TRUE(scripted.keyboard_setup());
    scripted.set_key(0x01, true);
    ASSERT_TRUE(scripted.keyboard_read(keys));
    // A key held down has the high bit of its byte set, as in DirectInput. The array was never
    // initialised, so the 0 for the other key shows that the read writes untouched keys too.
    EXPECT_EQ(keys[0x01], 0x80);
    EXPECT_EQ(keys[0x1C], 0);
}

TEST(HeadlessInput, ButtonsReportPressesSinceLastAsked) {
    HeadlessPlatform hp(quiet());
    // A press and release that both happen between two questions. The first question still reports
    // it and uses it up, so the second gets false.
    hp.click_button(1);
    EXPECT_TRUE(hp.mouse_button(1));
    EXPECT_FALSE(hp.mouse_button(1));
    EXPECT_FALSE(hp.mouse_button(2));
    // A button held down, unlike a click, is reported each time it is asked about, until it is
    // released.
    hp.set_button(2, true);
    EXPECT_TRUE(hp.mouse_button(2));
    EXPECT_TRUE(hp.mouse_button(2));
    hp.set_button(2, false);
    EXPECT_FALSE(hp.mouse_button(2));
}

TEST(HeadlessInput, PointerInsideTheClientArea) {
    HeadlessPlatform hp(quiet());
    hp.window_open(640, 352, "t");  // client area from (640, 364)
    int x, y;
    hp.set_pointer_desktop(650, 370);
    hp.pointer_client(x, y);
    // Client position is desktop position less the window's origin: 650 - 640 = 10 and 370 - 364 =
    // 6.
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 6);
    // Desktop x 1280 is client x 640, one past the last column, 639. Outside the client area the
    // answer is -1.
    hp.pointer_set(640 + 640, 370);  // just right of the client area
    hp.pointer_client(x, y);
    EXPECT_EQ(x, -1);
    // Each coordinate is clamped by itself: -50 becomes 0, and 5000 becomes 1079, the last row of
    // a 1080-row desktop.
    hp.pointer_set(-50, 5000);  // kept on the desktop
    hp.pointer_desktop(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1079);
    // This point lies inside the client area, at (60, 36). The -1 afterwards can therefore come
    // only from the window being closed.
    hp.set_pointer_desktop(700, 400);
    hp.window_close();
    hp.pointer_client(x, y);
    EXPECT_EQ(x, -1);
}

TEST(HeadlessInput, WindowEvents) {
    HeadlessPlatform hp(quiet());
    hp.post_window_event(WindowEvent::close_request);  // waits for the window
    EXPECT_EQ(hp.window_fetch_event(), WindowEvent::none);
    hp.window_open(8, 8, "t");
    // Events come out in the order they were posted, the one from before the window opened first.
    hp.post_window_event(WindowEvent::other);
    EXPECT_EQ(hp.window_fetch_event(), WindowEvent::close_request);
    EXPECT_EQ(hp.window_fetch_event(), WindowEvent::other);
    EXPECT_EQ(hp.window_fetch_event(), WindowEvent::none);
    hp.post_window_event(WindowEvent::close_request);
    hp.window_close();
    hp.window_open(8, 8, "t");
    EXPECT_EQ(hp.window_fetch_event(), WindowEvent::none);  // died with the old window
    EXPECT_EQ(hp.windows_opened(), 2);
}

// --- files and environment ------------------------------------------------------------

class HeadlessFiles : public ::testing::Test {
protected:
    // The folder carries the test's name, so tests running side by side in separate processes do
    // not share files. Removing it first clears what an interrupted run may have left.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("cw_headless_files_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    // Reads in binary mode so that line ends are not translated and the number of bytes matches
    // the file size taken beforehand.
    static std::string contents(const std::string& path) {
        std::string text(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
        std::ifstream(path, std::ios::binary)
            .read(text.data(), static_cast<std::streamsize>(text.size()));
        return text;
    }

    std::filesystem::path dir;
    // GoogleTest builds a new fixture for each test, so open files and counters start afresh each
    // time.
    HeadlessPlatform hp{quiet()};
};

TEST_F(HeadlessFiles, ReadAll) {
    // Filled beforehand so that a failed read which cleared or resized the vector would show up.
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_FALSE(hp.file_read_all(at("missing.ini"), out, SIZE_MAX));
    EXPECT_FALSE(hp.file_read_all(dir.string(), out, SIZE_MAX));
    EXPECT_EQ(out.size(), 3u);  // untouched on failure
    { std::ofstream(at("empty.ini"), std::ios::binary); }
    EXPECT_TRUE(hp.file_read_all(at("empty.ini"), out, SIZE_MAX));
    EXPECT_TRUE(out.empty());
    // The last byte differs from the rest, so a read that stopped early or repeated a block would
    // not compare equal.
    std::string big(200000, 'x');
    big[199999] = 'y';
    { std::ofstream(at("big.ini"), std::ios::binary) << big; }
    ASSERT_TRUE(hp.file_read_all(at("big.ini"), out, SIZE_MAX));
    EXPECT_EQ(std::string(out.begin(), out.end()), big);
}

TEST_F(HeadlessFiles, CreateKeepsAndReplaceCuts) {
    { std::ofstream(at("prefs.ini"), std::ios::binary) << "a long old content"; }
    PlatformFile* f = hp.file_create(at("prefs.ini"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(contents(at("prefs.ini")), "a long old content");  // not truncated by opening
    const std::string text = "new";
    // Three bytes replace eighteen, so the file must be shortened as well as written. The check
    // reads it by path while f is still open, which means the data has to reach the file before
    // the call returns, not at file_close.
    EXPECT_TRUE(hp.file_replace_contents(f, reinterpret_cast<const std::uint8_t*>(text.data()),
                                         text.size()));
    EXPECT_EQ(contents(at("prefs.ini")), "new");
    // A null pointer is allowed when the length is 0; the call then empties the file.
    EXPECT_TRUE(hp.file_replace_contents(f, nullptr, 0));
    EXPECT_EQ(contents(at("prefs.ini")), "");
    hp.file_close(f);
    EXPECT_EQ(hp.open_files(), 0);

    PlatformFile* fresh = hp.file_create(at("fresh.ini"));
    ASSERT_NE(fresh, nullptr);
    hp.file_close(fresh);  // nothing written: an empty file where none was
    EXPECT_EQ(contents(at("fresh.ini")), "");
    // A folder in place of a file, or a missing parent folder, gives null. Parents are not created
    // on the way.
    EXPECT_EQ(hp.file_create(dir.string()), nullptr);
    EXPECT_EQ(hp.file_create(at("no/such/folder/x.ini")), nullptr);
}

TEST_F(HeadlessFiles, CreateDirectoryOneLevel) {
    hp.create_directory(at("Quillmoor"));
    EXPECT_TRUE(std::filesystem::is_directory(at("Quillmoor")));
    hp.create_directory(at("Quillmoor"));  // exists: fine
    hp.create_directory(at("a/b"));        // parent missing: nothing, no error
    EXPECT_FALSE(std::filesystem::exists(at("a")));
}

TEST(HeadlessEnvironment, UserDataRootAndSeed) {
    HeadlessOptions o = quiet();
    o.user_data_root = "/data/user";
    o.random_seed = 42;
    HeadlessPlatform hp(o);
    std::string root;
    ASSERT_TRUE(hp.user_data_root(root));
    EXPECT_EQ(root, "/data/user");
    EXPECT_EQ(hp.random_seed(), 42u);
    // options() gives access to the live settings: a change made after construction counts from
    // the next call on.
    hp.options().user_data_root = "";
    EXPECT_FALSE(hp.user_data_root(root));
    EXPECT_EQ(HeadlessPlatform(quiet()).random_seed(), 1u);

#if !defined(_WIN32)
    // From the environment: XDG_CONFIG_HOME, else HOME/.config.
    std::string saved_xdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    // Copied into strings at once, because the pointer from getenv may stop being valid when
    // setenv changes the environment.
    std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    HeadlessPlatform env(quiet());
    setenv("XDG_CONFIG_HOME", "/xdg", 1);
    ASSERT_TRUE(env.user_data_root(root));
    EXPECT_EQ(root, "/xdg");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/someone", 1);
    ASSERT_TRUE(env.user_data_root(root));
    EXPECT_EQ(root, "/home/someone/.config");
    unsetenv("HOME");
    EXPECT_FALSE(env.user_data_root(root));
    // Puts the variables back for whatever runs later in the same process, since the environment
    // is shared by all tests in it.
    if (!saved_home.empty()) setenv("HOME", saved_home.c_str(), 1);
    if (!saved_xdg.empty()) setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
    EXPECT_EQ(env.path_separator(), '/');
#endif
}

TEST(HeadlessServices, Composition) {
    HeadlessPlatform none(quiet());
    EXPECT_FALSE(none.composition_load());
    HeadlessOptions o = quiet();
    o.composition_available = true;
    HeadlessPlatform hp(o);
    // Composition is loaded first, then switched, then freed. Without composition_available the
    // load itself fails, as the first platform shows.
    ASSERT_TRUE(hp.composition_load());
    ASSERT_TRUE(hp.composition_has_switch());
    hp.composition_enable(false);
    EXPECT_FALSE(hp.composition_enabled());
    hp.composition_enable(true);
    EXPECT_TRUE(hp.composition_enabled());
    hp.composition_free();
}

// --- PNG files -----------------------------------------------------------------------

TEST(HeadlessPng, WriteReadAndDiff) {
    std::vector<std::uint32_t> a = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF};
    const std::string path = "headless_png_roundtrip.png";
    ASSERT_TRUE(write_png_rgb(path, FrameView{a.data(), 3, 2, 3}));
    PngImage back;
    ASSERT_TRUE(read_png_rgb(path, back));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, a);
    // Equal frames give 0 and write no difference sheet, so a sheet on disk always means a
    // mismatch.
    EXPECT_EQ(compare_frames(FrameView{a.data(), 3, 2, 3}, back.view(), "unused.diff.png"), 0);
    EXPECT_FALSE(std::filesystem::exists("unused.diff.png"));

    std::vector<std::uint32_t> b = a;
    // Index 4 is pixel (1, 1) in rows of 3. Blue changes by a single step, 0x56 to 0x57, so the
    // comparison has to be exact, with no tolerance.
    b[4] = 0x123457;
    const std::string diff = "headless_png_difference.diff.png";
    EXPECT_EQ(compare_frames(FrameView{a.data(), 3, 2, 3}, FrameView{b.data(), 3, 2, 3}, diff), 1);
    PngImage sheet;
    ASSERT_TRUE(read_png_rgb(diff, sheet));
    // A 3 x 2 frame is shown 16 times larger, panels 4 frame pixels apart.
    EXPECT_EQ(sheet.width, (3 * 3 + 8) * 16);
    EXPECT_EQ(sheet.height, 2 * 16);
    // Reads the middle of the 16 x 16 block that stands for one frame pixel. Panels start 7 * 16 =
    // 112 columns apart, so pixel (1, 1) of panel 1 is at column 112 + 16 + 8 = 136 and row 16 + 8
    // = 24.
    auto sheet_at = [&](int panel, int x, int y) {
        return sheet.pixels[static_cast<std::size_t>((y * 16 + 8) * sheet.width +
                                                     panel * (3 + 4) * 16 + x * 16 + 8)];
    };
    EXPECT_EQ(sheet_at(0, 1, 1), 0x123456u);  // expected
    EXPECT_EQ(sheet_at(1, 1, 1), 0x123457u);  // actual
    EXPECT_EQ(sheet_at(2, 1, 1), 0xFF0000u);  // the one difference, in full red
    // Pixels that match are black in the third panel, whatever their own colour: this one is blue
    // in both frames.
    EXPECT_EQ(sheet_at(2, 0, 1), 0u);
    EXPECT_FALSE(read_png_rgb("missing.png", sheet));
    EXPECT_FALSE(write_png_rgb("no/such/folder/x.png", FrameView{a.data(), 3, 2, 3}));
    std::filesystem::remove(path);
    std::filesystem::remove(diff);
}

}  // namespace
}  // namespace cw::test
