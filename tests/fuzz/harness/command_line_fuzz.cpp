// libFuzzer target for chromaweave's command line on Linux
// (programs/desktop/command_line.cpp). An input is the arguments, separated
// by NUL bytes; with its first byte odd, the first argument is instead the
// value of XSCREENSAVER_WINDOW. Besides the sanitizers, the checks are the
// command line's own promises.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "programs/desktop/command_line.h"

namespace {

using cw::desktop::CommandLine;

bool same(const CommandLine& a, const CommandLine& b) {
    return a.action == b.action && a.host == b.host && a.window_id == b.window_id &&
           a.error.empty() == b.error.empty();
}

void check_window_id(const std::string& text) {
    unsigned long id = 7;
    if (!cw::desktop::parse_window_id(text, id)) {
        FUZZ_CHECK(id == 7);  // left alone
        return;
    }
    FUZZ_CHECK(id != 0 && id <= 0xFFFFFFFFul);
    // The same id read back from both of the forms it may be written in.
    char text_form[32];
    unsigned long again = 0;
    std::snprintf(text_form, sizeof text_form, "%lu", id);
    FUZZ_CHECK(cw::desktop::parse_window_id(text_form, again) && again == id);
    std::snprintf(text_form, sizeof text_form, "0x%lX", id);
    FUZZ_CHECK(cw::desktop::parse_window_id(text_form, again) && again == id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args = fuzz::split_arguments(data, size);
    std::string saver_window;
    const bool with_saver_window = size > 0 && (data[0] & 1) != 0;
    if (with_saver_window) {
        saver_window = args.front();
        args.erase(args.begin());
    }
    const char* env = with_saver_window ? saver_window.c_str() : nullptr;
    const CommandLine line = cw::desktop::parse_command_line(args, env);

    // A bad line says why, in one piece of text; a good one says nothing.
    FUZZ_CHECK((line.action == CommandLine::Action::bad) == !line.error.empty());
    if (line.action == CommandLine::Action::run) {
        if (line.host == CommandLine::Host::window)
            FUZZ_CHECK(line.window_id != 0 && line.window_id <= 0xFFFFFFFFul);
        if (line.host == CommandLine::Host::none) FUZZ_CHECK(line.window_id == 0);
        if (line.host == CommandLine::Host::root) {
            // The saver's window when it names one, else the root (0).
            unsigned long id = 0;
            if (env != nullptr && env[0] != '\0') FUZZ_CHECK(cw::desktop::parse_window_id(env, id));
            FUZZ_CHECK(line.window_id == id);
        }
    }

    // Every option may be written with one dash or two (and "---x" is not
    // "--x" written with two).
    std::vector<std::string> one_dash = args;
    for (std::string& a : one_dash)
        if (a.size() > 2 && a[0] == '-' && a[1] == '-' && a[2] != '-') a.erase(0, 1);
    FUZZ_CHECK(same(line, cw::desktop::parse_command_line(one_dash, env)));

    for (const std::string& a : args) check_window_id(a);
    if (with_saver_window) check_window_id(saver_window);
    return 0;
}
