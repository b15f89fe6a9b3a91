// The image data of a plain palette image, read without libpng. libpng
// inflates one row at a time, and with a 513-byte output buffer zlib spends
// half of every row outside its fast loop; decoding a 1024 x 1024 art image
// costs about 40 % more than inflating the same data in large blocks. So once
// libpng has read and checked everything before the pixels, the image data
// of a plain palette image is inflated here (a block of rows at a time, or
// with libdeflate all at once), unfiltered, and handed on row by row.
//
// Only the well-formed case is handled: consecutive IDAT chunks with good
// CRCs, then an empty IEND with a good CRC, a zlib stream that ends exactly
// with the last row, known filter types. Anything else answers false, and the
// caller decodes the image with libpng, which gives its own verdict on the
// damage; rows handed on before that are handed on again by that decode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cw::png {

struct PaletteRows {
    const std::uint8_t* bytes;  // the whole PNG stream
    std::size_t size;
    std::size_t pos;       // just past the first IDAT chunk's length and type
    std::size_t rowbytes;  // of one row, its filter byte not counted
    std::size_t height;
};

// Receives each unfiltered row, top first; `row` holds `rowbytes` bytes.
struct RowSink {
    void (*row)(void* context, const unsigned char* row, std::size_t y);
    void* context;
};

// Inflates and unfilters the rows of `image`; false where it is not the
// well-formed case above.
bool inflate_rows(const PaletteRows& image, const RowSink& sink);

// PNG's filters for one byte per pixel (every palette depth), in place;
// `prior` is the unfiltered row above (zeros for the first). False for an
// unknown filter type.
bool unfilter_row(unsigned char* row, const unsigned char* prior, std::size_t n, int filter);

}  // namespace cw::png
