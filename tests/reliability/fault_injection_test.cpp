// The platform failing the program, one way at a time, and how each run ends:
// textures that cannot be made, a display that will not open (at start and
// on a toggle), no keyboard, a settings file that cannot be read, a
// preferences file that cannot be written, a per-user folder that is missing
// or too long to use.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "input/input.h"
#include "reliability_support.h"

namespace cw::reliability {
namespace {

constexpr const char* kDisplayFailure = "Error: Can't initialize display.";
// Cheap frames: the art and its textures behave the same at any size.
constexpr const char* kSmallWindow = "Windowwidth = 16\r\n";

HeadlessOptions small_desktop() {
    HeadlessOptions options;
    options.desktop_width = 16;
    options.desktop_height = 9;
    return options;
}

// A click inside the program's window, which it answers with a toggle.
void click_inside_the_window(HeadlessPlatform& platform) {
    platform.set_pointer_desktop(platform.window_x() + platform.window_width() / 2,
                                 platform.window_y() + platform.window_height() / 2);
    platform.click_button(1);
}

// --- textures ----------------------------------------------------------------

// Per slot, the layers that showed it and the attempts at its texture: a
// slot goes from not loaded to loaded exactly when ensure_textures tries to
// create its texture, and from not wanted to wanted when a layer takes it.
struct AttemptLog {
    std::vector<int> lives = std::vector<int>(kImageTableSize, 0);
    std::vector<int> attempts = std::vector<int>(kImageTableSize, 0);
    std::vector<int> wanted_before = std::vector<int>(kImageTableSize, 0);
    std::vector<int> loaded_before = std::vector<int>(kImageTableSize, 0);
    std::vector<bool> retired = std::vector<bool>(kImageTableSize, false);
    int reused_after_retiring = 0;  // attempts on a slot whose earlier, loaded layer retired

    // Call after every step. Without a loss of the display in between, each
    // layer's image is attempted once, at the first frame rendered for it,
    // and not again while the layer lives.
    ::testing::AssertionResult after_step(const Program& p) {
        for (int slot = 0; slot < kImageTableSize; ++slot) {
            const ImageSlot& s = p.catalogue.image_table[static_cast<std::size_t>(slot)];
            if (wanted_before[slot] == 0 && s.wanted != 0) ++lives[slot];
            if (loaded_before[slot] == 0 && s.loaded != 0) {
                ++attempts[slot];
                if (retired[slot]) ++reused_after_retiring;
                retired[slot] = false;
            }
            if (loaded_before[slot] != 0 && s.wanted == 0) retired[slot] = true;
            wanted_before[slot] = s.wanted;
            loaded_before[slot] = s.loaded;
            const bool once_per_life = attempts[slot] == lives[slot] ||
                                       (attempts[slot] == lives[slot] - 1 && s.loaded == 0);
            if (!once_per_life)
                return ::testing::AssertionFailure()
                       << "slot " << slot << ": " << attempts[slot] << " attempts for "
                       << lives[slot] << " layers";
        }
        return ::testing::AssertionSuccess();
    }
};

// Every creation fails: the slots are marked loaded with no texture, not
// tried again while their layers live, drawn untextured (one flat colour
// over the whole picture), and tried afresh when a later layer picks the
// image again.
TEST(Faults, TextureCreationAlwaysFails) {
    TemporaryFolder folder;
    write_file("settings.ini", kSmallWindow);
    test::Faults faults;
    faults.texture_create_fails = true;
    HeadlessRun run{small_desktop(), faults};
    // Six images for at most five layers: retired images come back soon.
    run.start_with_images_up_to(5);

    AttemptLog log;
    int rendered = 0, lit = 0;
    std::uint64_t drawn_before = 0;
    for (long step = 1; step <= 12000; ++step) {
        ASSERT_TRUE(run.step()) << step;
        ASSERT_TRUE(art_and_textures_sound(run.program, run.platform)) << step;
        ASSERT_TRUE(log.after_step(run.program)) << step;
        ASSERT_EQ(run.platform.textures_alive(), 0);
        for (int slot = 0; slot <= 5; ++slot)
            ASSERT_FALSE(run.program.catalogue.image_table[static_cast<std::size_t>(slot)].texture);
        if (run.program.shell.render_this_frame == 1) {
            ++rendered;
            const SoftwareDevice* device = run.platform.device();
            ASSERT_NE(device, nullptr);
            // Every pending slot still drew its quad.
            int pending = 0;
            run.program.art.layer_list.for_each([&](const ArtLayer&) { ++pending; });
            const std::uint64_t drawn = device->stats().rectangles + device->stats().triangles / 2;
            EXPECT_GE(drawn - drawn_before, static_cast<std::uint64_t>(pending)) << step;
            drawn_before = drawn;
            const FrameView frame = run.platform.back_buffer();
            const std::uint32_t first = frame.at(0, 0);
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x)
                    ASSERT_EQ(frame.at(x, y), first) << "untextured quads leave one colour";
            if (first != 0) ++lit;
        }
    }
    EXPECT_GT(rendered, 5000);
    EXPECT_GT(lit, 0) << "the untextured layers were drawn";
    EXPECT_GT(log.reused_after_retiring, 0) << "a retired image was picked again and retried";
    EXPECT_EQ(run.platform.textures_created(), 0);
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.platform.stale_handle_uses(), 0);
    int attempts = 0, lives = 0;
    for (int slot = 0; slot < kImageTableSize; ++slot) {
        attempts += log.attempts[slot];
        lives += log.lives[slot];
    }
    std::printf(
        "textures always failing: 12000 steps, %d frames rendered untextured (%d of them "
        "lit), %d layers, %d attempts, %d on images retired and picked again\n",
        rendered, lit, lives, attempts, log.reused_after_retiring);
}

