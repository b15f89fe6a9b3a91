// The win32 platform's files and environment: whole files read without
// blocking, files replaced whole, the per-user folder.
#include <memory>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/win32/win32_platform.h"

namespace cw {

// --- files and environment ----------------------------------------------------

bool Win32Platform::file_read_all(const std::string& path, std::vector<std::uint8_t>& out,
                                  std::size_t max_size) {
    return files::read_regular_file(path, out, max_size);
}

PlatformFile* Win32Platform::file_create(const std::string& path) {
    auto replacement = std::make_unique<files::Replacement>(path);
    if (!replacement->ok()) return nullptr;
    auto* file = reinterpret_cast<PlatformFile*>(replacement.release());
    files_.insert(file);
    return file;
}

bool Win32Platform::file_replace_contents(PlatformFile* file, const std::uint8_t* data,
                                          std::size_t size) {
    if (file == nullptr || files_.count(file) == 0) return false;
    return reinterpret_cast<files::Replacement*>(file)->commit(data, size);
}

void Win32Platform::file_close(PlatformFile* file) {
    if (file == nullptr || files_.erase(file) == 0) return;
    delete reinterpret_cast<files::Replacement*>(file);  // finishes it
}

bool Win32Platform::user_data_root(std::string& out) {
    // A buffer of 255 bytes: at most 254 characters. A longer value (the
    // call then reports the size it would need) counts as none, like a
    // missing one, rather than a cut path that points somewhere else.
    char buffer[255];
    const DWORD length = GetEnvironmentVariableA("APPDATA", buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return false;
    out.assign(buffer, length);
    return true;
}

char Win32Platform::path_separator() { return '\\'; }

void Win32Platform::create_directory(const std::string& path) {
    CreateDirectoryA(path.c_str(), nullptr);
}

}  // namespace cw
