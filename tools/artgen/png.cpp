/*
 * Builds PNG files in memory and writes byte buffers to disk. Pictures with a palette are packed
 * at four bits a pixel without filtering, while RGB and RGBA buffers share one encoder that picks
 * a filter for each row. Both paths compress their rows with zlib and then append signature,
 * header, data and end chunks to one growing buffer, in the order PNG requires. Encoding and
 * writing are separate steps, so callers pass the encoded bytes on to the file writer.
 */
#include "png.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>

namespace artgen {
namespace {

// Most significant byte first, as PNG stores its integers: 512 becomes 00 00 02 00.
void put32(std::vector<u8>& out, u32 v) {
    out.push_back(static_cast<u8>(v >> 24));
    out.push_back(static_cast<u8>(v >> 16));
    out.push_back(static_cast<u8>(v >> 8));
    out.push_back(static_cast<u8>(v));
}

// The length counts only the data, while the checksum covers the type and the data but not the
// length. Hence start is taken after the length is written; an empty IEND still gets a checksum
// over its four type letters.
void chunk(std::vector<u8>& out, const char* type, const std::vector<u8>& data) {
    put32(out, static_cast<u32>(data.size()));
    const std::size_t start = out.size();
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(type[i]));
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<u32>(crc));
}

std::vector<u8> deflate(const std::vector<u8>& raw) {
    // size goes in as the worst-case capacity and comes back from compress2 as the bytes really
    // used, so the buffer must be trimmed afterwards.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<u8> out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        std::fprintf(stderr, "artgen: zlib failed\n");
        std::exit(1);
    }
    out.resize(size);
    return out;
}

std::vector<u8> header(int width, int height, int depth, int colour_type) {
    std::vector<u8> ihdr;
    put32(ihdr, static_cast<u32>(width));
    put32(ihdr, static_cast<u32>(height));
    ihdr.push_back(static_cast<u8>(depth));
    ihdr.push_back(static_cast<u8>(colour_type));
    ihdr.push_back(0);  // deflate
    ihdr.push_back(0);  // adaptive filtering
    ihdr.push_back(0);  // no interlace
    return ihdr;
}

std::vector<u8> start() { return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}; }

// Picks whichever of left, above and upper left lies nearest to a + b - c. Ties must go to a, then
// b, because decoders repeat the same choice: for 10, 20 and 15 the estimate is 15, so c wins.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Truecolour rows filtered with the usual heuristic (smallest sum of
// absolute values), which keeps the contact sheet and icons small.
std::vector<u8> encode_true(int width, int height, int channels, const std::vector<u8>& pixels) {
    // Expects 8-bit samples, 3 or 4 channels, and stride * height bytes in pixels.
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    const auto bpp = static_cast<std::size_t>(channels);
    std::vector<u8> raw;
    raw.reserve((stride + 1) * static_cast<std::size_t>(height));
    std::vector<u8> zero(stride, 0), trial(stride);
    for (int y = 0; y < height; ++y) {
        const u8* row = pixels.data() + stride * static_cast<std::size_t>(y);
        // The first row is predicted from zeros, as is anything left of the first pixel, which is
        // what a decoder assumes.
        const u8* up = y > 0 ? row - stride : zero.data();
        int best_type = 0;
        long best_sum = -1;
        std::vector<u8> best;
        for (int type = 0; type < 5; ++type) {
            long sum = 0;
            for (std::size_t i = 0; i < stride; ++i) {
                const int a = i >= bpp ? row[i - bpp] : 0, b = up[i],
                          c = i >= bpp ? up[i - bpp] : 0;
                int predicted = 0;
                switch (type) {
                    case 1:
                        predicted = a;
                        break;
                    case 2:
                        predicted = b;
                        break;
                    case 3:
                        predicted = (a + b) / 2;
                        break;
                    case 4:
                        predicted = paeth(a, b, c);
                        break;
                    default:
                        break;
                }
                // The difference wraps modulo 256 and the decoder's addition wraps back: 3
                // predicted as 5 is stored as 254. The sum below treats that as -2 and adds 2.
                const u8 v = static_cast<u8>(row[i] - predicted);
                trial[i] = v;
                sum += v < 128 ? v : 256 - v;
            }
            // Strictly smaller, so the lowest filter number wins a tie and the output stays
            // repeatable. The -1 marks that no filter has been tried yet.
            if (best_sum < 0 || sum < best_sum) {
                best_sum = sum;
                best_type = type;
                best = trial;
            }
        }
        raw.push_back(static_cast<u8>(best_type));
        raw.insert(raw.end(), best.begin(), best.end());
    }
    std::vector<u8> out = start();
    chunk(out, "IHDR", header(width, height, 8, channels == 4 ? 6 : 2));
    chunk(out, "IDAT", deflate(raw));
    chunk(out, "IEND", {});
    return out;
}

}  // namespace

// Each row is a filter byte of 0 followed by two pixels per byte, the left one in the high half:
// indices 5 and 12 give 0x5C. This needs an even kSize and indices below 16. No transparency chunk
// is written, so magenta is stored as an ordinary palette colour.
std::vector<u8> encode_indexed4(const Image& image) {
    std::vector<u8> raw;
    raw.reserve(static_cast<std::size_t>(kSize) * (kSize / 2 + 1));
    for (int y = 0; y < kSize; ++y) {
        raw.push_back(0);
        for (int x = 0; x < kSize; x += 2)
            raw.push_back(static_cast<u8>((image.get(x, y) << 4) | (image.get(x + 1, y) & 15)));
    }
    std::vector<u8> plte;
    for (const Rgb& c : image.pal) {
        plte.push_back(c.r);
        plte.push_back(c.g);
        plte.push_back(c.b);
    }
    std::vector<u8> out = start();
    chunk(out, "IHDR", header(kSize, kSize, 4, 3));
    chunk(out, "PLTE", plte);
    chunk(out, "IDAT", deflate(raw));
    chunk(out, "IEND", {});
    return out;
}

std::vector<u8> encode_rgb(int width, int height, const std::vector<u8>& rgb) {
    return encode_true(width, height, 3, rgb);
}

std::vector<u8> encode_rgba(int width, int height, const std::vector<u8>& rgba) {
    return encode_true(width, height, 4, rgba);
}

bool write_file(const std::string& path, const std::vector<u8>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write, and its result counts
    // because buffered data may only fail to reach the disk at that point.
    return std::fclose(f) == 0 && ok;
}

}  // namespace artgen
