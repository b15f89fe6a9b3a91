// settings.ini at start-up and preferences.ini at exit.
#pragma once

#include "shell/program.h"

namespace cw {

void load_settings(Program& p);
void save_preferences(Program& p);

}  // namespace cw
