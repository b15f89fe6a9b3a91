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
        {{"-root", "-window-id", "5"}, nullptr, Action::bad, Host::root, 0},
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
