/*
 * Checks that the output files a run names do not collide, works out the frame size, then opens,
 * feeds and finishes the outputs. open() tries every destination before any frame is written. Then
 * write() makes a PNG per step and hands one YUV picture to both the Y4M writer and the encoder,
 * while trace() adds a line of JSON. finish() ends the encoder, syncs the files and then renames
 * them. Until then regular files stay under temporary names, which their OutputFile objects remove
 * if the run stops early.
 */
#include "tools/render/outputs.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "art/art.h"
#include "platform/soft/png_writer.h"

namespace fs = std::filesystem;

namespace cw::render_tool {

namespace {

std::string number(float value) {
    char buf[32];
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // float, whatever the locale: 0.1f becomes 0.1. It adds no NUL, so the string is built from
    // the two ends.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc{} ? std::string(buf, end) : "0";
}

std::string trace_line(long step, Program& p) {
    std::string line = "{\"step\":" + std::to_string(step) +
                       ",\"elapsed_ms\":" + std::to_string(p.shell.elapsed_ms) + ",\"layers\":[";
    // The comma goes before each layer except the first, so no layers give "layers":[] and two
    // give one comma between them.
    bool first = true;
    p.art.layer_list.for_each([&](const ArtLayer& layer) {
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
    return line;
}

// Goes to stderr because standard output may be carrying the Y4M stream or the trace.
void say(const std::string& line) { std::fprintf(stderr, "chromaweave-render: %s\n", line.c_str()); }

// The option is a borrowed pointer; string literals are stored here, so it outlives the vector.
struct Named {
    const char* option;
    std::string path;
};

// The written steps' frames, for a name that looks like one of the PNG
// pattern's: the step it would be, or -1.
long step_of_name(const std::string& pattern_name, const std::string& name) {
    // The caller has made sure of the '%'. For frame-%04d.png the prefix is "frame-" and the
    // suffix ".png", so frame-0012.png leaves the digits 0012 and step 12, while frame-12.png
    // fails the spelling test at the end.
    const std::size_t pos = pattern_name.find('%');
    const std::size_t d = pattern_name.find('d', pos);
    const std::string prefix = pattern_name.substr(0, pos);
    const std::string suffix = pattern_name.substr(d + 1);
    // The name must be longer than prefix and suffix together, so that they cannot overlap and at
    // least one character is left between them.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return -1;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    long step = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), step);
    // The whole middle must be a number: "12a" stops early, a value too big for long sets ec, and
    // steps below 1 are refused.
    if (ec != std::errc{} || end != digits.data() + digits.size() || step < 1) return -1;
    // Only the spelling the pattern gives that step is its file.
    return frame_path(pattern_name, step) == name ? step : -1;
}

}  // namespace

// Looks at names and file identities without creating anything, so a refusal here leaves the disk
// as it was.
bool check_outputs(const RenderOptions& o, const std::string& settings, std::string& error) {
    std::vector<Named> named;
    if (!o.y4m_path.empty()) named.push_back({o.y4m_from_out ? "--out" : "--y4m", o.y4m_path});
    if (!o.video_path.empty()) named.push_back({"--out", o.video_path});
    if (!o.trace_path.empty()) named.push_back({"--trace", o.trace_path});
    // With a '%' the option stands for many files and is checked against the others at the end;
    // without one it is a single file like the rest.
    const bool pattern = !o.out_pattern.empty() && o.out_pattern.find('%') != std::string::npos;
    if (!o.out_pattern.empty() && !pattern) named.push_back({"--out", o.out_pattern});

    // Counted first, since two "-" would also compare equal in the loop below and get the message
    // about the same file.
    int on_standard_output = 0;
    for (const Named& n : named) on_standard_output += n.path == "-" ? 1 : 0;
    if (on_standard_output > 1) {
        error = "standard output (-) can take one of --out, --y4m and --trace, not two";
        return false;
    }
    std::vector<FileIdentity> ids(named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (!identify(named[i].path, ids[i], error)) {
            error = std::string(named[i].option) + ": " + error;
            return false;
        }
        // Each new identity is compared with those already filled in. Files that do not exist yet
        // still match by folder and name, so a.y4m and ./a.y4m are caught.
        for (std::size_t j = 0; j < i; ++j)
            if (ids[i] == ids[j]) {
                error = std::string(named[j].option) + " " + named[j].path + " and " +
                        named[i].option + " " + named[i].path +
                        " are the same file: give each output a file of its own";
                return false;
            }
    }
    FileIdentity settings_id;
    std::string ignored;
    // Settings that cannot be identified are not an error here; the comparison is just skipped.
    const bool have_settings = !settings.empty() && identify(settings, settings_id, ignored);
    if (have_settings)
        for (std::size_t i = 0; i < named.size(); ++i)
            if (ids[i] == settings_id) {
                error = std::string(named[i].option) + " " + named[i].path +
                        " is the settings file this run reads";
                return false;
            }

    if (pattern) {
        const fs::path pattern_path(o.out_pattern);
        const std::string pattern_name = pattern_path.filename().string();
        if (pattern_name.find('%') == std::string::npos) {
            error = "--out: the %d for the step goes in the file's name, not in its folder: " +
                    o.out_pattern;
            return false;
        }
        // The pattern's folder, by what it resolves to.
        FileIdentity folder;
        const fs::path folder_path = pattern_path.parent_path().empty()
                                         ? fs::path(".")
                                         : pattern_path.parent_path();
        // identify() succeeds for a missing folder whose parent is there, so existence is tested
        // as well.
        if (!identify(folder_path.string(), folder, error) || !folder.exists) {
            error = "--out: no such folder: " + folder_path.string();
            return false;
        }
        std::vector<Named> others = named;
        if (have_settings) others.push_back({"the settings file", settings});
        for (const Named& n : others) {
            if (n.path == "-") continue;
            const fs::path p(n.path);
            FileIdentity their_folder;
            const fs::path their = p.parent_path().empty() ? fs::path(".") : p.parent_path();
            if (!identify(their.string(), their_folder, ignored) || !(their_folder == folder))
                continue;
            const long step = step_of_name(pattern_name, p.filename().string());
            // Sharing the pattern's spelling is a clash only if that step is written: with
            // f-%d.png, a trace named f-7.png is refused when step 7 is wanted and allowed
            // otherwise.
            if (step > 0 && frame_wanted(o, step)) {
                error = "--out " + o.out_pattern + " writes the frame of step " +
                        std::to_string(step) + " to " + n.path + ", which " + n.option +
                        " names too";
                return false;
            }
        }
    }
    return true;
}

// Leaves 0 by 0 when a window has no usable size. A width of 1280 with an aspect of 1.6 gives a
// height of 800.
void frame_size(const Program& p, int& width, int& height) {
    const DisplayState& d = p.display;
    width = height = 0;
    // The aspect test is written as !(x > 0) so that NaN is refused along with zero and negatives.
    if (p.shell.windowed != 0) {
        // As the display opens the window: the height from the picture's shape.
        if (d.window_width <= 0 || !(d.internal_aspect > 0)) return;
        const double h = std::round(static_cast<double>(d.window_width) /
                                    static_cast<double>(d.internal_aspect));
        // Checked before the cast, because converting a double outside int's range is undefined.
        // An infinite aspect gives 0 and is refused here.
        if (!(h >= 1 && h <= 1e9)) return;
        width = d.window_width;
        height = static_cast<int>(h);
    } else {
        width = d.fullscreen_width;
        height = d.fullscreen_height;
    }
}

Outputs::Outputs(const RenderOptions& options, BandPool* pool) : options_(options), pool_(pool) {}

Outputs::~Outputs() = default;

bool Outputs::to_standard_output() const {
    return (y4m_file_ && y4m_file_->to_standard_output()) ||
           (trace_file_ && trace_file_->to_standard_output());
}

// Returns null with the error set on the first failure; destroying the half-built object then
// discards the temporary files already made.
std::unique_ptr<Outputs> Outputs::open(const RenderOptions& o, int width, int height,
                                       int rate_num, int rate_den, BandPool* pool,
                                       std::string& error) {
    std::unique_ptr<Outputs> out(new Outputs(o, pool));
    if (!o.out_pattern.empty()) {
        // A PNG is written whole when its frame comes; whether its folder
        // takes a file is found out now, with a temporary one.
        OutputFile probe;
        // Uses the name of the first frame to be written, so a folder or a read-only file of that
        // name is found now too.
        if (!probe.open(frame_path(o.out_pattern, first_written_step(o)), error)) return nullptr;
        probe.discard();
    }
    if (!o.y4m_path.empty()) {
        out->y4m_file_ = std::make_unique<OutputFile>();
        if (!out->y4m_file_->open(o.y4m_path, error)) return nullptr;
        out->y4m_ = std::make_unique<Y4mWriter>(*out->y4m_file_, rate_num, rate_den, pool);
    }
    if (!o.trace_path.empty()) {
        out->trace_file_ = std::make_unique<OutputFile>();
        if (!out->trace_file_->open(o.trace_path, error)) return nullptr;
    }
    if (!o.video_path.empty()) {
        out->video_file_ = std::make_unique<OutputFile>();
        if (!out->video_file_->open(o.video_path, error)) return nullptr;
        VideoSettings settings;
        // The encoder is given the landing path, so a regular target keeps its old contents until
        // commit() renames over it.
        settings.path = out->video_file_->landing_path();
        settings.name = o.video_path;
        settings.container = o.container;
        settings.codec = o.codec;
        settings.quality = o.quality;
        settings.threads = o.encoder_threads;
        settings.width = width;
        settings.height = height;
        settings.rate_num = rate_num;
        settings.rate_den = rate_den;
        out->encoder_ = VideoEncoder::open(settings, error);
        if (!out->encoder_) return nullptr;
    }
    return out;
}

// Always returns false, so a caller can report and give up in one statement.
bool Outputs::failed(const std::string& line) {
    say(line);
    return false;
}

// A caller that already has the YUV picture of this same frame passes it in; with null it is
// converted here, once for both users.
bool Outputs::write(long step, const FrameView& frame, const Yuv420Picture* converted) {
    if (!options_.out_pattern.empty()) {
        const std::string path = frame_path(options_.out_pattern, step);
        if (!encode_png_rgb(frame, png_)) return failed("cannot write " + path + ": out of memory");
        std::string error;
        auto file = std::make_unique<OutputFile>();
        if (!file->open(path, error)) return failed(error);
        // Its sync waits for the end, with all the others.
        if (!file->write(png_.data(), png_.size()) || !file->complete(false))
            return failed(file->failure());
        // The file is closed, so a long run does not hold a stream open per frame. The object is
        // kept so that finish() can sync and rename it.
        frames_.push_back(std::move(file));
    }
    if (!wants_yuv()) return true;
    if (converted == nullptr) {
        scratch_.resize(frame.width, frame.height);
        convert_frame(frame, frame.width, frame.height, scratch_.planes(), pool_);
        converted = &scratch_;
    }
    if (y4m_ && !y4m_->write(*converted)) return failed(y4m_file_->failure());
    if (encoder_ && !encoder_->write(*converted))
        return failed("cannot write " + options_.video_path + ": " + encoder_->error());
    return true;
}

bool Outputs::trace(long step, Program& p) {
    if (!trace_file_) return true;
    if (trace_file_->write(trace_line(step, p))) return true;
    return failed(trace_file_->failure());
}

// To be called once: a regular file that has been committed has no landing name left, and a second
// commit() would report it as not open.
bool Outputs::finish() {
    std::string error;
    if (encoder_) {
        const bool ok = encoder_->finish();
        // Copied before reset() destroys the encoder that holds it. The encoder must finish before
        // the video file is synced and renamed below.
        const std::string why = encoder_->error();
        encoder_.reset();
        if (!ok) return failed("cannot write " + options_.video_path + ": " + why);
    }
    // Every file whole and on the disk first, then the names: a failure
    // before the names leaves every earlier file as it was.
    std::vector<OutputFile*> files;
    for (auto& frame : frames_) files.push_back(frame.get());
    for (auto* file : {&y4m_file_, &trace_file_, &video_file_})
        if (*file) files.push_back(file->get());
    // If the trace cannot be synced after three frames were, nothing has been renamed yet. The
    // commit() calls below repeat make_durable(), which then finds nothing left to do.
    for (OutputFile* file : files)
        if (!file->make_durable()) return failed(file->failure());
    // Names are given one by one, frames first, so a rename that fails leaves the earlier ones in
    // place.
    for (OutputFile* file : files)
        if (!file->commit(error)) return failed(error);
    return true;
}

}  // namespace cw::render_tool
