// The page's query string as settings.ini lines, and the document they make
// with the settings.ini beside the page.
#include "platform/web/query_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace cw::web {
namespace {

TEST(QuerySettings, PairsBecomeLinesDecodedAsAFormIs) {
    struct Case {
        const char* query;
        const char* lines;
    } cases[] = {
        {"", ""},
        {"?", ""},
        {"?Windowed=0&InternalAspect=4", "Windowed=0\nInternalAspect=4\n"},
        {"Windowed=0", "Windowed=0\n"},
        {"?Cursorspeed=%2B1.5e1&Key1=+44+", "Cursorspeed=+1.5e1\nKey1= 44 \n"},
        {"?Windowwidth", "Windowwidth=\n"},
        {"?a=b=c", "a=b=c\n"},
        {"?x=%&y=%4&z=%zz", "x=%\ny=%4\nz=%zz\n"},
        {"?&&Windowed=1&&", "Windowed=1\n"},
        {"?windowwidth=%C3%A9", "windowwidth=\xC3\xA9\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(settings_from_query(c.query), c.lines) << c.query;
}

TEST(QuerySettings, NothingChangesTheDocumentsShape) {
    struct Case {
        const char* query;
        const char* lines;
    } cases[] = {
        // A line break or NUL in a value ends it: no second line.
        {"?Windowed=1%0AWindowwidth=99999", "Windowed=1\n"},
        {"?Windowed=1%0D%0A%5Bs%5D", "Windowed=1\n"},
        {"?Windowed=1%00Windowwidth=2", "Windowed=1\n"},
        // No section, no comment, no name that is empty or holds '=' or a break.
        {"?%5Bsection%5D=1&Windowwidth=800", "Windowwidth=800\n"},
        {"?+%5Bx=1", ""},
        {"?;Windowwidth=1&%3Bc=2", ""},
        {"?=5&+=6", ""},
        {"?Window%3Dwidth=2", ""},
        {"?Window%0Awidth=2", ""},
        // Nor behind the bytes of a mark, which the reader passes over at
        // the document's start.
        {"?%EF%BB%BF%5Bx&Windowed=0", "Windowed=0\n"},
        {"?%EF%BB%BF+;x=1&%EF%BB%BF=2", ""},
        {"?%EF%BB%BFWindowed=0", "\xEF\xBB\xBFWindowed=0\n"},
        // A value may still look like anything on its own line.
        {"?Windowwidth=%5Bx%5D", "Windowwidth=[x]\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(settings_from_query(c.query), c.lines) << c.query;
}

TEST(QuerySettings, TheQueryComesFirstAndTheFilesMarkGoes) {
    EXPECT_EQ(settings_document("?Windowwidth=400", "Windowwidth = 320\r\n"),
              "Windowwidth=400\nWindowwidth = 320\r\n");
    EXPECT_EQ(settings_document("?Windowwidth=400", "\xEF\xBB\xBFWindowed = 0\r\n"),
              "Windowwidth=400\nWindowed = 0\r\n");
    EXPECT_EQ(settings_document("", "\xEF\xBB\xBFWindowed = 0"), "Windowed = 0");
    EXPECT_EQ(settings_document("", ""), "");
}

TEST(QuerySettings, Utf16FilesAreReadAsTheirText) {
    using namespace std::string_literals;
    struct Case {
        std::string file;
        const char* document;
    } cases[] = {
        {"\xFF\xFEW\0=\0" "4\0\r\0\n\0"s, "W=4\r\n"},
        {"\xFE\xFF\0W\0=\0" "4"s, "W=4"},
        // Beyond ASCII, a pair of surrogates, a lone one, an odd last byte.
        {"\xFF\xFE\xE9\0\x3D\xD8\x00\xDE\x00\xD8=\0x"s, "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD="},
        {"\xFF\xFE"s, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(settings_document("", c.file), c.document);
    EXPECT_EQ(settings_document("?Windowed=0", "\xFF\xFEW\0=\0" "1\0"s), "Windowed=0\nW=1");
}

}  // namespace
}  // namespace cw::web
