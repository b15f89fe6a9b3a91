/*
 * Ties each slot number to a picture and to the limits that picture has to meet. The table pairs a
 * name with a generator function, and a slot is simply the row's position, counted from 0. The
 * slot functions below repeat those positions as bare numbers, so moving or inserting a row means
 * updating them as well.
 */
#include "designs.h"
#include "generators.h"

namespace artgen {
namespace {

// Slots 7 and 17 show the same picture on purpose: the catalogue has two
// entries for it.
const std::array<Design, kArtCount> kCatalogue = {{
    {"lattice of brass", brass_lattice},
    {"night mille-fleurs", night_meadow},
    {"honeycomb", honeycomb},
    {"rose window", stained_glass},
    {"blue wave scales", seigaiha},
    {"iron rings", chainmail},
    {"fallen leaves", autumn_leaves},
    {"bubble float", bubbles},
    {"green man's border", vine_scroll},
    {"highland sett", tartan},
    {"carved screen", mashrabiya},
    {"northern lights", aurora},
    {"molten plasma", plasma},
    {"tumbling blocks", tumbling_blocks},
    {"copper traces", circuit},
    {"hedge maze", maze_garden},
    {"roman pavement", mosaic},
    {"bubble float", bubbles},
    {"evening clouds", clouds},
    {"medallion carpet", carpet},
    {"overgrown wall", ruined_brick},
    {"kelp forest", kelp_forest},
    {"peacock train", peacock},
    {"verde antico", marble},
    {"great waves", ocean_waves},
    {"tulle rosettes", rosette_lace},
    {"chevron floor", chevron_parquet},
    {"fern bank", fern_fronds},
    {"canopy at noon", canopy},
    {"deep field", nebula},
    {"patchwork", quilt},
    {"survey sheet", topographic},
    {"gilded fans", deco_fans},
    {"river pebbles", pebbles},
    {"ivory strapwork", star_stencil},
    {"gilt meander", gold_truchet},
    {"teal interference", teal_moire},
    {"frost flowers", snowflakes},
    {"iron lyres", wrought_iron},
    {"ember field", ember_field},
    {"star chart", stars_moons},
    {"rush matting", basket_weave},
}};

}  // namespace

const std::array<Design, kArtCount>& catalogue() { return kCatalogue; }

bool slot_is_opaque(int slot) {
    // For example, slot 39 is ember_field, whose palette has no magenta entry. A slot not listed
    // here, even one past the table, counts as keyed.
    for (int s : {9, 11, 12, 13, 19, 21, 23, 24, 26, 28, 29, 30, 39})
        if (s == slot) return true;
    return false;
}

// Slots 34 to 36 get 2 both here and in slot_max_colours, and slot 37 gets 4 in both, so their
// count is exact; the others may range from 6 to 16.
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
