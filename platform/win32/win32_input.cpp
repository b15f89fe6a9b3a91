// The DirectInput 7 system keyboard, loaded at run time.
#include <cstring>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_shared.h"

namespace cw {

namespace {

using DirectInputCreateExFn = HRESULT(WINAPI*)(HINSTANCE, DWORD, REFIID, void**, IUnknown*);

constexpr DWORD kDirectInputVersion = 0x0700;
// Non-exclusive and only while in front, so the keyboard stays the
// system's too; the Windows key does nothing while the program is in front.
constexpr DWORD kKeyboardCooperation = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY;

using win32::entry_point;

}  // namespace

bool Win32Platform::keyboard_setup() {
    stop_keyboard_service();
    dinput_library_ = LoadLibraryA("dinput.dll");
    if (dinput_library_ == nullptr) return false;
    FARPROC create = GetProcAddress(dinput_library_, "DirectInputCreateEx");
    void* object = nullptr;
    if (create == nullptr ||
        FAILED(entry_point<DirectInputCreateExFn>(create)(instance_, kDirectInputVersion,
                                                          IID_IDirectInput7A, &object, nullptr)) ||
        object == nullptr) {
        stop_keyboard_service();
        return false;
    }
    dinput_ = static_cast<IDirectInput7A*>(object);
    void* device = nullptr;
    if (FAILED(dinput_->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7A, &device,
                                       nullptr)) ||
        device == nullptr) {
        stop_keyboard_service();
        return false;
    }
    keyboard_ = static_cast<IDirectInputDevice7A*>(device);
    // The standard keyboard format: 256 one-byte key objects, each at the
    // offset of its scan code.
    if (FAILED(keyboard_->SetDataFormat(&c_dfDIKeyboard))) {
        stop_keyboard_service();
        return false;
    }
    return true;
}

void Win32Platform::keyboard_acquire() {
    if (keyboard_ == nullptr) return;
    keyboard_->SetCooperativeLevel(display_window(), kKeyboardCooperation);
    keyboard_->Acquire();
}

bool Win32Platform::keyboard_read(std::uint8_t (&keys)[256]) {
    if (keyboard_ == nullptr) return false;
    if (FAILED(keyboard_->GetDeviceState(sizeof keys, keys))) {
        // Lost to another window or to a display switch: the next acquire
        // belongs to the window of the display then current.
        keyboard_->Unacquire();
        std::memset(keys, 0, sizeof keys);
        return false;
    }
    return true;
}

void Win32Platform::stop_keyboard_service() {
    if (keyboard_ != nullptr) {
        keyboard_->Unacquire();
        keyboard_->Release();
    }
    keyboard_ = nullptr;
    if (dinput_ != nullptr) dinput_->Release();
    dinput_ = nullptr;
    if (dinput_library_ != nullptr) FreeLibrary(dinput_library_);
    dinput_library_ = nullptr;
}

}  // namespace cw
