// Texture creation for the 42 art images, against two anchors in the same run:
//   - zlib's inflate of the same images' IDAT data alone, into a buffer that
//     is reused: the floor of any PNG decode;
//   - the plain libpng path: the palette expanded to 24-bit RGB by libpng,
//     row by row, then converted into a freshly allocated X8R8G8B8 surface.
// Each reports the time for all 42 images; items/s is images a second.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "art/png_memory_reader.h"
#include "bench/art_scene.h"

namespace cw::bench {
namespace {

constexpr int kArtImages = kEmbeddedImageCount - 1;

const ImageData& art_image(int slot) { return embedded_images()[slot + 1]; }

void BM_create_texture(benchmark::State& state) {
    TextureMaker maker;
    Program& p = maker.p;
    // The slowest image's median over the iterations: the one a new layer
    // can cost at worst.
    std::vector<std::vector<double>> each(kArtImages);
    for (auto _ : state) {
        for (int slot = 0; slot < kArtImages; ++slot) {
            const auto start = std::chrono::steady_clock::now();
            TextureHandle t = create_texture(p, kSlotTextureBase + slot, art_image(slot), false);
            benchmark::DoNotOptimize(t);
            each[static_cast<std::size_t>(slot)].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
            // Freed at once, as a retiring layer frees its texture before
            // the next one is made: at most a handful live at a time.
            free_texture(p, kSlotTextureBase + slot);
        }
    }
    double slowest = 0;
    int slowest_slot = 0;
    for (int slot = 0; slot < kArtImages; ++slot) {
        std::vector<double>& times = each[static_cast<std::size_t>(slot)];
        if (times.empty()) continue;
        std::nth_element(times.begin(),
                         times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2),
                         times.end());
        const double median = times[times.size() / 2];
        if (median > slowest) slowest = median, slowest_slot = slot;
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["slowest_slot"] = slowest_slot;
    state.SetItemsProcessed(state.iterations() * kArtImages);
}

// Every art image's compressed image data.
std::vector<std::vector<std::uint8_t>> all_image_data() {
    std::vector<std::vector<std::uint8_t>> idat;
    for (int slot = 0; slot < kArtImages; ++slot) idat.push_back(idat_payload(art_image(slot)));
    return idat;
}

// A zlib stream ready to inflate `data`.
void start_inflate(z_stream& z, const std::vector<std::uint8_t>& data) {
    z = z_stream{};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
}

void BM_inflate_idat(benchmark::State& state) {
    const std::vector<std::vector<std::uint8_t>> idat = all_image_data();
    // 1024 rows of a filter byte and 512 bytes of 4-bit indices.
    std::vector<std::uint8_t> raw(1024 * 513 + 64);
    for (auto _ : state) {
        for (const auto& data : idat) {
            z_stream z;
            start_inflate(z, data);
            z.next_out = raw.data();
            z.avail_out = static_cast<uInt>(raw.size());
            int status = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            if (status != Z_STREAM_END) state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(raw.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kArtImages);
}

// The same inflate, 32 KiB of output at a time, each block copied out once:
// what a decoder that keeps its rows in the cache pays on top of the floor.
void BM_inflate_idat_blocks(benchmark::State& state) {
    const std::vector<std::vector<std::uint8_t>> idat = all_image_data();
    std::vector<std::uint8_t> block(32 * 1024);
    for (auto _ : state) {
        for (const auto& data : idat) {
            z_stream z;
            start_inflate(z, data);
            int status = Z_OK;
            while (status == Z_OK) {
                z.next_out = block.data();
                z.avail_out = static_cast<uInt>(block.size());
                status = inflate(&z, Z_NO_FLUSH);
                benchmark::DoNotOptimize(block.data());
            }
            inflateEnd(&z);
            if (status != Z_STREAM_END) state.SkipWithError("inflate failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kArtImages);
}

// Returns the surface so the work cannot be skipped; empty on failure.
std::vector<std::uint32_t> decode_plain(const ImageData& image) {
    std::vector<std::uint32_t> surface;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    cw::png::MemoryReader reader{image.bytes, image.size, 0};
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(png)) == 0) {
        cw::png::read_png_from(png, reader);
        png_read_info(png, info);
        png_set_palette_to_rgb(png);
        png_read_update_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        row.resize(png_get_rowbytes(png, info));
        surface.resize(std::size_t{w} * h);
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, row.data(), nullptr);
            std::uint32_t* out = surface.data() + std::size_t{y} * w;
            for (png_uint_32 x = 0; x < w; ++x)
                out[x] = std::uint32_t{row[3 * x]} << 16 | std::uint32_t{row[3 * x + 1]} << 8 |
                         row[3 * x + 2];
        }
        png_read_end(png, nullptr);
    } else {
        surface.clear();
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return surface;
}

void BM_libpng_plain(benchmark::State& state) {
    for (auto _ : state) {
        for (int slot = 0; slot < kArtImages; ++slot) {
            std::vector<std::uint32_t> surface = decode_plain(art_image(slot));
            if (surface.empty()) state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(surface.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kArtImages);
}

BENCHMARK(BM_create_texture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_inflate_idat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_inflate_idat_blocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_libpng_plain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cw::bench

BENCHMARK_MAIN();
