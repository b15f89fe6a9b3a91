#include "platform/gl/gl_api.h"

namespace cw::gl {

#ifdef __EMSCRIPTEN__
bool GlApi::load(GlLookup) {
#define CW_GL_LINK(name, type) name = &::name;
    CW_GL_FUNCTIONS(CW_GL_LINK)
#undef CW_GL_LINK
    return true;
}
#else
namespace {

// The window system hands out untyped addresses; a function pointer
// conversion is the only way to use them.
template <typename Function>
Function fetch(GlLookup lookup, const char* name) {
    return reinterpret_cast<Function>(lookup(name));
}

}  // namespace

bool GlApi::load(GlLookup lookup) {
    bool complete = true;
#define CW_GL_FETCH(name, type)        \
    name = fetch<type>(lookup, #name); \
    if (name == nullptr) complete = false;
    CW_GL_FUNCTIONS(CW_GL_FETCH)
#undef CW_GL_FETCH
#define CW_GL_FETCH_OPTIONAL(name, type) name = fetch<type>(lookup, #name);
    CW_GL_OPTIONAL_FUNCTIONS(CW_GL_FETCH_OPTIONAL)
#undef CW_GL_FETCH_OPTIONAL
    return complete;
}
#endif

}  // namespace cw::gl
