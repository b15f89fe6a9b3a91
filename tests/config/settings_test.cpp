// settings.ini into the program's variables, and where preferences.ini goes.
#include "config/settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake/fake_platform.h"

namespace cw {
namespace {

using test::bytes;
using test::FakePlatform;

// Puts settings text into a fake platform's in-memory files, runs load_settings on a new Program
// and compares the variables, the preferences path and the log of platform calls with what is
// expected. The rows of kKeys pair a key with its default and a getter that widens the variable to
// double, so one loop can compare integers and the float alike. Most of the simpler tests share
// the fixture's platform, while those with a Case table build one per case so files and logged
// calls do not carry over. The tests of saving load first, because the settings decide the path
// and the flag.
struct Key {
    const char* name;
    double default_value;
    double (*get)(const Program&);
};

// Every key with its default and the variable that receives it.
const Key kKeys[] = {
    {"Cursorspeed", 2.5, [](const Program& p) { return static_cast<double>(p.input.Cursorspeed); }},
    {"SwapButtons", 0, [](const Program& p) { return static_cast<double>(p.input.SwapButtons); }},
    {"JoyCursor", 1, [](const Program& p) { return static_cast<double>(p.input.JoyCursor); }},
    {"Key1", 44, [](const Program& p) { return static_cast<double>(p.input.Key1); }},
    {"Key2", 45, [](const Program& p) { return static_cast<double>(p.input.Key2); }},
    {"KeyLeft", 203, [](const Program& p) { return static_cast<double>(p.input.KeyLeft); }},
    {"KeyRight", 205, [](const Program& p) { return static_cast<double>(p.input.KeyRight); }},
    {"KeyUp", 200, [](const Program& p) { return static_cast<double>(p.input.KeyUp); }},
    {"KeyDown", 208, [](const Program& p) { return static_cast<double>(p.input.KeyDown); }},
    {"WindowCursorScaling", 0,
     [](const Program& p) { return static_cast<double>(p.input.WindowCursorScaling); }},
    {"Fullscreenwidth", 0,
     [](const Program& p) { return static_cast<double>(p.display.fullscreen_width); }},
    {"Fullscreenheight", 0,
     [](const Program& p) { return static_cast<double>(p.display.fullscreen_height); }},
    {"FullscreenAspect", 0,
     [](const Program& p) { return static_cast<double>(p.display.fullscreen_aspect_mode); }},
    {"InternalAspect", 7,
     [](const Program& p) { return static_cast<double>(p.display.internal_aspect_mode); }},
    {"Windowwidth", 640,
     [](const Program& p) { return static_cast<double>(p.display.window_width); }},
    {"Windowed", 1, [](const Program& p) { return static_cast<double>(p.shell.windowed); }},
    {"Vsync", 2, [](const Program& p) { return static_cast<double>(p.display.vsync_mode); }},
    {"RefreshRate", 0,
     [](const Program& p) { return static_cast<double>(p.display.refresh_rate); }},
    {"FrameSkip", 1, [](const Program& p) { return static_cast<double>(p.shell.frame_skip); }},
    {"StoreUserDataLocally", 1,
     [](const Program& p) { return static_cast<double>(p.config.store_user_data_locally); }},
    {"SavePrefsOnExit", 0,
     [](const Program& p) { return static_cast<double>(p.shell.save_prefs_on_exit); }},
};

class Settings : public ::testing::Test {
protected:
    // Declared ahead of the programs, which are given its address: members are destroyed in
    // reverse order, so the platform outlives them.
    FakePlatform fake;

    // Replaces the whole file, so keys from an earlier call do not linger. It has no effect on a
    // program until load_settings runs.
    void settings(const std::string& text) { fake.files["settings.ini"] = bytes(text); }

