// chromaweave-render: Chromaweave itself on the headless platform, with a
// virtual clock and no user, writing its frames as PNG files or a Y4M stream.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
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
#include "shell/shell.h"
#include "tools/render/render_options.h"
#include "tools/render/y4m_writer.h"

using cw::render_tool::RenderOptions;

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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto parsed = cw::render_tool::parse_options(args, error);
    if (!parsed) {
        std::fprintf(stderr, "chromaweave-render: %s\n", error.c_str());
        return 2;
    }
    const RenderOptions& o = *parsed;
    if (o.help) {
        std::fputs(cw::render_tool::kUsage, stdout);
        return 0;
    }
    if (o.version) {
        std::printf("chromaweave-render %s\n", CW_VERSION);
        return 0;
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
            std::fprintf(stderr, "chromaweave-render: cannot write %s: %s\n",
                         o.trace_path.c_str(), std::strerror(errno));
            if (y4m_file && y4m_file != stdout) std::fclose(y4m_file);
            return 2;
        }
    }
    if (!o.out_pattern.empty()) {
        const std::filesystem::path folder =
            std::filesystem::path(cw::render_tool::frame_path(o.out_pattern, 1)).parent_path();
        std::error_code ec;
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
            std::fprintf(stderr, "chromaweave-render: no such folder for --out: %s\n",
                         folder.string().c_str());
            return 2;
        }
    }

    // 62.5 steps a second: a frame every K steps plays at 125 / (2K) frames a second.
    cw::render_tool::Y4mWriter y4m(y4m_file, 125, 2 * static_cast<int>(o.every > 0 ? o.every : 1));

    cw::HeadlessOptions options;
    options.desktop_width = o.desktop_width;
    options.desktop_height = o.desktop_height;
    options.random_seed = o.seed;
    cw::HeadlessPlatform platform(options);
    cw::Program program(&platform);

    Progress progress(o.steps, !o.quiet && cw_isatty(cw_fileno(stderr)) != 0 && y4m_file != stdout);
    int status = 0;
    bool write_failed = false;
    try {
        cw::start_program(program);
        for (long step = 1; step <= o.steps; ++step) {
            cw::run_frame(program);
            if (trace_file) write_trace_line(trace_file, step, program);
            if (cw::render_tool::frame_wanted(o, step)) {
                const cw::FrameView frame = platform.back_buffer();
                if (!o.out_pattern.empty()) {
                    const std::string path = cw::render_tool::frame_path(o.out_pattern, step);
                    if (!write_png_whole(path, frame)) {
                        std::fprintf(stderr, "chromaweave-render: cannot write %s\n",
                                     path.c_str());
                        write_failed = true;
                        break;
                    }
                }
                if (y4m_file && !y4m.write(frame)) {
                    std::fprintf(stderr, "chromaweave-render: cannot write the Y4M stream\n");
                    write_failed = true;
                    break;
                }
            }
            progress.update(step);
            if (program.shell.quit_requested != 0) break;
        }
        progress.finish();
        cw::shut_down_program(program);
        cw::end_process(program);
    } catch (const cw::ProcessExit& exit) {
        status = exit.code;
    }
    progress.finish();

    if (trace_file && trace_file != stdout) std::fclose(trace_file);
    if (y4m_file) {
        if (std::fflush(y4m_file) != 0) write_failed = true;
        if (y4m_file != stdout) std::fclose(y4m_file);
    }
    if (write_failed) return 1;
    return status;
}
