// settings.ini at start-up and preferences.ini at exit.
#pragma once

#include <string>

#include "shell/program.h"

namespace cw {

void load_settings(Program& p);
void save_preferences(Program& p);
// settings.ini in the per-user folder, where the program looks when the
// current folder has none; "" when the system gives no per-user folder.
std::string user_settings_path(Program& p);
// The settings.ini the program reads, the one rule for every program and
// host: "settings.ini" (the current folder's) when there is one there to
// read, else user_settings_path. A settings dialog edits this one, so that
// what it shows is what the program and the screen saver use.
std::string settings_path(Program& p);

}  // namespace cw
