// Everything made from the finished pictures: the contact sheet, the icons
// and the viewing-window previews used to judge the art as it is shown.
#pragma once

#include <string>
#include <vector>

#include "common.h"

namespace artgen {

bool write_contact_sheet(const std::string& path, const std::vector<Image>& images);
// chromaweave.png (256 pixels), chromaweave-N.png at the smaller sizes of
// the hicolor theme, and chromaweave.ico.
bool write_icons(const std::string& dir, const std::vector<Image>& images);
// Three windows of one slot: 320 x 176 source pixels magnified 3.2 times
// with point sampling, magenta as a checkerboard.
bool write_windows(const std::string& dir, int slot, const Image& image);
// Frames of several slots blended the way the program layers them.
bool write_mixes(const std::string& dir, const std::vector<Image>& images);

}  // namespace artgen
