// The whole program state: one plain struct per owner, held in one object.
// A fresh Program is the zeroed state the program starts from, so every test
// begins with `Program program{&platform};`.
#pragma once

#include "art/art_state.h"
#include "art/catalogue_state.h"
#include "config/config_state.h"
#include "input/input_state.h"
#include "platform/platform.h"
#include "render/renderer_state.h"
#include "shell/host.h"
#include "shell/shell_state.h"

namespace cw {

struct Program {
    explicit Program(Platform* platform_) : platform(platform_) {}
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Platform* platform;
    HostOptions host{};  // set by the entry point before the program starts
    ShellState shell{};
    DisplayState display{};
    ConfigState config{};
    CatalogueState catalogue{};
    ArtState art{};
    RendererState render{};
    InputState input{};
};

}  // namespace cw