// One creation in three fails (the atlas's included): each slot keeps what
// its one attempt gave it, textured or not, until its layer retires.
TEST(Faults, TextureCreationFailsOneTimeInThree) {
    TemporaryFolder folder;
    write_file("settings.ini", kSmallWindow);
    test::Faults faults;
    faults.texture_create_fails_every = 3;
    HeadlessRun run{small_desktop(), faults};
    run.start_with_images_up_to(5);

    AttemptLog log;
    std::vector<int> attempts_seen(kImageTableSize, 0);
    std::vector<TextureHandle> held(kImageTableSize, kNoTexture);
    int textured_layers = 0, untextured_layers = 0;
    for (long step = 1; step <= 12000; ++step) {
        ASSERT_TRUE(run.step()) << step;
        ASSERT_TRUE(art_and_textures_sound(run.program, run.platform)) << step;
        ASSERT_TRUE(log.after_step(run.program)) << step;
        for (int slot = 0; slot <= 5; ++slot) {
            const ImageSlot& s = run.program.catalogue.image_table[static_cast<std::size_t>(slot)];
            if (s.loaded == 0) continue;
            const bool has = run.platform.texture(kSlotTextureBase + slot) != nullptr;
            ASSERT_EQ(!s.texture, !has) << "slot " << slot << ", step " << step;
            if (log.attempts[slot] != attempts_seen[slot]) {
                // A fresh attempt: note what it gave.
                attempts_seen[slot] = log.attempts[slot];
                held[slot] = s.texture;
                if (s.texture)
                    ++textured_layers;
                else
                    ++untextured_layers;
            } else {
                ASSERT_EQ(s.texture, held[slot]) << "slot " << slot << " changed within a life";
            }
        }
    }
    EXPECT_GT(textured_layers, 0);
    EXPECT_GT(untextured_layers, 0);
    EXPECT_GT(log.reused_after_retiring, 0);
    std::printf(
        "textures failing one time in three: 12000 steps, %d layers textured, %d "
        "untextured, %d attempts on images retired and picked again, %d textures "
        "created\n",
        textured_layers, untextured_layers, log.reused_after_retiring,
        run.platform.textures_created());
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.platform.textures_alive(), 0);
    EXPECT_EQ(run.platform.textures_created(), run.platform.textures_freed());
    EXPECT_EQ(run.platform.stale_handle_uses(), 0);
}

// --- the display ---------------------------------------------------------------

struct DisplayFailure {
    const char* name;
    const char* settings;
    void (*inject)(test::Faults&);
    bool toggle;  // fails on the toggle, not at the first open
};

