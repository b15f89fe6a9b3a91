// Plain files as the program's backends use them.
//
// Reading takes regular files only, and never waits: a FIFO, a device, a
// socket or a folder (or a link to one) reads as a file that cannot be read,
// before anything is read from it, so that a settings.ini made a FIFO does
// not hang the program in open() with nothing on screen.
//
// Writing never changes a file in place: the new contents go into a new file
// made exclusively beside it, are flushed to the disk, and the new file is
// renamed over the old one. A crash, a kill or a full disk at any moment
// leaves the old file whole, and a link at the path is replaced, never
// followed, so no write lands outside the file's own folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cw::files {

// Reads the whole regular file at `path` into `out`; false (and `out` as it
// was) when there is none, it is not a regular file, it cannot be read, or
// it is larger than `max_size` bytes (then nothing of it is read).
bool read_regular_file(const std::string& path, std::vector<std::uint8_t>& out,
                       std::size_t max_size);

// A replacement of the file at one path.
class Replacement {
public:
    // Makes the new file beside `path`. Fails (ok() false) where no file
    // could be written there: a missing or read-only folder, a folder at the
    // path, a regular file there that may not be written.
    explicit Replacement(std::string path);
    // Ends it as finish() does.
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    bool ok() const { return ok_; }
    // Puts exactly these bytes at the path: written to the new file, flushed
    // to the disk, renamed over the path. True only when all of that
    // succeeded; on false the path holds what it held before. May be called
    // again, each time with a new file.
    bool commit(const std::uint8_t* data, std::size_t size);
    // With nothing committed, a path where nothing was gets an empty file;
    // one where something was is left as it is. The new file never stays.
    void finish();

private:
    bool make_new_file();
    void drop_new_file();

    std::string path_;
    std::string new_path_;
    bool ok_ = false;
    bool committed_ = false;
    bool finished_ = false;
    std::intptr_t handle_ = -1;  // the new file, open for writing (a descriptor or a HANDLE)
};

}  // namespace cw::files
