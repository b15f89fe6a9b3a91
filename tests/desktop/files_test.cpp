// The desktop platform's files, per-user folder and what it does without a
// display. None of this needs a display, so the platform's services are not
// started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/desktop_platform.h"

namespace cw::desktop {
namespace {

namespace fs = std::filesystem;

// Fixture for the file tests. GoogleTest builds a new object for each test, so no test sees
// another's folder or platform object.
class DesktopFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep runs at the same time apart: process 4242 running
        // CreatesOneFolderLevel uses chromaweave-desktop-files-4242-CreatesOneFolderLevel.
        dir = fs::temp_directory_path() /
              ("chromaweave-desktop-files-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run may have left a folder whose process id has come round again. Removing a
        // path that does not exist is no error.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const char* name) const { return (dir / name).string(); }
    // Reads through the standard library, so the check does not lean on the platform code under
    // test. A missing file also gives an empty string, so "" alone does not prove that a file
    // exists.
    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the platform opens it.
    static void write(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }

    fs::path dir;
    DesktopPlatform platform;
};

TEST_F(DesktopFiles, ReadsWholeFilesButNotFoldersOrMissingOnes) {
    std::string big(200000, 'x');  // more than one read's worth
    // A zero byte in the middle shows that the length is counted and does not end at a terminator.
    big[123457] = '\0';
    write(path("settings.ini"), big);
    ::chmod(path("settings.ini").c_str(), 0444);  // read-only files read too
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(platform.file_read_all(path("settings.ini"), out, SIZE_MAX));
    EXPECT_EQ(std::string(out.begin(), out.end()), big);

    // Known bytes go in first, so a failing read that clears or partly fills the vector shows up
    // below.
    out = {1, 2, 3};
    EXPECT_FALSE(platform.file_read_all(dir.string(), out, SIZE_MAX));
    EXPECT_FALSE(platform.file_read_all(path("missing.ini"), out, SIZE_MAX));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3}));  // untouched on failure

    write(path("empty.ini"), "");
    // An empty file is a success with no bytes, unlike a missing one: it returns true and clears
    // the old {1, 2, 3}.
    EXPECT_TRUE(platform.file_read_all(path("empty.ini"), out, SIZE_MAX));
    EXPECT_TRUE(out.empty());
}

TEST_F(DesktopFiles, CreatingKeepsContentsUntilTheyAreReplaced) {
    write(path("preferences.ini"), "a longer old text\n");
    PlatformFile* file = platform.file_create(path("preferences.ini"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(contents(path("preferences.ini")), "a longer old text\n");

    const std::string text = "new\n";
    // 4 bytes replace 18. Without the cut, the last 14 old bytes would still follow the new text.
    ASSERT_TRUE(platform.file_replace_contents(
        file, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_EQ(contents(path("preferences.ini")), "new\n");  // from byte 0, cut at the end
    // The same handle is used a second time, and a null pointer is accepted when the size is 0.
    ASSERT_TRUE(platform.file_replace_contents(file, nullptr, 0));
    EXPECT_EQ(contents(path("preferences.ini")), "");
    platform.file_close(file);

    PlatformFile* fresh = platform.file_create(path("made.ini"));
    ASSERT_NE(fresh, nullptr);
    platform.file_close(fresh);  // nothing written: an empty file where none was
    EXPECT_TRUE(fs::is_regular_file(path("made.ini")));

    EXPECT_EQ(platform.file_create(dir.string()), nullptr);
    EXPECT_EQ(platform.file_create(path("no/such/folder.ini")), nullptr);
}

TEST_F(DesktopFiles, CreatesOneFolderLevel) {
    platform.create_directory(path("Quillmoor"));
    EXPECT_TRUE(fs::is_directory(path("Quillmoor")));
    platform.create_directory(path("a/b"));  // the parent is missing: nothing
    // Looks for "a", not "a/b": a version that makes parents on the way would leave "a" behind.
    EXPECT_FALSE(fs::exists(path("a")));
    platform.create_directory(path("Quillmoor"));  // already there: harmless
    EXPECT_TRUE(fs::is_directory(path("Quillmoor")));
    EXPECT_EQ(platform.path_separator(), '/');
}

// Sets or clears environment variables for one test.
class Environment {
public:
    void set(const char* name, const char* value) {
        // Only the first change of a name saves its value; a second set would otherwise store the
        // test's own value as the old one.
        if (saved_.count(name) == 0) {
            const char* old = std::getenv(name);
            // Copied into a string, as the pointer from getenv may not outlive the next setenv.
            // nullopt means the variable was unset, which differs from set but empty.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Runs also when a test leaves early, so later tests in this process find the environment as
    // it was.
    ~Environment() {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DesktopUserData, FollowsTheXdgRule) {
    struct Case {
        const char* config_home;
        const char* home;
        bool found;
        const char* root;
    } cases[] = {
        {"/srv/config", "/home/ann", true, "/srv/config"},
        {nullptr, "/home/ann", true, "/home/ann/.config"},
        {"", "/home/ann", true, "/home/ann/.config"},
        {"relative/config", "/home/ann", true, "/home/ann/.config"},  // relative: not used
        {nullptr, nullptr, false, ""},
        {nullptr, "", false, ""},
    };
    DesktopPlatform platform;
    for (const Case& c : cases) {
        // Made inside the loop, so each case's variables are put back before the next case starts.
        Environment env;
        env.set("XDG_CONFIG_HOME", c.config_home);
        env.set("HOME", c.home);
        std::string root = "unchanged";
        EXPECT_EQ(platform.user_data_root(root), c.found)
            << (c.config_home ? c.config_home : "(unset)") << " " << (c.home ? c.home : "(unset)");
        if (c.found) {
            EXPECT_EQ(root, c.root);
        }
    }
}

TEST(DesktopWithoutDisplay, EveryDisplayServiceFailsQuietly) {
    // The platform's services are not started: this is the machine with no
    // display at all, where the program must report and end, not crash.
    DesktopPlatform platform;
    // Starts at -1 so that the zeros below must have been written by the call.
    int w = -1, h = -1;
    platform.desktop_size(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(platform.composition_load());
    EXPECT_FALSE(platform.keyboard_setup());
    platform.window_open(640, 352, "Chromaweave");
    EXPECT_EQ(platform.window_fetch_event(), WindowEvent::none);
    EXPECT_FALSE(platform.window_is_foreground());
    EXPECT_FALSE(platform.display_open_windowed(640, 352));
    EXPECT_FALSE(platform.display_open_fullscreen(1920, 1080, 32, "Chromaweave", 2, 0));
    EXPECT_FALSE(platform.display_is_active());
    EXPECT_EQ(platform.display_device(), nullptr);
    // Calls without a result to check pass by returning at all.
    platform.display_present();
    platform.display_close();
    int x = 0, y = 0;
    platform.pointer_client(x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_FALSE(platform.mouse_button(1));
    std::uint8_t keys[256];
    EXPECT_FALSE(platform.keyboard_read(keys));
    platform.set_cursor_visible(false);  // without video: nothing to show or hide
    platform.set_cursor_visible(true);

    ::testing::internal::CaptureStderr();
    // Without a display the text goes to standard error as "title: text" and a newline.
    platform.message_box("Error", "Can't initialize display.");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: Can't initialize display.\n");
}

}  // namespace
}  // namespace cw::desktop
