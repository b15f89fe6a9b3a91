// State owned by the configuration: the settings file's own key, the
// preferences path and the one current INI document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cw {

struct PlatformFile;

enum class IniEntryKind : std::uint8_t { pair, group, comment };

// A run of bytes in the document's text buffer. Entries point into that one
// buffer instead of owning strings, so a file of millions of short lines
// costs one 20-byte record per line and no allocation per line. The 32-bit
// offsets limit a document's text to 4 GiB - 1 bytes; a larger file reads
// as one that cannot be held in memory.
struct IniSpan {
    std::uint32_t offset;
    std::uint32_t length;
};

inline constexpr std::size_t kIniMaxText = 0xFFFFFFFFu;

struct IniEntry {
    IniEntryKind kind;
    IniSpan key;    // pair: the key; group: the name; comment: the text
    IniSpan value;  // pair: the value text
};

struct IniDocument {
    bool current;  // a document is current (between open/create and close)
    bool active;   // its file can be written on close (created, or opened and read)
    bool created;  // made by ini_create (else by ini_open)
    std::string path;
    PlatformFile* file;  // the open file of a created document, or none
    bool modified;
    // The file's bytes as read (mark included), followed by the bytes of
    // every key and value written since; spans index into it.
    std::vector<std::uint8_t> text;
    std::vector<IniEntry> entries;
};

struct ConfigState {
    std::int32_t store_user_data_locally;
    std::string preferences_path;
    IniDocument ini;
};

}  // namespace cw
