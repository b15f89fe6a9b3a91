#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/desktop/command_line.h"

namespace cw::desktop {
namespace {

using Action = CommandLine::Action;
using Host = CommandLine::Host;

TEST(HostArgs, ActionsAndHostModes) {
    struct Case {
        std::vector<std::string> args;
        const char* xscreensaver_window;
        Action action;
        Host host;
        unsigned long id;
    };
    const Case cases[] = {
        {{}, nullptr, Action::run, Host::none, 0},
        {{"--help"}, nullptr, Action::help, Host::none, 0},
        {{"-h"}, nullptr, Action::help, Host::none, 0},
        {{"--version"}, nullptr, Action::version, Host::none, 0},
        {{"--bogus", "--help"}, nullptr, Action::bad, Host::none, 0},
        {{"--root"}, nullptr, Action::run, Host::root, 0},
        // xscreensaver passes -root and names its own window in the environment.
        {{"-root"}, "0x2a00007", Action::run, Host::root, 0x2a00007},
        {{"-root"}, "", Action::run, Host::root, 0},
        {{"-root"}, "window", Action::bad, Host::root, 0},
        // The variable means nothing without -root.
        {{}, "0x2a00007", Action::run, Host::none, 0},
        {{"--window-id", "1234"}, nullptr, Action::run, Host::window, 1234},
        {{"-window-id", "0x4A0000f"}, "0x99", Action::run, Host::window, 0x4a0000f},
        {{"-window-id"}, nullptr, Action::bad, Host::none, 0},
        // A settings program's preview adds -window-id to the usual -root,
        // and names its own window also where the saver's variable is set.
        {{"-root", "-window-id", "5"}, nullptr, Action::run, Host::window, 5},
        {{"-window-id", "5", "-root"}, "0x2a00007", Action::run, Host::window, 5},
        // What a screen saver adds to any hack changes nothing.
        {{"-root", "-fps", "-install", "-visual", "default", "-no-fps", "--noinstall", "-window"},
         nullptr,
         Action::run,
         Host::root,
         0},
        {{"-visual"}, nullptr, Action::bad, Host::none, 0},
        {{"root"}, nullptr, Action::bad, Host::none, 0},
        {{"---root"}, nullptr, Action::bad, Host::none, 0},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line + (c.xscreensaver_window ? c.xscreensaver_window : "(unset)"));
        const CommandLine got = parse_command_line(c.args, c.xscreensaver_window);
        EXPECT_EQ(got.action, c.action);
        if (c.action == Action::bad) {
            EXPECT_FALSE(got.error.empty());
            continue;
        }
        EXPECT_EQ(got.host, c.host);
        EXPECT_EQ(got.window_id, c.id);
    }
}

TEST(HostArgs, DisplayAndErrorsNameTheArgument) {
    EXPECT_EQ(parse_command_line({"-display", ":3", "-root"}, nullptr).display, ":3");
    EXPECT_NE(parse_command_line({"--frobnicate"}, nullptr).error.find("--frobnicate"),
              std::string::npos);
    EXPECT_NE(parse_command_line({"--window-id", "12z"}, nullptr).error.find("12z"),
              std::string::npos);
}

// Settings on the command line become lines of settings.ini, the last one
// given for a key first (the reader takes a key's first line).
TEST(HostArgs, SettingsBecomeLinesLastFirst) {
    struct Case {
        std::vector<std::string> args;
        const char* lines;  // null: a usage error
    };
    const Case cases[] = {
        {{}, ""},
        {{"--set", "FrameSkip=0"}, "FrameSkip=0\n"},
        {{"-set", "FrameSkip=0", "--set", "InternalAspect=4"}, "InternalAspect=4\nFrameSkip=0\n"},
        {{"--set", "Windowed=0", "--window"}, "Windowed=1\nWindowed=0\n"},
        {{"--fullscreen"}, "Windowed=0\n"},
        {{"--set", "Key1=a=b"}, "Key1=a=b\n"},
        {{"--set", "Windowwidth="}, "Windowwidth=\n"},
        // A value keeps one line, as in the page's address.
        {{"--set", "Windowwidth=800\nWindowed=0"}, "Windowwidth=800\n"},
        {{"--set", " Vsync =1"}, " Vsync =1\n"},
        {{"--root", "--keep-shape", "--set", "InternalAspect=1"}, "InternalAspect=1\n"},
        {{"--set"}, nullptr},
        {{"--set", "FrameSkip"}, nullptr},
        {{"--set", "=0"}, nullptr},
        {{"--set", "[group]=1"}, nullptr},
        {{"--set", ";x=1"}, nullptr},
        {{"--set", "Frame\nSkip=1"}, nullptr},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const CommandLine got = parse_command_line(c.args, nullptr);
        if (c.lines == nullptr) {
            EXPECT_EQ(got.action, Action::bad);
            EXPECT_FALSE(got.error.empty());
            continue;
        }
        EXPECT_EQ(got.action, Action::run);
        EXPECT_EQ(got.settings_lines, c.lines);
    }
    EXPECT_TRUE(parse_command_line({"-root", "-keep-shape"}, nullptr).keep_shape);
    EXPECT_FALSE(parse_command_line({"-root"}, nullptr).keep_shape);
}

TEST(HostArgs, WindowIds) {
    const std::pair<const char*, unsigned long> good[] = {
        {"1", 1}, {"4194311", 4194311}, {"0x400007", 0x400007}, {"0XFFFFFFFF", 0xFFFFFFFFu}};
    for (const auto& [text, id] : good) {
        unsigned long got = 0;
        EXPECT_TRUE(parse_window_id(text, got)) << text;
        EXPECT_EQ(got, id) << text;
    }
    // Octal is not a hack convention: 010 is ten. Everything else is refused.
    unsigned long ten = 0;
    EXPECT_TRUE(parse_window_id("010", ten));
    EXPECT_EQ(ten, 10u);
    for (const char* text : {"", "0", "0x", "0x0", "-5", "+5", "12 ", " 12", "0x1g", "4294967296",
                             "0x100000000", "1e3"}) {
        unsigned long got = 77;
        EXPECT_FALSE(parse_window_id(text, got)) << '"' << text << '"';
        EXPECT_EQ(got, 77u) << text;
    }
}

}  // namespace
}  // namespace cw::desktop
