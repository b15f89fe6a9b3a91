#include "programs/win32/settings_dialog.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "config/ini.h"
#include "config/settings.h"
#include "config/settings_table.h"
#include "programs/win32/resource_ids.h"
#include "programs/win32/saver_sizes.h"

namespace cw {

namespace {

constexpr int kFullscreenBitsPerPixel = 32;  // the only depth the full screen asks for

// The keys the dialog sets; a file without them shows their defaults.
struct SaverSettings {
    std::int32_t fullscreen_width = setting(SettingId::Fullscreenwidth).int_default;
    std::int32_t fullscreen_height = setting(SettingId::Fullscreenheight).int_default;
    std::int32_t internal_aspect = setting(SettingId::InternalAspect).int_default;
    std::int32_t frame_skip = setting(SettingId::FrameSkip).int_default;
    std::int32_t vsync = setting(SettingId::Vsync).int_default;
    bool operator==(const SaverSettings&) const = default;
};

constexpr std::pair<SettingId, std::int32_t SaverSettings::*> kDialogSettings[] = {
    {SettingId::Fullscreenwidth, &SaverSettings::fullscreen_width},
    {SettingId::Fullscreenheight, &SaverSettings::fullscreen_height},
    {SettingId::InternalAspect, &SaverSettings::internal_aspect},
    {SettingId::FrameSkip, &SaverSettings::frame_skip},
    {SettingId::Vsync, &SaverSettings::vsync},
};

struct Choice {
    std::int32_t value;
    std::string text;
};

// InternalAspect: its codes, then any other value, which takes the screen's
// shape.
std::vector<Choice> shape_choices() {
    std::vector<Choice> choices;
    for (const AspectCode& a : aspect_codes()) {
        std::string text = a.name;
        if (a.code == kPictureAspectCode) text += " (the art's own)";
        choices.push_back({a.code, text});
    }
    choices.push_back({0, "The screen's shape"});
    return choices;
}
// Vsync, by what it shows: any value but 0 and 2 waits for the refresh.
const std::vector<Choice> kPresentations = {
    {2, "Just before it: no waiting, any tear stays low"},
    {1, "Wait for the screen's refresh: never a tear"},
    {0, "Never wait: a tear may show anywhere"},
};
// FrameSkip: any value but 0 draws every second step.
const std::vector<Choice> kMotions = {
    {0, "Smoothest motion (62 pictures a second)"},
    {1, "Less work for the computer (31 pictures a second)"},
};

SaverSettings read_settings(Program& p, const std::string& path) {
    SaverSettings s;
    if (path.empty()) return s;
    ini_open(p, path);
    for (const auto& [id, field] : kDialogSettings)
        s.*field = ini_read_int(p, setting(id).key, s.*field);
    ini_close(p);
    return s;
}

bool write_settings(Program& p, const std::string& path, const SaverSettings& s) {
    if (path.empty()) return false;
    // The Quillmoor folder, the first time.
    p.platform->create_directory(path.substr(0, path.find_last_of(p.platform->path_separator())));
    // An existing file is read and changed, so what else it holds stays; a
    // missing one is created. One that is there but cannot be read is not
    // overwritten.
    ini_open(p, path);
    if (!p.config.ini.active) {
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            ini_close(p);
            return false;
        }
        ini_create(p, path);
    }
    for (const auto& [id, field] : kDialogSettings)
        ini_write_string(p, setting(id).key, std::to_string(s.*field));
    // The system's own answer: a read-back could not tell a file never
    // written from one that says the defaults the dialog showed.
    return ini_close(p);
}

struct DialogState {
    SaverSettings settings;  // shown on opening, chosen on OK
    std::vector<Choice> shapes = shape_choices();
    SizeChoices sizes;       // the size list's entries; the first is the desktop's own
    ScreenSize desktop;
    std::string folder;      // where the file is, to open
    std::string shown_path;  // the file as the user finds it
    Program* program = nullptr;
    bool per_user = true;    // the per-user file, not the current folder's
};

void fill_choices(HWND combo, const std::vector<Choice>& choices, std::int32_t value,
                  std::size_t otherwise) {
    std::size_t selected = otherwise;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choices[i].text.c_str()));
        if (choices[i].value == value) selected = i;
    }
    SendMessageA(combo, CB_SETCURSEL, selected, 0);
}

std::int32_t chosen(HWND combo, const std::vector<Choice>& choices, std::int32_t otherwise) {
    const LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    return i >= 0 && static_cast<std::size_t>(i) < choices.size()
               ? choices[static_cast<std::size_t>(i)].value
               : otherwise;
}

