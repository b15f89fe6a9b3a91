/*
 * Plays the platform for tests: calls are logged as lines of text and answered from fields that a
 * test sets beforehand, so no display, clock or disk is touched. Some state is linked, so order
 * counts: a windowed display opens only after window_open, create needs an open display, and
 * begin_scene needs the device. display_close drops the device and the textures together. Time
 * moves on with clock reads and sleeps, not by itself. File reads come from one map and writes go
 * to another, so a test can compare the two.
 */
#include "fake/fake_platform.h"

#include <cstdio>
#include <cstring>

namespace cw::test {

namespace {
// Eight upper-case digits with leading zeros, so colours compare as text: 0xFF8000 gives
// "00FF8000". With its terminator that is 9 of the 16 bytes.
std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// The device's states and values by their names (without the D3DRENDERSTATE_,
// D3DTSS_, D3DBLEND_... prefix), so that a test reads its call list as the
// renderer's source reads; a number without a name stays a number.
struct Name {
    std::uint32_t value;
    const char* name;
};

// Takes the table by reference so that its length is deduced and entries can be added freely. The
// first match wins. kCulls holds NONE alone, so D3DCULL_CW, which is 2, comes out as "2".
template <std::size_t N>
std::string name_of(const Name (&names)[N], std::uint32_t value) {
    for (const Name& n : names)
        if (n.value == value) return n.name;
    return std::to_string(value);
}

// Adding an entry to one of these tables turns a number into a name in the log, so tests that
// expect the number must change with it.
constexpr Name kRenderStates[] = {
    {D3DRENDERSTATE_SRCBLEND, "SRCBLEND"},
    {D3DRENDERSTATE_DESTBLEND, "DESTBLEND"},
    {D3DRENDERSTATE_CULLMODE, "CULLMODE"},
    {D3DRENDERSTATE_ALPHABLENDENABLE, "ALPHABLENDENABLE"},
    {D3DRENDERSTATE_COLORKEYENABLE, "COLORKEYENABLE"},
    {D3DRENDERSTATE_LIGHTING, "LIGHTING"},
    {D3DRENDERSTATE_AMBIENT, "AMBIENT"},
};
constexpr Name kStageStates[] = {
    {D3DTSS_COLOROP, "COLOROP"}, {D3DTSS_COLORARG1, "COLORARG1"}, {D3DTSS_COLORARG2, "COLORARG2"},
    {D3DTSS_ALPHAOP, "ALPHAOP"}, {D3DTSS_ALPHAARG1, "ALPHAARG1"}, {D3DTSS_ALPHAARG2, "ALPHAARG2"},
    {D3DTSS_ADDRESS, "ADDRESS"}, {D3DTSS_MAGFILTER, "MAGFILTER"}, {D3DTSS_MINFILTER, "MINFILTER"},
};
constexpr Name kBlends[] = {
    {D3DBLEND_ONE, "ONE"},
    {D3DBLEND_SRCCOLOR, "SRCCOLOR"},
    {D3DBLEND_INVSRCCOLOR, "INVSRCCOLOR"},
    {D3DBLEND_SRCALPHA, "SRCALPHA"},
    {D3DBLEND_INVSRCALPHA, "INVSRCALPHA"},
};
constexpr Name kCulls[] = {{D3DCULL_NONE, "NONE"}};
constexpr Name kOps[] = {
    {D3DTOP_DISABLE, "DISABLE"},
    {D3DTOP_SELECTARG1, "SELECTARG1"},
    {D3DTOP_SELECTARG2, "SELECTARG2"},
    {D3DTOP_MODULATE, "MODULATE"},
};
constexpr Name kArguments[] = {{D3DTA_DIFFUSE, "DIFFUSE"}, {D3DTA_TEXTURE, "TEXTURE"}};
constexpr Name kAddresses[] = {{D3DTADDRESS_CLAMP, "CLAMP"}};
// D3DTFG_ and D3DTFN_ share their numbers.
constexpr Name kFilters[] = {{D3DTFG_POINT, "POINT"}, {D3DTFG_LINEAR, "LINEAR"}};

// The state decides how the value reads, as one number means different things: 2 is "ONE" for
// SRCBLEND, "2" for CULLMODE and "00000002" for AMBIENT.
std::string render_state_value(std::uint32_t state, std::uint32_t value) {
    switch (state) {
        case D3DRENDERSTATE_SRCBLEND:
        case D3DRENDERSTATE_DESTBLEND:
            return name_of(kBlends, value);
        case D3DRENDERSTATE_CULLMODE:
            return name_of(kCulls, value);
        case D3DRENDERSTATE_AMBIENT:
            return hex(value);
        default:
            return std::to_string(value);  // the enables: 0 or 1
    }
}

// As above, by stage state: 2 is "SELECTARG1" for COLOROP, "TEXTURE" for COLORARG1 and "LINEAR"
// for MAGFILTER, but stays "2" for ADDRESS, whose table has only CLAMP.
std::string stage_state_value(std::uint32_t state, std::uint32_t value) {
    switch (state) {
        case D3DTSS_COLOROP:
        case D3DTSS_ALPHAOP:
            return name_of(kOps, value);
        case D3DTSS_COLORARG1:
        case D3DTSS_COLORARG2:
        case D3DTSS_ALPHAARG1:
        case D3DTSS_ALPHAARG2:
            return name_of(kArguments, value);
        case D3DTSS_ADDRESS:
            return name_of(kAddresses, value);
        case D3DTSS_MAGFILTER:
        case D3DTSS_MINFILTER:
            return name_of(kFilters, value);
        default:
            return std::to_string(value);
    }
}
}  // namespace

FakePlatform::FakePlatform() = default;
FakePlatform::~FakePlatform() = default;

// Keeps the order of the calls. The prefix is plain text and not a whole word: "texture_free 1"
// also finds "texture_free 12".
std::vector<std::string> FakePlatform::calls_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

// An empty prefix counts the whole log, and "display_open" counts windowed and fullscreen attempts
// together.
int FakePlatform::count(const std::string& prefix) const {
    return static_cast<int>(calls_starting(prefix).size());
}

void FakePlatform::start_services() { log("start_services"); }
void FakePlatform::end_services() { log("end_services"); }

void FakePlatform::desktop_size(int& width, int& height) {
    log("desktop_size");
    width = desktop_w;
    height = desktop_h;
}

bool FakePlatform::composition_load() {
    log("composition_load");
    return composition_loads;
}
bool FakePlatform::composition_has_switch() {
    log("composition_has_switch");
    return composition_switch;
}
void FakePlatform::composition_enable(bool enable) {
    log(std::string("composition_enable ") + (enable ? "1" : "0"));
}
void FakePlatform::composition_free() { log("composition_free"); }

// Returns the time from before the step: at 100 with a step of 5, two reads give 100 and 105. With
// a step above 0, a loop that polls the clock until a deadline comes to an end.
std::uint32_t FakePlatform::clock_ms() {
    ++clock_reads;
    std::uint32_t t = now_ms;
    now_ms += ms_per_clock_read;
    return t;
}
void FakePlatform::sleep_ms(std::uint32_t ms) {
    ++sleeps;
    // Sleeps of 1 ms are only counted, as a waiting loop would otherwise bury the other calls in
    // the log.
    if (ms != 1) log("sleep " + std::to_string(ms));
    now_ms += ms;
    // The hook runs after the time has moved, so it sees the clock as it stands when the sleep
    // ends. It gets the platform itself and can change state while the program waits.
    if (on_sleep) on_sleep(*this);
}
void FakePlatform::timer_begin_period(std::uint32_t ms) {
    log("timer_begin_period " + std::to_string(ms));
}
void FakePlatform::timer_end_period(std::uint32_t ms) {
    log("timer_end_period " + std::to_string(ms));
}

// The title must not be null, since it is appended to a string.
void FakePlatform::window_open(int client_width, int client_height, const char* title) {
    log("window_open " + std::to_string(client_width) + " " + std::to_string(client_height) + " " +
        title);
    window_open_now = true;
}
void FakePlatform::window_close() {
    log("window_close");
    window_open_now = false;
}
// Hands out one event a call, oldest first. An empty queue is not logged, so idle polling leaves
// no lines.
WindowEvent FakePlatform::window_fetch_event() {
    if (window_events.empty()) return WindowEvent::none;
    const WindowEvent e = window_events.front();
    window_events.pop_front();
    log(e == WindowEvent::close_request ? "window_event close_request" : "window_event other");
    return e;
}
// The test's foreground flag counts only between window_open and window_close.
bool FakePlatform::window_is_foreground() { return foreground && window_open_now; }

bool FakePlatform::display_open_windowed(int width, int height) {
    log("display_open_windowed " + std::to_string(width) + " " + std::to_string(height));
    // The fault is asked first, so it sees each attempt, even one made without a window.
    bool ok = !faults.display_open_refused(true, width, height) && window_open_now;
    // Counts attempts, refused ones included.
    ++display_opens;
    display_open_now = ok;
    display_fullscreen = false;
    return ok;
}
bool FakePlatform::display_open_fullscreen(int width, int height, int bits_per_pixel,
                                           const char* title, int vsync_mode, int refresh_rate) {
    log("display_open_fullscreen " + std::to_string(width) + " " + std::to_string(height) + " " +
        std::to_string(bits_per_pixel) + " " + title + " " + std::to_string(vsync_mode) + " " +
        std::to_string(refresh_rate));
    // Unlike the windowed case, this needs no window_open before it.
    bool ok = !faults.display_open_refused(false, width, height);
    ++display_opens;
    // A refused attempt also marks a display that was open before as closed.
    display_open_now = ok;
    display_fullscreen = ok;
    return ok;
}
// Handles to the textures stop working here: a later lock returns false and their number reads as
// -1.
void FakePlatform::display_close() {
    log("display_close");
    device_present = false;
    display_open_now = false;
    while (!textures.empty()) {
        textures.erase(textures.begin());
        // These textures get no texture_free line in the log but are counted, so created and freed
        // can still be compared.
        ++textures_freed;
    }
}
void FakePlatform::display_clear(std::uint32_t rgb) { log("display_clear " + hex(rgb)); }
void FakePlatform::display_present() { log("present"); }
bool FakePlatform::display_is_active() { return active; }
void FakePlatform::display_send_minimise() { log("send_minimise"); }

void FakePlatform::set_cursor_visible(bool visible) {
    cursor_visible = visible;
    log(std::string("cursor_visible ") + (visible ? "1" : "0"));
}

void FakePlatform::message_box(const char* title, const char* text) {
    log(std::string("message_box ") + title + " | " + text);
}

bool FakePlatform::exists() { return device_present; }
bool FakePlatform::create() {
    log("device_create");
    // Follows the display: after a refused open this returns false and clears the device flag.
    device_present = display_open_now;
    return device_present;
}
bool FakePlatform::begin_scene() {
    // The per-frame device calls are logged only on request; their results do not depend on it.
    if (log_device_calls) log("BeginScene");
    return !faults.begin_scene_fails && device_present;
}
void FakePlatform::end_scene() {
    if (log_device_calls) log("EndScene");
}
void FakePlatform::set_render_state(std::uint32_t state, std::uint32_t value) {
    if (log_device_calls)
        log("SetRenderState " + name_of(kRenderStates, state) + " " +
            render_state_value(state, value));
}
void FakePlatform::set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                           std::uint32_t value) {
    if (log_device_calls)
        log("SetTextureStageState " + std::to_string(stage) + " " + name_of(kStageStates, state) +
            " " + stage_state_value(state, value));
}
void FakePlatform::set_viewport(const Viewport& v) {
    if (log_device_calls)
        log("SetViewport " + std::to_string(v.dwX) + " " + std::to_string(v.dwY) + " " +
            std::to_string(v.dwWidth) + " " + std::to_string(v.dwHeight));
}
// The depth is printed with six decimals, so 1.0f reads "1.000000".
void FakePlatform::clear(std::uint32_t flags, std::uint32_t colour, float z,
                         std::uint32_t stencil) {
    if (log_device_calls)
        log("Clear " + std::to_string(flags) + " " + hex(colour) + " " +
            std::to_string(static_cast<double>(z)) + " " + std::to_string(stencil));
}
// Logs the texture's number and not its handle, whose serial depends on how many textures were
// made before. No texture, or a freed one, reads as -1.
void FakePlatform::set_texture(std::uint32_t stage, TextureHandle texture) {
    if (log_device_calls)
        log("SetTexture " + std::to_string(stage) + " " + std::to_string(texture_number(texture)));
}
void FakePlatform::draw_primitive(std::uint32_t primitive, std::uint32_t fvf,
                                  const ScreenVertex* vertices, std::uint32_t count,
                                  std::uint32_t flags) {
    if (log_device_calls)
        log("DrawPrimitive " + std::to_string(primitive) + " " + std::to_string(fvf) + " " +
            std::to_string(count) + " " + std::to_string(flags));
    // Copied, because the caller may reuse its vertices once this returns. Each draw is kept
    // whether or not device calls are logged.
    last_vertices.assign(vertices, vertices + count);
    draws.push_back(last_vertices);
}
void FakePlatform::set_default_colour_key(std::uint32_t rgb) {
    log("set_default_colour_key " + hex(rgb));
    // Recorded only; texture_create does not give the key to new textures.
    default_colour_key = rgb;
}

