// Whether a GL renderer's name is a rasteriser that runs on the CPU: there
// the software device draws the same picture as the GL device for a small
// part of the CPU time, so the backends choose it instead.
#pragma once

namespace cw::gl {

// Whether GL_RENDERER (or WebGL's unmasked renderer) names a rasteriser that
// runs on the CPU: Mesa's llvmpipe, softpipe and swrast, the browsers'
// SwiftShader, and the systems' own software renderers. An unknown or
// missing name counts as hardware.
bool is_cpu_rasteriser(const char* renderer);

}  // namespace cw::gl
