#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/files/files.h"
#include "platform/user_config.h"

namespace cw {

namespace {

constexpr std::uint64_t kMicrosecondsPerSecond = 1000000;
// Largest display side the memory framebuffers accept.
constexpr int kMaxDisplaySide = 16384;

}  // namespace

struct HeadlessPlatform::OpenFile {
    explicit OpenFile(const std::string& path) : replacement(path) {}
    files::Replacement replacement;
};

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options)
    : options_(std::move(options)), real_start_(std::chrono::steady_clock::now()) {
    pointer_x_ = -1;  // no pointer on a headless desktop until one is scripted
    pointer_y_ = -1;
}

HeadlessPlatform::~HeadlessPlatform() = default;

// --- drivers -----------------------------------------------------------------
void HeadlessPlatform::advance_ms(std::uint32_t ms) {
    if (!options_.real_clock) virtual_us_ += std::uint64_t{ms} * 1000;
}

void HeadlessPlatform::post_window_event(WindowEvent event) { window_events_.push_back(event); }
void HeadlessPlatform::set_active(bool active) { active_ = active; }
void HeadlessPlatform::set_foreground(bool foreground) { foreground_ = foreground; }

void HeadlessPlatform::set_key(int scancode, bool down) {
    if (scancode >= 0 && scancode < 256) keys_[scancode] = down ? 0x80 : 0;
}

void HeadlessPlatform::set_button(int button, bool down) {
    if (button < 1 || button > 2) return;
    button_held_[button] = down;
    if (down) button_clicked_[button] = true;
}

void HeadlessPlatform::click_button(int button) {
    if (button >= 1 && button <= 2) button_clicked_[button] = true;
}

void HeadlessPlatform::set_pointer_desktop(int x, int y) {
    pointer_x_ = x;
    pointer_y_ = y;
}

// --- what happened -------------------------------------------------------------
FrameView HeadlessPlatform::back_buffer() const {
    if (back_.empty()) return FrameView{nullptr, 0, 0, 0};
    // The picture is the same whether a waiting fill is done now or later.
    if (device_) device_->flush();
    return FrameView{back_.data(), display_width_, display_height_, display_width_};
}

FrameView HeadlessPlatform::front_buffer() const {
    if (front_.empty()) return FrameView{nullptr, 0, 0, 0};
    return FrameView{front_.data(), display_width_, display_height_, display_width_};
}

const SoftwareTexture* HeadlessPlatform::texture(int number) const {
    return device_ ? device_->textures().at(number) : nullptr;
}

int HeadlessPlatform::textures_created() const {
    return closed_textures_created_ + (device_ ? device_->textures().created() : 0);
}

int HeadlessPlatform::textures_freed() const {
    return closed_textures_freed_ + (device_ ? device_->textures().freed() : 0);
}

int HeadlessPlatform::stale_handle_uses() const {
    return closed_stale_uses_ + (device_ ? device_->textures().stale_handle_uses() : 0);
}

// --- start and end -------------------------------------------------------------
void HeadlessPlatform::start_services() { services_started_ = true; }

void HeadlessPlatform::end_services() {
    // The program's order: windows, open files, libraries, the device and
    // images, the display; the keyboard last.
    window_close();
    files_.clear();
    composition_free();
    display_close();
    keyboard_ready_ = false;
    services_started_ = false;
    ++services_ended_;
}

void HeadlessPlatform::desktop_size(int& width, int& height) {
    width = options_.desktop_width;
    height = options_.desktop_height;
}

// --- composition ---------------------------------------------------------------
bool HeadlessPlatform::composition_load() {
    composition_loaded_ = options_.composition_available;
    return composition_loaded_;
}
bool HeadlessPlatform::composition_has_switch() { return composition_loaded_; }
void HeadlessPlatform::composition_enable(bool enable) {
    if (composition_loaded_) composition_enabled_ = enable;
}
void HeadlessPlatform::composition_free() { composition_loaded_ = false; }

