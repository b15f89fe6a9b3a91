// The INI format: how lines become entries, how keys match, how values
// convert, and how a document is written back.
#include "config/ini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "config/ini_text.h"
#include "fake/fake_platform.h"

namespace cw {
namespace {

using test::bytes;
using test::FakePlatform;

std::string text_of(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The entries of the current document, one line each: "P key|value",
// "G name" or "C text".
std::vector<std::string> dump(const Program& p) {
    // Entries hold offsets and lengths into the document's text, not strings of their own, so they
    // are turned into copies here that outlive the document.
    const IniDocument& d = p.config.ini;
    auto str = [&](IniSpan s) {
        return std::string(reinterpret_cast<const char*>(d.text.data()) + s.offset, s.length);
    };
    std::vector<std::string> out;
    for (const IniEntry& e : ini_entries(d)) {
        switch (e.kind) {
            case IniEntryKind::pair:
                out.push_back("P " + str(e.key) + "|" + str(e.value));
                break;
            case IniEntryKind::group:
                out.push_back("G " + str(e.key));
                break;
            case IniEntryKind::comment:
                out.push_back("C " + str(e.key));
                break;
        }
    }
    return out;
}

// Random bytes, every value equally likely.
std::string noise(std::size_t size, std::uint64_t seed) {
    // The generator's sequence is fixed by the standard, so one seed gives the same bytes on every
    // run and a failure can be repeated.
    std::mt19937_64 rng(seed);
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t r = rng();
        // Copies 8 bytes at a time but never past the end: for size 12 the second step copies 4.
        std::memcpy(out.data() + i, &r, std::min<std::size_t>(8, size - i));
    }
    return out;
}

class Ini : public ::testing::Test {
protected:
    // Built before the program that receives its address and destroyed after it.
    FakePlatform fake;
    Program p{&fake};

