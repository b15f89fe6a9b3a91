// Shared pieces of the reliability tests: a private current folder (the
// program reads settings.ini and writes preferences.ini there), the whole
// program on the headless platform driven step by step, and the rules that
// must hold after every step of any run.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "art/art.h"
#include "art/catalogue.h"
#include "fake/faulty_platform.h"
#include "platform/headless/headless_platform.h"
#include "shell/program.h"
#include "shell/shell.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header does not ship with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace cw::reliability {

namespace fs = std::filesystem;

// A fresh folder that is the current folder while the object lives.
class TemporaryFolder {
public:
    TemporaryFolder() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ =
            fs::temp_directory_path() / ("cw-reliability-" + std::string(info->test_suite_name()) +
                                         "-" + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
        previous_ = fs::current_path();
        fs::current_path(path_);
    }
    ~TemporaryFolder() {
        std::error_code ec;
        fs::current_path(previous_, ec);
        fs::remove_all(path_, ec);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_, previous_;
};

inline void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The whole program on a headless platform, one step at a time as every
// host drives it (the core's ProgramRun), with the faults a test scripts.
struct HeadlessRun {
    explicit HeadlessRun(HeadlessOptions options, test::Faults faults = {})
        : platform(fix(std::move(options))), faulty(platform), program(&faulty) {
        faulty.faults = std::move(faults);
    }

    HeadlessPlatform platform;
    test::FaultyPlatform faulty;
    Program program;
    ProgramRun run_{program};
    std::optional<int> exit_code;  // set once a step has ended the program
    long steps = 0;

    static HeadlessOptions fix(HeadlessOptions options) {
        options.echo_message_boxes = false;
        return options;
    }

    void start() { run_.start(); }

    // start_program's own steps, with the catalogue cut to images 0 to
    // `last_image` before the art starts: with a handful of images for up to
    // five layers, a retired image is soon picked again.
    void start_with_images_up_to(int last_image) {
        platform.start_services();
        create_collections(program);
        initialise_program(program);
        setup_image_catalogue(program);
        program.catalogue.last_image_index = last_image;
        enter_art(program);
    }

    // One step of the frame loop; false once the program has ended.
    bool step() {
        if (exit_code) return false;
        const StepResult result = run_.step();
        ++steps;
        if (result.ended) exit_code = result.exit_code;
        return !result.ended;
    }

    // The run's end: the shut-down (unless the display failed) and the end
    // of the platform services; the exit status.
    int finish() { return run_.finish(); }

    // Steps until the program ends or `limit` steps have run; `before_step`
    // may script the platform.
    void run(long limit, const std::function<void(long step)>& before_step = {}) {
        for (long i = 0; i < limit; ++i) {
            if (before_step) before_step(steps + 1);
            if (!step()) return;
        }
    }
};

// The rules of the art and its textures that hold after every step:
// at most five layers, each showing its own image, image_in_use and the
// slots' wanted flags saying exactly which; at most six live textures (the
// atlas and five art images), none of them orphaned; the quad list emptied;
// every texture ever created released or alive, never both, never used
// after its release.
inline ::testing::AssertionResult art_and_textures_sound(const Program& p,
                                                         const HeadlessPlatform& platform) {
    auto fail = [&]() { return ::testing::AssertionFailure() << "after step: "; };
    if (p.art.layer_list.size() > 5) return fail() << p.art.layer_list.size() << " layers";
    int shown[kImageTableSize] = {};
    bool twice = false, out_of_range = false;
    p.art.layer_list.for_each([&](const ArtLayer& layer) {
        if (layer.image < 0 || layer.image > p.catalogue.last_image_index) {
            out_of_range = true;
            return;
        }
        if (shown[layer.image]++ != 0) twice = true;
    });
    if (out_of_range) return fail() << "a layer shows an image outside the catalogue";
    if (twice) return fail() << "two layers show the same image";
    for (int slot = 0; slot < kImageTableSize; ++slot) {
        const ImageSlot& s = p.catalogue.image_table[static_cast<std::size_t>(slot)];
        const int in_use = p.art.image_in_use[static_cast<std::size_t>(slot)];
        if (in_use != shown[slot])
            return fail() << "image_in_use[" << slot << "] is " << in_use << " with " << shown[slot]
                          << " layers showing it";
        if (s.wanted != in_use)
            return fail() << "slot " << slot << " wanted " << s.wanted << ", in use " << in_use;
        if (s.loaded != 0 && s.wanted == 0) return fail() << "slot " << slot << " loaded, unwanted";
        // A live texture belongs to a loaded slot: anything else is a leak
        // on the device that no release will ever find again.
        if (platform.texture(kSlotTextureBase + slot) != nullptr && s.loaded == 0)
            return fail() << "texture " << kSlotTextureBase + slot << " alive for an unloaded slot";
    }
    if (platform.textures_alive() > 6)
        return fail() << platform.textures_alive() << " textures alive";
    if (!p.render.quad_list.empty()) return fail() << "quad_list not emptied";
    if (platform.textures_created() != platform.textures_freed() + platform.textures_alive())
        return fail() << "created " << platform.textures_created() << ", freed "
                      << platform.textures_freed() << ", alive " << platform.textures_alive();
    if (platform.stale_handle_uses() != 0)
        return fail() << platform.stale_handle_uses() << " uses of released textures";
    return ::testing::AssertionSuccess();
}

// Bytes the live textures hold on the heap (surfaces mapped from the system
// are not part of heap_in_use).
inline std::size_t texture_bytes(const HeadlessPlatform& platform) {
    std::size_t bytes = 0;
    auto add = [&](int number) {
        const SoftwareTexture* t = platform.texture(number);
        if (t != nullptr && t->texels.from_heap())
            bytes += t->texels.size() * sizeof(std::uint32_t);
    };
    add(kAtlasTextureNumber);
    for (int slot = 0; slot < kImageTableSize; ++slot) add(kSlotTextureBase + slot);
    return bytes;
}

// Bytes the process has allocated and not freed: the sanitizer's own count
// under the sanitizers, else the C library's (heap and mapped blocks).
inline std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

inline bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

// A count from the environment, or the fallback.
inline long count_from_environment(const char* name, long fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return fallback;
    return std::strtol(value, nullptr, 10);
}

}  // namespace cw::reliability
