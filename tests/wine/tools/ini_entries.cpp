// Prints what the program reads in an INI file, one entry a line: its kind,
// then its key and value with every byte outside printable ASCII (and the
// backslash) as \xNN, so that any file, even one of random bytes, gives
// lines that diff can compare. Keys named after the --skip option's
// comma-separated list are left out.
//   ini_entries FILE [--skip KEY1,KEY2,...]
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "config/ini.h"
#include "platform/headless/headless_platform.h"
#include "shell/program.h"

namespace {

std::string escaped(const cw::IniDocument& doc, cw::IniSpan span) {
    std::string out;
    for (std::uint32_t i = 0; i < span.length; ++i) {
        const unsigned char b = doc.text[span.offset + i];
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += static_cast<char>(b);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

bool skipped(const std::string& list, const std::string& key) {
    if (list.empty() || key.empty()) return false;
    std::size_t from = 0;
    while (from <= list.size()) {
        std::size_t comma = list.find(',', from);
        if (comma == std::string::npos) comma = list.size();
        if (list.compare(from, comma - from, key) == 0) return true;
        from = comma + 1;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string_view(argv[2]) == "--skip")) {
        std::fprintf(stderr, "usage: ini_entries FILE [--skip KEY1,KEY2,...]\n");
        return 2;
    }
    const std::string skip = argc == 4 ? argv[3] : "";
    cw::HeadlessPlatform platform{cw::HeadlessOptions{}};
    auto program = std::make_unique<cw::Program>(&platform);  // large: on the heap
    cw::ini_open(*program, argv[1]);
    const cw::IniDocument& doc = program->config.ini;
    if (!doc.active) {
        std::fprintf(stderr, "ini_entries: cannot read %s\n", argv[1]);
        return 1;
    }
    for (const cw::IniEntry& entry : cw::ini_entries(doc)) {
        const std::string key = escaped(doc, entry.key);
        switch (entry.kind) {
            case cw::IniEntryKind::comment:
                std::printf("comment %s\n", key.c_str());
                break;
            case cw::IniEntryKind::group:
                std::printf("group %s\n", key.c_str());
                break;
            case cw::IniEntryKind::pair:
                if (!skipped(skip, key))
                    std::printf("pair %s = %s\n", key.c_str(), escaped(doc, entry.value).c_str());
                break;
        }
    }
    return 0;
}
