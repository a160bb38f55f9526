// png.h — a picture of the renderer as PNG bytes, encoded for speed: the page is sent a new
// picture of every gauge that changed, up to eighteen times a second.
#pragma once

#include <cairo.h>

#include <string>

namespace serve {

// The ARGB32 image as an 8-bit RGBA PNG (fastest deflate level); empty if it cannot be
// encoded.
std::string encode_png(cairo_surface_t* image);

}  // namespace serve