TextureHandle FakePlatform::texture_create(int number, int width, int height, bool alpha) {
    log("texture_create " + std::to_string(number) + " " + std::to_string(width) + " " +
        std::to_string(height) + " " + (alpha ? "1" : "0"));
    // Refused before anything is freed, so an older texture under this number survives a failed
    // create.
    if (faults.texture_create_refused_now(number)) return kNoTexture;
    // Replacing a texture logs texture_free after the texture_create line above.
    texture_free(number);
    auto t = std::make_unique<FakeTexture>();
    // A new serial each time, so a handle to a replaced texture no longer matches, though the
    // number is the same.
    t->handle = TextureHandle{next_texture_serial_++, 1};
    t->number = number;
    t->width = width;
    t->height = height;
    t->alpha = alpha;
    // Four zero bytes a pixel: 4 by 2 gives 32 bytes.
    t->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    // Taken before the move below, which leaves t empty.
    const TextureHandle handle = t->handle;
    textures[number] = std::move(t);
    ++textures_created;
    return handle;
}
// The pointer leads straight into the texture's own pixels, so it holds until the texture is freed
// and unlocking has nothing to copy. The fault is asked only for a texture that exists.
bool FakePlatform::texture_lock(TextureHandle texture, LockedSurface& out) {
    FakeTexture* t = find(texture);
    if (t == nullptr || faults.texture_lock_refused_now()) return false;
    out.bits = t->pixels.data();
    // Rows are 4 bytes a pixel apart whatever texture_format says, so a writer must step by the
    // pitch: a width of 64 gives 256, even for 16-bit pixels.
    out.pitch = t->width * 4;
    out.width = t->width;
    out.height = t->height;
    out.format =
        t->alpha ? PixelFormat{32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000} : texture_format;
    return true;
}
void FakePlatform::texture_unlock(TextureHandle) {}
void FakePlatform::texture_set_colour_key(TextureHandle texture, std::uint32_t key) {
    FakeTexture* t = find(texture);
    log("texture_set_colour_key " + std::to_string(t ? t->number : -1) + " " + hex(key));
    if (t) {
        t->colour_key = key;
        t->has_colour_key = true;
    }
}
// An unknown number is neither logged nor counted, which lets texture_create call this without
// looking first.
void FakePlatform::texture_free(int number) {
    auto it = textures.find(number);
    if (it == textures.end()) return;
    log("texture_free " + std::to_string(number));
    textures.erase(it);
    ++textures_freed;
}