    // Puts the text into the fake's file t.ini and opens it, so each test goes through the real
    // reading path. A document still open is closed by the opening.
    void open_text(const std::string& text) {
        fake.files["t.ini"] = bytes(text);
        ini_open(p, "t.ini");
    }
};

// The default is 1, so 1 means that the key was not found. A 0 means it was found, even with an
// empty value or one without digits such as "yes".
TEST_F(Ini, LineTableReadOfWindowed) {
    struct Case {
        const char* line;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"Windowed = 0", 0},
        {"windowed=0", 0},
        {"WINDOWED=0", 0},
        {"Windowed Mode = 0", 1},
        {"Windowed =", 0},
        {"Windowed = yes", 0},
        {";Windowed = 0", 1},
        {"# Windowed = 0", 1},
        {" \t Windowed \t = \t 0 \t ", 0},
        {"Windowed", 0},  // no equals sign, last line: present with an empty value
        {"Windowed_ = 0", 1},
        {"Window = 0", 1},
        {"[Windowed = 0", 1},
        {" \t ", 1},
    };
    for (const Case& c : cases) {
        // Reads each line both as a last line without its end and as one closed by CR LF; the
        // result must not differ.
        for (const char* end : {"", "\r\n"}) {
            open_text(std::string(c.line) + end);
            EXPECT_EQ(ini_read_int(p, "Windowed", 1), c.expected) << '"' << c.line << '"';
            ini_close(p);
        }
    }
}

// Keys lose the blanks on both sides, values only those in front. The first equals sign splits the
// line, and a later one, a semicolon or a # belongs to the value. A comment drops one space after
// its semicolon, and a group name ends at the first closing bracket or with the line.
TEST_F(Ini, LinesBecomeEntries) {
    struct Case {
        const char* text;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"  Windowed \t=  0 \t", {"P Windowed|0 \t"}},
        {"a b = c d", {"P a b|c d"}},
        {"a=b=c;d#e", {"P a|b=c;d#e"}},
        {"=5", {"P |5"}},
        {"key", {"P key|"}},
        {"key\r\n", {"P key|"}},
        {"key\rnext=1", {"P key|", "P next|1"}},
        {"key\nnext=1", {"P key|", "P next|1"}},
        {";x", {"C x"}},
        {"; x", {"C x"}},
        {";  x ", {"C  x "}},
        {"\t;\tx", {"C \tx"}},
        {";", {"C "}},
        {"[Display]", {"G Display"}},
        {"[ Dis play ] junk]", {"G  Dis play "}},
        {"[Display", {"G Display"}},
        {"[]", {"G "}},
        {"[", {"G "}},
        {"  \t  \r\n\r\n\n\r  ", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        open_text(c.text);
        EXPECT_EQ(dump(p), c.entries) << '"' << c.text << '"';
        ini_close(p);
    }
    // A NUL ends its line; what follows starts the next one.
    const std::string with_nul[] = {std::string("a=1\0b=2", 7), std::string("a=1\0\0\0;c\0[g", 12),
                                    std::string("key\0rest", 8)};
    // The strings above give their lengths because a NUL would otherwise end them early. Several
    // NULs in a row only make blank lines, which leave no entry.
    const std::vector<std::string> nul_entries[] = {
        {"P a|1", "P b|2"}, {"P a|1", "C c", "G g"}, {"P key|", "P rest|"}};
    for (int i = 0; i < 3; ++i) {
        open_text(with_nul[i]);
        EXPECT_EQ(dump(p), nul_entries[i]) << i;
        ini_close(p);
    }
}

// CR, LF and CR LF each end a line, and the blank lines that mixed ends produce leave no entry.
// All variants must therefore give the same four entries.
TEST_F(Ini, MixedLineEndsAndBlankLinesReadLikeCrLf) {
    const std::string crlf = "a = 1\r\n;note\r\n[g]\r\nb = 2\r\n";
    open_text(crlf);
    // Kept as copied strings, so it stays valid when the next text replaces the document.
    const auto expected = dump(p);
    ASSERT_EQ(expected.size(), 4u);
    for (const std::string text :
         {"a = 1\n;note\r[g]\r\nb = 2", "\r\n\n\ra = 1\r\r\r\n\n;note\n\n[g]\n\r\nb = 2\n\n",
          "a = 1\n\r;note\r\n\r\n[g]\rb = 2\r"}) {
        open_text(text);
        EXPECT_EQ(dump(p), expected) << text;
    }
}

TEST_F(Ini, ByteOrderMarkIsSkippedOnlyInFilesOfThreeBytesOrMore) {
    open_text("\xEF\xBB\xBFWindowed = 0\r\nFrameSkip = 0\r\n");
    // A mark left in the text would become part of the first key, and both this comparison and the
    // lookup of Windowed below would fail.
    const auto with_mark = dump(p);
    open_text("Windowed = 0\r\nFrameSkip = 0\r\n");
    EXPECT_EQ(with_mark, dump(p));
    EXPECT_EQ(ini_read_int(p, "Windowed", 1), 0);

    open_text("\xEF\xBB\xBF");
    EXPECT_TRUE(dump(p).empty());
    open_text("\xEF\xBB");
    // Two bytes of the mark are ordinary text: a key without an equals sign.
    EXPECT_EQ(dump(p), std::vector<std::string>{"P \xEF\xBB|"});
    open_text("\xEF\xBB\xBF\xEF\xBB\xBF");  // only the first mark is one
    EXPECT_EQ(dump(p), std::vector<std::string>{"P \xEF\xBB\xBF|"});
}

TEST_F(Ini, Utf16FilesGiveNoUsablePairs) {
    const std::string line = "Windowed = 0\r\nFrameSkip = 0\r\n";
    std::string le, be;
    for (char c : line) {
        // Every character gets a NUL beside it, after it in one byte order and before it in the
        // other. A NUL ends a line, so the letters of a key land on separate lines and the key
        // never forms.
        le += c;
        le += '\0';
        be += '\0';
        be += c;
    }
    // Both byte orders are tried with and without their mark, and every lookup has to fall back to
    // its default.
    for (const std::string& text :
         {std::string("\xFF\xFE") + le, le, std::string("\xFE\xFF") + be, be}) {
        open_text(text);
        EXPECT_EQ(ini_read_int(p, "Windowed", 1), 1);
        EXPECT_EQ(ini_read_int(p, "FrameSkip", 7), 7);
    }
}

// The top section reaches to the first group line, and nothing below it is ever looked up. Of two
// pairs with the same key the earlier wins, so FIRST reads 1 and not 2.
TEST_F(Ini, LookupSeesOnlyTheFirstPairOfTheTopSection) {
    open_text(
        "; settings\r\nFirst = 1\r\nfirst = 2\r\nSecond = 3\r\n[Display]\r\nThird = 4\r\n"
        "[Top]\r\nSecond2 = 5\r\n");
    EXPECT_EQ(ini_read_int(p, "FIRST", 0), 1);
    EXPECT_EQ(ini_read_int(p, "Second", 0), 3);
    EXPECT_EQ(ini_read_int(p, "Third", 9), 9);
    EXPECT_EQ(ini_read_int(p, "Second2", 9), 9);
    EXPECT_EQ(ini_read_int(p, "settings", 9), 9);  // a comment is no pair

    open_text("Before = 1\r\n[Display\r\nAfter = 2\r\n");  // an unclosed group still ends the top
    EXPECT_EQ(ini_read_int(p, "Before", 0), 1);
    EXPECT_EQ(ini_read_int(p, "After", 9), 9);
}

// Blanks inside a key count, and those around the requested key are not trimmed, though the file's
// own are: " Key" finds nothing. Only the letters A to Z match in either case.
TEST_F(Ini, KeysMatchWholeWithAsciiCaseFoldingOnly) {
    open_text("Key = 1\r\n\xC4r = 2\r\n = 3\r\nA B = 4\r\n");
    struct Case {
        const char* key;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"Key", 1},  {"kEY", 1},   {"Ke", 9},    {"Key ", 9},  {" Key", 9},
        {"Keyy", 9}, {"\xC4r", 2}, {"\xC4R", 2}, {"\xE4r", 9},  // bytes of 80h and above are not
                                                                // folded
        {"", 9},                                                // an empty key is never found
        {"a b", 4},  {"AB", 9},
    };
    for (const Case& c : cases) EXPECT_EQ(ini_read_int(p, c.key, 9), c.expected) << c.key;
    EXPECT_TRUE(ini_keys_equal("[\\]^_`", "[\\]^_`"));
    // These pairs differ by 20h, just as a capital differs from its small letter. Folding by that
    // bit alone would make them equal.
    EXPECT_FALSE(ini_keys_equal("@", "`"));  // neighbours of the letters stay apart
    EXPECT_FALSE(ini_keys_equal("[", "{"));
}