    // A fresh program that has read `text` as settings.ini.
    Program& loaded(const std::string& text) {
        settings(text);
        programs.push_back(std::make_unique<Program>(&fake));
        load_settings(*programs.back());
        return *programs.back();
    }

private:
    // Owns each program until the test ends. Holding them by pointer keeps the references from
    // loaded() good when the vector grows, so a test can use two programs at once.
    std::vector<std::unique_ptr<Program>> programs;
};

TEST_F(Settings, WithoutAFileEveryKeyTakesItsDefault) {
    Program p{&fake};
    load_settings(p);
    // The exact comparison is sound for the float too, since 2.5 has an exact binary form and
    // widens to double unchanged.
    for (const Key& k : kKeys) EXPECT_EQ(k.get(p), k.default_value) << k.name;
    EXPECT_EQ(p.config.preferences_path, "preferences.ini");
    // The current folder's, then the per-user folder's; neither is there.
    EXPECT_EQ(
        fake.calls_starting("file_"),
        (std::vector<std::string>{"file_read_all settings.ini",
                                  "file_read_all /home/user/.config/Quillmoor/settings.ini"}));
    // StoreUserDataLocally defaults to 1, so looking for the per-user file must not bring its
    // folder into being.
    EXPECT_EQ(fake.count("create_directory"), 0);
    EXPECT_FALSE(p.config.ini.current);
}

TEST_F(Settings, EachKeyReachesItsOwnVariable) {
    // The loops below check only what the table lists. The fixed count makes a dropped row fail
    // here instead of quietly narrowing the test.
    ASSERT_EQ(std::size(kKeys), 21u);
    for (const Key& key : kKeys) {
        // 1234 differs from every default, so a key read into the wrong
        // variable, or with the wrong name, shows.
        Program& p = loaded(std::string("; machine settings\r\n") + key.name + " = 1234\r\n");
        // Compares the whole table for each file, not just the key that was set. The address test
        // picks the one row that should read 1234; the other 20 must still hold their defaults.
        for (const Key& k : kKeys)
            EXPECT_EQ(k.get(p), &k == &key ? 1234.0 : k.default_value)
                << "file sets " << key.name << ", checking " << k.name;
    }
    // Written in lower case on purpose: key names match whatever their case.
    Program& p = loaded("cursorspeed = 0.75\r\n");
    EXPECT_EQ(p.input.Cursorspeed, 0.75f);  // the one float keeps its fraction
}

TEST_F(Settings, ValuesAreTakenAsTheyStand) {
    Program& p = loaded(
        "Windowwidth = wide\r\nInternalAspect = -9\r\nFullscreenwidth = 1024\r\n"
        "RefreshRate = 99999999999\r\nCursorspeed = 1e60\r\n");
    EXPECT_EQ(p.display.window_width, 0);  // not a number: 0, not the default
    // Nothing holds a value to the range its setting documents; a negative number comes through
    // unchanged.
    EXPECT_EQ(p.display.internal_aspect_mode, -9);
    EXPECT_EQ(p.display.fullscreen_width, 1024);
    EXPECT_EQ(p.display.fullscreen_height, 0);  // the desktop fallback is the shell's
    // 99999999999 does not fit in 32 bits and stops at the largest int. Wrapping would have given
    // 1215752191.
    EXPECT_EQ(p.display.refresh_rate, 2147483647);
    // 1e60 is beyond a float's range and stops at the largest finite float instead of becoming
    // infinity.
    EXPECT_EQ(p.input.Cursorspeed, 3.40282347e38f);

    Program& q = loaded("Fullscreenheight = 768\r\n");
    // Width and height are read independently: giving one leaves the other at 0, here and in the
    // program above.
    EXPECT_EQ(q.display.fullscreen_width, 0);
    EXPECT_EQ(q.display.fullscreen_height, 768);
}

TEST_F(Settings, OnlyTheTopSectionCounts) {
    // The same file has a key on each side of the header. Windowwidth above it takes 800, while
    // Windowed below it is passed over and keeps its default of 1.
    Program& p = loaded("Windowwidth = 800\r\n[Display]\r\nWindowed = 0\r\n");
    EXPECT_EQ(p.shell.windowed, 1);
    EXPECT_EQ(p.display.window_width, 800);
}

TEST_F(Settings, SettingsFileIsNeverWritten) {
    // Saving is switched on so that save_preferences has a file to write; with the default of 0
    // the checks below would prove little.
    Program& p = loaded("Windowed = 0\r\nSavePrefsOnExit = 1\r\n");
    save_preferences(p);
    EXPECT_EQ(p.shell.windowed, 0);
    EXPECT_FALSE(fake.written.count("settings.ini"));
    EXPECT_EQ(fake.count("file_create settings.ini"), 0);
}

TEST_F(Settings, SavePrefsOnExitLeavesAnEmptyFileInTheCurrentDirectory) {
    Program& p = loaded("SavePrefsOnExit = 1\r\n");
    ASSERT_EQ(p.shell.save_prefs_on_exit, 1);
    save_preferences(p);
    // Has to stop the test on failure: the lookup on the next line would insert an empty entry,
    // and a missing file would pass for an empty one.
    ASSERT_TRUE(fake.written.count("preferences.ini"));
    EXPECT_TRUE(fake.written["preferences.ini"].empty());
    EXPECT_EQ(fake.count("file_replace_contents"), 0);
    EXPECT_EQ(fake.count("file_close preferences.ini"), 1);
    EXPECT_EQ(fake.count("create_directory"), 0);
}

TEST_F(Settings, UserDataFolderIsCreatedAtStartUp) {
    struct Case {
        const char* root;
        char separator;
        const char* folder;
        const char* preferences;
    };
    // The folder is the root, the platform's separator and Quillmoor, so the second case must come
    // out with backslashes throughout.
    const Case cases[] = {
        {"/home/user/.config", '/', "/home/user/.config/Quillmoor",
         "/home/user/.config/Quillmoor/preferences.ini"},
        {"C:\\Users\\u\\AppData\\Roaming", '\\', "C:\\Users\\u\\AppData\\Roaming\\Quillmoor",
         "C:\\Users\\u\\AppData\\Roaming\\Quillmoor\\preferences.ini"},
    };
    for (const Case& c : cases) {
        FakePlatform f;
        f.files["settings.ini"] = bytes("StoreUserDataLocally = 0\r\nSavePrefsOnExit = 0\r\n");
        f.user_data = c.root;
        f.separator = c.separator;
        Program p{&f};
        load_settings(p);
        // Comparing the whole list demands exactly one call, made during loading even though
        // SavePrefsOnExit is 0.
        EXPECT_EQ(f.calls_starting("create_directory"),
                  std::vector<std::string>{std::string("create_directory ") + c.folder});
        EXPECT_EQ(p.config.preferences_path, c.preferences);
        EXPECT_EQ(f.count("file_create"), 0);  // nothing is saved unless asked
    }
}

TEST_F(Settings, PreferencesGoToTheUserDataFolder) {
    Program& p = loaded("StoreUserDataLocally = 0\r\nSavePrefsOnExit = 1\r\n");
    save_preferences(p);
    const std::string path = "/home/user/.config/Quillmoor/preferences.ini";
    ASSERT_TRUE(fake.written.count(path));
    EXPECT_TRUE(fake.written[path].empty());

    // A folder that could not be made: the save fails and nothing else happens.
    fake.uncreatable.insert(path);
    // Drops the entry left by the first save, which would otherwise make the check below fail
    // whatever the second save did.
    fake.written.clear();
    save_preferences(p);
    EXPECT_TRUE(fake.written.empty());
}

TEST_F(Settings, UnusableUserDataRootKeepsPreferencesLocal) {
    const std::string long_root = "/" + std::string(254, 'r');  // 255 characters
    const std::string max_root = "/" + std::string(253, 'r');   // 254 characters
    struct Case {
        bool has_root;
        std::string root;
        bool local;
    };
    // A root that is absent or empty counts as unusable, and so does one that is too long. The
    // last two lengths sit on the boundary: 255 characters fall back to the current folder, 254
    // are accepted.
    const Case cases[] = {
        {false, "", true},       {true, "", true},
        {true, long_root, true}, {true, long_root + std::string(100000, 'x'), true},
        {true, max_root, false},
    };
    for (const Case& c : cases) {
        FakePlatform f;
        f.files["settings.ini"] = bytes("StoreUserDataLocally = 0\r\n");
        f.has_user_data_root = c.has_root;
        f.user_data = c.root;
        Program p{&f};
        load_settings(p);
        if (c.local) {
            EXPECT_EQ(p.config.preferences_path, "preferences.ini") << c.root.size();
            EXPECT_EQ(f.count("create_directory"), 0) << c.root.size();
        } else {
            // The folder path is cut to 260 characters; the preferences path is not.
            EXPECT_EQ(f.calls_starting("create_directory"),
                      std::vector<std::string>{"create_directory " + max_root + "/Quill"});
            // The root's 254 characters, a separator and Quillmoor come to 264, four more than the
            // folder path above may hold, which is why that one ends in Quill.
            EXPECT_EQ(p.config.preferences_path, max_root + "/Quillmoor/preferences.ini");
        }
    }
}

// Without a settings.ini in the current folder the per-user one is read;
// one in the current folder wins, even an empty one.
TEST_F(Settings, TheUserFolderHoldsTheSettingsWhenTheCurrentFolderHasNone) {
    const std::string user = "/home/user/.config/Quillmoor/settings.ini";
    struct Case {
        const char* name;
        const char* local;  // null: no settings.ini here
        const char* user_file;
        bool has_root;
        int windowed;
    };
    // Windowed defaults to 1, so a result of 0 can come only from the user's file having been
    // read.
    const Case cases[] = {
        {"only the user's", nullptr, "Windowed = 0\r\n", true, 0},
        {"the current folder's wins", "Windowed = 1\r\n", "Windowed = 0\r\n", true, 1},
        {"an empty one here wins too", "", "Windowed = 0\r\n", true, 1},
        {"no per-user folder", nullptr, "Windowed = 0\r\n", false, 1},
        {"neither", nullptr, nullptr, true, 1},
        // Used whole: the user's keys do not fill in what the file here lacks.
        {"the file here lacks the key", "FrameSkip = 0\r\n", "Windowed = 0\r\n", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform f;
        // Null adds no entry at all, while an empty string adds a file without bytes. The
        // difference matters because an empty file still counts as present.
        if (c.local != nullptr) f.files["settings.ini"] = bytes(c.local);
        if (c.user_file != nullptr) f.files[user] = bytes(c.user_file);
        f.has_user_data_root = c.has_root;
        Program p{&f};
        load_settings(p);
        EXPECT_EQ(p.shell.windowed, c.windowed);
        EXPECT_EQ(user_settings_path(p), c.has_root ? user : "");
        // The file a settings dialog would edit is the one that was read.
        EXPECT_EQ(settings_path(p), c.local != nullptr ? "settings.ini" : c.has_root ? user : "");
        EXPECT_TRUE(f.written.empty());  // reading never writes
    }
}

// A host's demands come after the settings and win over them.
TEST_F(Settings, TheHostWinsOverTheSettings) {
    FakePlatform f;
    f.files["settings.ini"] = bytes("Windowed = 1\r\n");
    Program saver{&f};
    // Host fields must be set before load_settings, which applies them once the file is read. Each
    // file here asks for the opposite of its host, so neither result can come from the file.
    saver.host.fullscreen_only = true;
    load_settings(saver);
    EXPECT_EQ(saver.shell.windowed, 0);

    f.files["settings.ini"] = bytes("Windowed = 0\r\n");
    Program preview{&f};
    preview.host.window_width = 152;
    preview.host.window_height = 112;
    load_settings(preview);
    EXPECT_EQ(preview.shell.windowed, 1);
}

// Lines given outside the file (the desktop's --set) win over the file's,
// wherever the file came from, and stand alone where there is none.
TEST_F(Settings, HostSettingsLinesWinOverTheFile) {
    const std::string user = "/home/user/.config/Quillmoor/settings.ini";
    struct Case {
        const char* name;
        const char* local;  // null: no settings.ini here
        const char* user_file;
        int frame_skip, internal_aspect;
    };
    // FrameSkip defaults to 1, so each 0 comes from the host's line. The differing InternalAspect
    // values show that the rest of the file is still read, and 7 is the default when there is
    // none.
    const Case cases[] = {
        {"over the current folder's", "FrameSkip=1\r\nInternalAspect=2\r\n", nullptr, 0, 2},
        {"over the per-user file", nullptr, "frameskip = 1\r\nInternalAspect=3\r\n", 0, 3},
        {"ahead of a byte-order mark",
         "\xEF\xBB\xBF"
         "FrameSkip=1\r\nInternalAspect=4\r\n",
         nullptr, 0, 4},
        {"without any file", nullptr, nullptr, 0, 7},
        {"a file that ends without a line break", "InternalAspect=5", nullptr, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform f;
        if (c.local != nullptr) f.files["settings.ini"] = bytes(c.local);
        if (c.user_file != nullptr) f.files[user] = bytes(c.user_file);
        Program p{&f};
        p.host.settings_lines = "FrameSkip=0\n";
        load_settings(p);
        EXPECT_EQ(p.shell.frame_skip, c.frame_skip);
        EXPECT_EQ(p.display.internal_aspect_mode, c.internal_aspect);
        // The host's lines count for this run only and are not stored in either file.
        EXPECT_TRUE(f.written.empty());
    }
}

}  // namespace
}  // namespace cw
