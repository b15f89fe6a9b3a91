// chromaweave-render: Chromaweave itself on the headless platform, with a
// virtual clock and no user, writing its frames as PNG files, a Y4M stream
// or an MP4 or WebM video.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#define cw_isatty _isatty
#define cw_fileno _fileno
#else
#include <unistd.h>
#define cw_isatty isatty
#define cw_fileno fileno
#endif

#include "art/art.h"
#include "art/catalogue.h"
#include "chromaweave_version.h"
#include "platform/headless/headless_platform.h"
#include "platform/soft/png_writer.h"
#include "render/renderer.h"
#include "shell/shell.h"
#include "tools/render/frame_pool.h"
#include "tools/render/render_options.h"
#include "tools/render/video_encoder.h"
#include "tools/render/y4m_writer.h"

using cw::render_tool::FramePool;
using cw::render_tool::RenderOptions;
using cw::render_tool::Yuv420Picture;

namespace {

std::string number(float value) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc{} ? std::string(buf, end) : "0";
}

void write_trace_line(std::FILE* file, long step, cw::Program& p) {
    std::string line = "{\"step\":" + std::to_string(step) +
                       ",\"elapsed_ms\":" + std::to_string(p.shell.elapsed_ms) + ",\"layers\":[";
    bool first = true;
    p.art.layer_list.for_each([&](const cw::ArtLayer& layer) {
        if (!first) line += ',';
        first = false;
        line += "{\"image\":" + std::to_string(layer.image) +
                ",\"remaining\":" + std::to_string(layer.remaining) +
                ",\"lifetime\":" + std::to_string(layer.lifetime) +
                ",\"blend_mode\":" + std::to_string(layer.blend_mode) +
                ",\"peak\":" + std::to_string(layer.peak) +
                ",\"centre_x\":" + number(layer.centre_x) +
                ",\"centre_y\":" + number(layer.centre_y) + "}";
    });
    line += "]}\n";
    std::fputs(line.c_str(), file);
}

