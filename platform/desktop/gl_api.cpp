#include "platform/desktop/gl_api.h"

#include <SDL_video.h>

namespace cw::desktop {

namespace {

// SDL hands out untyped addresses; a function pointer conversion is the only
// way to use them.
template <typename Function>
Function fetch(const char* name) {
    return reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
}

}  // namespace

bool GlApi::load() {
    bool complete = true;
#define CW_GL_FETCH(name, type) \
    name = fetch<type>(#name);  \
    if (name == nullptr) complete = false;
    CW_GL_FUNCTIONS(CW_GL_FETCH)
#undef CW_GL_FETCH
#define CW_GL_FETCH_OPTIONAL(name, type) name = fetch<type>(#name);
    CW_GL_OPTIONAL_FUNCTIONS(CW_GL_FETCH_OPTIONAL)
#undef CW_GL_FETCH_OPTIONAL
    return complete;
}

}  // namespace cw::desktop
