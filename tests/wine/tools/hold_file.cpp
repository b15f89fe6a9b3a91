// cw-hold-file.exe: keeps a file open the way another program can (a virus
// scanner, a viewer), so that nobody else may write or delete it, for the
// Wine tests of the installer.
//
//   cw-hold-file.exe FILE STOP_FILE [SECONDS]
//
// Opens FILE for reading, sharing reading only, writes "held" and a line end
// to standard output, and closes it once STOP_FILE exists (or after SECONDS,
// 120 by default), then ends with 0; ends with 1 when FILE cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: cw-hold-file.exe FILE STOP_FILE [SECONDS]\n");
        return 2;
    }
    const long seconds = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 120;
    const DWORD give_up_at = GetTickCount() + static_cast<DWORD>(seconds > 0 ? seconds : 120) * 1000;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cw-hold-file: cannot open %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    while (GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES &&
           static_cast<LONG>(GetTickCount() - give_up_at) < 0)
        Sleep(100);
    CloseHandle(file);
    return 0;
}
