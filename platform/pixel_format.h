// Where 8-bit channels sit in a surface's packed pixels, from its masks: what
// the texture decoder packs into a locked surface, what a display's colour
// fill and a colour key are packed with, and what reading a surface back
// unpacks.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/device.h"

namespace cw {

// One channel of a packed pixel: its lowest bit and how many bits it has.
struct ChannelField {
    int shift;
    int bits;
};

inline ChannelField channel_field(std::uint32_t mask) {
    if (mask == 0) return {0, 0};
    return {std::countr_zero(mask), std::popcount(mask)};
}

// An 8-bit value in the field: its top bits where the field is narrower.
inline std::uint32_t pack_channel(std::uint8_t value, ChannelField field) {
    if (field.bits == 0) return 0;
    if (field.bits >= 8) return std::uint32_t{value} << (field.shift + field.bits - 8);
    return (std::uint32_t{value} >> (8 - field.bits)) << field.shift;
}

// The field's value as 8 bits; a narrower field is widened by repeating its
// top bits, as a display shows it.
inline std::uint8_t unpack_channel(std::uint32_t pixel, ChannelField field) {
    if (field.bits == 0) return 0;
    std::uint32_t value =
        (pixel >> field.shift) & ((field.bits >= 32 ? 0u : 1u << field.bits) - 1u);
    if (field.bits >= 8) return static_cast<std::uint8_t>(value >> (field.bits - 8));
    value <<= 8 - field.bits;
    return static_cast<std::uint8_t>(value | (value >> field.bits));
}

// 0x00RRGGBB in a surface's own format.
inline std::uint32_t pack_rgb(std::uint32_t rgb, const PixelFormat& format) {
    return pack_channel(static_cast<std::uint8_t>(rgb >> 16), channel_field(format.red_mask)) |
           pack_channel(static_cast<std::uint8_t>(rgb >> 8), channel_field(format.green_mask)) |
           pack_channel(static_cast<std::uint8_t>(rgb), channel_field(format.blue_mask));
}

}  // namespace cw
