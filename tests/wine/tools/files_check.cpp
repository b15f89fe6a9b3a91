// cw-files-check.exe: the Windows side of platform/files, run under Wine
// (tests/wine, scenario files). In a fresh folder of its own under the
// current one: what a read takes and what it refuses without waiting (a
// folder, the NUL and CON devices, a named pipe that a server holds open,
// a missing file, one over the limit), and replacements (a file replaced
// whole, a missing one made only when asked, a read-only file and a folder
// refused, nothing left beside them). One line a case; status 1 if any
// failed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

void write(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD wrote = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
    CloseHandle(file);
}

std::string contents(const std::string& path) {
    std::vector<std::uint8_t> out;
    if (!cw::files::read_regular_file(path, out, SIZE_MAX)) return "(unreadable)";
    return std::string(out.begin(), out.end());
}

// The names in the folder, so that no new file is left behind.
std::string names(const std::string& folder) {
    std::string out;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return out;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") out += (out.empty() ? "" : " ") + name;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return out;
}

bool put(const std::string& path, const std::string& text) {
    cw::files::Replacement r(path);
    return r.ok() && r.commit(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

int main() {
    char pid[32];
    std::snprintf(pid, sizeof pid, "files-check-%lu", GetCurrentProcessId());
    const std::string dir = pid;
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string settings = dir + "\\settings.ini";
    write(settings, "Windowed = 0\r\n");
    write(dir + "\\big.ini", std::string(1001, 'x'));
    CreateDirectoryA((dir + "\\folder.ini").c_str(), nullptr);
    const char* pipe = "\\\\.\\pipe\\cw-files-check";
    HANDLE server = CreateNamedPipeA(pipe, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096,
                                     4096, 0, nullptr);
    check(server != INVALID_HANDLE_VALUE, "a named pipe to read from");

    struct Case {
        std::string path;
        bool read;
    } cases[] = {
        {settings, true},        {dir + "\\missing.ini", false}, {dir + "\\folder.ini", false},
        {"NUL", false},          {"CON", false},                 {pipe, false},
        {dir + "\\big.ini", false},  // over the limit of 1000
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out{7};
        const DWORD start = GetTickCount();
        const bool read = cw::files::read_regular_file(c.path, out, 1000);
        const bool untouched = out == std::vector<std::uint8_t>{7};
        check(read == c.read && (c.read ? !untouched : untouched) && GetTickCount() - start < 5000,
              "read " + c.path + (c.read ? ": read" : ": refused, at once"));
    }

    check(put(settings, "new\r\n") && contents(settings) == "new\r\n", "a file replaced whole");
    check(put(settings, "") && contents(settings).empty(), "a file replaced by nothing");
    { cw::files::Replacement nothing(dir + "\\made.ini"); }
    check(contents(dir + "\\made.ini").empty(), "a missing file made empty when nothing is put");
    write(dir + "\\kept.ini", "kept\r\n");
    { cw::files::Replacement nothing(dir + "\\kept.ini"); }
    check(contents(dir + "\\kept.ini") == "kept\r\n", "an existing file kept when nothing is put");
    write(dir + "\\read-only.ini", "mine\r\n");
    SetFileAttributesA((dir + "\\read-only.ini").c_str(), FILE_ATTRIBUTE_READONLY);
    check(!put(dir + "\\read-only.ini", "theirs\r\n") &&
              contents(dir + "\\read-only.ini") == "mine\r\n",
          "a read-only file refused and kept");
    check(!put(dir + "\\folder.ini", "x\r\n"), "a folder refused");
    check(!put(dir + "\\no\\such\\folder.ini", "x\r\n"), "a missing folder refused");
    check(names(dir) == "big.ini folder.ini kept.ini made.ini read-only.ini settings.ini",
          "nothing left beside the files: " + names(dir));

    if (server != INVALID_HANDLE_VALUE) CloseHandle(server);
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