void fill_sizes(HWND combo, const DialogState& state) {
    char text[64];
    for (std::size_t i = 0; i < state.sizes.sizes.size(); ++i) {
        const ScreenSize& size = state.sizes.sizes[i];
        if (i == 0)
            std::snprintf(text, sizeof text, "The desktop's own (%d x %d)", state.desktop.width,
                          state.desktop.height);
        else
            std::snprintf(text, sizeof text, "%d x %d", size.width, size.height);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageA(combo, CB_SETCURSEL, state.sizes.selected, 0);
}

// Explorer on the file's folder, made first if it is not there yet.
void open_folder(Program& p, const DialogState& state) {
    if (state.per_user) p.platform->create_directory(state.folder);
    std::string command = "explorer.exe \"" + state.folder + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            state = reinterpret_cast<DialogState*>(lparam);
            SetWindowLongPtrA(dialog, DWLP_USER, lparam);
            fill_choices(GetDlgItem(dialog, IDC_SHAPE), state->shapes,
                         state->settings.internal_aspect, state->shapes.size() - 1);
            fill_sizes(GetDlgItem(dialog, IDC_FULLSCREEN_SIZE), *state);
            fill_choices(GetDlgItem(dialog, IDC_PRESENTATION), kPresentations,
                         state->settings.vsync, 1);
            fill_choices(GetDlgItem(dialog, IDC_FRAME_SKIP), kMotions,
                         state->settings.frame_skip != 0 ? 1 : 0, 1);
            SetDlgItemTextA(dialog, IDC_SAVED_IN, state->shown_path.c_str());
            EnableWindow(GetDlgItem(dialog, IDC_OPEN_FOLDER), state->folder.empty() ? FALSE : TRUE);
            SetDlgItemTextA(
                dialog, IDC_SAVED_NOTE,
                state->per_user
                    ? "Chromaweave and its screen saver both use this file, unless the folder "
                      "they start in has a settings.ini of its own, which then counts alone."
                    : "This folder's settings.ini counts alone, ahead of the one in "
                      "%APPDATA%\\Quillmoor, for Chromaweave and its screen saver started here.");
            return TRUE;  // the focus on the first control
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK && state != nullptr) {
                SaverSettings& s = state->settings;
                s.internal_aspect = chosen(GetDlgItem(dialog, IDC_SHAPE), state->shapes, 0);
                s.vsync = chosen(GetDlgItem(dialog, IDC_PRESENTATION), kPresentations, 1);
                s.frame_skip = chosen(GetDlgItem(dialog, IDC_FRAME_SKIP), kMotions, 1);
                const LRESULT size =
                    SendMessageA(GetDlgItem(dialog, IDC_FULLSCREEN_SIZE), CB_GETCURSEL, 0, 0);
                const ScreenSize picked =
                    size >= 0 && static_cast<std::size_t>(size) < state->sizes.sizes.size()
                        ? state->sizes.sizes[static_cast<std::size_t>(size)]
                        : ScreenSize{0, 0};
                s.fullscreen_width = picked.width;
                s.fullscreen_height = picked.height;
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (LOWORD(wparam) == IDC_OPEN_FOLDER && state != nullptr) {
                open_folder(*state->program, *state);
                return TRUE;
            }
            if (LOWORD(wparam) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            break;
        default:
            break;
    }
    return FALSE;
}

}  // namespace

int run_settings_dialog(Win32Platform& win32, Program& program, HWND owner) {
    // The file the program and the screen saver read, by the one rule.
    const std::string path = settings_path(program);
    DialogState state;
    state.program = &program;
    state.settings = read_settings(program, path);
    win32.desktop_size(state.desktop.width, state.desktop.height);
    std::vector<ScreenSize> offered;
    for (const DisplayModeSize& size : win32.fullscreen_modes(kFullscreenBitsPerPixel))
        offered.push_back({size.width, size.height});
    state.sizes = full_screen_sizes(state.desktop, offered,
                                    {state.settings.fullscreen_width,
                                     state.settings.fullscreen_height});
    // DirectDraw was only needed for the list.
    win32.end_services();
    state.per_user = path != "settings.ini";
    if (path.empty()) {
        state.shown_path = "Nowhere: %APPDATA% names no folder.";
    } else if (state.per_user) {
        state.folder = path.substr(0, path.find_last_of(program.platform->path_separator()));
        // As the user can type it into Explorer, whoever the user is.
        state.shown_path = "%APPDATA%\\Quillmoor\\settings.ini";
    } else {
        char here[MAX_PATH];
        const DWORD length = GetCurrentDirectoryA(sizeof here, here);
        state.folder = length > 0 && length < sizeof here ? std::string(here, length) : ".";
        state.shown_path = state.folder + "\\settings.ini";
    }

    const INT_PTR answer =
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SAVER_SETTINGS), owner,
                        &dialog_proc, reinterpret_cast<LPARAM>(&state));
    if (answer != IDOK) return answer == IDCANCEL ? 0 : 1;
    if (write_settings(program, path, state.settings)) return 0;
    const std::string text =
        path.empty() ? std::string("Can't save the settings: there is no per-user folder.")
                     : "Can't save the settings in " + path + ".";
    program.platform->message_box("Error", text.c_str());
    return 1;
}

}  // namespace cw
