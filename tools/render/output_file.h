// The files chromaweave-render writes. Each regular file is written under a
// temporary name in its own folder, made exclusively so that no file of the
// user's is ever overwritten by it, and renamed over the asked-for name only
// once it is complete and on the disk. A run that fails, or is interrupted
// (SIGINT, SIGTERM, SIGHUP), removes its temporary files, so the user's
// earlier file stays as it was and nothing half-written looks complete.
// Standard output, devices and pipes are written in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace cw::render_tool {

// What a name refers to, to tell two outputs that are one file apart from
// two that are not: the same file under two spellings, links included.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0, inode = 0;  // of the file, or of its folder when it does not exist
    std::string name;                     // then the file's own name
    bool operator==(const FileIdentity& other) const;
};

// The identity of `path` ("-" is standard output); false with `error` set
// when its folder does not exist.
bool identify(const std::string& path, FileIdentity& out, std::string& error);

// Installs the handlers that remove the temporary files on SIGINT, SIGTERM
// and SIGHUP and then end the process by the signal, and ignores SIGPIPE so
// that a closed pipe is a write error with its reason. Standard output is
// switched to binary on Windows.
void install_output_guards();

// The system's reason for the last failure (errno), as one phrase.
std::string system_reason(int code);

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // discards what was not committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `name` for writing ("-": standard output). False with `error`
    // ("cannot write NAME: reason") when its folder cannot take a file.
    bool open(const std::string& name, std::string& error);
    // The stream to write to; null until opened.
    std::FILE* stream() const { return stream_; }
    // The file the data lands in before commit(): the temporary name, or the
    // target itself when written in place. Absolute.
    const std::string& landing_path() const { return landing_; }
    // The name as the user gave it, for messages.
    const std::string& name() const { return name_; }
    bool to_standard_output() const { return standard_output_; }

    // Writes all of `size` bytes; false (and the reason kept) on a failure.
    bool write(const void* data, std::size_t size);
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    // Records a failure that another writer (the video muxer) met.
    void fail(int code);
    bool failed() const { return error_code_ != 0; }
    // "cannot write NAME: reason" for the first failure.
    std::string failure() const;

    // Flushes, puts the data on the disk (unless `sync` is false, when
    // commit() does it) and closes the file, under its temporary name still.
    // False (and the reason kept) when that failed.
    bool complete(bool sync = true);
    // complete(), or the sync it left out; false as above.
    bool make_durable();
    // make_durable(), then gives the file its name. False with `error` set when
    // any of that failed; the target is then untouched.
    bool commit(std::string& error);
    // Drops the file: a temporary name is removed, the target untouched.
    void discard();

private:
    std::string name_, target_, landing_;
    std::FILE* stream_ = nullptr;
    bool standard_output_ = false;
    bool in_place_ = false;
    bool synced_ = false;
    int error_code_ = 0;
    int target_mode_ = -1;  // the replaced file's permissions, kept
};

}  // namespace cw::render_tool
