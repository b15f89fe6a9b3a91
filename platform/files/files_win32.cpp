// Plain files on Windows (files.h).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/files/files.h"

namespace cw::files {

namespace {

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
constexpr std::intptr_t kNone = -1;  // INVALID_HANDLE_VALUE's value

std::atomic<unsigned> new_file_count{0};

}  // namespace

bool read_regular_file(const std::string& path, std::vector<std::uint8_t>& out,
                       std::size_t max_size) {
    // A folder is refused before it is opened (it would not open anyway);
    // devices (CON, NUL, COM1, a pipe) are refused once open by their type,
    // before anything is read from them.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    // Read-only files and files another program holds open for writing must
    // still be readable: three ways of opening, the first that works wins.
    static constexpr struct {
        DWORD access, share;
    } kAttempts[] = {
        {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ},
        {GENERIC_READ, FILE_SHARE_READ},
        {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
    };
    HANDLE file = INVALID_HANDLE_VALUE;
    for (const auto& attempt : kAttempts) {
        file = CreateFileA(path.c_str(), attempt.access, attempt.share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) break;
    }
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    bool ok = GetFileType(file) == FILE_TYPE_DISK &&
              GetFileInformationByHandle(file, &info) != 0 &&
              (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
              GetFileSizeEx(file, &size) != 0 && size.QuadPart >= 0 &&
              static_cast<std::uint64_t>(size.QuadPart) <= max_size;
    std::vector<std::uint8_t> data;
    if (ok) {
        try {
            data.resize(static_cast<std::size_t>(size.QuadPart));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        std::size_t done = 0;
        while (ok && done < data.size()) {
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
            DWORD got = 0;
            ok = ReadFile(file, data.data() + done, chunk, &got, nullptr) != 0;
            if (got == 0) break;  // shrank meanwhile
            done += got;
        }
        data.resize(done);
    }
    CloseHandle(file);
    if (ok) out = std::move(data);
    return ok;
}

Replacement::Replacement(std::string path) : path_(std::move(path)) {
    const DWORD attributes = GetFileAttributesA(path_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // A folder is not replaced, nor a file marked read-only, which the
        // system would refuse to overwrite as well.
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return;
    } else {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) return;  // no folder, no access, a bad path
    }
    ok_ = make_new_file();
}

Replacement::~Replacement() { finish(); }

bool Replacement::make_new_file() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%lu-%u.new", GetCurrentProcessId(),
                      new_file_count.fetch_add(1));
        std::string candidate = path_ + suffix;
        HANDLE file = CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            new_path_ = std::move(candidate);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

void Replacement::drop_new_file() {
    if (handle_ == kNone) return;
    CloseHandle(handle_of(handle_));
    handle_ = kNone;
    DeleteFileA(new_path_.c_str());
}

bool Replacement::commit(const std::uint8_t* data, std::size_t size) {
    if (!ok_ || finished_ || (data == nullptr && size != 0)) return false;
    if (handle_ == kNone && !make_new_file()) return false;
    HANDLE file = handle_of(handle_);
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD wrote = 0;
        ok = WriteFile(file, data + done, chunk, &wrote, nullptr) != 0 && wrote != 0;
        done += wrote;
    }
    ok = ok && FlushFileBuffers(file) != 0;
    if (!ok) {
        drop_new_file();
        return false;
    }
    ok = CloseHandle(file) != 0;
    handle_ = kNone;
    // The rename replaces a link at the path rather than writing through it;
    // WRITE_THROUGH returns once the rename is on the disk.
    if (!ok || MoveFileExA(new_path_.c_str(), path_.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        DeleteFileA(new_path_.c_str());
        return false;
    }
    committed_ = true;
    return true;
}

void Replacement::finish() {
    if (finished_) return;
    finished_ = true;
    drop_new_file();
    if (!ok_ || committed_) return;
    // CREATE_NEW: made only where nothing is.
    HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace cw::files
