// The INI document: one file held whole in memory, parsed in one pass into
// entries that point into its text, read by linear lookups in the top
// section, and written back in canonical form with one write.
#include "config/ini.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "config/ini_text.h"

namespace cw {

namespace {

bool is_line_end(std::uint8_t b) { return b == '\r' || b == '\n' || b == 0; }
bool is_blank(std::uint8_t b) { return b == ' ' || b == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The white space a C number conversion skips in the "C" locale.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool has_mark(const std::vector<std::uint8_t>& text) {
    return text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF;
}

IniSpan span(std::size_t offset, std::size_t length) {
    return {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)};
}

std::string_view view(const IniDocument& doc, IniSpan s) {
    return {reinterpret_cast<const char*>(doc.text.data()) + s.offset, s.length};
}

// Keeps the start of every line that makes an entry, in one pass. Runs of
// line ends need no special case: an empty line makes no entry, so skipping
// line-end bytes one by one at the start of a line is the same thing.
void parse(IniDocument& doc) {
    const std::uint8_t* t = doc.text.data();
    const std::size_t n = doc.text.size();
    doc.read_size = n;
    std::size_t i = has_mark(doc.text) ? 3 : 0;

    // Every entry starts a line, so the number of line starts bounds the
    // entries: reserving it up front spares a file of millions of short
    // lines the repeated copying of a growing vector, and its slack.
    // (Written without a carried flag so the compiler can vectorise it.)
    std::size_t line_starts = i < n && !is_line_end(t[i]);
    for (std::size_t j = i + 1; j < n; ++j)
        line_starts += static_cast<std::size_t>(is_line_end(t[j - 1]) && !is_line_end(t[j]));
    doc.lines.reserve(line_starts);

    while (i < n) {
        while (i < n && is_blank(t[i])) ++i;
        if (i == n) break;
        if (is_line_end(t[i])) {
            ++i;
            continue;
        }
        doc.lines.push_back(static_cast<std::uint32_t>(i));
        while (i < n && !is_line_end(t[i])) ++i;
    }
}

// The entry that starts at `start`, its first byte not a blank.
IniEntry entry_at(const IniDocument& doc, std::size_t start) {
    const std::uint8_t* t = doc.text.data();
    const std::size_t n = doc.read_size;  // written bytes follow, and are no line's
    std::size_t end = start;
    while (end < n && !is_line_end(t[end])) ++end;
    IniEntry entry{};
    if (t[start] == ';') {
        std::size_t s = start + 1;
        if (s < end && t[s] == ' ') ++s;
        entry.kind = IniEntryKind::comment;
        entry.key = span(s, end - s);
    } else if (t[start] == '[') {
        const std::size_t s = start + 1;
        std::size_t e = s;
        while (e < end && t[e] != ']') ++e;
        entry.kind = IniEntryKind::group;
        entry.key = span(s, e - s);
    } else {
        std::size_t eq = start;
        while (eq < end && t[eq] != '=') ++eq;
        std::size_t key_end = eq;
        while (key_end > start && is_blank(t[key_end - 1])) --key_end;
        entry.kind = IniEntryKind::pair;
        entry.key = span(start, key_end - start);
        if (eq < end) {
            std::size_t v = eq + 1;
            while (v < end && is_blank(t[v])) ++v;
            entry.value = span(v, end - v);
        } else {
            // No equals sign: a key with an empty value, whatever ends the line.
            entry.value = span(end, 0);
        }
    }
    return entry;
}

IniEntry entry(const IniDocument& doc, std::uint32_t line) {
    if (line & kIniWritten) {
        const IniWrittenPair& w = doc.written[line & ~kIniWritten];
        return {IniEntryKind::pair, w.key, w.value};
    }
    return entry_at(doc, line);
}

std::uint8_t fold(std::uint8_t b) {
    return (b >= 'A' && b <= 'Z') ? static_cast<std::uint8_t>(b + ('a' - 'A')) : b;
}

// Whether the pair line at `start` has this key, without working out the
// whole entry: most lines differ in their first byte.
bool line_has_key(const IniDocument& doc, std::size_t start, std::string_view key) {
    const std::uint8_t* t = doc.text.data();
    const std::size_t n = doc.read_size;
    if (n - start < key.size()) return false;
    for (std::size_t k = 0; k < key.size(); ++k) {
        const std::uint8_t b = t[start + k];
        if (b == '=' || is_line_end(b)) return false;
        if (fold(b) != fold(static_cast<std::uint8_t>(key[k]))) return false;
    }
    // A stored key has no trailing blanks, so a requested one that ends in a
    // blank is never found; past the key only blanks may come before the
    // equals sign or the line's end.
    if (is_blank(static_cast<std::uint8_t>(key.back()))) return false;
    std::size_t i = start + key.size();
    while (i < n && is_blank(t[i])) ++i;
    return i == n || t[i] == '=' || is_line_end(t[i]);
}

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Index of the first pair of the top section with the key, or npos. With
// `top_end` the index of the first group entry (lines.size() if none).
std::size_t find_pair(const IniDocument& doc, std::string_view key, std::size_t* top_end) {
    std::size_t i = 0;
    for (; i < doc.lines.size(); ++i) {
        const std::uint32_t line = doc.lines[i];
        bool found = false;
        if (line & kIniWritten) {
            found = !key.empty() &&
                    ini_keys_equal(view(doc, doc.written[line & ~kIniWritten].key), key);
        } else {
            const std::uint8_t first = doc.text[line];
            if (first == '[') break;
            // A pair with an empty key (a line that starts with "=") is never found.
            found = first != ';' && !key.empty() && line_has_key(doc, line, key);
        }
        if (found) {
            if (top_end) *top_end = npos;
            return i;
        }
    }
    if (top_end) *top_end = i;
    return npos;
}

IniSpan append(IniDocument& doc, std::string_view bytes) {
    const IniSpan added = span(doc.text.size(), bytes.size());
    doc.text.insert(doc.text.end(), bytes.begin(), bytes.end());
    return added;
}

void put(std::uint8_t*& out, std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    out += bytes.size();
}

// The canonical form of the whole document, sized exactly before it is filled.
std::vector<std::uint8_t> render(const IniDocument& doc, bool with_mark) {
    std::size_t size = with_mark ? 3 : 0;
    for (const std::uint32_t line : doc.lines) {
        const IniEntry e = entry(doc, line);
        size += std::size_t{e.key.length} + (e.kind == IniEntryKind::pair ? 5 : 4);
        if (e.kind == IniEntryKind::pair) size += e.value.length;
    }
    std::vector<std::uint8_t> out(size);
    std::uint8_t* o = out.data();
    if (with_mark) put(o, "\xEF\xBB\xBF");
    for (const std::uint32_t line : doc.lines) {
        const IniEntry e = entry(doc, line);
        switch (e.kind) {
            case IniEntryKind::pair:
                put(o, view(doc, e.key));
                put(o, " = ");
                put(o, view(doc, e.value));
                break;
            case IniEntryKind::group:
                put(o, "[");
                put(o, view(doc, e.key));
                put(o, "]");
                break;
            case IniEntryKind::comment:
                put(o, "; ");
                put(o, view(doc, e.key));
                break;
        }
        put(o, "\r\n");
    }
    return out;
}

// True when the rendering reached the file.
bool write_back(Program& p, IniDocument& doc) {
    // A document that was read keeps its mark, so writing it back changes
    // only what was written; a created one never has one.
    const bool with_mark = !doc.created && has_mark(doc.text);
    PlatformFile* file = doc.created ? doc.file : p.platform->file_create(doc.path);
    if (!file) return false;
    bool written = false;
    try {
        const std::vector<std::uint8_t> out = render(doc, with_mark);
        written = p.platform->file_replace_contents(file, out.data(), out.size());
    } catch (const std::bad_alloc&) {
        // Nothing is written when the output cannot be held.
    }
    if (!doc.created) p.platform->file_close(file);
    return written;
}

}  // namespace

std::vector<IniEntry> ini_entries(const IniDocument& doc) {
    std::vector<IniEntry> out;
    out.reserve(doc.lines.size());
    for (const std::uint32_t line : doc.lines) out.push_back(entry(doc, line));
    return out;
}

bool ini_keys_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(static_cast<std::uint8_t>(a[i])) != fold(static_cast<std::uint8_t>(b[i])))
            return false;
    return true;
}