// Searches all textures, as the map is keyed by number and not by handle. The result is null for
// an empty handle or one whose texture is gone.
FakeTexture* FakePlatform::find(TextureHandle texture) const {
    if (!texture) return nullptr;
    for (const auto& [number, t] : textures)
        if (t->handle == texture) return t.get();
    return nullptr;
}

int FakePlatform::texture_number(TextureHandle texture) const {
    const FakeTexture* t = find(texture);
    return t != nullptr ? t->number : -1;
}

// Has no picture to give: the outputs stay untouched.
bool FakePlatform::read_back(std::vector<std::uint32_t>&, int&, int&) {
    log("read_back");
    return false;
}

bool FakePlatform::keyboard_setup() {
    log("keyboard_setup");
    return keyboard_ok;
}
void FakePlatform::keyboard_acquire() { log("keyboard_acquire"); }
// Failed reads are counted too, and leave the caller's keys as they were.
bool FakePlatform::keyboard_read(std::uint8_t (&keys_out)[256]) {
    ++keyboard_reads;
    if (log_keyboard_reads) log("keyboard_read");
    if (!keyboard_read_ok) return false;
    std::memcpy(keys_out, keys, sizeof keys);
    return true;
}

// Buttons are 1 and 2. The range is tested first, so another number gives false without indexing
// the array.
bool FakePlatform::mouse_button(int which) { return which >= 1 && which <= 2 && button[which]; }
void FakePlatform::pointer_desktop(int& x, int& y) {
    x = desktop_x;
    y = desktop_y;
}
void FakePlatform::pointer_client(int& x, int& y) {
    x = client_x;
    y = client_y;
}
// Moves the desktop position only; pointer_client keeps giving what the test set.
void FakePlatform::pointer_set(int x, int y) {
    log("pointer_set " + std::to_string(x) + " " + std::to_string(y));
    desktop_x = x;
    desktop_y = y;
}

