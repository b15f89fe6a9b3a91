// settings.ini is read once at start-up into the variables of the parts that
// use the values (config/settings_table.cpp lists them): the one in the
// current folder, else the one in the per-user folder, whole, never the two
// mixed. preferences.ini is written at exit, and holds nothing.
#include "config/settings.h"

#include <cstddef>
#include <string>

#include "config/ini.h"
#include "config/settings_table.h"

namespace cw {

namespace {

constexpr const char* kSettingsFile = "settings.ini";
constexpr const char* kPreferencesFile = "preferences.ini";
constexpr const char* kMakerFolder = "Quillmoor";

// The per-user root is held in a 255-byte buffer on Windows: a longer one
// would be cut or lost there, so it is not used at all.
constexpr std::size_t kMaxRootLength = 254;
// The longest path the folder creation accepts.
constexpr std::size_t kMaxFolderPath = 260;

// Creates the one folder level at `path`; trailing spaces and separators
// would name a different folder (or none), so they go first.
void create_folder(Program& p, std::string path) {
    while (!path.empty() && (path.back() == ' ' || path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    if (path.size() > kMaxFolderPath) path.resize(kMaxFolderPath);
    p.platform->create_directory(path);
}

// The per-user folder (the maker's folder in the per-user root); false when
// the system gives no usable root, so that nothing lands at the top of a drive.
bool user_folder(Program& p, std::string& folder) {
    std::string root;
    if (!p.platform->user_data_root(root) || root.empty() || root.size() > kMaxRootLength)
        return false;
    folder = root + p.platform->path_separator() + kMakerFolder;
    return true;
}

std::string decide_preferences_path(Program& p) {
    if (p.config.store_user_data_locally != 0) return kPreferencesFile;
    std::string folder;
    if (!user_folder(p, folder)) return kPreferencesFile;
    create_folder(p, folder);
    return folder + p.platform->path_separator() + kPreferencesFile;
}

// What a host asks for comes after the settings and wins over them.
void apply_host(Program& p) {
    const HostOptions& host = p.host;
    if (host.fullscreen_only) p.shell.windowed = 0;
    if (host.fullscreen_width > 0 && host.fullscreen_height > 0) {
        p.shell.windowed = 0;
        p.display.fullscreen_width = host.fullscreen_width;
        p.display.fullscreen_height = host.fullscreen_height;
    }
    if (host.window_width > 0 && host.window_height > 0) p.shell.windowed = 1;
}

}  // namespace

std::string user_settings_path(Program& p) {
    std::string folder;
    if (!user_folder(p, folder)) return {};
    return folder + p.platform->path_separator() + kSettingsFile;
}

std::string open_settings(Program& p) {
    // A started program's current folder is often not its own (a screen
    // saver's is the system folder's, the desktop menu's the home folder):
    // without a settings.ini there to read, the per-user one is read. A copy
    // started in its own folder with a settings.ini beside it keeps to that.
    ini_open(p, kSettingsFile);
    if (p.config.ini.active) return kSettingsFile;
    const std::string user_settings = user_settings_path(p);
    if (!user_settings.empty()) ini_open(p, user_settings);
    return user_settings;
}

std::string settings_path(Program& p) {
    std::string path = open_settings(p);
    ini_close(p);
    return path;
}

void load_settings(Program& p) {
    open_settings(p);
    ini_put_ahead(p, p.host.settings_lines);

    for (const Setting& s : settings_table()) {
        if (s.type == SettingType::real)
            s.real(p) = ini_read_float(p, s.key, s.real_default);
        else
            s.integer(p) = ini_read_int(p, s.key, s.int_default);
    }

    ini_close(p);

    apply_host(p);
    p.config.preferences_path = decide_preferences_path(p);
}

void save_preferences(Program& p) {
    // No part keeps preferences yet: the file is created if missing and
    // nothing is written, so an existing one keeps what it holds.
    ini_create(p, p.config.preferences_path);
    ini_close(p);
}

}  // namespace cw