const DisplayFailure kDisplayFailures[] = {
    {"window at start", "", [](test::Faults& f) { f.windowed_open_fails_at = 1; }, false},
    {"full screen at start", "Windowed = 0\r\n",
     [](test::Faults& f) { f.fullscreen_open_fails_at = 1; }, false},
    // A display that can only keep the desktop's own mode (16x9 here).
    {"full-screen mode refused",
     "Windowed = 0\r\nFullscreenwidth = 1024\r\nFullscreenheight = 768\r\n",
     [](test::Faults& f) {
         f.fullscreen_mode_refused = [](int w, int h) { return w != 16 || h != 9; };
     },
     false},
    {"toggle to full screen", "", [](test::Faults& f) { f.fullscreen_open_fails_at = 1; }, true},
    {"toggle to a window", "Windowed = 0\r\n",
     [](test::Faults& f) { f.windowed_open_fails_at = 1; }, true},
    {"any second open", "", [](test::Faults& f) { f.open_fails_at = 2; }, true},
};

// A display that will not open shows the one message and ends the process
// with status 1 at once: no shut-down, so no preferences are saved even when
// the settings ask for them.
TEST(Faults, DisplayThatWillNotOpenEndsWithTheMessageAndStatusOne) {
    for (const DisplayFailure& c : kDisplayFailures) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        write_file("settings.ini",
                   std::string(c.settings) + kSmallWindow + "SavePrefsOnExit = 1\r\n");
        test::Faults faults;
        c.inject(faults);
        HeadlessRun run{small_desktop(), faults};
        run.start();
        if (c.toggle) {
            run.run(300);
            ASSERT_FALSE(run.exit_code) << "ended before the toggle";
            EXPECT_GT(run.platform.textures_alive(), 0);
            if (run.program.shell.windowed != 0) {
                click_inside_the_window(run.platform);
            } else {
                run.platform.click_button(1);
            }
            run.run(3);
        } else {
            run.step();
        }
        ASSERT_TRUE(run.exit_code) << "still running after " << run.steps << " steps";
        EXPECT_EQ(*run.exit_code, 1);
        EXPECT_EQ(run.finish(), 1);
        EXPECT_EQ(run.platform.message_boxes(), std::vector<std::string>{kDisplayFailure});
        EXPECT_FALSE(fs::exists("preferences.ini")) << "save_preferences ran";
        EXPECT_EQ(run.platform.services_ended(), 1);
        EXPECT_EQ(run.platform.timer_periods_active(), 1) << "the orderly shut-down was skipped";
        EXPECT_EQ(run.platform.textures_alive(), 0);
        EXPECT_EQ(run.platform.textures_created(), run.platform.textures_freed());
        EXPECT_EQ(run.platform.stale_handle_uses(), 0);
    }
}

// --- input -----------------------------------------------------------------------

// Without a keyboard the art runs and the mouse still toggles; the close box
// ends the program the ordinary way.
TEST(Faults, NoKeyboard) {
    TemporaryFolder folder;
    write_file("settings.ini", kSmallWindow);
    HeadlessOptions options = small_desktop();
    options.keyboard_available = false;
    HeadlessRun run{options};
    run.start();
    run.platform.set_key(DIK_ESCAPE, true);  // nothing can read it
    run.run(2000, [&](long step) {
        if (step == 500) click_inside_the_window(run.platform);
        if (step == 1000) run.platform.click_button(1);
    });
    ASSERT_FALSE(run.exit_code);
    EXPECT_EQ(run.program.shell.quit_requested, 0);
    EXPECT_EQ(run.platform.display_opens(), 3) << "window, full screen, window";
    EXPECT_EQ(run.platform.display_kind(), HeadlessPlatform::DisplayKind::windowed);
    EXPECT_TRUE(art_and_textures_sound(run.program, run.platform));
    run.platform.post_window_event(WindowEvent::close_request);
    run.run(5);
    EXPECT_EQ(run.program.shell.quit_requested, 1);
    EXPECT_EQ(run.finish(), 0);
    EXPECT_TRUE(run.platform.message_boxes().empty());
}

// --- files -----------------------------------------------------------------------

