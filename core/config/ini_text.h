// The byte-level rules of the INI format that the document operations share:
// key comparison and the two number conversions of a value text.
#pragma once

#include <cstdint>
#include <string_view>

namespace cw {

// Same length, and equal byte for byte once A-Z are taken as a-z; bytes of
// 80h and above compare as they are.
bool ini_keys_equal(std::string_view a, std::string_view b);

// Decimal integer: white space, optional sign, digits up to the first
// non-digit; no digits read as 0; beyond 32 bits pins to INT32_MAX / INT32_MIN.
std::int32_t ini_parse_int(std::string_view text);

// Decimal float rounded to single precision: white space, optional sign,
// digits with at most one full stop, optional exponent; anything else
// (hexadecimal, inf, nan) reads as 0; beyond the float range pins to
// +/-FLT_MAX, below it gives a signed zero.
float ini_parse_float(std::string_view text);

}  // namespace cw
