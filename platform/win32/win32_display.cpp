// The DirectDraw 7 display: a back buffer copied into the program's window,
// or an exclusive full-screen flip chain on the platform's own window.
#include <algorithm>
#include <vector>

#include "platform/pixel_format.h"
#include "platform/win32/win32_device.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_shared.h"

namespace cw {

namespace {

using win32::kFullscreenClass;
constexpr DWORD kFullscreenPeriodMs = 1;
constexpr long kLateScanLineMargin = 150;  // mode 2 flips this many lines before the bottom

using DirectDrawCreateExFn = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);

using win32::entry_point;

template <typename Interface>
void release(Interface*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

DDSURFACEDESC2 surface_desc() {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    return desc;
}

}  // namespace

// --- the service --------------------------------------------------------------

bool Win32Platform::start_display_service() {
    if (ddraw_ != nullptr) return true;
    if (ddraw_library_ == nullptr) ddraw_library_ = LoadLibraryA("ddraw.dll");
    if (ddraw_library_ == nullptr) return false;
    FARPROC create = GetProcAddress(ddraw_library_, "DirectDrawCreateEx");
    if (create == nullptr) return false;
    void* object = nullptr;
    if (FAILED(entry_point<DirectDrawCreateExFn>(create)(nullptr, &object, IID_IDirectDraw7,
                                                         nullptr)) ||
        object == nullptr)
        return false;
    ddraw_ = static_cast<IDirectDraw7*>(object);
    // The 3-D service is the Direct3D 7 interface of the same object; without
    // it the display still opens, it only gets no device.
    void* d3d = nullptr;
    if (SUCCEEDED(ddraw_->QueryInterface(IID_IDirect3D7, &d3d)))
        d3d_ = static_cast<IDirect3D7*>(d3d);
    return true;
}

void Win32Platform::stop_display_service() {
    display_close();
    release(d3d_);
    release(ddraw_);
    if (ddraw_library_ != nullptr) FreeLibrary(ddraw_library_);
    ddraw_library_ = nullptr;
}

HWND Win32Platform::display_window() const {
    if (display_ == DisplayKind::fullscreen) return fullscreen_window_;
    return window_;
}

// --- opening ------------------------------------------------------------------

bool Win32Platform::display_open_windowed(int width, int height) {
    display_close();
    if (window_ == nullptr || width <= 0 || height <= 0 || !start_display_service()) return false;
    display_ = DisplayKind::windowed;
    display_width_ = width;
    display_height_ = height;
    if (!create_windowed_surfaces(width, height)) {
        display_close();
        return false;
    }
    frame_limit_ticks_ = counter_frequency_ / kWindowedPresentsPerSecond;
    last_present_ticks_ = counter_now();
    device_ = std::make_unique<Win32Device>(ddraw_, d3d_, back_);
    return true;
}

bool Win32Platform::create_windowed_surfaces(int width, int height) {
    if (FAILED(ddraw_->SetCooperativeLevel(window_, DDSCL_NORMAL))) return false;

    DDSURFACEDESC2 primary = surface_desc();
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (FAILED(ddraw_->CreateSurface(&primary, &front_, nullptr))) return false;

    // The primary is the whole screen; the clipper keeps the copy inside our
    // window's visible part.
    if (FAILED(ddraw_->CreateClipper(0, &clipper_, nullptr)) ||
        FAILED(clipper_->SetHWnd(0, window_)) || FAILED(front_->SetClipper(clipper_)))
        return false;

    DDSURFACEDESC2 back = surface_desc();
    back.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    back.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    back.dwWidth = static_cast<DWORD>(width);
    back.dwHeight = static_cast<DWORD>(height);
    return SUCCEEDED(ddraw_->CreateSurface(&back, &back_, nullptr));
}

bool Win32Platform::display_open_fullscreen(int width, int height, int bits_per_pixel,
                                            const char* title, int vsync_mode, int refresh_rate) {
    display_close();
    if (!start_display_service()) return false;
    register_window_classes();
    if (fullscreen_window_ == nullptr) {
        fullscreen_window_ =
            CreateWindowExA(0, kFullscreenClass, title, WS_POPUP, 0, 0, width > 0 ? width : 1,
                            height > 0 ? height : 1, nullptr, nullptr, instance_, this);
        if (fullscreen_window_ == nullptr) return false;
    }
    SetWindowTextA(fullscreen_window_, title);
    SetWindowPos(fullscreen_window_, nullptr, 0, 0, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);

    display_ = DisplayKind::fullscreen;
    display_width_ = width;
    display_height_ = height;
    display_bits_ = bits_per_pixel;
    vsync_mode_ = vsync_mode;
    refresh_rate_ = refresh_rate;

    ShowCursor(FALSE);
    fullscreen_cursor_hidden_ = true;
    if (width <= 0 || height <= 0 || !create_fullscreen_surfaces()) {
        // Undo it all, so that the message box that follows is seen on the
        // desktop and can be answered with the pointer.
        display_close();
        return false;
    }
    ShowWindow(fullscreen_window_, SW_SHOWMAXIMIZED);
    if (hosting_.cover_other_monitors) cover_other_monitors();
    timeBeginPeriod(kFullscreenPeriodMs);
    fullscreen_period_ = true;
    fullscreen_active_ = true;
    device_ = std::make_unique<Win32Device>(ddraw_, d3d_, back_);
    return true;
}

bool Win32Platform::create_fullscreen_surfaces() {
    if (FAILED(ddraw_->SetCooperativeLevel(fullscreen_window_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)))
        return false;
    exclusive_ = true;
    if (FAILED(ddraw_->SetDisplayMode(
            static_cast<DWORD>(display_width_), static_cast<DWORD>(display_height_),
            static_cast<DWORD>(display_bits_), static_cast<DWORD>(refresh_rate_), 0)))
        return false;

    DDSURFACEDESC2 primary = surface_desc();
    primary.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    primary.ddsCaps.dwCaps =
        DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    primary.dwBackBufferCount = 1;
    if (FAILED(ddraw_->CreateSurface(&primary, &front_, nullptr))) return false;

    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    return SUCCEEDED(front_->GetAttachedSurface(&caps, &back_));
}

namespace {

struct ModeList {
    DWORD bits;
    std::vector<DisplayModeSize>* sizes;
};

HRESULT WINAPI note_mode(DDSURFACEDESC2* desc, void* context) {
    auto* list = static_cast<ModeList*>(context);
    if (desc != nullptr && desc->ddpfPixelFormat.dwRGBBitCount == list->bits)
        list->sizes->push_back({static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight)});
    return DDENUMRET_OK;
}

}  // namespace

