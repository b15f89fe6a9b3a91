/*
 * Matches a setting's text exactly, case included, so "GL" gives automatic.
 */
#include "platform/desktop/device_choice.h"

#include <string>

namespace cw::desktop {

DevicePreference device_preference(const char* value) {
    // Tested first, because a std::string must not be built from null.
    if (value == nullptr) return DevicePreference::automatic;
    const std::string name = value;
    if (name == "gl") return DevicePreference::gl;
    if (name == "software") return DevicePreference::software;
    return DevicePreference::automatic;
}

}  // namespace cw::desktop
