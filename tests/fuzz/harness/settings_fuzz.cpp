// libFuzzer target for the one input from outside: settings.ini.
//
// Each input is taken as the whole file. It goes through load_settings as the
// program reads it at start-up, then through the INI operations directly:
// reads of the settings keys, of every key the file holds (in other letter
// cases too) and of arbitrary byte strings taken from the input, a
// create/write/close round trip of what was read, the write-back of a read
// document, and writes of raw keys and values. Besides the sanitizers, the
// checks below are the format's own promises, so a wrong answer is a finding
// as much as a crash is.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini.h"
#include "config/settings.h"
#include "config/settings_table.h"
#include "fake/fake_platform.h"
#include "fuzz_check.h"
#include "shell/program.h"

namespace {

using cw::IniEntryKind;
using cw::Program;
using cw::test::FakePlatform;

constexpr std::string_view kMark = "\xEF\xBB\xBF";

struct Entry {
    IniEntryKind kind;
    std::string key;  // the group name or comment text for those kinds
    std::string value;
};

// The current document's entries, copied out so that they outlive it.
std::vector<Entry> entries_of(const Program& p) {
    const cw::IniDocument& doc = p.config.ini;
    auto text = [&](cw::IniSpan s) {
        FUZZ_CHECK(std::size_t{s.offset} + s.length <= doc.text.size());
        return std::string(reinterpret_cast<const char*>(doc.text.data()) + s.offset, s.length);
    };
    std::vector<Entry> out;
    out.reserve(doc.lines.size());
    for (const cw::IniEntry& e : cw::ini_entries(doc))
        out.push_back({e.kind, text(e.key), e.kind == IniEntryKind::pair ? text(e.value) : ""});
    return out;
}

bool is_line_end(char c) { return c == '\r' || c == '\n' || c == '\0'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool has_line_end(const std::string& s) {
    for (char c : s)
        if (is_line_end(c)) return true;
    return false;
}

std::string fold(std::string s, bool upper) {
    for (char& c : s) {
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// The lookup's key rule, written out independently of the reader: same
// length, equal once A-Z are taken as a-z, every other byte as it is.
bool keys_match(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// What both reads of a key give. A key that is present never falls back to
// the default, so two reads with different defaults either agree (found) or
// return exactly their defaults (not found).
struct Reading {
    bool found;
    std::int32_t integer;
    float real;
};

Reading read_key(Program& p, std::string_view key) {
    const std::int32_t a = cw::ini_read_int(p, key, 17);
    const std::int32_t b = cw::ini_read_int(p, key, -5);
    const float fa = cw::ini_read_float(p, key, 0.25f);
    const float fb = cw::ini_read_float(p, key, -8.0f);
    const bool found = a == b;
    if (!found) FUZZ_CHECK(a == 17 && b == -5);
    if (found) {
        FUZZ_CHECK(std::memcmp(&fa, &fb, sizeof fa) == 0);
    } else {
        FUZZ_CHECK(fa == 0.25f && fb == -8.0f);
    }
    // Out-of-range values saturate: nothing infinite or undefined comes out.
    FUZZ_CHECK(std::isfinite(fa));
    return {found, a, fa};
}

bool same(const Reading& x, const Reading& y) {
    return x.found == y.found && x.integer == y.integer &&
           std::memcmp(&x.real, &y.real, sizeof x.real) == 0;
}

// The top-section pairs a lookup can see: first occurrences only, compared
// as the lookup compares keys, the empty key left out (it is never found).
// Lookups are linear walks, so checking every pair of a file of thousands
// of lines would cost the fuzzer most of its speed; the first sixteen
// show every rule.
constexpr std::size_t kPairsChecked = 16;

std::vector<const Entry*> visible_pairs(const std::vector<Entry>& entries) {
    std::vector<const Entry*> out;
    for (const Entry& e : entries) {
        if (out.size() == kPairsChecked) break;
        if (e.kind == IniEntryKind::group) break;
        if (e.kind != IniEntryKind::pair || e.key.empty()) continue;
        bool seen = false;
        for (const Entry* o : out) seen = seen || keys_match(o->key, e.key);
        if (!seen) out.push_back(&e);
    }
    return out;
}

std::string canonical(const std::vector<Entry>& entries) {
    std::string out;
    for (const Entry& e : entries) {
        switch (e.kind) {
            case IniEntryKind::pair:
                out += e.key + " = " + e.value;
                break;
            case IniEntryKind::group:
                out += "[" + e.key + "]";
                break;
            case IniEntryKind::comment:
                out += "; " + e.key;
                break;
        }
        out += "\r\n";
    }
    return out;
}

std::string as_string(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

void fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    FakePlatform fake;
    fake.files["settings.ini"] = std::vector<std::uint8_t>(data, data + size);
    Program p{&fake};

    // 1. As the program reads it.
    cw::load_settings(p);
    FUZZ_CHECK(!p.config.ini.current);
    FUZZ_CHECK(fake.written.empty());  // settings.ini is never written
    FUZZ_CHECK(std::isfinite(p.input.Cursorspeed));
    if (p.config.store_user_data_locally != 0) {
        FUZZ_CHECK(p.config.preferences_path == "preferences.ini");
        FUZZ_CHECK(fake.directories.empty());
    } else {
        FUZZ_CHECK(p.config.preferences_path == fake.user_data + "/Quillmoor/preferences.ini");
        FUZZ_CHECK(fake.directories.count(fake.user_data + "/Quillmoor") == 1);
    }

    // 2. The parsed entries keep the line rules.
    cw::ini_open(p, "settings.ini");
    const std::vector<Entry> entries = entries_of(p);
    for (const Entry& e : entries) {
        FUZZ_CHECK(!has_line_end(e.key) && !has_line_end(e.value));
        if (e.kind == IniEntryKind::pair) {
            FUZZ_CHECK(e.key.find('=') == std::string::npos);
            if (!e.key.empty()) {
                FUZZ_CHECK(!is_blank(e.key.front()) && !is_blank(e.key.back()));
                FUZZ_CHECK(e.key.front() != ';' && e.key.front() != '[');
            }
            if (!e.value.empty()) FUZZ_CHECK(!is_blank(e.value.front()));
        }
        if (e.kind == IniEntryKind::group) FUZZ_CHECK(e.key.find(']') == std::string::npos);
    }

    // 3. Reads: the settings keys, every visible key in both letter cases,
    // and byte strings cut from the input.
    std::vector<Reading> settings_before;
    for (const cw::Setting& s : cw::settings_table()) settings_before.push_back(read_key(p, s.key));
    const std::vector<const Entry*> pairs = visible_pairs(entries);
    std::vector<Reading> pairs_before;
    for (const Entry* e : pairs) {
        const Reading r = read_key(p, e->key);
        FUZZ_CHECK(r.found);
        FUZZ_CHECK(same(r, read_key(p, fold(e->key, true))));
        FUZZ_CHECK(same(r, read_key(p, fold(e->key, false))));
        pairs_before.push_back(r);
    }
    for (std::size_t at = 0; at < size && at < 64; at += 13)
        for (std::size_t length : {1u, 8u}) read_key(p, input.substr(at, length));
    read_key(p, "");
    read_key(p, input);

    // 4. A read document written back: it renders in canonical form (the
    // mark kept), and rendering that again gives the same bytes.
    cw::ini_write_string(p, "Windowed", "0");
    cw::ini_close(p);
    FUZZ_CHECK(fake.written.count("settings.ini") == 1);
    const std::string first = as_string(fake.written["settings.ini"]);
    const bool marked = size >= 3 && input.compare(0, 3, kMark) == 0;
    // A file that did not start with the mark but whose first key does would
    // lose those bytes when read again; such a key cannot be kept as written.
    const bool first_key_looks_like_mark = !marked && first.compare(0, 3, kMark) == 0;
    {
        // The pair is replaced where it stands, or goes before the first group.
        std::vector<Entry> expected = entries;
        std::size_t at = 0;
        bool replaced = false;
        for (; at < expected.size() && expected[at].kind != IniEntryKind::group; ++at) {
            Entry& e = expected[at];
            if (e.kind == IniEntryKind::pair && keys_match(e.key, "Windowed")) {
                e = {IniEntryKind::pair, "Windowed", "0"};
                replaced = true;
                break;
            }
        }
        if (!replaced)
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at),
                            Entry{IniEntryKind::pair, "Windowed", "0"});
        FUZZ_CHECK(first == std::string(marked ? kMark : "") + canonical(expected));
    }
    fake.files["again.ini"] = fake.written["settings.ini"];
    cw::ini_open(p, "again.ini");
    const std::vector<Entry> again = entries_of(p);
    if (!first_key_looks_like_mark) {
        FUZZ_CHECK(first == std::string(marked ? kMark : "") + canonical(again));
        for (std::size_t i = 0; i < cw::settings_table().size(); ++i) {
            const cw::Setting& s = cw::settings_table()[i];
            const Reading r = read_key(p, s.key);
            if (s.id == cw::SettingId::Windowed)
                FUZZ_CHECK(r.found && r.integer == 0);
            else
                FUZZ_CHECK(same(r, settings_before[i]));
        }
    }
    cw::ini_write_string(p, "windowed", "0");  // replaces the pair in place, key and all
    cw::ini_close(p);
    if (!first_key_looks_like_mark) {
        std::vector<Entry> expected = again;
        for (Entry& e : expected) {
            if (e.kind == IniEntryKind::group) break;
            if (e.kind == IniEntryKind::pair && keys_match(e.key, "windowed")) {
                e.key = "windowed";
                e.value = "0";
                break;
            }
        }
        FUZZ_CHECK(as_string(fake.written["again.ini"]) ==
                   std::string(marked ? kMark : "") + canonical(expected));
    }

    // 5. A created document holding the visible pairs renders as exactly
    // those lines, and reads back the same values.
    cw::ini_create(p, "out.ini");
    std::vector<Entry> written_pairs;
    for (const Entry* e : pairs) {
        cw::ini_write_string(p, e->key, e->value);
        written_pairs.push_back(*e);
    }
    cw::ini_close(p);
    const std::string rendered = as_string(fake.written["out.ini"]);
    FUZZ_CHECK(rendered == canonical(written_pairs));
    fake.files["out.ini"] = fake.written["out.ini"];
    // Unless the first key begins with the mark's bytes: written first in a
    // file without a mark, they read back as one, and the rest of the line
    // (a "[" perhaps) becomes something else.
    if (pairs.empty() || pairs[0]->key.compare(0, 3, kMark) != 0) {
        cw::ini_open(p, "out.ini");
        for (std::size_t i = 0; i < pairs.size(); ++i)
            FUZZ_CHECK(same(read_key(p, pairs[i]->key), pairs_before[i]));
        cw::ini_close(p);
    }

    // 6. Raw writes: keys and values cut from the input at its line feeds,
    // other line-end bytes and all, rendered exactly as written.
    cw::ini_create(p, "raw.ini");
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at <= size && pieces.size() < 16;) {
        const std::size_t end = std::min(input.find('\n', at), size);
        pieces.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    // What the writes must leave: a matching key is replaced in place (its
    // key too), anything else goes at the end; the empty key never matches.
    std::vector<Entry> expected;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        cw::ini_write_string(p, pieces[i], pieces[i + 1]);
        Entry* match = nullptr;
        if (!pieces[i].empty())
            for (Entry& e : expected)
                if (!match && keys_match(e.key, pieces[i])) match = &e;
        if (match) {
            match->key = pieces[i];
            match->value = pieces[i + 1];
        } else {
            expected.push_back({IniEntryKind::pair, pieces[i], pieces[i + 1]});
        }
    }
    cw::ini_close(p);
    if (!expected.empty()) FUZZ_CHECK(as_string(fake.written["raw.ini"]) == canonical(expected));
    if (fake.written.count("raw.ini")) {
        fake.files["raw.ini"] = fake.written["raw.ini"];
        cw::ini_open(p, "raw.ini");
        for (const std::string& piece : pieces) read_key(p, piece);
        cw::ini_close(p);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_one(data, size);
    return 0;
}
