#include "platform/desktop/device_choice.h"

#include <cctype>
#include <string>

namespace cw::desktop {

namespace {

std::string lower(const char* text) {
    std::string out;
    for (; *text != '\0'; ++text)
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*text))));
    return out;
}

}  // namespace

DevicePreference device_preference(const char* value) {
    if (value == nullptr) return DevicePreference::automatic;
    const std::string name = value;
    if (name == "gl") return DevicePreference::gl;
    if (name == "software") return DevicePreference::software;
    return DevicePreference::automatic;
}

bool is_cpu_rasteriser(const char* renderer) {
    if (renderer == nullptr) return false;
    const std::string name = lower(renderer);
    // Mesa names its CPU drivers in GL_RENDERER ("llvmpipe (LLVM 15.0.6, 256
    // bits)", "softpipe", "Software Rasterizer"), also when another driver
    // such as zink runs on top of them; Windows and macOS have their own.
    static const char* const kNames[] = {
        "llvmpipe",
        "softpipe",
        "swrast",
        "software rasterizer",
        "software renderer",
        "gdi generic",
        "basic render driver",
    };
    for (const char* cpu : kNames)
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}

}  // namespace cw::desktop