// The integer reading skips blanks, takes a sign and digits and stops at the first other
// character; the float reading goes on through a fraction and an exponent. So "2e2" is 2 as an
// integer and 200 as a float. Hexadecimal, inf and nan are not numbers here.
TEST_F(Ini, ValuesConvertAsDecimalNumbers) {
    struct Case {
        const char* text;
        std::int32_t as_int;
        float as_float;
    };
    const Case cases[] = {
        {"42", 42, 42.0f},
        {"+7", 7, 7.0f},
        {"-3", -3, -3.0f},
        {"010", 10, 10.0f},
        {"0x1F", 0, 0.0f},
        {"2.5", 2, 2.5f},
        {".5", 0, 0.5f},
        {"2e2", 2, 200.0f},
        {"1,5", 1, 1.0f},
        {"0 ; full screen", 0, 0.0f},
        {"- 3", 0, 0.0f},
        {"yes", 0, 0.0f},
        {"", 0, 0.0f},
        {"5.", 5, 5.0f},
        {".", 0, 0.0f},
        {"-.", 0, 0.0f},
        {"1.2.3", 1, 1.2f},
        {"1e", 1, 1.0f},
        {"1e+", 1, 1.0f},
        {"1E-2", 1, 0.01f},
        {"2.5e+1x", 2, 25.0f},
        {"+-5", 0, 0.0f},
        {"\v\f 12abc", 12, 12.0f},
        {"0.1", 0, 0.1f},
        {"inf", 0, 0.0f},
        {"-infinity", 0, 0.0f},
        {"nan", 0, 0.0f},
        {"NAN(1)", 0, 0.0f},
        {"0x1p3", 0, 0.0f},
        {"1p3", 1, 1.0f},
        // Beyond the ranges: saturation, never overflow or infinity.
        {"2147483647", 2147483647, 2147483648.0f},
        {"2147483648", 2147483647, 2147483648.0f},
        {"-2147483648", INT32_MIN, -2147483648.0f},
        {"-2147483649", INT32_MIN, -2147483648.0f},
        {"000000000000000000000000000012", 12, 12.0f},
        {"123456789012345678901234567890", INT32_MAX, 1.23456789e29f},
        {"-99999999999999999999999999999999999999999", INT32_MIN, -FLT_MAX},
        {"3.4028235e38", 3, FLT_MAX},
        {"3.4028236e38", 3, FLT_MAX},
        {"1e39", 1, FLT_MAX},
        {"-1e99999999999999999999999", -1, -FLT_MAX},
        {"1e-50", 1, 0.0f},
        {"1e-99999999999999999999999", 1, 0.0f},
        {"0.000000000000000000000000000000000000000000001401298464324817", 0, 1.4e-45f},
        {"0e99999999", 0, 0.0f},
        // Just above a tie between two floats; a detour through double
        // lands on the tie and rounds it the wrong way.
        {"1.00000005960464478", 1, 1.00000012f},
    };
    for (const Case& c : cases) {
        open_text(std::string("K = ") + c.text);
        // The default of -77 appears in no row, so a value that can't be converted is seen to read
        // as 0 and not as the default.
        EXPECT_EQ(ini_read_int(p, "K", -77), c.as_int) << '"' << c.text << '"';
        // Compares exactly, so each float has to be the nearest one, down to the smallest denormal
        // in the table.
        EXPECT_EQ(ini_read_float(p, "K", -77.0f), c.as_float) << '"' << c.text << '"';
    }
    // A plain comparison can't tell -0 from 0, so the sign bit is checked, also for a value too
    // small to represent.
    EXPECT_TRUE(std::signbit(ini_parse_float("-0")));
    EXPECT_TRUE(std::signbit(ini_parse_float("-1e-60")));
    EXPECT_EQ(ini_read_float(p, "Missing", 2.5f), 2.5f);
    EXPECT_EQ(ini_read_int(p, "Missing", -5), -5);
}