// A settings.ini that cannot be read (a folder of that name) reads as no file:
// every key takes its default, and the folder is left as it was.
TEST(Faults, SettingsFileThatCannotBeRead) {
    TemporaryFolder folder;
    fs::create_directory("settings.ini");
    write_file("settings.ini/notes.txt", "Windowed = 0\r\n");
    HeadlessRun run{HeadlessOptions{}};
    run.start();
    const Program& p = run.program;
    EXPECT_EQ(p.shell.windowed, 1);
    EXPECT_EQ(p.display.window_width, 640);
    EXPECT_EQ(p.display.internal_aspect_mode, 7);
    EXPECT_EQ(p.display.vsync_mode, 2);
    EXPECT_EQ(p.shell.frame_skip, 1);
    EXPECT_EQ(p.input.Key1, 44);
    EXPECT_EQ(p.input.Cursorspeed, 2.5f);
    run.run(4);
    EXPECT_EQ(run.platform.window_width(), 640);
    EXPECT_EQ(run.platform.window_height(), 352);
    run.platform.post_window_event(WindowEvent::close_request);
    run.run(2);
    EXPECT_EQ(run.finish(), 0);
    EXPECT_TRUE(fs::is_directory("settings.ini"));
    EXPECT_TRUE(fs::exists("settings.ini/notes.txt"));
    EXPECT_FALSE(fs::exists("preferences.ini"));
}

// A settings.ini that is a FIFO, or a link to one, reads as no file at once:
// the program starts on the defaults instead of waiting in open() for a
// writer that never comes.
TEST(Faults, SettingsFileThatIsAFifoIsNotWaitedOn) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link to a FIFO" : "a FIFO");
        TemporaryFolder folder;
        ASSERT_EQ(::mkfifo(linked ? "fifo" : "settings.ini", 0666), 0);
        if (linked) fs::create_symlink("fifo", "settings.ini");
        HeadlessRun run{HeadlessOptions{}};
        run.start();
        EXPECT_EQ(run.program.shell.windowed, 1);
        EXPECT_EQ(run.program.display.window_width, 640);
        run.run(2);
        run.platform.post_window_event(WindowEvent::close_request);
        run.run(2);
        EXPECT_EQ(run.finish(), 0);
    }
}

// preferences.ini a link to a file elsewhere, dangling or live: the save at
// exit neither makes nor touches that file (it had nothing to write, so the
// link stays as it was).
TEST(Faults, PreferencesThroughALinkStayInTheirFolder) {
    TemporaryFolder folder;
    write_file("settings.ini", std::string("SavePrefsOnExit = 1\r\n") + kSmallWindow);
    fs::create_directories("elsewhere");
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "a live link" : "a dangling link");
        fs::remove("preferences.ini");
        if (live) write_file("elsewhere/theirs.ini", "theirs\n");
        fs::create_symlink(live ? "elsewhere/theirs.ini" : "elsewhere/made.ini", "preferences.ini");
        HeadlessRun run{small_desktop()};
        run.start();
        run.run(20);
        run.platform.post_window_event(WindowEvent::close_request);
        run.run(2);
        EXPECT_EQ(run.finish(), 0);
        EXPECT_TRUE(fs::is_symlink("preferences.ini"));
        EXPECT_FALSE(fs::exists("elsewhere/made.ini"));
        if (live) {
            EXPECT_EQ(fs::file_size("elsewhere/theirs.ini"), 7u);
            std::string text(7, '\0');
            std::ifstream("elsewhere/theirs.ini", std::ios::binary).read(text.data(), 7);
            EXPECT_EQ(text, "theirs\n");
        }
        EXPECT_EQ(run.platform.open_files(), 0);
    }
}

