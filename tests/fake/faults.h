// Faults a test scripts, with one meaning wherever they act: in the
// recording fake, and in FaultyPlatform around any real platform. Knobs may
// be changed at any time; counts start at the first attempt of each kind.
#pragma once

#include <functional>

namespace cw::test {

struct Faults {
    // --- display opens ----------------------------------------------------------
    bool windowed_open_fails = false;    // every windowed display open fails
    bool fullscreen_open_fails = false;  // every full-screen display open fails
    int open_fails_at = 0;               // > 0: the k-th open of either kind fails
    int windowed_open_fails_at = 0;      // > 0: the k-th windowed open fails
    int fullscreen_open_fails_at = 0;    // > 0: the k-th full-screen open fails
    int opens_before_all_fail = -1;      // >= 0: every open after this many fails
    // Full-screen modes the display refuses (true = refused).
    std::function<bool(int width, int height)> fullscreen_mode_refused;

    // --- device -----------------------------------------------------------------
    bool begin_scene_fails = false;

    // --- textures ---------------------------------------------------------------
    bool texture_create_fails = false;
    int texture_create_fails_every = 0;  // > 0: every N-th creation attempt fails
    std::function<bool(int number)> texture_create_refused;  // true = this number fails
    bool texture_lock_fails = false;
    int texture_lock_fails_every = 0;  // > 0: every N-th lock attempt fails

    // --- the decisions, which count the attempts ----------------------------------
    bool display_open_refused(bool windowed, int width, int height) {
        const int nth = ++opens_;
        const int nth_of_kind = windowed ? ++windowed_opens_ : ++fullscreen_opens_;
        if (opens_before_all_fail >= 0 && nth > opens_before_all_fail) return true;
        if (nth == open_fails_at) return true;
        if (windowed) return windowed_open_fails || nth_of_kind == windowed_open_fails_at;
        return fullscreen_open_fails || nth_of_kind == fullscreen_open_fails_at ||
               (fullscreen_mode_refused && fullscreen_mode_refused(width, height));
    }
    bool texture_create_refused_now(int number) {
        const int nth = ++texture_creates_;
        return texture_create_fails ||
               (texture_create_fails_every > 0 && nth % texture_create_fails_every == 0) ||
               (texture_create_refused && texture_create_refused(number));
    }
    bool texture_lock_refused_now() {
        const int nth = ++texture_locks_;
        return texture_lock_fails ||
               (texture_lock_fails_every > 0 && nth % texture_lock_fails_every == 0);
    }

private:
    int opens_ = 0, windowed_opens_ = 0, fullscreen_opens_ = 0;
    int texture_creates_ = 0, texture_locks_ = 0;
};

}  // namespace cw::test
