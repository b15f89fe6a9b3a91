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

// A run of bytes in the document's text buffer.
struct IniSpan {
    std::uint32_t offset;
    std::uint32_t length;
};

// One entry as the format defines it, worked out from its line when asked
// for (ini_entries in config/ini.h).
struct IniEntry {
    IniEntryKind kind;
    IniSpan key;    // pair: the key; group: the name; comment: the text
    IniSpan value;  // pair: the value text
};

// The largest settings file that is read at all: more than a thousand times
// any file the program or its dialog writes, and more than a hand-kept file
// with every comment anyone could want. A larger one is not read (it reads as
// missing), so a hostile file costs neither its memory nor the time to parse it.
inline constexpr std::size_t kIniMaxFile = std::size_t{64} << 20;
// The text buffer's own limit: offsets keep their top bit for the entries'
// tag (IniDocument::lines).
inline constexpr std::size_t kIniMaxText = 0x7FFFFFFFu;
inline constexpr std::uint32_t kIniWritten = 0x80000000u;

// A pair set by ini_write_string: its key and value as written.
struct IniWrittenPair {
    IniSpan key;
    IniSpan value;
};

struct IniDocument {
    bool current;  // a document is current (between open/create and close)
    bool active;   // its file can be written on close (created, or opened and read)
    bool created;  // made by ini_create (else by ini_open)
    bool lost;     // a write was asked for that did not reach the file
    std::string path;
    PlatformFile* file;  // the open file of a created document, or none
    bool modified;
    // The file's bytes as read (mark included), followed by the bytes of
    // every key and value written since; spans index into it.
    std::vector<std::uint8_t> text;
    std::size_t read_size;  // how much of `text` is the file's: where its last line ends
    // The entries in file order, four bytes each: the offset of the line's
    // first byte that is not a blank, or kIniWritten plus an index into
    // `written`. A file of millions of two-byte lines costs twice its size
    // here and nothing per line anywhere else; what an entry holds is worked
    // out from its line, which is short work next to walking the list.
    std::vector<std::uint32_t> lines;
    std::vector<IniWrittenPair> written;
};

struct ConfigState {
    std::int32_t store_user_data_locally;
    std::string preferences_path;
    IniDocument ini;
};

}  // namespace cw