// --- clock ---------------------------------------------------------------------
std::uint64_t HeadlessPlatform::now_us() {
    if (!options_.real_clock) return virtual_us_;
    auto elapsed = std::chrono::steady_clock::now() - real_start_;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

std::uint32_t HeadlessPlatform::clock_ms() {
    return options_.clock_start_ms + static_cast<std::uint32_t>(now_us() / 1000);
}

void HeadlessPlatform::sleep_ms(std::uint32_t ms) {
    if (options_.real_clock)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    else
        virtual_us_ += std::uint64_t{ms} * 1000;
}

void HeadlessPlatform::timer_begin_period(std::uint32_t) { ++timer_periods_; }
void HeadlessPlatform::timer_end_period(std::uint32_t) { --timer_periods_; }

// --- window --------------------------------------------------------------------
void HeadlessPlatform::window_open(int client_width, int client_height, const char* title) {
    window_open_ = true;
    window_width_ = client_width;
    window_height_ = client_height;
    window_title_ = title != nullptr ? title : "";
    // Centred on the desktop, the frame limited to the screen. The sizes come
    // straight from the settings, any int at all, so the difference is taken
    // in 64 bits; half of it always fits an int again.
    auto centre = [](int desktop, int client) {
        return static_cast<int>(std::max<std::int64_t>(0, (std::int64_t{desktop} - client) / 2));
    };
    window_x_ = centre(options_.desktop_width, client_width);
    window_y_ = centre(options_.desktop_height, client_height);
    ++windows_opened_;
}

void HeadlessPlatform::window_close() {
    if (!window_open_) return;
    window_open_ = false;
    window_events_.clear();  // messages die with their window
}

WindowEvent HeadlessPlatform::window_fetch_event() {
    if (!window_open_ || window_events_.empty()) return WindowEvent::none;
    const WindowEvent event = window_events_.front();
    window_events_.pop_front();
    return event;
}

bool HeadlessPlatform::window_is_foreground() { return window_open_ && foreground_; }

// --- display -------------------------------------------------------------------
bool HeadlessPlatform::open_display(DisplayKind kind, int width, int height, int bits_per_pixel) {
    display_close();
    ++display_opens_;
    bool windowed = kind == DisplayKind::windowed;
    // The full-screen window hides the cursor before the mode is set, and
    // shows it again when the mode cannot be had.
    if (!windowed) fullscreen_hides_cursor_ = true;
    auto refuse = [this] {
        fullscreen_hides_cursor_ = false;
        return false;
    };

    bool refused = width <= 0 || height <= 0 || width > kMaxDisplaySide || height > kMaxDisplaySide;
    // A window's display needs the window; the memory framebuffers are
    // 32-bit, so other depths are modes this display cannot set.
    refused = refused || (windowed ? !window_open_ : bits_per_pixel != 32);
    if (refused) return refuse();

    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    back_.reset();
    front_.reset();
    back_ = PixelMemory::zeroed(pixels);
    front_ = PixelMemory::zeroed(pixels);
    if (back_.empty() || front_.empty()) {
        back_.reset();
        front_.reset();
        return refuse();
    }
    device_.reset(new (std::nothrow)
                      SoftwareDisplayDevice(Framebuffer{back_.data(), width, height, width}));
    if (!device_) {
        back_.reset();
        front_.reset();
        return refuse();
    }
    back_black_ = front_black_ = true;
    display_kind_ = kind;
    display_width_ = width;
    display_height_ = height;
    active_ = true;
    have_windowed_present_ = false;
    if (!windowed) ++timer_periods_;  // 1 ms while the full screen is open
    return true;
}

bool HeadlessPlatform::display_open_windowed(int width, int height) {
    return open_display(DisplayKind::windowed, width, height, 32);
}

bool HeadlessPlatform::display_open_fullscreen(int width, int height, int bits_per_pixel,
                                               const char* title, int vsync_mode,
                                               int refresh_rate) {
    fs_bits_ = bits_per_pixel;
    fs_vsync_ = vsync_mode;
    fs_refresh_ = refresh_rate;
    fs_title_ = title != nullptr ? title : "";
    return open_display(DisplayKind::fullscreen, width, height, bits_per_pixel);
}

void HeadlessPlatform::display_close() {
    if (display_kind_ == DisplayKind::none) return;
    // The 3-D device goes first, then every texture; the buffers keep the
    // picture with any fill still waiting done.
    device_->flush();
    device_->textures().clear();
    closed_textures_created_ += device_->textures().created();
    closed_textures_freed_ += device_->textures().freed();
    closed_stale_uses_ += device_->textures().stale_handle_uses();
    device_.reset();
    if (display_kind_ == DisplayKind::fullscreen) {
        --timer_periods_;
        fullscreen_hides_cursor_ = false;
    }
    have_windowed_present_ = false;
    // The buffers keep the last picture for inspection until the next open.
    display_kind_ = DisplayKind::none;
}

void HeadlessPlatform::display_clear(std::uint32_t rgb) {
    if (display_kind_ == DisplayKind::none) return;
    // Until a device exists only clears write the buffers, so one known to
    // be black need not be filled with black again (the full screen's
    // opening clears of every buffer, on memory that is already zero).
    const std::uint32_t colour = rgb & 0x00FFFFFFu;
    const bool drawing = device_->exists();  // it may have drawn into either buffer
    if (drawing) back_black_ = front_black_ = false;
    if (!drawing && colour == 0 && back_black_) return;
    device_->fill(colour);
    back_black_ = !drawing && colour == 0;
}

void HeadlessPlatform::display_present() {
    if (display_kind_ == DisplayKind::none) return;
    device_->flush();
    if (display_kind_ == DisplayKind::fullscreen) {
        // Messages first (a headless window has none), then the flip, only
        // while the display is active.
        if (!active_) {
            ++presents_skipped_;
            return;
        }
    } else if (options_.windowed_frame_limit && have_windowed_present_) {
        // Wait, without sleeping, until more than 1/61 s has passed.
        auto passed = [&](std::uint64_t now) {
            return (now - last_windowed_present_us_) * kWindowedPresentsPerSecond >
                   kMicrosecondsPerSecond;
        };
        if (!options_.real_clock) {
            if (!passed(virtual_us_))
                virtual_us_ = last_windowed_present_us_ +
                              kMicrosecondsPerSecond / kWindowedPresentsPerSecond + 1;
        } else {
            while (!passed(now_us())) {
            }
        }
    }
    if (display_kind_ == DisplayKind::fullscreen) {
        // A flip: the buffers trade places, and the back buffer holds the
        // picture shown before, as a flip chain's does.
        std::swap(back_, front_);
        std::swap(back_black_, front_black_);
        device_->set_back_pixels(back_.data());
    } else {
        // A window's blit leaves the back buffer as it was.
        std::copy(back_.begin(), back_.end(), front_.begin());
        front_black_ = back_black_;
    }
    ++presents_;
    if (display_kind_ == DisplayKind::windowed) {
        last_windowed_present_us_ = now_us();
        have_windowed_present_ = true;
    }
}

bool HeadlessPlatform::display_is_active() {
    if (display_kind_ == DisplayKind::fullscreen) return active_;
    if (display_kind_ == DisplayKind::windowed) return window_is_foreground();
    return false;
}

void HeadlessPlatform::display_send_minimise() {
    ++minimise_messages_;
    // A minimised window is no longer the active one.
    if (display_kind_ == DisplayKind::fullscreen) active_ = false;
    if (display_kind_ == DisplayKind::windowed) foreground_ = false;
}

// --- cursor and message box ------------------------------------------------------
void HeadlessPlatform::set_cursor_visible(bool visible) { cursor_wanted_ = visible; }

void HeadlessPlatform::message_box(const char* title, const char* text) {
    std::string line =
        std::string(title != nullptr ? title : "") + ": " + (text != nullptr ? text : "");
    if (options_.echo_message_boxes) std::fprintf(stderr, "%s\n", line.c_str());
    message_boxes_.push_back(std::move(line));
}

// --- keyboard and mouse ----------------------------------------------------------
bool HeadlessPlatform::keyboard_setup() {
    keyboard_ready_ = options_.keyboard_available;
    return keyboard_ready_;
}

void HeadlessPlatform::keyboard_acquire() {}

bool HeadlessPlatform::keyboard_read(std::uint8_t (&keys)[256]) {
    if (!keyboard_ready_) return false;
    std::copy(std::begin(keys_), std::end(keys_), std::begin(keys));
    return true;
}

bool HeadlessPlatform::mouse_button(int button) {
    if (button < 1 || button > 2) return false;
    bool result = button_held_[button] || button_clicked_[button];
    button_clicked_[button] = false;
    return result;
}

void HeadlessPlatform::pointer_desktop(int& x, int& y) {
    x = pointer_x_;
    y = pointer_y_;
}

void HeadlessPlatform::pointer_client(int& x, int& y) {
    x = -1;
    y = -1;
    if (!window_open_) return;
    int cx = pointer_x_ - window_x_, cy = pointer_y_ - window_y_;
    if (cx < 0 || cy < 0 || cx >= window_width_ || cy >= window_height_) return;
    x = cx;
    y = cy;
}

void HeadlessPlatform::pointer_set(int x, int y) {
    // The system keeps the pointer on the desktop.
    pointer_x_ = std::clamp(x, 0, std::max(0, options_.desktop_width - 1));
    pointer_y_ = std::clamp(y, 0, std::max(0, options_.desktop_height - 1));
}

// --- files and environment --------------------------------------------------------
bool HeadlessPlatform::file_read_all(const std::string& path, std::vector<std::uint8_t>& out,
                                     std::size_t max_size) {
    return files::read_regular_file(path, out, max_size);
}

PlatformFile* HeadlessPlatform::file_create(const std::string& path) {
    auto file = std::make_unique<OpenFile>(path);
    if (!file->replacement.ok()) return nullptr;
    PlatformFile* handle = reinterpret_cast<PlatformFile*>(file.get());
    files_.push_back(std::move(file));
    return handle;
}

bool HeadlessPlatform::file_replace_contents(PlatformFile* handle, const std::uint8_t* data,
                                             std::size_t size) {
    auto it = std::find_if(files_.begin(), files_.end(), [&](const auto& f) {
        return reinterpret_cast<PlatformFile*>(f.get()) == handle;
    });
    if (it == files_.end()) return false;
    return (*it)->replacement.commit(data, size);
}

void HeadlessPlatform::file_close(PlatformFile* handle) {
    auto it = std::find_if(files_.begin(), files_.end(), [&](const auto& f) {
        return reinterpret_cast<PlatformFile*>(f.get()) == handle;
    });
    if (it != files_.end()) files_.erase(it);  // finishes the replacement
}

bool HeadlessPlatform::user_data_root(std::string& out) {
    if (options_.user_data_root) {
        if (options_.user_data_root->empty()) return false;
        out = *options_.user_data_root;
        return true;
    }
#if defined(_WIN32)
    const char* root = std::getenv("APPDATA");
    if (root == nullptr || root[0] == '\0') return false;
    out = root;
    return true;
#else
    return xdg_config_home([](const char* name) -> const char* { return std::getenv(name); }, out);
#endif
}

char HeadlessPlatform::path_separator() {
#if defined(_WIN32)
    return '\\';
#else
    return '/';
#endif
}

void HeadlessPlatform::create_directory(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directory(path, ec);
}

std::uint64_t HeadlessPlatform::random_seed() { return options_.random_seed; }

}  // namespace cw
