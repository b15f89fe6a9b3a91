// chromaweave-render: Chromaweave itself on the headless platform, with a
// virtual clock and no user, writing its frames as PNG files, a Y4M stream
// or an MP4 or WebM video.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <exception>
#include <new>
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

#include "art/catalogue.h"
#include "chromaweave_version.h"
#include "platform/headless/headless_platform.h"
#include "render/renderer.h"
#include "shell/shell.h"
#include "tools/render/frame_pool.h"
#include "tools/render/output_file.h"
#include "tools/render/outputs.h"
#include "tools/render/render_options.h"
#include "tools/render/video_encoder.h"
#include "tools/render/y4m_writer.h"

using cw::render_tool::FramePool;
using cw::render_tool::Outputs;
using cw::render_tool::RenderOptions;

namespace {

// Counted over the steps whose frames are asked for (from --from on): the
// steps before run without drawing, far too fast to watch.
class Progress {
public:
    Progress(long first, long last, bool enabled) : first_(first), last_(last), enabled_(enabled) {}
    void update(long step) {
        if (!enabled_ || step < first_) return;
        const long done = step - first_ + 1, total = last_ - first_ + 1;
        const int percent = static_cast<int>(done * 100 / total);
        if (percent == shown_ && step != last_) return;
        shown_ = percent;
        char bar[41];
        const int filled = percent * 40 / 100;
        for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
        bar[40] = '\0';
        std::fprintf(stderr, "\r[%s] %3d%%  step %ld of %ld", bar, percent, step, last_);
        if (step == last_) std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    void finish() {
        if (enabled_ && shown_ >= 0 && shown_ < 100) std::fputc('\n', stderr);
        shown_ = 100;
    }

private:
    long first_, last_;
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

int hardware_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// The headless platform as chromaweave-render runs it: the same command
// gives the same frames whoever runs it, so settings.ini is the file
// --settings names or the current folder's, never a per-user one.
class RenderPlatform final : public cw::HeadlessPlatform {
public:
    RenderPlatform(cw::HeadlessOptions options, std::string settings)
        : HeadlessPlatform(std::move(options)), settings_(std::move(settings)) {}
    bool file_read_all(const std::string& path, std::vector<std::uint8_t>& out,
                       std::size_t max_size) override {
        if (!settings_.empty() && path == "settings.ini")
            return HeadlessPlatform::file_read_all(settings_, out, max_size);
        return HeadlessPlatform::file_read_all(path, out, max_size);
    }

private:
    std::string settings_;
};

void say(const std::string& line) { std::fprintf(stderr, "chromaweave-render: %s\n", line.c_str()); }

// The settings file the run reads: --settings (which must be there), else
// ./settings.ini when there is one. False with `error` set.
bool settings_file(const RenderOptions& o, std::string& path, std::string& error) {
    std::error_code ec;
    if (o.settings_path.empty()) {
        path = std::filesystem::is_regular_file("settings.ini", ec) ? "settings.ini" : "";
        return true;
    }
    path = o.settings_path;
    // Looked at before it is opened: opening a FIFO would wait for a writer,
    // and a device may act on an open. (The read itself takes only a
    // regular file, without waiting, whatever is put there meanwhile.)
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = "--settings: " + path + " is not a file";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "--settings: cannot read " + path + ": " + cw::render_tool::system_reason(errno);
        return false;
    }
    std::fclose(file);
    return true;
}

int render(const std::vector<std::string>& args);

}  // namespace

namespace {

int render(const std::vector<std::string>& args) {
    std::string error;
    auto parsed = cw::render_tool::parse_options(args, error);
    if (!parsed) {
        say(error);
        return 2;
    }
    RenderOptions& o = *parsed;
    if (o.help) {
        std::fputs(cw::render_tool::kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (o.version) {
        std::printf("chromaweave-render %s\n", CW_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!o.video_path.empty() && !cw::render_tool::VideoEncoder::available()) {
        cw::render_tool::VideoEncoder::open({}, error);
        say(error);
        return 2;
    }
    cw::render_tool::install_output_guards();
    std::string settings;
    if (!settings_file(o, settings, error)) {
        say(error);
        return 2;
    }
    if (!o.seed_given) o.seed = fresh_seed();

    cw::HeadlessOptions options;
    options.desktop_width = o.desktop_width;
    options.desktop_height = o.desktop_height;
    options.random_seed = o.seed;
    // No per-user folder: neither its settings nor a folder made there.
    options.user_data_root = std::string();
    RenderPlatform platform(options, o.settings_path);
    cw::Program program(&platform);
    if (o.size_width > 0) {
        program.host.fullscreen_width = o.size_width;
        program.host.fullscreen_height = o.size_height;
    }

    int status = 0;
    cw::ProgramRun run(program);
    run.start();
    // It writes what it is asked for and nothing else: no preferences.
    program.shell.save_prefs_on_exit = 0;
    // The settings are read: --fps decides the loop's frame skipping, and
    // with it how many steps a picture is.
    if (o.fps == cw::render_tool::Fps::thirty) program.shell.frame_skip = 1;
    if (o.fps == cw::render_tool::Fps::sixty) program.shell.frame_skip = 0;
    const bool frame_skip = program.shell.frame_skip != 0;
    // The outputs against each other once the frames are known (the PNG
    // names that --seconds makes), still before the first step.
    if (!cw::render_tool::settle_options(o, frame_skip, error) ||
        !cw::render_tool::check_outputs(o, settings, error)) {
        say(error);
        return 2;
    }
    int width = 0, height = 0;
    cw::render_tool::frame_size(program, width, height);
    if (!o.video_path.empty() && width > 0) {
        const std::string problem = cw::render_tool::size_problem(o.codec, width, height);
        if (!problem.empty()) {
            const auto even = [](int side) { return std::to_string(side + side % 2); };
            say(std::string(o.size_width > 0 ? "--size " : "the frames (from the settings) are ") +
                std::to_string(width) + "x" + std::to_string(height) + ": " + problem + " (" +
                even(width) + "x" + even(height) + " would do)");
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
    if (jobs == 1 && (!o.y4m_path.empty() || !o.video_path.empty()))
        converters = std::make_unique<cw::BandPool>(std::min(hardware_threads(), 4));
    // Every output is opened before the first step, so a bad path or a
    // refused encoder costs nothing and leaves nothing behind.
    std::unique_ptr<Outputs> opened = Outputs::open(o, width, height, rate_num, rate_den,
                                                    converters.get(), error);
    if (!opened) {
        say(error);
        return 2;
    }
    Outputs& outputs = *opened;
    if (!o.seed_given) {
        // Standard error, so that a video on standard output stays clean;
        // only for a run that goes ahead.
        std::fprintf(stderr, "chromaweave-render: seed %llu (--seed %llu repeats this run)\n",
                     static_cast<unsigned long long>(o.seed),
                     static_cast<unsigned long long>(o.seed));
    }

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
                    say(pool->failure());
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
    Progress progress(first_shown, o.steps,
                      !o.quiet && cw_isatty(cw_fileno(stderr)) != 0 &&
                          !outputs.to_standard_output());
    for (step = 1; step <= o.steps; ++step) {
        const cw::StepResult result = run.step();
        // A display that could not be opened stopped the step where it failed.
        if (result.ended && result.exit_code != 0) {
            status = result.exit_code;
            break;
        }
        if (step >= first_shown && !outputs.trace(step, program)) {
            write_failed = true;
            break;
        }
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
    if (status == 0 && !write_failed) {
        write_pending(true);
        pool.reset();
        progress.finish();
    }
    // The shut-down and the platform's end; after a display failure only the end.
    const int finished = run.finish();
    if (status == 0) status = finished;
    pool.reset();
    progress.finish();
    // Only a run that ended well gives its files their names; otherwise
    // they are dropped and the user's earlier files stay as they were.
    if (write_failed) return 1;
    if (status != 0) return status;
    return outputs.finish() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(cw::render_tool::kUsage, stderr);
        return 2;
    }
    // Memory can run out anywhere in a big render; the run then ends with
    // one line and status 1, its outputs dropped, never with an abort.
    try {
        return render(args);
    } catch (const std::bad_alloc&) {
        say("out of memory");
    } catch (const std::exception& e) {
        say(e.what());
    }
    return 1;
}
