// Which device the desktop platform picks: CHROMAWEAVE_DEVICE's values, and
// the GL renderers that rasterise on the CPU.
#include "platform/desktop/device_choice.h"

#include <gtest/gtest.h>

namespace cw::desktop {
namespace {

// Runs two tables of strings through the functions that choose a device: device_preference accepts
// its words only when they match exactly, letting null, other casing or a trailing space fall back
// to automatic, and is_cpu_rasteriser looks for software renderers in the names drivers report.
TEST(DeviceChoice, PreferenceNamesOnlyTheTwoValues) {
    const struct {
        const char* value;
        DevicePreference expected;
    } cases[] = {
        {nullptr, DevicePreference::automatic}, {"", DevicePreference::automatic},
        {"gl", DevicePreference::gl},           {"software", DevicePreference::software},
        {"GL", DevicePreference::automatic},    {"gl ", DevicePreference::automatic},
        {"soft", DevicePreference::automatic},  {"opengl", DevicePreference::automatic},
        {"auto", DevicePreference::automatic},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device_preference(c.value), c.expected) << (c.value ? c.value : "(unset)");
}

TEST(DeviceChoice, CpuRasterisersAreToldFromHardware) {
    // The telling words may sit deep inside a name, as where zink or ANGLE wraps a CPU renderer.
    // The false rows guard against matching too loosely: the first Radeon row mentions LLVM 15.0.6
    // just as llvmpipe does, and the NVIDIA ANGLE row shares its Direct3D11 wording with the Basic
    // Render Driver one. A null or empty name is not taken for a CPU renderer.
    const struct {
        const char* renderer;
        bool cpu;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
        {"GDI Generic", true},
        {"Apple Software Renderer", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)",
         true},
        {"ANGLE (Microsoft, Microsoft Basic Render Driver Direct3D11 vs_5_0 ps_5_0, D3D11)", true},
        {"ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 Direct3D11 vs_5_0 ps_5_0, D3D11)", false},
        {"WebKit WebGL", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (AMD Radeon RX 6600)", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_cpu_rasteriser(c.renderer), c.cpu) << (c.renderer ? c.renderer : "(null)");
}

}  // namespace
}  // namespace cw::desktop
