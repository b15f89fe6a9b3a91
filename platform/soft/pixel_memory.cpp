#include "platform/soft/pixel_memory.h"

#include <cstdlib>
#include <mutex>
#include <utility>

// Under the address sanitizer every block is an ordinary heap block, freed
// at once, so that an overrun or a use after release is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define CW_PLAIN_PIXEL_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CW_PLAIN_PIXEL_MEMORY 1
#endif
#endif

#if defined(__linux__) && !defined(CW_PLAIN_PIXEL_MEMORY)
#define CW_MAPPED_PIXEL_MEMORY 1
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace cw {
namespace {

// Blocks from this size on come from the system (on Linux) and are kept for
// reuse when released; smaller ones are ordinary heap blocks.
constexpr std::size_t kLargeBytes = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// A retiring layer's surface waits here for the next layer's; two cover a
// toggle of the display, which frees every surface at once.
constexpr int kKeptLimit = 2;

struct Block {
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    bool mapped = false;
};

#if defined(CW_MAPPED_PIXEL_MEMORY)
std::size_t page_size() {
    static const std::size_t size = [] {
        long s = sysconf(_SC_PAGESIZE);
        return s > 0 ? static_cast<std::size_t>(s) : std::size_t{4096};
    }();
    return size;
}

// Anonymous memory reads as zero until written. Blocks of a huge page or
// more start on a huge-page boundary and ask for huge pages; the kernel may
// decline, and then they are ordinary pages.
Block map_block(std::size_t bytes) {
    const std::size_t page = page_size();
    bytes = (bytes + page - 1) / page * page;
    const bool huge = bytes >= kHugePage;
    const std::size_t asked = huge ? bytes + kHugePage : bytes;
    void* at = mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return {};
    auto* start = static_cast<unsigned char*>(at);
    if (huge) {
        const auto address = reinterpret_cast<std::uintptr_t>(start);
        const std::size_t head = (kHugePage - address % kHugePage) % kHugePage;
        if (head != 0) munmap(start, head);
        const std::size_t tail = asked - head - bytes;
        if (tail != 0) munmap(start + head + bytes, tail);
        start += head;
#if defined(MADV_HUGEPAGE)
        madvise(start, bytes, MADV_HUGEPAGE);
#endif
    }
    return Block{reinterpret_cast<std::uint32_t*>(start), bytes, true};
}

void unmap_block(const Block& b) { munmap(b.pixels, b.bytes); }
#endif

void release_to_system(const Block& b) {
    if (b.pixels == nullptr) return;
#if defined(CW_MAPPED_PIXEL_MEMORY)
    if (b.mapped) {
        unmap_block(b);
        return;
    }
#endif
    std::free(b.pixels);
}

class KeptBlocks {
public:
    // A kept block of exactly `bytes`, or an empty one.
    Block take(std::size_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < count_; ++i) {
            if (blocks_[i].bytes != bytes) continue;
            Block b = blocks_[i];
            blocks_[i] = blocks_[--count_];
            return b;
        }
        return {};
    }

    // False when the block is not worth keeping or there is no room.
    bool keep(const Block& b) {
#if defined(CW_PLAIN_PIXEL_MEMORY)
        (void)b;
        return false;
#else
        if (b.bytes < kLargeBytes) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ == kKeptLimit) return false;
        blocks_[count_++] = b;
        return true;
#endif
    }

    std::size_t blocks() {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<std::size_t>(count_);
    }

    std::size_t bytes() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t total = 0;
        for (int i = 0; i < count_; ++i) total += blocks_[i].bytes;
        return total;
    }

private:
    std::mutex mutex_;
    Block blocks_[kKeptLimit];
    int count_ = 0;
};

// Never destroyed, so that a block released by a static object's destructor
// at exit still finds it; the kept blocks go back with the process.
KeptBlocks& kept() {
    static KeptBlocks* const blocks = new KeptBlocks;
    return *blocks;
}

// The size a request of `count` pixels occupies; 0 when it cannot be had.
std::size_t block_bytes(std::size_t count) {
    if (count == 0 || count > (SIZE_MAX / 4) - kHugePage * 2) return 0;
    std::size_t bytes = count * 4;
#if defined(CW_MAPPED_PIXEL_MEMORY)
    if (bytes >= kLargeBytes) {
        const std::size_t page = page_size();
        bytes = (bytes + page - 1) / page * page;
    }
#endif
    return bytes;
}

}  // namespace

PixelMemory PixelMemory::allocate(std::size_t count, bool zero) {
    const std::size_t bytes = block_bytes(count);
    if (bytes == 0) return {};
    if (!zero) {
        Block b = kept().take(bytes);
        if (b.pixels != nullptr) return PixelMemory(b.pixels, count, b.bytes, b.mapped, true);
    }
#if defined(CW_MAPPED_PIXEL_MEMORY)
    if (bytes >= kLargeBytes) {
        Block b = map_block(bytes);
        if (b.pixels == nullptr) return {};
        return PixelMemory(b.pixels, count, b.bytes, true, !zero);
    }
#endif
    void* at = zero ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (at == nullptr) return {};
    return PixelMemory(static_cast<std::uint32_t*>(at), count, bytes, false, !zero);
}

PixelMemory PixelMemory::zeroed(std::size_t count) { return allocate(count, true); }
PixelMemory PixelMemory::uninitialised(std::size_t count) { return allocate(count, false); }

PixelMemory::~PixelMemory() { reset(); }

PixelMemory::PixelMemory(PixelMemory&& other) noexcept
    : pixels_(std::exchange(other.pixels_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      bytes_(std::exchange(other.bytes_, 0)),
      mapped_(std::exchange(other.mapped_, false)),
      reusable_(std::exchange(other.reusable_, false)) {}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
    if (this != &other) {
        reset();
        pixels_ = std::exchange(other.pixels_, nullptr);
        count_ = std::exchange(other.count_, 0);
        bytes_ = std::exchange(other.bytes_, 0);
        mapped_ = std::exchange(other.mapped_, false);
        reusable_ = std::exchange(other.reusable_, false);
    }
    return *this;
}

void PixelMemory::reset() {
    if (pixels_ == nullptr) return;
    const Block b{pixels_, bytes_, mapped_};
    pixels_ = nullptr;
    count_ = 0;
    bytes_ = 0;
    mapped_ = false;
    const bool reusable = std::exchange(reusable_, false);
    if (!reusable || !kept().keep(b)) release_to_system(b);
}

std::size_t PixelMemory::kept_blocks() { return kept().blocks(); }
std::size_t PixelMemory::kept_bytes() { return kept().bytes(); }

}  // namespace cw
