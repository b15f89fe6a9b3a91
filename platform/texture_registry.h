// The textures of one display, by texture number and by handle: the one
// registry every device keeps its surfaces in.
//
// A handle names a slot and the generation the slot had when the texture
// was registered. Releasing a texture moves its slot's generation on and
// puts the slot up for the next texture, so a handle kept past the release
// finds nothing (and is counted), never the texture that took the slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/device.h"

namespace cw {

template <typename Surface>
class TextureRegistry {
public:
    // Registers `surface` under `number`; whatever was registered there must
    // have been taken out first.
    TextureHandle add(int number, Surface surface) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        slot.number = number;
        slot.surface.emplace(std::move(surface));
        numbers_[number] = index;
        return TextureHandle{index + 1, slot.generation};
    }

    // The surface a handle names; null for the zero handle, and null (and
    // counted as a stale use) for one whose texture was released.
    Surface* find(TextureHandle handle) {
        if (!handle) return nullptr;
        const std::uint32_t index = handle.slot - 1;
        Slot* slot = index < slots_.size() ? slots_.data() + index : nullptr;
        if (slot == nullptr || slot->generation != handle.generation || !slot->surface) {
            ++stale_uses_;
            return nullptr;
        }
        return &*slot->surface;
    }

    // The surface registered under `number`, null when none.
    Surface* at(int number) {
        auto it = numbers_.find(number);
        return it == numbers_.end() ? nullptr : &*slots_[it->second].surface;
    }
    const Surface* at(int number) const {
        auto it = numbers_.find(number);
        return it == numbers_.end() ? nullptr : &*slots_[it->second].surface;
    }

    // Takes the texture under `number` out, handing its surface back.
    std::optional<Surface> remove(int number) {
        auto it = numbers_.find(number);
        if (it == numbers_.end()) return std::nullopt;
        const std::uint32_t index = it->second;
        numbers_.erase(it);
        Slot& slot = slots_[index];
        std::optional<Surface> out = std::move(slot.surface);
        slot.surface.reset();
        // Zero stays the mark of no texture, also after the count wraps.
        if (++slot.generation == 0) slot.generation = 1;
        free_.push_back(index);
        return out;
    }

    // Takes out the texture with the lowest number, if any.
    std::optional<Surface> remove_first() {
        if (numbers_.empty()) return std::nullopt;
        return remove(numbers_.begin()->first);
    }

    std::size_t size() const { return numbers_.size(); }
    bool empty() const { return numbers_.empty(); }
    int stale_uses() const { return stale_uses_; }

private:
    struct Slot {
        std::uint32_t generation = 1;
        int number = 0;
        std::optional<Surface> surface;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::map<int, std::uint32_t> numbers_;  // texture number -> slot index
    int stale_uses_ = 0;
};

}  // namespace cw