std::vector<DisplayModeSize> Win32Platform::fullscreen_modes(int bits_per_pixel) {
    std::vector<DisplayModeSize> sizes;
    if (!start_display_service()) return sizes;
    // Refresh rates make repeats of the same size: one entry each.
    ModeList list{static_cast<DWORD>(bits_per_pixel), &sizes};
    ddraw_->EnumDisplayModes(0, nullptr, &list, &note_mode);
    std::sort(sizes.begin(), sizes.end(), [](const DisplayModeSize& a, const DisplayModeSize& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

// --- closing ------------------------------------------------------------------

Device* Win32Platform::display_device() { return device_.get(); }

void Win32Platform::display_close() {
    // The 3-D device first, then every texture the display holds.
    device_.reset();
    if (display_ == DisplayKind::none) return;
    HWND hwnd = display_window();
    if (ddraw_ != nullptr) {
        if (exclusive_) ddraw_->RestoreDisplayMode();
        ddraw_->SetCooperativeLevel(hwnd, DDSCL_NORMAL);
    }
    exclusive_ = false;
    release_surfaces();
    if (display_ == DisplayKind::fullscreen) {
        if (fullscreen_period_) timeEndPeriod(kFullscreenPeriodMs);
        fullscreen_period_ = false;
        if (fullscreen_cursor_hidden_) ShowCursor(TRUE);
        fullscreen_cursor_hidden_ = false;
        if (fullscreen_window_ != nullptr) ShowWindow(fullscreen_window_, SW_HIDE);
        uncover_monitors();
        fullscreen_active_ = false;
    } else {
        frame_limit_ticks_ = 0;
    }
    display_ = DisplayKind::none;
    display_width_ = display_height_ = 0;
}

void Win32Platform::release_surfaces() {
    // The back buffer of a flip chain is a reference taken from the primary:
    // it goes first, then the primary takes the rest of the chain with it.
    release(back_);
    if (front_ != nullptr && clipper_ != nullptr) front_->SetClipper(nullptr);
    release(clipper_);
    release(front_);
}

// --- clearing and presenting --------------------------------------------------

void Win32Platform::display_clear(std::uint32_t rgb) {
    if (back_ == nullptr) return;
    // A colour fill takes the surface's own pixel value; the program only
    // ever clears to black, which is 0 in every RGB format, and any other
    // colour is packed into the surface's masks.
    DDSURFACEDESC2 desc = surface_desc();
    DWORD fill = 0;
    if (rgb != 0 && SUCCEEDED(back_->GetSurfaceDesc(&desc))) {
        const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
        fill = pack_rgb(rgb, PixelFormat{static_cast<int>(pf.dwRGBBitCount), pf.dwRBitMask,
                                         pf.dwGBitMask, pf.dwBBitMask, 0});
    }
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = fill;
    back_->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

void Win32Platform::display_present() {
    if (display_ == DisplayKind::windowed)
        present_windowed();
    else if (display_ == DisplayKind::fullscreen)
        present_fullscreen();
}

void Win32Platform::wait_for_scan_line(long line, bool sleep_between_polls,
                                       std::uint64_t give_up_ticks) {
    // A display that reports a scan line that never gets there must not hang
    // the program: the wait gives up after a few refreshes' worth of time.
    const std::uint64_t start = counter_now();
    for (;;) {
        DWORD scan_line = 0;
        if (FAILED(ddraw_->GetScanLine(&scan_line))) return;
        if (static_cast<long>(scan_line) >= line) return;
        if (give_up_ticks != 0 && counter_now() - start > give_up_ticks) return;
        if (sleep_between_polls) Sleep(1);
    }
}

void Win32Platform::present_windowed() {
    if (front_ == nullptr || back_ == nullptr) return;
    // At most 61 pictures a second: busy-wait on the counter, since a sleep
    // would overshoot by a whole timer tick.
    while (counter_now() - last_present_ticks_ <= frame_limit_ticks_) {
    }

    if (hosting_.parent != nullptr) {
        present_into_child();
        last_present_ticks_ = counter_now();
        return;
    }

    // The picture's rectangle on the screen, as it is now: the window may
    // have been moved since the last frame.
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    RECT target{origin.x, origin.y, origin.x + display_width_, origin.y + display_height_};

    // Copy once the beam has passed the picture's bottom edge (or the
    // screen's, when the window hangs out of it), so the copy does not tear.
    const long screen_height = GetSystemMetrics(SM_CYSCREEN);
    wait_for_scan_line(std::min<long>(target.bottom, screen_height), false,
                       counter_frequency_ / 20);

    HRESULT result = front_->Blt(&target, back_, nullptr, DDBLT_WAIT, nullptr);
    if (result == DDERR_SURFACELOST) {
        // Another program took the display: get the memory back; the next
        // frame draws into it again.
        ddraw_->RestoreAllSurfaces();
    }
    last_present_ticks_ = counter_now();
}

void Win32Platform::present_into_child() {
    // A child of another program's window: the picture goes onto the
    // screen through GDI, piece by piece of what the clipper says is visible
    // of our window. Under Wine neither the copy to the primary surface nor
    // a window DC reaches a window whose top level belongs to another
    // process; the screen's DC does, and the clip list keeps it to our
    // window as the primary's copy would be.
    DWORD size = 0;
    if (FAILED(clipper_->GetClipList(nullptr, nullptr, &size)) || size < sizeof(RGNDATAHEADER))
        return;
    std::vector<std::uint8_t> clip(size);
    auto* region = reinterpret_cast<RGNDATA*>(clip.data());
    if (FAILED(clipper_->GetClipList(nullptr, region, &size))) return;
    const std::size_t count =
        std::min<std::size_t>(region->rdh.nCount, (size - sizeof(RGNDATAHEADER)) / sizeof(RECT));
    const auto* pieces = reinterpret_cast<const RECT*>(region->Buffer);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    HDC source = nullptr;
    const HRESULT result = back_->GetDC(&source);
    if (result == DDERR_SURFACELOST) ddraw_->RestoreAllSurfaces();
    if (FAILED(result)) return;
    if (HDC screen = GetDC(nullptr); screen != nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            const RECT& r = pieces[i];
            BitBlt(screen, r.left, r.top, r.right - r.left, r.bottom - r.top, source,
                   r.left - origin.x, r.top - origin.y, SRCCOPY);
        }
        ReleaseDC(nullptr, screen);
    }
    back_->ReleaseDC(source);
}

void Win32Platform::present_fullscreen() {
    // In full screen nobody else drains the thread's messages.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (display_ != DisplayKind::fullscreen || !fullscreen_active_ || front_ == nullptr) return;
    flip_fullscreen();
}

void Win32Platform::flip_fullscreen() {
    HRESULT result;
    switch (vsync_mode_) {
        case 0:
            result = front_->Flip(nullptr, DDFLIP_NOVSYNC);
            break;
        case 2: {
            // Late in the frame, at raised priority so the wake-up is on
            // time, then at once: less latency than waiting for the blank.
            HANDLE thread = GetCurrentThread();
            const int priority = GetThreadPriority(thread);
            SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
            wait_for_scan_line(display_height_ - kLateScanLineMargin, true,
                               counter_frequency_ / 10);
            SetThreadPriority(thread, priority);
            result = front_->Flip(nullptr, DDFLIP_NOVSYNC);
            break;
        }
        default:
            // 1, and any value the settings do not define: the plain flip at
            // the vertical blank.
            result = front_->Flip(nullptr, DDFLIP_WAIT);
            break;
    }
    if (result == DDERR_SURFACELOST) restore_fullscreen();
}

void Win32Platform::restore_fullscreen() {
    ddraw_->SetCooperativeLevel(fullscreen_window_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    ddraw_->SetDisplayMode(static_cast<DWORD>(display_width_), static_cast<DWORD>(display_height_),
                           static_cast<DWORD>(display_bits_), static_cast<DWORD>(refresh_rate_), 0);
    ddraw_->RestoreAllSurfaces();
    ShowWindow(fullscreen_window_, SW_SHOWMAXIMIZED);
}

// --- activity -----------------------------------------------------------------

bool Win32Platform::display_is_active() {
    if (display_ == DisplayKind::fullscreen) return fullscreen_active_;
    if (display_ == DisplayKind::windowed) return window_is_foreground();
    return false;
}

void Win32Platform::display_send_minimise() {
    HWND hwnd = display_window();
    if (hwnd != nullptr) SendMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

}  // namespace cw
