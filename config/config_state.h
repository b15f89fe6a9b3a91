// State owned by the configuration: the settings file's own key, the
// preferences path and the one current INI document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cw {

struct PlatformFile;

enum class IniEntryKind : std::uint8_t { pair, group, comment };

struct IniEntry {
    IniEntryKind kind;
    std::string key;    // pair: the key; group: the name; comment: the text
    std::string value;  // pair: the value text
};

struct IniDocument {
    bool current;        // a document is current (between open/create and close)
    bool active;         // created documents: the file could be opened
    std::string path;
    PlatformFile* file;  // the open file of a created document, or none
    bool modified;
    std::vector<IniEntry> entries;
};

struct ConfigState {
    std::int32_t store_user_data_locally;
    std::string preferences_path;
    IniDocument ini;
};

}  // namespace cw