// preferences.ini cannot be written (a folder stands in its place, here or
// in the per-user folder, or the per-user folder is a file): the save fails
// silently and the program ends as usual.
TEST(Faults, PreferencesThatCannotBeWritten) {
    struct Case {
        const char* name;
        const char* settings;
        const char* blocker;  // made under the run's folder
        bool blocker_is_folder;
    };
    const Case cases[] = {
        {"folder named preferences.ini", "SavePrefsOnExit = 1\r\n", "preferences.ini", true},
        {"folder in the per-user place", "SavePrefsOnExit = 1\r\nStoreUserDataLocally = 0\r\n",
         "root/Quillmoor/preferences.ini", true},
        {"per-user folder is a file", "SavePrefsOnExit = 1\r\nStoreUserDataLocally = 0\r\n",
         "root/Quillmoor", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        write_file("settings.ini", std::string(c.settings) + kSmallWindow);
        fs::create_directories("root");
        if (c.blocker_is_folder) {
            fs::create_directories(c.blocker);
        } else {
            write_file(c.blocker, "not a folder");
        }
        HeadlessOptions options = small_desktop();
        options.user_data_root = (folder.path() / "root").string();
        HeadlessRun run{options};
        run.start();
        run.run(50);
        run.platform.post_window_event(WindowEvent::close_request);
        run.run(2);
        EXPECT_EQ(run.finish(), 0);
        EXPECT_TRUE(run.platform.message_boxes().empty());
        EXPECT_EQ(fs::is_directory(c.blocker), c.blocker_is_folder);
        EXPECT_EQ(run.platform.open_files(), 0);
        if (std::string(c.blocker) != "preferences.ini") {
            EXPECT_FALSE(fs::exists("preferences.ini"));
        }
    }
}

// A folder path of exactly `length` characters under `base`, made on disk.
std::string folder_of_length(const fs::path& base, std::size_t length) {
    std::string path = base.string();
    EXPECT_LE(path.size() + 2, length) << "the temporary folder's own path is too long";
    while (path.size() < length) {
        const std::size_t left = length - path.size() - 1;  // after the separator
        // Components stay well below the file system's 255-byte limit, and
        // none ends up shorter than one character.
        const std::size_t take = left > 120 ? 100 : left;
        path += '/';
        path.append(take, 'd');
    }
    fs::create_directories(path);
    return path;
}

// The per-user root from the environment ($XDG_CONFIG_HOME, else
// $HOME/.config). Missing, or longer than the 254 characters the program can
// hold, it is not used: the preferences stay in the current folder and no
// folder is made anywhere. Up to 254 characters it is used, and the folder
// path is cut at 260 characters as the folder creation does: from 251
// characters on, the folder made is not the one the save goes to, so the
// save fails quietly.
TEST(Faults, UserDataRootMissingOrTooLong) {
    struct Case {
        const char* name;
        std::size_t length;  // 0: no root at all
        bool used;
        const char* folder_made;  // what appears under the root, when used
    };
    const Case cases[] = {
        {"unset", 0, false, nullptr},
        {"250 characters", 250, true, "Quillmoor"},
        {"254 characters", 254, true, "Quill"},
        {"255 characters", 255, false, nullptr},
        {"1000 characters", 1000, false, nullptr},
    };
    const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
    const char* saved_home = std::getenv("HOME");
    const std::string xdg = saved_xdg ? saved_xdg : "", home = saved_home ? saved_home : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        write_file(
            "settings.ini",
            std::string("StoreUserDataLocally = 0\r\nSavePrefsOnExit = 1\r\n") + kSmallWindow);
        std::string root;
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("HOME");
        if (c.length != 0) {
            root = folder_of_length(folder.path() / "r", c.length);
            ASSERT_EQ(root.size(), c.length);
            ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        }
        HeadlessRun run{small_desktop()};
        run.start();
        run.run(20);
        run.platform.post_window_event(WindowEvent::close_request);
        run.run(2);
        EXPECT_EQ(run.finish(), 0);
        EXPECT_TRUE(run.platform.message_boxes().empty());
        std::vector<std::string> made;  // folders the program made
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            if (entry.is_directory() && entry.path().filename().string()[0] != 'd' &&
                entry.path().filename() != "r")
                made.push_back(entry.path().string());
        if (c.used) {
            EXPECT_EQ(run.program.config.preferences_path, root + "/Quillmoor/preferences.ini");
            EXPECT_EQ(made, std::vector<std::string>{root + "/" + c.folder_made});
            EXPECT_EQ(fs::is_regular_file(root + "/Quillmoor/preferences.ini"),
                      std::string(c.folder_made) == "Quillmoor");
            EXPECT_FALSE(fs::exists("preferences.ini"));
        } else {
            EXPECT_EQ(run.program.config.preferences_path, "preferences.ini");
            EXPECT_TRUE(made.empty()) << made.front();
            EXPECT_TRUE(fs::is_regular_file("preferences.ini"));
            EXPECT_EQ(fs::file_size("preferences.ini"), 0u);
        }
    }
    auto restore = [](const char* name, const char* saved, const std::string& value) {
        if (saved != nullptr) {
            ::setenv(name, value.c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    restore("XDG_CONFIG_HOME", saved_xdg, xdg);
    restore("HOME", saved_home, home);
}

}  // namespace
}  // namespace cw::reliability
