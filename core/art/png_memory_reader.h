// libpng reading a PNG stream from a byte buffer in memory, as every image of
// the program is embedded; the tests and benchmarks read their PNGs the same
// way.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cw::png {

// The buffer and how far libpng has read into it. A plain record, so it may
// live in one that a libpng error longjmps across.
struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

// libpng's read callback; its io pointer is the MemoryReader. A read past the
// end is a libpng error, which does not return.
inline void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->pos) png_error(png, "stream cut short");
    std::memcpy(out, reader->data + reader->pos, length);
    reader->pos += length;
}

// Has `png` read from `reader`, which must outlive the read.
inline void read_png_from(png_structp png, MemoryReader& reader) {
    png_set_read_fn(png, &reader, read_from_memory);
}

}  // namespace cw::png
