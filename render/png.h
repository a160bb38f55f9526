// png.h — a picture of the renderer as PNG bytes, encoded for speed: orvik-serve sends the page a
// new picture of every gauge that changed, up to eighteen times a second, and orvik-render
// writes the panel's pictures with it (write_png, renderer.h).
#pragma once

#include <cairo.h>

#include <string>

namespace render {

// The ARGB32 image as an 8-bit RGBA PNG, RGB when no pixel is see-through (fastest deflate
// level, Sub filter); empty if it cannot be encoded. Decoded, it gives back the colours and
// alphas Cairo's own PNG writer stores.
std::string encode_png(cairo_surface_t* image);

}  // namespace render