// A PNG goes to a temporary name first, so no half-written picture is left
// under the asked-for name.
bool write_png_whole(const std::string& path, const cw::FrameView& frame) {
    const std::string temporary = path + ".part";
    if (!cw::write_png_rgb(temporary, frame)) {
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

class Progress {
public:
    Progress(long total, bool enabled) : total_(total), enabled_(enabled) {}
    void update(long step) {
        if (!enabled_) return;
        const int percent = static_cast<int>(step * 100 / total_);
        if (percent == shown_ && step != total_) return;
        shown_ = percent;
        char bar[41];
        const int filled = percent * 40 / 100;
        for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
        bar[40] = '\0';
        std::fprintf(stderr, "\r[%s] %3d%%  step %ld of %ld", bar, percent, step, total_);
        if (step == total_) std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    void finish() {
        if (enabled_ && shown_ >= 0 && shown_ < 100) std::fputc('\n', stderr);
    }

private:
    long total_;
    bool enabled_;
    int shown_ = -1;
};

// A seed nobody chose: the system's entropy mixed with the clock, so that
// two runs started together still differ.
std::uint64_t fresh_seed() {
    std::random_device device;
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::uint64_t high = device(), low = device();
    return ((high << 32) | low) ^ (now * 0x9E3779B97F4A7C15ull);
}

bool folder_exists_for(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    return folder.empty() || std::filesystem::is_directory(folder, ec);
}

int hardware_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// Everything a written frame goes to, in the order of the steps.
class Outputs {
public:
    Outputs(const RenderOptions& o, std::FILE* y4m_file, int rate_num, int rate_den,
            cw::BandPool* pool)
        : o_(o),
          y4m_(y4m_file, rate_num, rate_den, pool),
          y4m_file_(y4m_file),
          pool_(pool),
          rate_num_(rate_num),
          rate_den_(rate_den) {}

    bool wants_yuv() const { return y4m_file_ != nullptr || !o_.video_path.empty(); }
    bool wants_rgb() const { return !o_.out_pattern.empty(); }

    // The step's frame: its pixels (for PNG) and, when already converted,
    // its 4:2:0 picture.
    bool write(long step, const cw::FrameView& frame, const Yuv420Picture* converted) {
        if (!o_.out_pattern.empty()) {
            const std::string path = cw::render_tool::frame_path(o_.out_pattern, step);
            if (!write_png_whole(path, frame)) {
                std::fprintf(stderr, "chromaweave-render: cannot write %s\n", path.c_str());
                return false;
            }
        }
        if (!wants_yuv()) return true;
        if (converted == nullptr) {
            scratch_.resize(frame.width, frame.height);
            cw::render_tool::convert_frame(frame, frame.width, frame.height, scratch_.planes(),
                                           pool_);
            converted = &scratch_;
        }
        if (y4m_file_ != nullptr && !y4m_.write(*converted)) {
            std::fprintf(stderr, "chromaweave-render: cannot write the Y4M stream\n");
            return false;
        }
        if (!o_.video_path.empty()) {
            if (!encoder_) {
                cw::render_tool::VideoSettings settings;
                settings.path = o_.video_path;
                settings.codec = o_.codec;
                settings.quality = o_.quality;
                settings.width = converted->width;
                settings.height = converted->height;
                settings.rate_num = rate_num_;
                settings.rate_den = rate_den_;
                std::string error;
                encoder_ = cw::render_tool::VideoEncoder::open(settings, error);
                if (!encoder_) {
                    std::fprintf(stderr, "chromaweave-render: %s\n", error.c_str());
                    return false;
                }
            }
            if (!encoder_->write(*converted)) {
                std::fprintf(stderr, "chromaweave-render: cannot encode %s\n",
                             o_.video_path.c_str());
                return false;
            }
        }
        return true;
    }

    bool finish() {
        if (!encoder_) return true;
        const bool ok = encoder_->finish();
        if (!ok)
            std::fprintf(stderr, "chromaweave-render: cannot finish %s\n", o_.video_path.c_str());
        encoder_.reset();
        return ok;
    }

private:
    const RenderOptions& o_;
    cw::render_tool::Y4mWriter y4m_;
    std::FILE* y4m_file_;
    cw::BandPool* pool_;
    int rate_num_, rate_den_;
    Yuv420Picture scratch_;
    std::unique_ptr<cw::render_tool::VideoEncoder> encoder_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(cw::render_tool::kUsage, stderr);
        return 2;
    }
    std::string error;
    auto parsed = cw::render_tool::parse_options(args, error);
    if (!parsed) {
        std::fprintf(stderr, "chromaweave-render: %s\n", error.c_str());
        return 2;
    }
    RenderOptions& o = *parsed;
    if (o.help) {
        std::fputs(cw::render_tool::kUsage, stdout);
        return 0;
    }
    if (o.version) {
        std::printf("chromaweave-render %s\n", CW_VERSION);
        return 0;
    }
    if (!o.video_path.empty() && !cw::render_tool::VideoEncoder::available()) {
        cw::render_tool::VideoEncoder::open({}, error);
        std::fprintf(stderr, "chromaweave-render: %s\n", error.c_str());
        return 2;
    }
    for (const std::string* path : {&o.out_pattern, &o.video_path}) {
        const std::string name = path == &o.out_pattern && !path->empty()
                                     ? cw::render_tool::frame_path(*path, 1)
                                     : *path;
        if (!name.empty() && !folder_exists_for(name)) {
            std::fprintf(stderr, "chromaweave-render: no such folder for --out: %s\n",
                         std::filesystem::path(name).parent_path().string().c_str());
            return 2;
        }
    }
    if (!o.seed_given) {
        o.seed = fresh_seed();
        // Standard error, so that a video on standard output stays clean.
        std::fprintf(stderr, "chromaweave-render: seed %llu (--seed %llu repeats this run)\n",
                     static_cast<unsigned long long>(o.seed),
                     static_cast<unsigned long long>(o.seed));
    }

    cw::HeadlessOptions options;
    options.desktop_width = o.desktop_width;
    options.desktop_height = o.desktop_height;
    options.random_seed = o.seed;
    cw::HeadlessPlatform platform(options);
    cw::Program program(&platform);
    if (o.size_width > 0) {
        program.host.fullscreen_width = o.size_width;
        program.host.fullscreen_height = o.size_height;
    }

    int status = 0;
    cw::ProgramRun run(program);
    run.start();
    // The settings are read: --fps decides the loop's frame skipping, and
    // with it how many steps a picture is.
    if (o.fps == cw::render_tool::Fps::thirty) program.shell.frame_skip = 1;
    if (o.fps == cw::render_tool::Fps::sixty) program.shell.frame_skip = 0;
    const bool frame_skip = program.shell.frame_skip != 0;
    if (!cw::render_tool::settle_options(o, frame_skip, error)) {
        std::fprintf(stderr, "chromaweave-render: %s\n", error.c_str());
        return 2;
    }

    // Every output is opened before the first step, so a bad path costs
    // nothing and leaves nothing behind.
    std::FILE* y4m_file = nullptr;
    if (!o.y4m_path.empty()) {
        y4m_file = o.y4m_path == "-" ? stdout : std::fopen(o.y4m_path.c_str(), "wb");
        if (!y4m_file) {
            std::fprintf(stderr, "chromaweave-render: cannot write %s: %s\n", o.y4m_path.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }
    std::FILE* trace_file = nullptr;
    if (!o.trace_path.empty()) {
        trace_file = o.trace_path == "-" ? stdout : std::fopen(o.trace_path.c_str(), "w");
        if (!trace_file) {
            std::fprintf(stderr, "chromaweave-render: cannot write %s: %s\n", o.trace_path.c_str(),
                         std::strerror(errno));
            if (y4m_file && y4m_file != stdout) std::fclose(y4m_file);
            return 2;
        }
    }

    int rate_num = 0, rate_den = 1;
    cw::render_tool::frame_rate(o, frame_skip, rate_num, rate_den);
    const bool several_frames = o.every > 0 || o.at.size() > 1;
    // An encoder is many times slower than drawing and has threads of its
    // own: two drawing threads keep ahead of it, more only take its cores.
    const int most = o.video_path.empty() ? 8 : 2;
    const int jobs = o.jobs > 0 ? o.jobs : several_frames ? std::min(hardware_threads(), most) : 1;
    // One thread draws: the conversion is shared out instead.
    std::unique_ptr<cw::BandPool> converters;
    if (jobs == 1 && (y4m_file || !o.video_path.empty()))
        converters = std::make_unique<cw::BandPool>(std::min(hardware_threads(), 4));
    Outputs outputs(o, y4m_file, rate_num, rate_den, converters.get());

    // Frames to write, in order: the step and the picture it shows (its
    // number in the pool; -1 for the display's black before any picture).
    struct Pending {
        long step, picture;
    };
    std::deque<Pending> pending;
    std::unique_ptr<FramePool> pool;
    long latest_picture = -1;
    long step = 0;
    program.host.draw_frame = [&](cw::Program& p) {
        if (!cw::render_tool::picture_needed(o, step, frame_skip)) return;
        if (jobs == 1) {
            cw::render_frame(p);
            return;
        }
        if (!pool) {
            const cw::FrameView frame = platform.back_buffer();
            pool = std::make_unique<FramePool>(p, options, platform.display_kind(), frame.width,
                                               frame.height, jobs, outputs.wants_yuv(),
                                               outputs.wants_rgb());
        }
        latest_picture = pool->submit(cw::render_tool::take_snapshot(p));
    };
    bool write_failed = false;
    auto write_pending = [&](bool wait) {
        while (!pending.empty() && !write_failed) {
            const Pending next = pending.front();
            if (next.picture >= 0 && !wait && !pool->ready(next.picture)) return;
            if (next.picture < 0) {
                write_failed = !outputs.write(next.step, platform.back_buffer(), nullptr);
            } else {
                const cw::render_tool::DrawnFrame* drawn = pool->wait(next.picture);
                if (!drawn) {
                    std::fprintf(stderr, "chromaweave-render: a frame worker has no display\n");
                    write_failed = true;
                    return;
                }
                write_failed = !outputs.write(next.step, drawn->view(),
                                              outputs.wants_yuv() ? &drawn->yuv : nullptr);
                pool->release_before(next.picture);
            }
            pending.pop_front();
        }
    };

    const long first_shown = std::max(1L, o.from);
    Progress progress(o.steps, !o.quiet && cw_isatty(cw_fileno(stderr)) != 0 && y4m_file != stdout);
    for (step = 1; step <= o.steps; ++step) {
        const cw::StepResult result = run.step();
        // A display that could not be opened stopped the step where it failed.
        if (result.ended && result.exit_code != 0) {
            status = result.exit_code;
            break;
        }
        if (trace_file && step >= first_shown) write_trace_line(trace_file, step, program);
        if (cw::render_tool::frame_wanted(o, step)) {
            if (jobs == 1) {
                write_failed = !outputs.write(step, platform.back_buffer(), nullptr);
            } else {
                pending.push_back(Pending{step, latest_picture});
                write_pending(false);
                // The pictures drawn ahead are bounded: a few per worker.
                while (!write_failed && pool && pool->in_flight() > 3L * jobs)
                    write_pending(true);
            }
            if (write_failed) break;
        }
        progress.update(step);
        if (result.ended) break;
    }
    if (status == 0) {
        write_pending(true);
        pool.reset();
        progress.finish();
    }
    // The shut-down and the platform's end; after a display failure only the end.
    const int finished = run.finish();
    if (status == 0) status = finished;
    pool.reset();
    progress.finish();
    if (!outputs.finish()) write_failed = true;

    if (trace_file && trace_file != stdout) std::fclose(trace_file);
    if (y4m_file) {
        if (std::fflush(y4m_file) != 0) write_failed = true;
        if (y4m_file != stdout) std::fclose(y4m_file);
    }
    if (write_failed) return 1;
    return status;
}