// All four cases still make a document current, one with nothing in it, so callers need no check
// of their own before they read.
TEST_F(Ini, MissingUnreadableOrEmptyFilesReadAsDefaults) {
    fake.unreadable.insert("locked.ini");
    fake.unreadable.insert("folder.ini");  // a directory cannot be read as a file
    fake.files["locked.ini"] = bytes("Windowed = 0\r\n");
    fake.files["empty.ini"] = {};
    for (const char* path : {"missing.ini", "locked.ini", "folder.ini", "empty.ini"}) {
        ini_open(p, path);
        EXPECT_TRUE(p.config.ini.current);
        EXPECT_EQ(ini_read_int(p, "Windowed", 1), 1) << path;
        EXPECT_EQ(ini_read_float(p, "Cursorspeed", 2.5f), 2.5f) << path;
        ini_close(p);
    }
    EXPECT_EQ(fake.count("file_create"), 0);  // reading never creates a file
    // With no document current, reads give the default and closing does nothing.
    EXPECT_EQ(ini_read_int(p, "Windowed", 1), 1);
    ini_close(p);
    ini_write_string(p, "A", "1");
    // Four is one file call for each path opened. The reads, closes and the write without a
    // document must add none.
    EXPECT_EQ(fake.count("file_"), 4);
}

