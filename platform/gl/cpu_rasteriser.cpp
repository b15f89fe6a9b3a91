#include "platform/gl/cpu_rasteriser.h"

#include <cctype>
#include <string>

namespace cw::gl {

bool is_cpu_rasteriser(const char* renderer) {
    if (renderer == nullptr) return false;
    std::string name;
    for (const char* c = renderer; *c != '\0'; ++c)
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
    // Mesa names its CPU drivers in GL_RENDERER ("llvmpipe (LLVM 15.0.6, 256
    // bits)", "softpipe", "Software Rasterizer"), also when another driver
    // such as zink runs on top of them; browsers name theirs within ANGLE's
    // name ("ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) ...),
    // SwiftShader driver)"); Windows and macOS have their own.
    static const char* const kNames[] = {
        "llvmpipe",
        "softpipe",
        "swrast",
        "swiftshader",
        "software rasterizer",
        "software renderer",
        "software adapter",
        "gdi generic",
        "basic render driver",
    };
    for (const char* cpu : kNames)
        if (name.find(cpu) != std::string::npos) return true;
    return false;
}

}  // namespace cw::gl
