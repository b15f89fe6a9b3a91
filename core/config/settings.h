// settings.ini at start-up and preferences.ini at exit.
#pragma once

#include <string>

#include "shell/program.h"

namespace cw {

void load_settings(Program& p);
void save_preferences(Program& p);
// settings.ini in the per-user folder, where the program looks when the
// current folder has none and where a settings dialog writes; "" when the
// system gives no per-user folder.
std::string user_settings_path(Program& p);

}  // namespace cw
