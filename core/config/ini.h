// The INI documents of settings.ini and preferences.ini: one current document.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "shell/program.h"

namespace cw {

void ini_open(Program& p, std::string_view path);
// Reads `lines` (whole lines, each ending in a line break) as if they stood
// at the top of the document opened for reading, ahead of the file's own, so
// that their keys win; a missing file then reads as those lines alone.
void ini_put_ahead(Program& p, std::string_view lines);
std::int32_t ini_read_int(Program& p, std::string_view key, std::int32_t default_value);
float ini_read_float(Program& p, std::string_view key, float default_value);
void ini_create(Program& p, std::string_view path);
void ini_write_string(Program& p, std::string_view key, std::string_view value);
// True when every write since the document became current reached the file
// (or there was none); false when any was lost: the document could not be
// written, or the system refused the file.
bool ini_close(Program& p);

// The entries of a document in file order, each worked out from its line.
std::vector<IniEntry> ini_entries(const IniDocument& doc);

}  // namespace cw
