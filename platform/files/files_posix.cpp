// Plain files on POSIX systems (files.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/files/files.h"

namespace cw::files {

namespace {

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is on the disk only once the folder is: without this a power
// cut could bring back the old name.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::atomic<unsigned> new_file_count{0};

}  // namespace

bool read_regular_file(const std::string& path, std::vector<std::uint8_t>& out,
                       std::size_t max_size) {
    // Looked at before it is opened, so that no device is ever opened (some
    // act on an open); looked at again once open, since the path may have
    // changed in between. O_NONBLOCK: a FIFO put there meanwhile opens at
    // once instead of waiting for a writer, and is then refused.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return false;
    if (static_cast<std::uintmax_t>(before.st_size) > max_size) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != before.st_dev ||
        info.st_ino != before.st_ino || info.st_size < 0 ||
        static_cast<std::uintmax_t>(info.st_size) > max_size) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    std::vector<std::uint8_t> data;
    try {
        // Read into a buffer of the file's size; a file that grows meanwhile
        // is read on, a little at a time, up to the limit.
        data.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        std::uint8_t more[65536];
        for (;;) {
            const bool in_place = done < data.size();
            std::uint8_t* into = in_place ? data.data() + done : more;
            const std::size_t room = in_place ? data.size() - done : sizeof more;
            const ssize_t got = ::read(fd, into, room);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0) break;
            if (!in_place) {
                if (static_cast<std::size_t>(got) > max_size - data.size()) {
                    ok = false;
                    break;
                }
                data.insert(data.end(), more, more + got);
            }
            done += static_cast<std::size_t>(got);
        }
        data.resize(done);  // a file that shrank meanwhile
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    ::close(fd);
    if (ok) out = std::move(data);
    return ok;
}

Replacement::Replacement(std::string path) : path_(std::move(path)) {
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return;
        // A file the user may not write stays as it is: a rename would get
        // round the permission it says.
        if (S_ISREG(info.st_mode) && ::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0)
            return;
    } else if (errno != ENOENT) {
        return;
    }
    ok_ = make_new_file();
}

Replacement::~Replacement() { finish(); }

bool Replacement::make_new_file() {
    const std::size_t slash = path_.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    if (name.empty()) return false;
    struct stat old {};
    const bool keep_mode = ::lstat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Made exclusively, never through a link: a name someone put there
    // first is passed over for the next.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%ld-%u.new", static_cast<long>(::getpid()),
                      new_file_count.fetch_add(1));
        std::string candidate = folder + "." + name + suffix;
        const int fd = ::open(candidate.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The replacement is as private as the file it replaces.
            if (keep_mode) ::fchmod(fd, old.st_mode & 07777);
            handle_ = fd;
            new_path_ = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void Replacement::drop_new_file() {
    if (handle_ < 0) return;
    ::close(fd_of(handle_));
    handle_ = -1;
    ::unlink(new_path_.c_str());
}

bool Replacement::commit(const std::uint8_t* data, std::size_t size) {
    if (!ok_ || finished_ || (data == nullptr && size != 0)) return false;
    if (handle_ < 0 && !make_new_file()) return false;
    const int fd = fd_of(handle_);
    if (!write_all(fd, data, size) || ::fsync(fd) != 0) {
        drop_new_file();
        return false;
    }
    const int closed = ::close(fd);
    handle_ = -1;
    if (closed != 0 || ::rename(new_path_.c_str(), path_.c_str()) != 0) {
        ::unlink(new_path_.c_str());
        return false;
    }
    sync_folder(folder_of(path_));
    committed_ = true;
    return true;
}

void Replacement::finish() {
    if (finished_) return;
    finished_ = true;
    drop_new_file();
    if (!ok_ || committed_) return;
    // O_EXCL: not even a dangling link is followed to make the file.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) ::close(fd);
}

}  // namespace cw::files