std::int32_t ini_parse_int(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_space(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Saturate while scanning: the magnitude never exceeds the limit, so any
    // number of digits is safe and out-of-range values pin to the range ends.
    const std::int64_t limit = negative ? std::int64_t{2147483648} : std::int64_t{2147483647};
    std::int64_t v = 0;
    for (; i < s.size() && is_digit(s[i]) && v < limit; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > limit) v = limit;
    }
    return static_cast<std::int32_t>(negative ? -v : v);
}

namespace {

// The library's conversion of a plain decimal number. A standard library
// without from_chars for floats (the web build's) uses strtof, which reads
// the same grammar in the C locale and says out of range the same way.
std::errc to_float(const char* first, const char* last, float& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(first, last, value).ec;
#else
    const std::string text(first, last);
    errno = 0;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    if (end == text.c_str()) return std::errc::invalid_argument;
    return errno == ERANGE ? std::errc::result_out_of_range : std::errc{};
#endif
}

}  // namespace

float ini_parse_float(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_space(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

    // Accept only the plain decimal grammar here: the library conversion
    // below would also take "inf", "nan" and more, which must read as 0.
    const std::size_t start = i;
    std::size_t digits = 0;
    bool dot = false;
    std::int64_t magnitude = 0;  // decimal exponent of the leading nonzero digit, roughly
    bool seen_nonzero = false;
    for (; i < s.size(); ++i) {
        if (is_digit(s[i])) {
            ++digits;
            if (s[i] != '0') seen_nonzero = true;
            if (!dot && seen_nonzero) ++magnitude;
            if (dot && !seen_nonzero) --magnitude;
        } else if (s[i] == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    if (digits == 0) return 0.0f;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        bool exp_negative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp_negative = s[j++] == '-';
        if (j < s.size() && is_digit(s[j])) {
            std::int64_t exponent = 0;
            for (; j < s.size() && is_digit(s[j]); ++j)
                if (exponent < 1'000'000'000'000) exponent = exponent * 10 + (s[j] - '0');
            magnitude += exp_negative ? -exponent : exponent;
            i = j;
        }
    }

    float value = 0.0f;
    const std::errc ec = to_float(s.data() + start, s.data() + i, value);
    if (ec == std::errc::result_out_of_range) {
        // Too large saturates to the largest finite float, so no infinity
        // ever reaches the callers' arithmetic; too small is zero.
        value = magnitude > 0 ? FLT_MAX : 0.0f;
    } else if (ec != std::errc{}) {
        value = 0.0f;
    }
    return negative ? -value : value;
}

void ini_open(Program& p, std::string_view path) {
    std::string own_path(path);  // the caller's text may belong to the document being closed
    ini_close(p);
    IniDocument& doc = p.config.ini;
    doc.current = true;
    doc.path = std::move(own_path);
    try {
        if (p.platform->file_read_all(doc.path, doc.text, kIniMaxFile) &&
            doc.text.size() <= kIniMaxFile) {
            doc.active = true;
            parse(doc);
            return;
        }
    } catch (const std::bad_alloc&) {
    }
    // Missing, unreadable, or too large to be held: it reads as an empty file.
    doc.active = false;
    std::vector<std::uint8_t>().swap(doc.text);
    std::vector<std::uint32_t>().swap(doc.lines);
}

void ini_put_ahead(Program& p, std::string_view lines) {
    IniDocument& doc = p.config.ini;
    if (!doc.current || doc.created || lines.empty()) return;
    // The file's byte-order mark would now stand inside the first line.
    const std::size_t mark = has_mark(doc.text) ? 3 : 0;
    if (lines.size() > kIniMaxText - (doc.text.size() - mark)) return;
    try {
        std::vector<std::uint8_t> text(lines.begin(), lines.end());
        text.insert(text.end(), doc.text.begin() + static_cast<std::ptrdiff_t>(mark),
                    doc.text.end());
        std::vector<std::uint32_t>().swap(doc.lines);
        doc.text = std::move(text);
        doc.active = true;
        parse(doc);
    } catch (const std::bad_alloc&) {
        // As in ini_open: what cannot be held reads as an empty file.
        doc.active = false;
        std::vector<std::uint8_t>().swap(doc.text);
        std::vector<std::uint32_t>().swap(doc.lines);
    }
}

std::int32_t ini_read_int(Program& p, std::string_view key, std::int32_t default_value) {
    const IniDocument& doc = p.config.ini;
    const std::size_t i = find_pair(doc, key, nullptr);
    return i == npos ? default_value : ini_parse_int(view(doc, entry(doc, doc.lines[i]).value));
}

float ini_read_float(Program& p, std::string_view key, float default_value) {
    const IniDocument& doc = p.config.ini;
    const std::size_t i = find_pair(doc, key, nullptr);
    return i == npos ? default_value : ini_parse_float(view(doc, entry(doc, doc.lines[i]).value));
}

void ini_create(Program& p, std::string_view path) {
    std::string own_path(path);
    ini_close(p);
    IniDocument& doc = p.config.ini;
    doc.current = true;
    doc.created = true;
    doc.path = std::move(own_path);
    doc.file = p.platform->file_create(doc.path);
    doc.active = doc.file != nullptr;
}

void ini_write_string(Program& p, std::string_view key, std::string_view value) {
    IniDocument& doc = p.config.ini;
    if (!doc.current) return;
    // From here on a write that does not happen is a save that failed.
    if (!doc.active || key.size() + value.size() > kIniMaxText - doc.text.size() ||
        doc.written.size() >= kIniWritten) {
        doc.lost = true;
        return;
    }
    try {
        std::size_t top_end = 0;
        const std::size_t i = find_pair(doc, key, &top_end);
        doc.written.reserve(doc.written.size() + 1);
        if (i == npos) doc.lines.reserve(doc.lines.size() + 1);
        IniWrittenPair pair{};
        pair.key = append(doc, key);
        pair.value = append(doc, value);
        const auto line = static_cast<std::uint32_t>(kIniWritten | doc.written.size());
        doc.written.push_back(pair);
        if (i != npos)
            doc.lines[i] = line;
        else
            doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(top_end), line);
        doc.modified = true;
    } catch (const std::bad_alloc&) {
        // The write is lost; the document stays as it was.
        doc.lost = true;
    }
}

bool ini_close(Program& p) {
    IniDocument& doc = p.config.ini;
    if (!doc.current) return true;
    bool saved = !doc.lost;
    if (doc.modified && doc.active) saved = write_back(p, doc) && saved;
    if (doc.file) p.platform->file_close(doc.file);
    doc = IniDocument{};
    return saved;
}

}  // namespace cw
