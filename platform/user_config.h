// The per-user configuration folder by the XDG base directory rule: an
// absolute $XDG_CONFIG_HOME (a relative one is not to be used), else
// $HOME/.config. `lookup` reads the environment (getenv in a program).
#pragma once

#include <string>

namespace cw {

inline bool xdg_config_home(const char* (*lookup)(const char* name), std::string& out) {
    const char* config = lookup("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        out = config;
        return true;
    }
    const char* home = lookup("HOME");
    if (home != nullptr && home[0] != '\0') {
        out = std::string(home) + "/.config";
        return true;
    }
    return false;
}

}  // namespace cw
