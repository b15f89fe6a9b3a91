// Memory for framebuffers and texture surfaces.
//
// A 1920x1080 framebuffer is 8 MB and an art texture 4 MiB; taken from the
// heap a page at a time, each costs thousands of page faults the first time
// it is written, which at start-up is more time than drawing the first frame.
// Here large blocks come straight from the system, aligned so that they can
// be backed by huge pages, and come zeroed without being written.
//
// Textures come and go all the time (a layer's surface is freed when it
// retires and another is made when the next one starts): released blocks of
// uninitialised memory (surfaces) are kept for the next request of the same
// size, two at most, so a new layer's surface costs neither a fault nor a
// fill. A kept block is one that was live a moment before, so keeping it does
// not raise the peak of memory in use. Zeroed blocks (framebuffers) go back
// to the system when released.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cw {

class PixelMemory {
public:
    PixelMemory() = default;
    ~PixelMemory();
    PixelMemory(PixelMemory&& other) noexcept;
    PixelMemory& operator=(PixelMemory&& other) noexcept;
    PixelMemory(const PixelMemory&) = delete;
    PixelMemory& operator=(const PixelMemory&) = delete;

    // `count` pixels, all 0. Empty when count is 0 or the memory cannot be had.
    static PixelMemory zeroed(std::size_t count);
    // `count` pixels whose contents are undefined until written (a block
    // released a moment before may be handed out again).
    static PixelMemory uninitialised(std::size_t count);

    std::uint32_t* data() { return pixels_; }
    const std::uint32_t* data() const { return pixels_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // True when the block came from the C library's heap (small blocks, and
    // every block under the address sanitizer or off Linux).
    bool from_heap() const { return pixels_ != nullptr && !mapped_; }
    std::uint32_t& operator[](std::size_t i) { return pixels_[i]; }
    const std::uint32_t& operator[](std::size_t i) const { return pixels_[i]; }
    std::uint32_t* begin() { return pixels_; }
    std::uint32_t* end() { return pixels_ + count_; }
    const std::uint32_t* begin() const { return pixels_; }
    const std::uint32_t* end() const { return pixels_ + count_; }

    // Gives the block back (to the kept blocks or the system); empty after.
    void reset();

    // Blocks kept for reuse at the moment, and their bytes (for tests).
    static std::size_t kept_blocks();
    static std::size_t kept_bytes();

private:
    PixelMemory(std::uint32_t* pixels, std::size_t count, std::size_t bytes, bool mapped,
                bool reusable)
        : pixels_(pixels), count_(count), bytes_(bytes), mapped_(mapped), reusable_(reusable) {}
    static PixelMemory allocate(std::size_t count, bool zero);

    std::uint32_t* pixels_ = nullptr;
    std::size_t count_ = 0;
    std::size_t bytes_ = 0;  // of the whole block, a multiple of the page when mapped
    bool mapped_ = false;    // from the system rather than the heap
    bool reusable_ = false;  // kept for the next request when released
};

}  // namespace cw
