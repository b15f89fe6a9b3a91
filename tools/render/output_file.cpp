#include "tools/render/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace cw::render_tool {

namespace {

// Every temporary name made, where a signal handler can reach them without
// taking a lock or allocating: NUL-ended names appended to chunks that are
// never moved or freed, each chunk's length published after its bytes. A
// name that has since been renamed or removed is simply not found again.
// Names are added by the main thread only.
struct GuardChunk {
    explicit GuardChunk(std::size_t size) : bytes(new char[size]), capacity(size) {}
    std::unique_ptr<char[]> bytes;
    std::size_t capacity;
    std::atomic<std::size_t> used{0};
    std::atomic<GuardChunk*> next{nullptr};
};
std::atomic<GuardChunk*> guard_first{nullptr};
GuardChunk* guard_last = nullptr;

void guard(const std::string& path) {
    const std::size_t need = path.size() + 1;
    if (guard_last == nullptr || guard_last->capacity - guard_last->used.load() < need) {
        auto* chunk = new GuardChunk(std::max<std::size_t>(need, 64 * 1024));
        if (guard_last == nullptr) {
            guard_first.store(chunk);
        } else {
            guard_last->next.store(chunk);
        }
        guard_last = chunk;
    }
    const std::size_t at = guard_last->used.load();
    std::memcpy(guard_last->bytes.get() + at, path.c_str(), need);
    guard_last->used.store(at + need);
}

extern "C" void remove_temporaries_and_die(int signal) {
    for (GuardChunk* chunk = guard_first.load(); chunk != nullptr; chunk = chunk->next.load()) {
        const std::size_t used = chunk->used.load();
        for (std::size_t at = 0; at < used;) {
            const char* name = chunk->bytes.get() + at;
#if defined(_WIN32)
            _unlink(name);
#else
            unlink(name);
#endif
            at += std::strlen(name) + 1;
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::uint64_t process_id() {
#if defined(_WIN32)
    return static_cast<std::uint64_t>(_getpid());
#else
    return static_cast<std::uint64_t>(getpid());
#endif
}

// The absolute name with its links resolved as far as they exist, so that a
// link to a file replaces the file, not the link.
fs::path resolved(const std::string& name) {
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::absolute(fs::path(name), ec), ec);
    if (ec) path = fs::absolute(fs::path(name), ec);
    return path;
}

// Creates a file that did not exist, so that nothing of the user's is
// overwritten; -1 with errno set.
int create_exclusively(const std::string& path) {
#if defined(_WIN32)
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

// A fresh temporary name beside `target`, hidden, ending in .part so that
// nobody takes it for the finished file; the file is made. -1 with errno set.
int make_temporary(const fs::path& target, std::string& made) {
    static std::atomic<unsigned> counter{0};
    std::string stem = target.filename().string();
    stem.insert(0, 1, '.');
    stem.append(".part-").append(std::to_string(process_id())).append("-");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        name.append(std::to_string(counter.fetch_add(1)));
        const fs::path candidate = target.parent_path() / name;
        const int fd = create_exclusively(candidate.string());
        if (fd >= 0) {
            made = candidate.string();
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

int fileno_of(std::FILE* file) {
#if defined(_WIN32)
    return _fileno(file);
#else
    return fileno(file);
#endif
}

bool sync_to_disk(int fd) {
#if defined(_WIN32)
    return _commit(fd) == 0;
#else
    if (fsync(fd) == 0) return true;
    // Some file systems and devices keep nothing to sync.
    return errno == EINVAL || errno == ENOTSUP || errno == EROFS;
#endif
}

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
    return exists == other.exists && device == other.device && inode == other.inode &&
           name == other.name;
}

bool identify(const std::string& path, FileIdentity& out, std::string& error) {
    out = FileIdentity{};
#if defined(_WIN32)
    // No file numbers here: the resolved spelling, folded to one case as
    // the file system folds it.
    if (path == "-") {
        out.exists = true;
        out.name.push_back('-');
        return true;
    }
    std::string spelled = resolved(path).string();
    for (char& c : spelled) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    out.name = spelled;
    std::error_code ec;
    out.exists = fs::exists(fs::path(path), ec);
    const fs::path folder = fs::path(path).parent_path();
    if (!out.exists && !folder.empty() && !fs::is_directory(folder, ec)) {
        error = "no such folder: " + folder.string();
        return false;
    }
    return true;
#else
    struct stat st {};
    if (path == "-") {
        if (fstat(1, &st) != 0) {
            error = "standard output is closed";
            return false;
        }
        out.exists = true;
        out.device = static_cast<std::uint64_t>(st.st_dev);
        out.inode = static_cast<std::uint64_t>(st.st_ino);
        return true;
    }
    // The folder as spelled must be there (so "x/../a" needs x), and the
    // file is then the one its resolved name gives, as open() writes it.
    const fs::path spelled_folder = fs::path(path).parent_path();
    const std::string folder = spelled_folder.empty() ? "." : spelled_folder.string();
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "no such folder: " + folder;
        return false;
    }
    const fs::path full = resolved(path);
    if (stat(full.string().c_str(), &st) == 0) {
        out.exists = true;
    } else if (stat(full.parent_path().string().c_str(), &st) == 0) {
        out.name = full.filename().string();
    } else {
        error = "no such folder: " + folder;
        return false;
    }
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
#endif
}

void install_output_guards() {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
    std::signal(SIGINT, remove_temporaries_and_die);
    std::signal(SIGTERM, remove_temporaries_and_die);
#else
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_die;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

std::string system_reason(int code) {
    std::string text = std::strerror(code);
    return text.empty() ? "error " + std::to_string(code) : text;
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& name, std::string& error) {
    name_ = name;
    error_code_ = 0;
    if (name == "-") {
        standard_output_ = true;
        stream_ = stdout;
        landing_ = name;
        return true;
    }
    const fs::path target = resolved(name);
    target_ = target.string();
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    if (fs::is_directory(status)) {
        error = "cannot write " + name + ": it is a folder";
        return false;
    }
    // A device, a pipe or a socket is written as it is: renaming over it
    // would replace it.
    in_place_ = fs::exists(status) && !fs::is_regular_file(status);
    if (in_place_) {
        landing_ = target_;
        stream_ = std::fopen(target_.c_str(), "wb");
        if (stream_ == nullptr) {
            error = "cannot write " + name + ": " + system_reason(errno);
            return false;
        }
        return true;
    }
    if (fs::is_regular_file(status)) {
        // A file the user made read-only stays theirs: a rename would get
        // past its permissions.
#if defined(_WIN32)
        const bool writable = _access(target_.c_str(), 2) == 0;
#else
        const bool writable = access(target_.c_str(), W_OK) == 0;
#endif
        if (!writable) {
            error = "cannot write " + name + ": " + system_reason(errno);
            return false;
        }
        target_mode_ = static_cast<int>(status.permissions());
    }
    const int fd = make_temporary(target, landing_);
    if (fd < 0) {
        error = "cannot write " + name + ": " + system_reason(errno);
        return false;
    }
    guard(landing_);
#if defined(_WIN32)
    stream_ = _fdopen(fd, "wb");
#else
    // The replaced file's permissions, so that a render does not loosen
    // or tighten what the user set.
    if (target_mode_ >= 0) fchmod(fd, static_cast<mode_t>(target_mode_ & 07777));
    stream_ = fdopen(fd, "wb");
#endif
    if (stream_ == nullptr) {
        error = "cannot write " + name + ": " + system_reason(errno);
        discard();
        return false;
    }
    return true;
}

bool OutputFile::write(const void* data, std::size_t size) {
    if (error_code_ != 0) return false;
    if (size == 0) return true;
    errno = 0;
    if (std::fwrite(data, 1, size, stream_) == size) return true;
    fail(errno != 0 ? errno : EIO);
    return false;
}

void OutputFile::fail(int code) {
    if (error_code_ == 0) error_code_ = code != 0 ? code : EIO;
}

std::string OutputFile::failure() const {
    const std::string who = standard_output_ ? "standard output" : name_;
    return "cannot write " + who + ": " + system_reason(error_code_);
}

bool OutputFile::complete(bool sync) {
    if (stream_ == nullptr) return error_code_ == 0;
    errno = 0;
    if (error_code_ == 0 && std::fflush(stream_) != 0) fail(errno);
    if (error_code_ == 0 && sync && !standard_output_ && !sync_to_disk(fileno_of(stream_)))
        fail(errno);
    synced_ = sync;
    if (standard_output_) {
        stream_ = nullptr;
    } else {
        errno = 0;
        const bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!closed) fail(errno);
    }
    return error_code_ == 0;
}

bool OutputFile::make_durable() {
    if (stream_ != nullptr) return complete(true);
    if (error_code_ == 0 && !synced_ && !standard_output_ && !landing_.empty()) {
        // Completed without a sync (a frame among many): its data goes to
        // the disk now, before its name.
#if defined(_WIN32)
        const int fd = _open(landing_.c_str(), _O_RDWR | _O_BINARY);
#else
        const int fd = ::open(landing_.c_str(), O_RDONLY | O_CLOEXEC);
#endif
        if (fd < 0 || !sync_to_disk(fd)) fail(errno);
        if (fd >= 0) {
#if defined(_WIN32)
            _close(fd);
#else
            ::close(fd);
#endif
        }
        synced_ = true;
    }
    return error_code_ == 0;
}

bool OutputFile::commit(std::string& error) {
    if (stream_ == nullptr && landing_.empty() && !standard_output_) {
        error = "cannot write " + name_ + ": not open";
        return false;
    }
    make_durable();
    if (error_code_ == 0 && !standard_output_ && !in_place_) {
        std::error_code ec;
        fs::rename(landing_, target_, ec);
        if (ec) fail(ec.value());
    }
    if (error_code_ != 0) {
        error = failure();
        discard();
        return false;
    }
    landing_.clear();
    return true;
}

void OutputFile::discard() {
    if (stream_ != nullptr && !standard_output_) std::fclose(stream_);
    if (standard_output_ && stream_ != nullptr) std::fflush(stream_);
    stream_ = nullptr;
    if (!in_place_ && !standard_output_ && !landing_.empty()) {
        std::error_code ec;
        fs::remove(landing_, ec);
    }
    landing_.clear();
}

}  // namespace cw::render_tool
