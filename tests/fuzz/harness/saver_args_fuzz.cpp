// libFuzzer target for the screen saver's command line
// (programs/win32/saver_args.cpp): the input is what follows the program's
// name. Besides the sanitizers, the checks are the switches' own rules.
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "programs/win32/saver_args.h"

namespace {

using cw::SaverCommand;
using cw::SaverMode;

bool same(const SaverCommand& a, const SaverCommand& b) {
    return a.mode == b.mode && a.window == b.window;
}

char flip_case(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const SaverCommand as_scr = cw::parse_saver_command(line, true);
    const SaverCommand as_exe = cw::parse_saver_command(line, false);

    // Only an empty line depends on the file's name: the .scr opens the
    // settings, the .exe is the program.
    const bool blank = line.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blank) {
        FUZZ_CHECK(as_scr.mode == SaverMode::settings && !as_scr.window);
        FUZZ_CHECK(as_exe.mode == SaverMode::program && !as_exe.window);
    } else {
        FUZZ_CHECK(same(as_scr, as_exe));
        FUZZ_CHECK(as_exe.mode != SaverMode::program);
    }
    // An unknown switch carries no window.
    if (as_exe.mode == SaverMode::unknown) FUZZ_CHECK(!as_exe.window);

    // Spaces before the switch change nothing, nor does the letter's case.
    FUZZ_CHECK(same(as_exe, cw::parse_saver_command(" \t" + line, false)));
    std::string flipped = line;
    for (char& c : flipped) c = flip_case(c);
    FUZZ_CHECK(same(as_exe, cw::parse_saver_command(flipped, false)));

    // A window handle reads back from its own digits, after a space or a colon.
    if (as_exe.window && as_exe.mode != SaverMode::unknown) {
        const std::string digits = std::to_string(*as_exe.window);
        for (const char* form : {"/p ", "/p:", "-P "}) {
            const SaverCommand again = cw::parse_saver_command(form + digits, false);
            FUZZ_CHECK(again.mode == SaverMode::preview && again.window == as_exe.window);
        }
    }

    // Only a name that ends in .scr, in any case, is a screen saver.
    std::string lower = line;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    FUZZ_CHECK(cw::is_screen_saver_file(line) ==
               (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".scr") == 0));
    return 0;
}
