// chromaweave: the program on the desktop platform, as a user starts it or as
// a screen saver's hack in a window that the screen saver owns.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chromaweave_version.h"
#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/foreign_window.h"
#include "programs/desktop/command_line.h"
#include "programs/desktop/run.h"
#include "shell/host.h"

int main(int argc, char** argv) {
    using cw::desktop::CommandLine;
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine command =
        cw::desktop::parse_command_line(args, std::getenv("XSCREENSAVER_WINDOW"));
    switch (command.action) {
        case CommandLine::Action::help:
            std::fputs(cw::desktop::kUsage, stdout);
            return 0;
        case CommandLine::Action::version:
            std::printf("chromaweave %s\n", CW_VERSION);
            return 0;
        case CommandLine::Action::bad:
            std::fprintf(stderr, "chromaweave: %s\n%s", command.error.c_str(), cw::desktop::kUsage);
            return 2;
        case CommandLine::Action::run:
            break;
    }
    if (!command.display.empty()) setenv("DISPLAY", command.display.c_str(), 1);

    cw::desktop::DesktopPlatform platform;
    if (command.host == CommandLine::Host::none) {
        cw::HostOptions itself;
        itself.settings_lines = command.settings_lines;
        return cw::desktop::run_program_on(platform, itself);
    }

    // Hosted: the picture fills the host's window, which keeps the input and
    // is never switched to full screen; the host ends the program by signal.
    cw::desktop::ForeignWindow window;
    std::string error;
    if (!cw::desktop::find_foreign_window(command.window_id, window, error)) {
        std::fprintf(stderr, "chromaweave: %s\n", error.c_str());
        return 1;
    }
    platform.host_in_window(window.id);
    cw::desktop::close_on_termination_signals();
    cw::HostOptions host = cw::hosted_window(window.width, window.height);
    host.settings_lines = command.settings_lines;
    host.keep_picture_shape = command.keep_shape;
    return cw::desktop::run_program_on(platform, host);
}
