// The screen saver's command line, as Windows and the desktop's settings
// pass it, and as a user might mistype it.
#include "programs/win32/saver_args.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using cw::SaverMode;

// Checks how a command line becomes a mode and an optional window handle, and how a path is
// recognised as a screen saver's. The first test feeds each row of a table through the parser and
// compares both results, so a new spelling needs only a new row. The second test calls the path
// check directly. The tests share no state and can run in either order.
struct CommandCase {
    std::string line;
    bool scr;  // started as chromaweave.scr
    SaverMode mode;
    // Empty means no usable number was given, which differs from a handle of zero: "/p 0" must
    // yield 0, while "/p" yields nothing.
    std::optional<std::uint64_t> window;
};

TEST(SaverCommand, ReadsTheSwitchAndTheWindowHandle) {
    constexpr auto none = std::nullopt;
    // A number must fill its whole word, so "12ab" gives no window, yet words after a space are
    // ignored. 18446744073709551615 is kept as UINT64_MAX; one more must give no window rather
    // than wrap to 0.
    const CommandCase cases[] = {
        {"", false, SaverMode::program, none},
        {"   ", false, SaverMode::program, none},
        {"", true, SaverMode::settings, none},
        {"/s", false, SaverMode::screen_saver, none},
        {"/S", true, SaverMode::screen_saver, none},
        {"-s", false, SaverMode::screen_saver, none},
        {"  /s  ", false, SaverMode::screen_saver, none},
        {"/p 1234", false, SaverMode::preview, 1234},
        {"/P:1234", false, SaverMode::preview, 1234},
        {"-p\t987654", false, SaverMode::preview, 987654},
        {"/p 4294967295", false, SaverMode::preview, 4294967295u},
        {"/p 18446744073709551615", false, SaverMode::preview, UINT64_MAX},
        {"/p 0", false, SaverMode::preview, 0},
        {"/p 1234 trailing words", false, SaverMode::preview, 1234},
        // No number, or something that is not one: the mode without a window.
        {"/p", false, SaverMode::preview, none},
        {"/p:", false, SaverMode::preview, none},
        {"/p junk", false, SaverMode::preview, none},
        {"/p 12ab", false, SaverMode::preview, none},
        {"/p -5", false, SaverMode::preview, none},
        {"/p 0x10", false, SaverMode::preview, none},
        {"/p 18446744073709551616", false, SaverMode::preview, none},
        {"/c", false, SaverMode::settings, none},
        {"/c:1234", true, SaverMode::settings, 1234},
        {"-C 55", false, SaverMode::settings, 55},
        {"/a 1234", false, SaverMode::change_password, 1234},
        {"/A", false, SaverMode::change_password, none},
        // Not a switch of ours.
        {"/x", false, SaverMode::unknown, none},
        {"/", false, SaverMode::unknown, none},
        {"s", false, SaverMode::unknown, none},
        {"/save", false, SaverMode::unknown, none},
        {"/s1234", false, SaverMode::unknown, none},
        {"--s", false, SaverMode::unknown, none},
        {"settings.ini", true, SaverMode::unknown, none},
    };
    for (const CommandCase& c : cases) {
        const cw::SaverCommand command = cw::parse_saver_command(c.line, c.scr);
        // The quotes make the empty and the blank line distinguishable in a failure message.
        EXPECT_EQ(command.mode, c.mode) << '"' << c.line << '"';
        EXPECT_EQ(command.window, c.window) << '"' << c.line << '"';
    }
}

TEST(SaverCommand, KnowsAScreenSaverFileByItsExtensionInAnyCase) {
    EXPECT_TRUE(cw::is_screen_saver_file("C:\\Windows\\System32\\chromaweave.scr"));
    EXPECT_TRUE(cw::is_screen_saver_file("C:\\WINDOWS\\SYSTEM32\\CHROMAWEAVE.SCR"));
    EXPECT_TRUE(cw::is_screen_saver_file(".Scr"));
    EXPECT_FALSE(cw::is_screen_saver_file("C:\\Games\\chromaweave.exe"));
    // Only the last extension counts, so ".scr" in the middle of a name is not enough.
    EXPECT_FALSE(cw::is_screen_saver_file("C:\\Games\\chromaweave.scr.exe"));
    // Without its dot, "scr" is a bare name, not an extension.
    EXPECT_FALSE(cw::is_screen_saver_file("scr"));
    EXPECT_FALSE(cw::is_screen_saver_file(""));
}

}  // namespace