// The key in front of the noise must still be found. The one behind it isn't checked, since a
// random line may begin with a bracket and end the top section.
TEST_F(Ini, BinaryInputParsesWithoutHarm) {
    open_text("Windowed = 0\n" + noise(1 << 20, 12345) + "\nFrameSkip = 0");
    EXPECT_EQ(ini_read_int(p, "Windowed", 1), 0);
    // About 3 of 256 random bytes end a line, some 12,000 in a megabyte, so the bound is a loose
    // one.
    EXPECT_GT(p.config.ini.lines.size(), 1000u);
    // Every entry lies inside the text it was parsed from.
    for (const IniEntry& e : ini_entries(p.config.ini)) {
        // Holds for every kind of entry, so the value span of a comment or a group has to lie
        // inside the text too.
        ASSERT_LE(e.key.offset + e.key.length, p.config.ini.text.size());
        ASSERT_LE(e.value.offset + e.value.length, p.config.ini.text.size());
    }
    ini_close(p);
    // Closing lets go of the text and of the lines pointing into it, together.
    EXPECT_TRUE(p.config.ini.lines.empty());
    EXPECT_TRUE(p.config.ini.text.empty());
}

TEST_F(Ini, HugeFileParsesInOnePass) {
    // 50 MB: one 25 MB line of digits, then the most entries the rest can
    // make (two-byte lines), then the key looked up.
    constexpr std::size_t kHalf = 25u << 20;
    std::vector<std::uint8_t>& file = fake.files["t.ini"];
    file.reserve(2 * kHalf + 16);
    file = bytes("K = ");
    // Grows the text to exactly kHalf bytes, nearly all of them digits of the one value.
    file.resize(kHalf, '9');
    file.push_back('\n');
    for (std::size_t i = 0; i < kHalf / 2; ++i) {
        file.push_back('a');
        file.push_back('\n');
    }
    const std::string last = "Windowed = 0";
    file.insert(file.end(), last.begin(), last.end());
    ini_open(p, "t.ini");
    // The short lines number kHalf / 2, and the K line and the last line make the 2.
    EXPECT_EQ(p.config.ini.lines.size(), kHalf / 2 + 2);
    EXPECT_EQ(ini_read_int(p, "K", 0), INT32_MAX);  // saturates, never overflows
    EXPECT_EQ(ini_read_float(p, "K", 0.0f), FLT_MAX);
    // This key stands behind some 13 million other pairs, so the lookup has to pass them all.
    EXPECT_EQ(ini_read_int(p, "Windowed", 1), 0);
    EXPECT_EQ(ini_read_int(p, "Missing", 1), 1);
}

// Creating the document creates the file at once, but the content goes out in one piece on
// closing. The 14 is its size: two lines of 7 bytes, line ends included.
TEST_F(Ini, CreatedDocumentRendersCanonicalLines) {
    ini_create(p, "out.ini");
    ini_write_string(p, "A", "1");
    ini_write_string(p, "B", "2");
    ini_close(p);
    EXPECT_EQ(text_of(fake.written["out.ini"]), "A = 1\r\nB = 2\r\n");
    EXPECT_EQ(fake.calls_starting("file_"),
              (std::vector<std::string>{"file_create out.ini", "file_replace_contents out.ini 14",
                                        "file_close out.ini"}));
    EXPECT_FALSE(p.config.ini.current);
}

// The replaced pair keeps its place in the order but takes the spelling of the latest write. An
// empty key is saved like others, although no lookup finds it.
TEST_F(Ini, WritingTheSameKeyReplacesThePairInPlace) {
    ini_create(p, "out.ini");
    ini_write_string(p, "a", "1");
    ini_write_string(p, "z", "0");
    ini_write_string(p, "A", "2");
    ini_write_string(p, "", "");
    EXPECT_EQ(ini_read_int(p, "a", 0), 2);  // writes are seen by reads
    ini_close(p);
    EXPECT_EQ(text_of(fake.written["out.ini"]), "A = 2\r\nz = 0\r\n = \r\n");
}

