// Files, plain POSIX, and where the user's data lives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/desktop_platform.h"
#include "platform/user_config.h"

namespace cw::desktop {

namespace {

// A file as the core holds it.
struct OpenFile {
    int fd;
};

OpenFile* open_file(PlatformFile* handle) { return reinterpret_cast<OpenFile*>(handle); }

}  // namespace

bool DesktopPlatform::file_read_all(const std::string& path, std::vector<std::uint8_t>& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        data.insert(data.end(), buffer, buffer + got);
    }
    ::close(fd);
    out = std::move(data);
    return true;
}

PlatformFile* DesktopPlatform::file_create(const std::string& path) {
    // Opened for reading and writing, created when missing, never cut here:
    // what was there stays until the contents are replaced.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    auto* file = new OpenFile{fd};
    auto* handle = reinterpret_cast<PlatformFile*>(file);
    files_.insert(handle);
    return handle;
}

bool DesktopPlatform::file_replace_contents(PlatformFile* handle, const std::uint8_t* data,
                                            std::size_t size) {
    if (files_.count(handle) == 0 || (data == nullptr && size != 0)) return false;
    const int fd = open_file(handle)->fd;
    std::size_t done = 0;
    while (done < size) {
        ssize_t put = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

void DesktopPlatform::file_close(PlatformFile* handle) {
    if (files_.erase(handle) == 0) return;
    OpenFile* file = open_file(handle);
    ::close(file->fd);
    delete file;
}

void DesktopPlatform::close_all_files() {
    while (!files_.empty()) file_close(*files_.begin());
}

bool DesktopPlatform::user_data_root(std::string& out) {
    return xdg_config_home([](const char* name) -> const char* { return std::getenv(name); }, out);
}

char DesktopPlatform::path_separator() { return '/'; }

void DesktopPlatform::create_directory(const std::string& path) { ::mkdir(path.c_str(), 0777); }

}  // namespace cw::desktop
