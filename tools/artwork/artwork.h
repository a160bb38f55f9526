// artwork.h — the artwork generator's recipe table: bitmap id → how to draw it.
//
// Every bitmap of a gauge library is drawn at build time by a recipe. A recipe names its
// library and bitmap id, gives the picture's size and a drawing function. Recipes live in one
// file per instrument family (air_data.cpp, window_buttons.cpp, ...), each holding a table of
// recipes and one RecipeBook that puts the table on the shelf:
//
//   const artwork::Recipe AIR_DATA[] = {
//       {1010, 300, 300, airspeed_dial, "airspeed dial, knots 60 to 300"},
//       ...
//   };
//   const artwork::RecipeBook air_data_book("Orvik_Instr", "air data", AIR_DATA);
//
// and the file is added to tools/artwork.cmake. A drawing function gets a Cairo context on a
// transparent picture of the recipe's size and the Context: the gauges of the library as the
// stand-in host installed them, so that a dial face puts its graduations where the gauge's
// own calibration points its needle (Context::needle, then parts.h's Scale).
//
// Pictures are flattened to 24 bits on writing: what is left transparent becomes (0, 0, 0),
// the host's transparent colour, so a bezel's window or a button's hot spot is simply not
// painted.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/panel_host.h"

namespace artwork {

// The library being drawn, as the host installed it (one instance of every gauge).
struct Context {
  const host::Module& module;
  std::vector<host::Gauge*> gauges;

  const host::Gauge& gauge(const char* name) const;
  // The element of gauge `name` that shows bitmap `id` (of the given kind); exits with an error
  // naming the gauge and id when there is none, so a recipe cannot draw from data that is gone.
  const GaugeElement& element(const char* name, int32_t id, uint32_t kind) const;
  const NeedleElement& needle(const char* name, int32_t id) const;
};

struct Recipe {
  int32_t id;
  int width;
  int height;
  void (*draw)(cairo_t* cr, const Context& context);
  const char* what;
};

// A table of recipes of one library and family; constructing it puts it on the shelf.
struct RecipeBook {
  RecipeBook(const char* library, const char* family, std::span<const Recipe> recipes);
  const char* library;
  const char* family;
  std::span<const Recipe> recipes;
};

// Every book on the shelf, in no particular order.
const std::vector<const RecipeBook*>& shelf();

}  // namespace artwork