// A new file comes into being empty, and an old one keeps its content, because only a write makes
// closing replace anything. The file is still closed both times.
TEST_F(Ini, CreatedDocumentWithoutWritesLeavesTheFileAlone) {
    ini_create(p, "new.ini");
    ini_close(p);
    ASSERT_TRUE(fake.written.count("new.ini"));
    EXPECT_TRUE(fake.written["new.ini"].empty());

    fake.files["old.ini"] = bytes("Kept = 1\r\n");
    ini_create(p, "old.ini");
    EXPECT_TRUE(dump(p).empty());  // nothing of the old content is read
    ini_close(p);
    EXPECT_EQ(text_of(fake.written["old.ini"]), "Kept = 1\r\n");
    EXPECT_EQ(fake.count("file_replace_contents"), 0);
    EXPECT_EQ(fake.count("file_close"), 2);
}

// The old content is longer than the new, so bytes left over at the end would show.
TEST_F(Ini, CreatedDocumentReplacesTheWholeOldContent) {
    fake.files["old.ini"] = bytes("Long = old content that is longer\r\n");
    ini_create(p, "old.ini");
    ini_write_string(p, "N", "1");
    ini_close(p);
    EXPECT_EQ(text_of(fake.written["old.ini"]), "N = 1\r\n");
}

// Without a file the document takes no writes: the key just written still reads as its default.
// There is also no open file that closing would have to release.
TEST_F(Ini, UncreatableFileMakesAnInactiveDocument) {
    fake.uncreatable.insert("ro/out.ini");
    ini_create(p, "ro/out.ini");
    ini_write_string(p, "A", "1");
    EXPECT_EQ(ini_read_int(p, "A", 5), 5);
    ini_close(p);
    EXPECT_EQ(fake.count("file_replace_contents"), 0);
    EXPECT_EQ(fake.count("file_close"), 0);
    EXPECT_FALSE(fake.written.count("ro/out.ini"));
}

// What is written may be stored behind the old text, and an unfinished last line must not run on
// into it. The changed last line keeps its place, and the new pairs follow in the order of
// writing.
TEST_F(Ini, ALastLineWithoutItsEndEndsWithTheFileNotWithWhatIsWritten) {
    open_text("x=1\r\nlast = end");
    ini_write_string(p, "z", "3");
    ini_write_string(p, "LAST", "again");
    ini_write_string(p, "w", "4");
    EXPECT_EQ(ini_read_int(p, "x", 0), 1);
    ini_close(p);
    EXPECT_EQ(text_of(fake.written["t.ini"]), "x = 1\r\nLAST = again\r\nz = 3\r\nw = 4\r\n");
    // A key without an equals sign is saved as a pair with an empty value.
    open_text("x=1\r\nlast");
    ini_write_string(p, "y", "2");
    ini_close(p);
    EXPECT_EQ(text_of(fake.written["t.ini"]), "x = 1\r\nlast = \r\ny = 2\r\n");
}

TEST_F(Ini, ClosingSaysWhetherTheWritesReachedTheFile) {
    // Every way a save can fail answers false; a save that went through, and
    // a document with nothing to write, answer true.
    ini_create(p, "ok.ini");
    ini_write_string(p, "A", "1");
    EXPECT_TRUE(ini_close(p));
    ini_create(p, "nothing.ini");
    EXPECT_TRUE(ini_close(p));
    open_text("A = 1\r\n");
    EXPECT_TRUE(ini_close(p));

    fake.refused_writes.insert("full.ini");  // the system refuses the bytes
    ini_create(p, "full.ini");
    ini_write_string(p, "A", "1");
    EXPECT_FALSE(ini_close(p));
    // The same refusal for a document that was opened rather than created; the old content has to
    // survive it.
    fake.files["full.ini"] = bytes("B = 2\r\n");
    ini_open(p, "full.ini");
    ini_write_string(p, "A", "1");
    EXPECT_FALSE(ini_close(p));
    EXPECT_EQ(text_of(fake.files["full.ini"]), "B = 2\r\n");

    fake.uncreatable.insert("ro/out.ini");  // no file can be made there
    ini_create(p, "ro/out.ini");
    ini_write_string(p, "A", "1");
    EXPECT_FALSE(ini_close(p));
    fake.files["ro/t.ini"] = bytes("A = 0\r\n");
    fake.uncreatable.insert("ro/t.ini");
    ini_open(p, "ro/t.ini");
    ini_write_string(p, "A", "1");
    EXPECT_FALSE(ini_close(p));

    ini_open(p, "missing.ini");  // an opened document that could not be read
    ini_write_string(p, "A", "1");
    EXPECT_FALSE(ini_close(p));
    // The failed close above still ended its document, so a second one has nothing to report.
    EXPECT_TRUE(ini_close(p));  // no document current: nothing to lose
}

