// libFuzzer target for the page's query string as settings
// (platform/web/query_settings.cpp). An input is the query string, and after
// its first NUL byte (if any) the text of a settings.ini beside the page.
// The lines the query makes are then read by the program's own INI reader:
// whatever the query holds, they are exactly one pair each, ahead of the
// file's, so the query can never change the document's shape.
#include <string>
#include <string_view>
#include <vector>

#include "config/ini.h"
#include "fake/fake_platform.h"
#include "fuzz_check.h"
#include "platform/web/query_settings.h"
#include "shell/program.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string span_text(const cw::IniDocument& doc, cw::IniSpan s) {
    FUZZ_CHECK(std::size_t{s.offset} + s.length <= doc.text.size());
    return std::string(reinterpret_cast<const char*>(doc.text.data()) + s.offset, s.length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view query = input.substr(0, nul);
    const std::string_view file =
        nul == std::string_view::npos ? std::string_view{} : input.substr(nul + 1);

    const std::string lines = cw::web::settings_from_query(query);
    // With or without its leading '?'.
    if (query.empty() || query.front() != '?')
        FUZZ_CHECK(lines == cw::web::settings_from_query("?" + std::string(query)));

    // Each line: a name, '=', a value, a line feed; no other line-end byte.
    std::vector<std::string> names, values;
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at);
        FUZZ_CHECK(end != std::string::npos);
        const std::string line = lines.substr(at, end - at);
        FUZZ_CHECK(line.find_first_of(std::string("\r\0", 2)) == std::string::npos);
        const std::size_t eq = line.find('=');
        FUZZ_CHECK(eq != std::string::npos);
        names.push_back(line.substr(0, eq));
        values.push_back(line.substr(eq + 1));
        at = end + 1;
    }

    // The document: the query's lines first, then the file without its mark
    // (and from UTF-16 where its mark says so).
    const std::string document = cw::web::settings_document(query, file);
    FUZZ_CHECK(document.compare(0, lines.size(), lines) == 0);
    std::string_view rest = file;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    std::string converted;
    if (rest.substr(0, 2) == "\xFF\xFE" || rest.substr(0, 2) == "\xFE\xFF") {
        converted = cw::web::utf16_to_utf8(rest);
        rest = converted;
    }
    FUZZ_CHECK(document.compare(lines.size(), std::string::npos, rest) == 0);

    // Read as settings.ini: one pair a line, each with the key and value the
    // line gives (blanks around the key and before the value dropped), and
    // the file's entries after them.
    cw::test::FakePlatform fake;
    fake.files["settings.ini"] = std::vector<std::uint8_t>(document.begin(), document.end());
    cw::Program p{&fake};
    cw::ini_open(p, "settings.ini");
    const cw::IniDocument& doc = p.config.ini;
    const std::vector<cw::IniEntry> entries = cw::ini_entries(doc);
    FUZZ_CHECK(entries.size() >= names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const cw::IniEntry& e = entries[i];
        FUZZ_CHECK(e.kind == cw::IniEntryKind::pair);
        std::string key = names[i];
        // The reader takes the bytes of a mark at the very start of the
        // document for the mark, as it would in a file.
        if (i == 0 && key.compare(0, 3, "\xEF\xBB\xBF") == 0) key.erase(0, 3);
        while (!key.empty() && is_blank(key.front())) key.erase(0, 1);
        while (!key.empty() && is_blank(key.back())) key.pop_back();
        std::string value = values[i];
        while (!value.empty() && is_blank(value.front())) value.erase(0, 1);
        FUZZ_CHECK(span_text(doc, e.key) == key);
        FUZZ_CHECK(span_text(doc, e.value) == value);
        // A name the query gives is found (the page's address wins).
        if (!key.empty()) FUZZ_CHECK(cw::ini_read_int(p, key, 17) == cw::ini_read_int(p, key, -5));
    }
    cw::ini_close(p);
    return 0;
}