bool FakePlatform::file_read_all(const std::string& path, std::vector<std::uint8_t>& out,
                                 std::size_t max_size) {
    log("file_read_all " + path);
    if (unreadable.count(path)) return false;
    auto it = files.find(path);
    // A file of exactly max_size bytes still reads: with a limit of 10, 10 bytes pass and 11 fail.
    // out is left alone on failure.
    if (it == files.end() || it->second.size() > max_size) return false;
    out = it->second;
    return true;
}
PlatformFile* FakePlatform::file_create(const std::string& path) {
    log("file_create " + path);
    if (uncreatable.count(path)) return nullptr;
    auto f = std::make_unique<File>();
    f->path = path;
    // The entry is made at once, so a file created but never written shows up as empty.
    written.try_emplace(path);  // an existing file keeps its bytes until replaced
    if (files.count(path) && written[path].empty()) written[path] = files[path];
    // The handle is the File's address under another type, cast back before use. It stays valid as
    // the list grows, since the list holds pointers.
    PlatformFile* handle = reinterpret_cast<PlatformFile*>(f.get());
    open_files_.push_back(std::move(f));
    return handle;
}
bool FakePlatform::file_replace_contents(PlatformFile* file, const std::uint8_t* data,
                                         std::size_t size) {
    // Must be an open handle from file_create: it is used without a check.
    File* f = reinterpret_cast<File*>(file);
    log("file_replace_contents " + f->path + " " + std::to_string(size));
    // A refused write is in the log but leaves the earlier bytes in place.
    if (refused_writes.count(f->path)) return false;
    written[f->path].assign(data, data + size);
    return true;
}
void FakePlatform::file_close(PlatformFile* file) {
    File* f = reinterpret_cast<File*>(file);
    // Logged before the erase, which destroys the File and its path.
    log("file_close " + f->path);
    for (auto it = open_files_.begin(); it != open_files_.end(); ++it)
        if (it->get() == f) {
            open_files_.erase(it);
            // The erase ends the iterator's validity, so the loop must stop here.
            break;
        }
}
bool FakePlatform::user_data_root(std::string& out) {
    if (!has_user_data_root) return false;
    out = user_data;
    return true;
}
char FakePlatform::path_separator() { return separator; }
void FakePlatform::create_directory(const std::string& path) {
    log("create_directory " + path);
    // Records the path without looking for its parent, so unlike on a real disk a missing parent
    // stops nothing.
    directories.insert(path);
}
std::uint64_t FakePlatform::random_seed() { return seed; }

}  // namespace cw::test