// The filler turns everything after the first line into one long comment, so the size changes
// while the only pair stays readable.
TEST_F(Ini, AFileOverTheLimitIsNotReadAtAll) {
    // At the limit it is read; one byte more and it reads as missing, with
    // its own bytes never asked for.
    std::vector<std::uint8_t>& file = fake.files["big.ini"];
    file = bytes("Windowed = 0\r\n");
    file.resize(kIniMaxFile, ';');
    ini_open(p, "big.ini");
    // Active tells a document that was read from one that merely stands open; both are current.
    EXPECT_TRUE(p.config.ini.active);
    EXPECT_EQ(ini_read_int(p, "Windowed", 1), 0);
    ini_close(p);
    fake.files["big.ini"].push_back('\n');
    ini_open(p, "big.ini");
    EXPECT_FALSE(p.config.ini.active);
    EXPECT_EQ(ini_read_int(p, "Windowed", 1), 1);
    EXPECT_TRUE(p.config.ini.text.empty());
    ini_close(p);
}

// The saved text of the first document shows that its writes were not lost by opening another.
TEST_F(Ini, OpeningOrCreatingClosesTheCurrentDocumentFirst) {
    ini_create(p, "first.ini");
    ini_write_string(p, "A", "1");
    fake.files["second.ini"] = bytes("B = 2\r\n");
    ini_open(p, "second.ini");
    EXPECT_EQ(text_of(fake.written["first.ini"]), "A = 1\r\n");
    EXPECT_EQ(ini_read_int(p, "B", 0), 2);
    EXPECT_EQ(ini_read_int(p, "A", 0), 0);  // nothing left of the first

    ini_create(p, "third.ini");
    ini_create(p, "fourth.ini");
    // The order is the point: the first file is written and closed before the second is read. The
    // second leaves no close behind, as reading holds no file open, and the third is closed
    // without a write because nothing changed.
    EXPECT_EQ(fake.calls_starting("file_"),
              (std::vector<std::string>{"file_create first.ini",
                                        "file_replace_contents first.ini 7", "file_close first.ini",
                                        "file_read_all second.ini", "file_create third.ini",
                                        "file_close third.ini", "file_create fourth.ini"}));
    // Comes after the comparison, so the closing of the fourth file is not in the list.
    ini_close(p);
}

// New pairs go behind the last one of the top section and before the first group, where a lookup
// can see them. Anywhere lower they would be saved but never read back.
TEST_F(Ini, WritesGoIntoTheTopSectionOfAnOpenedDocument) {
    open_text("\xEF\xBB\xBF;c\r\nx=1\nFrameSkip = 1\r[g]\r\ny=2\r\n");
    ini_write_string(p, "z", "3");
    ini_write_string(p, "FRAMESKIP", "0");
    ini_write_string(p, "y", "4");  // y under [g] is not seen: a new pair above the group
    ini_close(p);
    // The byte order mark and the group survive the rewrite, while every line takes the standard
    // form: ";c" becomes "; c", and all lines end with CR LF.
    EXPECT_EQ(text_of(fake.written["t.ini"]),
              "\xEF\xBB\xBF; c\r\nx = 1\r\nFRAMESKIP = 0\r\nz = 3\r\ny = 4\r\n[g]\r\ny = 2\r\n");

    // Reading alone never writes.
    open_text("A = 1\r\n");
    ini_close(p);
    ini_open(p, "missing.ini");
    ini_write_string(p, "A", "1");
    ini_close(p);
    // An opened document creates its file only when it saves, so the one call belongs to the first
    // close. The document that could not be read saves nothing, although it was written to.
    EXPECT_EQ(fake.count("file_create"), 1);
}

}  // namespace
}  // namespace cw
