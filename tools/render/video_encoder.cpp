#include "tools/render/video_encoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(CW_HAVE_FFMPEG)
#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/opt.h>
#include <libavutil/version.h>
}
#endif

namespace cw::render_tool {

int default_quality(const std::string& codec) {
    // Fine pixel art survives these; each codec's scale is its own.
    if (codec == "vp9") return 31;
    if (codec == "av1") return 35;
    return 20;
}

int max_quality(const std::string& codec) { return codec == "h264" ? 51 : 63; }

#if !defined(CW_HAVE_FFMPEG)

bool VideoEncoder::available() { return false; }

std::unique_ptr<VideoEncoder> VideoEncoder::open(const VideoSettings&, std::string& error) {
    error =
        "this chromaweave-render was built without FFmpeg's libraries: no MP4 or WebM (write "
        "Y4M with --out NAME.y4m and convert it)";
    return nullptr;
}

#else

namespace {

// FFmpeg's libraries are loaded when a video file is asked for, not linked:
// with what they bring along they are over a hundred shared libraries, which
// took two thirds of the tool's start-up (about 40 of 60 ms) for the many runs
// that write no video. The pointers below hide the libraries' functions in
// this namespace, so the code reads as if they were linked.
#define CW_FFMPEG_FUNCTIONS(X)                  \
    X(avutil, av_strerror)                      \
    X(avutil, av_dict_set)                      \
    X(avutil, av_dict_set_int)                  \
    X(avutil, av_dict_free)                     \
    X(avutil, av_log_set_level)                 \
    X(avutil, av_frame_alloc)                   \
    X(avutil, av_frame_free)                    \
    X(avutil, av_frame_get_buffer)              \
    X(avutil, av_frame_make_writable)           \
    X(avcodec, avcodec_find_encoder_by_name)    \
    X(avcodec, avcodec_alloc_context3)          \
    X(avcodec, avcodec_free_context)            \
    X(avcodec, avcodec_open2)                   \
    X(avcodec, avcodec_parameters_from_context) \
    X(avcodec, avcodec_send_frame)              \
    X(avcodec, avcodec_receive_packet)          \
    X(avcodec, av_packet_alloc)                 \
    X(avcodec, av_packet_free)                  \
    X(avcodec, av_packet_rescale_ts)            \
    X(avformat, avformat_alloc_output_context2) \
    X(avformat, avformat_new_stream)            \
    X(avformat, avformat_write_header)          \
    X(avformat, avformat_free_context)          \
    X(avformat, avio_open)                      \
    X(avformat, avio_closep)                    \
    X(avformat, av_interleaved_write_frame)     \
    X(avformat, av_write_trailer)

#define CW_FFMPEG_POINTER(library, function) decltype(&::function) function = nullptr;
CW_FFMPEG_FUNCTIONS(CW_FFMPEG_POINTER)
#undef CW_FFMPEG_POINTER

// The libraries of the major versions this tool was compiled against, by
// their sonames: another major version has another interface.
constexpr const char* kAvutil = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvcodec = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvformat = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

// Loads the libraries once; empty when every function was found, else why not.
const std::string& load_ffmpeg() {
    static const std::string problem = []() -> std::string {
        void* avutil = dlopen(kAvutil, RTLD_NOW | RTLD_LOCAL);
        void* avcodec = avutil ? dlopen(kAvcodec, RTLD_NOW | RTLD_LOCAL) : nullptr;
        void* avformat = avcodec ? dlopen(kAvformat, RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (avformat == nullptr) {
            const char* why = dlerror();
            return std::string("FFmpeg's libraries (") + kAvutil + ", " + kAvcodec + ", " +
                   kAvformat + ") cannot be loaded: " + (why ? why : "not found") +
                   "; write Y4M with --out NAME.y4m and convert it";
        }
#define CW_FFMPEG_LOOK_UP(library, function)                                    \
    function = reinterpret_cast<decltype(function)>(dlsym(library, #function)); \
    if (function == nullptr) return std::string("FFmpeg's ") + #library + " has no " #function;
        CW_FFMPEG_FUNCTIONS(CW_FFMPEG_LOOK_UP)
#undef CW_FFMPEG_LOOK_UP
        return {};
    }();
    return problem;
}

std::string av_message(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

class FfmpegEncoder final : public VideoEncoder {
public:
    ~FfmpegEncoder() override { close(); }

    bool start(const VideoSettings& s, std::string& error) {
        int rc = avformat_alloc_output_context2(&format_, nullptr, nullptr, s.path.c_str());
        if (rc < 0 || format_ == nullptr) {
            error = "cannot make a video file of " + s.path + ": " + av_message(rc);
            return false;
        }
        const AVCodec* codec = nullptr;
        std::string name;
        for (const char* candidate : encoders(s.codec)) {
            codec = avcodec_find_encoder_by_name(candidate);
            if (codec != nullptr) {
                name = candidate;
                break;
            }
        }
        if (codec == nullptr) {
            error = "FFmpeg's libraries here have no " + s.codec + " encoder";
            return false;
        }
        name_ = name;
        context_ = avcodec_alloc_context3(codec);
        if (context_ == nullptr) {
            error = "out of memory";
            return false;
        }
        context_->width = s.width;
        context_->height = s.height;
        context_->time_base = AVRational{s.rate_den, s.rate_num};
        context_->framerate = AVRational{s.rate_num, s.rate_den};
        context_->pix_fmt = AV_PIX_FMT_YUV420P;
        context_->thread_count = 0;  // the encoder's own choice from the cores, as ffmpeg(1) asks
        // What the pictures are: BT.601 studio range, chroma centred in its block.
        context_->color_range = AVCOL_RANGE_MPEG;
        context_->colorspace = AVCOL_SPC_SMPTE170M;
        context_->color_primaries = AVCOL_PRI_SMPTE170M;
        context_->color_trc = AVCOL_TRC_SMPTE170M;
        context_->chroma_sample_location = AVCHROMA_LOC_CENTER;
        if (format_->oformat->flags & AVFMT_GLOBALHEADER)
            context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        AVDictionary* options = nullptr;
        const int quality = s.quality >= 0 ? s.quality : default_quality(s.codec);
        av_dict_set_int(&options, "crf", quality, 0);
        if (name == "libx264") {
            av_dict_set(&options, "preset", "medium", 0);
        } else if (name == "libvpx-vp9") {
            context_->bit_rate = 0;  // constant quality
            av_dict_set(&options, "row-mt", "1", 0);
            av_dict_set(&options, "deadline", "good", 0);
            av_dict_set(&options, "cpu-used", "4", 0);
        } else if (name == "libsvtav1") {
            av_dict_set(&options, "preset", "8", 0);
        } else if (name == "libaom-av1") {
            av_dict_set(&options, "cpu-used", "6", 0);
            av_dict_set(&options, "row-mt", "1", 0);
        }
        rc = avcodec_open2(context_, codec, &options);
        av_dict_free(&options);
        if (rc < 0) {
            error = "cannot start the " + name + " encoder: " + av_message(rc);
            return false;
        }
        stream_ = avformat_new_stream(format_, nullptr);
        if (stream_ == nullptr ||
            avcodec_parameters_from_context(stream_->codecpar, context_) < 0) {
            error = "cannot add the video stream";
            return false;
        }
        stream_->time_base = context_->time_base;
        stream_->avg_frame_rate = context_->framerate;
        rc = avio_open(&format_->pb, s.path.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) {
            error = "cannot write " + s.path + ": " + av_message(rc);
            return false;
        }
        created_ = s.path;
        rc = avformat_write_header(format_, nullptr);
        if (rc < 0) {
            error = "cannot write " + s.path + ": " + av_message(rc);
            return false;
        }
        header_written_ = true;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (frame_ == nullptr || packet_ == nullptr) {
            error = "out of memory";
            return false;
        }
        frame_->format = AV_PIX_FMT_YUV420P;
        frame_->width = s.width;
        frame_->height = s.height;
        frame_->color_range = context_->color_range;
        frame_->colorspace = context_->colorspace;
        frame_->color_primaries = context_->color_primaries;
        frame_->color_trc = context_->color_trc;
        frame_->chroma_location = context_->chroma_sample_location;
        if (av_frame_get_buffer(frame_, 0) < 0) {
            error = "out of memory";
            return false;
        }
        return true;
    }

    bool write(const Yuv420Picture& picture) override {
        if (picture.width != context_->width || picture.height != context_->height) return false;
        // The encoder may still hold the last frame's buffer.
        if (av_frame_make_writable(frame_) < 0) return false;
        const int cw = (picture.width + 1) / 2, ch = (picture.height + 1) / 2;
        const std::uint8_t* src = picture.bytes.data();
        copy_plane(src, picture.width, picture.height, 0);
        src += static_cast<std::ptrdiff_t>(picture.width) * picture.height;
        copy_plane(src, cw, ch, 1);
        src += static_cast<std::ptrdiff_t>(cw) * ch;
        copy_plane(src, cw, ch, 2);
        frame_->pts = next_pts_++;
        return send(frame_);
    }

    bool finish() override {
        bool ok = !failed_ && send(nullptr);
        if (header_written_) {
            ok = av_write_trailer(format_) >= 0 && ok;
            header_written_ = false;
        }
        if (format_ != nullptr && format_->pb != nullptr) ok = avio_closep(&format_->pb) >= 0 && ok;
        close();
        return ok;
    }

    std::string name() const override { return name_; }

private:
    static std::vector<const char*> encoders(const std::string& codec) {
        if (codec == "vp9") return {"libvpx-vp9"};
        // SVT-AV1 is many times faster than libaom at the same quality.
        if (codec == "av1") return {"libsvtav1", "libaom-av1"};
        return {"libx264"};
    }

    void copy_plane(const std::uint8_t* src, int width, int height, int plane) {
        for (int y = 0; y < height; ++y)
            std::memcpy(
                frame_->data[plane] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[plane],
                src + static_cast<std::ptrdiff_t>(y) * width, static_cast<std::size_t>(width));
    }

    bool send(AVFrame* frame) {
        if (avcodec_send_frame(context_, frame) < 0) {
            failed_ = true;
            return false;
        }
        for (;;) {
            const int rc = avcodec_receive_packet(context_, packet_);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) {
                failed_ = true;
                return false;
            }
            av_packet_rescale_ts(packet_, context_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            if (av_interleaved_write_frame(format_, packet_) < 0) {
                failed_ = true;
                return false;
            }
        }
    }

    void close() {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&context_);
        if (format_ != nullptr) {
            if (format_->pb != nullptr) avio_closep(&format_->pb);
            avformat_free_context(format_);
            format_ = nullptr;
        }
    }

    AVFormatContext* format_ = nullptr;
    AVCodecContext* context_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::int64_t next_pts_ = 0;
    bool header_written_ = false;
    bool failed_ = false;
    std::string name_;

public:
    std::string created_;  // the file start() made, to remove when it then failed
};

}  // namespace

bool VideoEncoder::available() { return load_ffmpeg().empty(); }

std::unique_ptr<VideoEncoder> VideoEncoder::open(const VideoSettings& settings,
                                                 std::string& error) {
    if (!load_ffmpeg().empty()) {
        error = load_ffmpeg();
        return nullptr;
    }
    av_log_set_level(AV_LOG_ERROR);
    // SVT-AV1 writes its banner straight to standard error unless told not to.
    setenv("SVT_LOG", "1", 0);
    auto encoder = std::make_unique<FfmpegEncoder>();
    if (!encoder->start(settings, error)) {
        const std::string made = encoder->created_;
        encoder.reset();
        if (!made.empty()) std::remove(made.c_str());
        return nullptr;
    }
    return encoder;
}

#endif

}  // namespace cw::render_tool
