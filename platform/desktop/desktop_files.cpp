// Files (platform/files: regular files only, replaced whole), and where the
// user's data lives.
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/desktop_platform.h"
#include "platform/files/files.h"
#include "platform/user_config.h"

namespace cw::desktop {

bool DesktopPlatform::file_read_all(const std::string& path, std::vector<std::uint8_t>& out,
                                    std::size_t max_size) {
    return files::read_regular_file(path, out, max_size);
}

// The handle is the Replacement's own address under an opaque type, and files_ records the live
// ones; null means the replacement was not ok.
PlatformFile* DesktopPlatform::file_create(const std::string& path) {
    auto replacement = std::make_unique<files::Replacement>(path);
    if (!replacement->ok()) return nullptr;
    auto* handle = reinterpret_cast<PlatformFile*>(replacement.get());
    files_.insert(handle);
    // Ownership is given up only after the insert, so if that throws, the unique_ptr still frees
    // the object.
    replacement.release();
    return handle;
}

bool DesktopPlatform::file_replace_contents(PlatformFile* handle, const std::uint8_t* data,
                                            std::size_t size) {
    // Membership is tested before the cast, so null or an already closed handle gives false.
    if (files_.count(handle) == 0) return false;
    return reinterpret_cast<files::Replacement*>(handle)->commit(data, size);
}

void DesktopPlatform::file_close(PlatformFile* handle) {
    if (files_.erase(handle) == 0) return;
    delete reinterpret_cast<files::Replacement*>(handle);  // finishes it
}

// file_close erases the entry it is given, so the set shrinks each round and begin() is fetched
// afresh.
void DesktopPlatform::close_all_files() {
    while (!files_.empty()) file_close(*files_.begin());
}

bool DesktopPlatform::user_data_root(std::string& out) {
    return xdg_config_home([](const char* name) -> const char* { return std::getenv(name); }, out);
}

char DesktopPlatform::path_separator() { return '/'; }

// Makes only the last component of the path; the umask narrows 0777, for example 022 gives 0755.
void DesktopPlatform::create_directory(const std::string& path) { ::mkdir(path.c_str(), 0777); }

}  // namespace cw::desktop
