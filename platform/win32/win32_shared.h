// What the win32 platform's files share: the names of its window classes
// (registered once by start_services, used by the window, the full screen
// and the covers of the other monitors) and the call through an entry point
// that GetProcAddress hands back.
#pragma once

#include <windows.h>

namespace cw::win32 {

inline constexpr const char* kWindowClass = "Chromaweave";
inline constexpr const char* kFullscreenClass = "ChromaweaveFullScreen";
inline constexpr const char* kCoverClass = "ChromaweaveCover";

// GetProcAddress hands back a generic entry point; the call goes through
// the type the library documents.
template <typename Function>
Function entry_point(FARPROC proc) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace cw::win32
