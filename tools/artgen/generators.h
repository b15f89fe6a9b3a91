// The generator of each picture; the catalogue (catalogue.cpp) puts them in
// slot order. Each sets its own palette (magenta first in keyed pictures).
#pragma once

#include "common.h"

namespace artgen {

// designs_grilles.cpp: metal, wood and thread
void brass_lattice(Image& im);
void chainmail(Image& im);
void mashrabiya(Image& im);
void rosette_lace(Image& im);
void star_stencil(Image& im);
void gold_truchet(Image& im);
void teal_moire(Image& im);
void wrought_iron(Image& im);
void basket_weave(Image& im);

// designs_flora.cpp: things that grow
void night_meadow(Image& im);
void autumn_leaves(Image& im);
void vine_scroll(Image& im);
void maze_garden(Image& im);
void kelp_forest(Image& im);
void fern_fronds(Image& im);
void canopy(Image& im);

// designs_cells.cpp: cells, stones and tiles
void honeycomb(Image& im);
void stained_glass(Image& im);
void circuit(Image& im);
void mosaic(Image& im);
void ruined_brick(Image& im);
void pebbles(Image& im);
void ember_field(Image& im);

// designs_fields.cpp: waves, skies and scattered things
void seigaiha(Image& im);
void bubbles(Image& im);
void clouds(Image& im);
void peacock(Image& im);
void topographic(Image& im);
void deco_fans(Image& im);
void snowflakes(Image& im);
void stars_moons(Image& im);
void aurora(Image& im);
void plasma(Image& im);
void marble(Image& im);
void ocean_waves(Image& im);
void nebula(Image& im);

// designs_textiles.cpp: woven and pieced surfaces
void tartan(Image& im);
void tumbling_blocks(Image& im);
void carpet(Image& im);
void chevron_parquet(Image& im);
void quilt(Image& im);

}  // namespace artgen
