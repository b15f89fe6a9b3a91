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

std::string size_problem(const std::string& codec, int width, int height) {
    if (codec == "h264" && (width % 2 != 0 || height % 2 != 0))
        return "H.264 takes frames with even sides only";
    return {};
}

const char* av1_encoder(int width, int height) {
    // SVT-AV1's own limits: 64 to 16384 wide, 64 to 8704 high.
    const bool svt = width >= 64 && width <= 16384 && height >= 64 && height <= 8704;
    return svt ? "libsvtav1" : "libaom-av1";
}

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
    X(avformat, avio_open2)                     \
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
        // The muxer is chosen by the container, and the file is named with
        // the file protocol and an absolute path: a name such as
        // "tcp:host:port" or "pipe:1" is a file name here, never an address.
        const std::string url = "file:" + s.path;
        int rc = avformat_alloc_output_context2(&format_, nullptr, muxer(s.container), url.c_str());
        if (rc < 0 || format_ == nullptr) {
            error = "cannot make a video file of " + s.name + ": " + av_message(rc);
            return false;
        }
        const AVCodec* codec = nullptr;
        std::string name;
        for (const char* candidate : encoders(s.codec, s.width, s.height)) {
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
        // 0: the encoder's own choice from the cores, as ffmpeg(1) asks; pieces
        // made side by side share the cores out instead.
        context_->thread_count = s.threads;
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
            // A forced key frame is an IDR: the frames before it refer to
            // nothing after it, so the tail below can be cut off.
            av_dict_set(&options, "forced-idr", "1", 0);
            seamless_tail_ = true;
        } else if (name == "libvpx-vp9") {
            context_->bit_rate = 0;  // constant quality
            av_dict_set(&options, "row-mt", "1", 0);
            av_dict_set(&options, "deadline", "good", 0);
            av_dict_set(&options, "cpu-used", "4", 0);
        } else if (name == "libsvtav1") {
            av_dict_set(&options, "preset", "8", 0);
            // SVT-AV1 takes its threads from its own parameters.
            if (s.threads > 0)
                av_dict_set(&options, "svtav1-params", ("lp=" + std::to_string(s.threads)).c_str(),
                            0);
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
        // Local files only, for the muxer's own reopening too (an MP4's index
        // moved to the front is copied through a second handle).
        AVDictionary* io_options = nullptr;
        av_dict_set(&io_options, "protocol_whitelist", "file", 0);
        rc = avio_open2(&format_->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &io_options);
        av_dict_free(&io_options);
        if (rc < 0) {
            error = "cannot write " + s.name + ": " + av_message(rc);
            return false;
        }
        AVDictionary* muxer_options = nullptr;
        av_dict_set(&muxer_options, "protocol_whitelist", "file", 0);
        // A web page plays an MP4 as it arrives only with its index first.
        if (s.container == "mp4" || s.container == "mov")
            av_dict_set(&muxer_options, "movflags", "+faststart", 0);
        rc = avformat_write_header(format_, &muxer_options);
        av_dict_free(&muxer_options);
        if (rc < 0) {
            error = "cannot write " + s.name + ": " + av_message(rc);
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
        if (picture.width != context_->width || picture.height != context_->height) {
            fail("a frame of another size");
            return false;
        }
        // The encoder may still hold the last frame's buffer.
        if (const int rc = av_frame_make_writable(frame_); rc < 0) {
            fail(av_message(rc));
            return false;
        }
        const int cw = (picture.width + 1) / 2, ch = (picture.height + 1) / 2;
        const std::uint8_t* src = picture.bytes.data();
        copy_plane(src, picture.width, picture.height, 0);
        src += static_cast<std::ptrdiff_t>(picture.width) * picture.height;
        copy_plane(src, cw, ch, 1);
        src += static_cast<std::ptrdiff_t>(cw) * ch;
        copy_plane(src, cw, ch, 2);
        frame_->pts = next_pts_++;
        frame_->pict_type = AV_PICTURE_TYPE_NONE;
        return send(frame_);
    }

    bool finish() override {
        bool ok = error_.empty();
        // At the end of a stream x264 gives the last second a few dB less
        // than it gets in the middle of one (its look-ahead has nothing to
        // look at), which shows where pieces of one video are joined. A tail
        // of copies of the last frame, starting with a key frame, gives the
        // real frames the middle-of-stream treatment; its packets are dropped.
        if (ok && seamless_tail_ && next_pts_ > 0) {
            frames_kept_ = next_pts_;
            for (int i = 0; ok && i < kTailFrames; ++i) {
                frame_->pts = next_pts_++;
                frame_->pict_type = i == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
                ok = send(frame_);
            }
        }
        ok = ok && send(nullptr);
        if (header_written_) {
            const int rc = av_write_trailer(format_);
            if (rc < 0) fail(av_message(rc));
            ok = rc >= 0 && ok;
            header_written_ = false;
        }
        if (format_ != nullptr && format_->pb != nullptr) {
            // A write the buffer held back may only fail here.
            if (format_->pb->error < 0) fail(av_message(format_->pb->error));
            const int rc = avio_closep(&format_->pb);
            if (rc < 0) fail(av_message(rc));
            ok = rc >= 0 && ok;
        }
        close();
        return ok && error_.empty();
    }

    std::string name() const override { return name_; }
    std::string error() const override { return error_; }

private:
    static const char* muxer(const std::string& container) {
        if (container == "webm") return "webm";
        if (container == "mkv") return "matroska";
        if (container == "mov") return "mov";
        return "mp4";
    }

    static std::vector<const char*> encoders(const std::string& codec, int width, int height) {
        if (codec == "vp9") return {"libvpx-vp9"};
        if (codec == "av1") {
            const char* first = av1_encoder(width, height);
            if (std::strcmp(first, "libsvtav1") == 0) return {"libsvtav1", "libaom-av1"};
            return {"libaom-av1"};
        }
        return {"libx264"};
    }

    void fail(const std::string& why) {
        if (error_.empty()) error_ = why;
    }

    void copy_plane(const std::uint8_t* src, int width, int height, int plane) {
        for (int y = 0; y < height; ++y)
            std::memcpy(
                frame_->data[plane] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[plane],
                src + static_cast<std::ptrdiff_t>(y) * width, static_cast<std::size_t>(width));
    }

    bool send(AVFrame* frame) {
        if (const int rc = avcodec_send_frame(context_, frame); rc < 0) {
            fail(av_message(rc));
            return false;
        }
        for (;;) {
            const int rc = avcodec_receive_packet(context_, packet_);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) {
                fail(av_message(rc));
                return false;
            }
            if (frames_kept_ >= 0 && packet_->pts >= frames_kept_) continue;  // the tail
            av_packet_rescale_ts(packet_, context_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            const int written = av_interleaved_write_frame(format_, packet_);
            // The file's own reason (a full disk) rather than the muxer's.
            if (format_->pb != nullptr && format_->pb->error < 0) {
                fail(av_message(format_->pb->error));
                return false;
            }
            if (written < 0) {
                fail(av_message(written));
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
    // x264's look-ahead is 40 frames at its medium preset, and up to three
    // B-frames wait for the next reference: 60 cover both.
    static constexpr int kTailFrames = 60;
    bool seamless_tail_ = false;
    std::int64_t frames_kept_ = -1;  // >= 0 while the tail is sent: packets from it on go
    std::string error_;
    std::string name_;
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
    if (!encoder->start(settings, error)) return nullptr;
    return encoder;
}

#endif

}  // namespace cw::render_tool
