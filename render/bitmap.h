// bitmap.h — the module bitmaps as the renderer holds them, and the BMP files they come from.
//
// A gauge library carries its pictures as BMP resources ("BITMAP"): BITMAPINFOHEADER files,
// uncompressed, 24 bits per pixel or 8 bits with a palette, bottom-up or top-down. The renderer
// turns each into a Cairo ARGB32 surface in which colour (0, 0, 0) is fully transparent and
// every other colour opaque: that is the host's transparency rule for every bitmap (all-black
// button pictures are invisible hot spots, a bezel's black window shows the dial below it).
//
//   std::string why;
//   cairo_surface_t* s = render::decode_bmp(bytes, &why);   // nullptr: `why` says what is wrong
//   ...
//   cairo_surface_destroy(s);
//
// The artwork generator writes its pictures with write_bmp24, the inverse: fully transparent
// pixels become (0, 0, 0), partly covered ones are laid over black, and an opaque pixel that
// would come out as (0, 0, 0) is lifted to (1, 1, 1) so that it stays visible.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace render {

// A decoded BMP as 0x00RRGGBB pixels, top row first.
struct Rgb24 {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Parses a BMP file image. Every field is checked against the bytes given, so a damaged or
// truncated resource is refused, never read past. On failure returns false and says why.
bool parse_bmp(std::span<const std::byte> bytes, Rgb24& out, std::string* why);

// parse_bmp, then an ARGB32 surface with black transparent; nullptr on failure.
cairo_surface_t* decode_bmp(std::span<const std::byte> bytes, std::string* why);

// The 24-bit BMP file image of an ARGB32 surface (premultiplied, as Cairo keeps it).
std::vector<std::byte> encode_bmp24(cairo_surface_t* surface);
bool write_bmp24(cairo_surface_t* surface, const std::filesystem::path& file, std::string* why);

}  // namespace render
