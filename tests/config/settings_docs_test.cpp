// The settings table against what is written about it elsewhere: the
// README's table of settings and the fuzzer's dictionary hold exactly its
// keys, with its defaults and its words, so none can drift from the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "config/settings_table.h"

namespace cw {
namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string default_text(const Setting& s) {
    if (s.type == SettingType::integer) return std::to_string(s.int_default);
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(s.real_default));
    return text;
}

std::string documentation(const Setting& s) {
    std::string line = s.documentation;
    const std::size_t at = line.find("{codes}");
    if (at == std::string::npos) return line;
    std::string codes;
    for (const AspectCode& a : aspect_codes()) {
        if (s.id == SettingId::FullscreenAspect && !a.screen) continue;
        if (!codes.empty()) codes += ", ";
        codes += std::to_string(a.code) + " = " + a.name;
    }
    return line.replace(at, 7, codes);
}

// The README's rows as the table makes them.
std::string expected_rows() {
    std::string rows = "| key | default | values | what it sets |\n|---|---|---|---|\n";
    for (const Setting& s : settings_table())
        rows += "| `" + std::string(s.key) + "` | " + default_text(s) + " | " + s.range + " | " +
                documentation(s) + " |\n";
    return rows;
}

TEST(SettingsDocs, TheReadmeTableIsTheSettingsTable) {
    const std::string readme = read_text(CW_SOURCE_DIR "/README.md");
    const std::size_t section = readme.find("\n## Settings\n");
    ASSERT_NE(section, std::string::npos);
    const std::size_t begin = readme.find("\n| key |", section);
    ASSERT_NE(begin, std::string::npos);
    std::size_t end = begin + 1;
    while (end < readme.size() && readme[end] == '|') end = readme.find('\n', end) + 1;
    const std::string rows = expected_rows();
    EXPECT_EQ(readme.substr(begin + 1, end - begin - 1), rows)
        << "README.md's table under Settings must read:\n"
        << rows;
}

TEST(SettingsDocs, TheFuzzDictionaryHoldsEveryKey) {
    std::istringstream dict(read_text(CW_SOURCE_DIR "/tests/fuzz/settings.dict"));
    std::set<std::string> words;
    for (std::string line; std::getline(dict, line);) {
        if (line.size() < 6 || line.front() != '"' || line.back() != '"') continue;
        const std::string word = line.substr(1, line.size() - 2);
        // Key-like tokens: a capital and letters or digits ("inf" and "E" are
        // pieces of numbers).
        bool key_like = word.size() >= 4 && word[0] >= 'A' && word[0] <= 'Z';
        for (char c : word)
            key_like = key_like &&
                       ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
        if (key_like) words.insert(word);
    }
    std::set<std::string> keys;
    for (const Setting& s : settings_table()) keys.insert(s.key);
    EXPECT_EQ(words, keys);
}

}  // namespace
}  // namespace cw
