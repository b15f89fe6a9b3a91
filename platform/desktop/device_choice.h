// Which device draws a display. The OpenGL device is the one to use on a
// GPU; where the GL driver is itself a rasteriser running on the CPU, the
// software device draws the same picture for a small part of the CPU time,
// so it is chosen instead. CHROMAWEAVE_DEVICE overrides the choice:
//
//   CHROMAWEAVE_DEVICE=gl        the OpenGL device whatever its renderer
//   CHROMAWEAVE_DEVICE=software  the software device, GL or not
//
// Any other value, or none, leaves the choice to the renderer.
#pragma once

#include "platform/gl/cpu_rasteriser.h"

namespace cw::desktop {

enum class DevicePreference { automatic, gl, software };

// The preference a value of CHROMAWEAVE_DEVICE names (null when unset).
DevicePreference device_preference(const char* value);

using gl::is_cpu_rasteriser;

}  // namespace cw::desktop
