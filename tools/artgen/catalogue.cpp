#include "designs.h"

namespace artgen {
namespace {

// First-pass pictures: hard-edged noise bands, so the program has a valid
// art set to build against while the real designs are drawn.
template <int Slot>
void first_pass(Image& im) {
  const bool opaque = slot_is_opaque(Slot);
  const int colours = slot_max_colours(Slot) == 16 ? 8 : slot_max_colours(Slot);
  const u32 seed = static_cast<u32>(Slot == 17 ? 7 : Slot) * 977u + 13u;
  std::vector<u32> pal;
  if (!opaque) pal.push_back(kMagentaHex);
  while (static_cast<int>(pal.size()) < colours) {
    const u32 k = static_cast<u32>(pal.size());
    pal.push_back(((hash(seed, k) & 0x7F7F7F) + 0x202020) | 0x101010);
  }
  im.pal.clear();
  for (u32 c : pal) im.pal.push_back(rgb(c));
  const int first = opaque ? 0 : 1, n = colours - first;
  im.each([&](int x, int y) {
    const int v = fbm_px(x, y, 128, 5, seed);
    const int band = (v >> 11) & 7;
    if (!opaque && band < 2) return 0;
    return first + dither(v * 3 % 65536, n, x, y);
  });
  // Make sure every entry shows up at least once.
  for (int i = 0; i < colours; ++i) im.at(i, 0) = static_cast<u8>(i);
}

template <int... S>
constexpr std::array<Design, kArtCount> table(std::integer_sequence<int, S...>) {
  return {{{"first pass", &first_pass<S>}...}};
}

const std::array<Design, kArtCount> kCatalogue = table(std::make_integer_sequence<int, kArtCount>{});

}  // namespace

const std::array<Design, kArtCount>& catalogue() { return kCatalogue; }

bool slot_is_opaque(int slot) {
  for (int s : {9, 11, 12, 13, 19, 21, 23, 24, 26, 28, 29, 30, 39})
    if (s == slot) return true;
  return false;
}

int slot_min_colours(int slot) {
  if (slot >= 34 && slot <= 36) return 2;
  if (slot == 37) return 4;
  return 6;
}

int slot_max_colours(int slot) {
  if (slot >= 34 && slot <= 36) return 2;
  if (slot == 37) return 4;
  return 16;
}

}  // namespace artgen
