// png.cpp — ARGB32 (premultiplied, native byte order) to PNG with libpng.
//
// Cairo's own PNG writer uses the default deflate level and tries every filter on every row,
// which makes encoding most of the cost of a frame in which many gauges moved, and most of
// orvik-render's run; the fastest level with the Sub filter gives files a little larger in a
// fraction of the time. The colours are taken out of premultiplied form as Cairo does, so the
// file decodes to the same colours and alphas.
#include "render/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace render {
namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void no_flush(png_structp) {}

uint8_t unpremultiply(uint32_t channel, uint32_t alpha) {
  return static_cast<uint8_t>((channel * 255 + alpha / 2) / alpha);
}

}  // namespace

std::string encode_png(cairo_surface_t* image) {
  if (image == nullptr || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) return {};
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* pixels = cairo_image_surface_get_data(image);
  if (pixels == nullptr || width <= 0 || height <= 0) return {};

  // A picture with no see-through pixel is written as RGB, as Cairo's own writer does: it reads
  // back as the same opaque picture.
  bool opaque = true;
  for (int y = 0; opaque && y < height; ++y) {
    const auto* source = reinterpret_cast<const uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) opaque = opaque && source[x] >= 0xff000000u;
  }
  const std::size_t channels = opaque ? 3 : 4;

  std::string out;
  std::vector<uint8_t> row(static_cast<std::size_t>(width) * channels);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  // libpng reports errors by jumping back here; nothing below owns resources of its own.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const auto* source = reinterpret_cast<const uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    if (opaque) {
      for (int x = 0; x < width; ++x) {
        uint8_t* d = &row[static_cast<std::size_t>(x) * 3];
        d[0] = static_cast<uint8_t>(source[x] >> 16);
        d[1] = static_cast<uint8_t>(source[x] >> 8);
        d[2] = static_cast<uint8_t>(source[x]);
      }
      png_write_row(png, row.data());
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const uint32_t p = source[x];
      const uint32_t a = p >> 24;
      uint8_t* d = &row[static_cast<std::size_t>(x) * 4];
      if (a == 0) {
        d[0] = d[1] = d[2] = d[3] = 0;
      } else if (a == 255) {  // opaque: the colour as it is
        d[0] = static_cast<uint8_t>(p >> 16);
        d[1] = static_cast<uint8_t>(p >> 8);
        d[2] = static_cast<uint8_t>(p);
        d[3] = 255;
      } else {
        d[0] = unpremultiply((p >> 16) & 0xff, a);
        d[1] = unpremultiply((p >> 8) & 0xff, a);
        d[2] = unpremultiply(p & 0xff, a);
        d[3] = static_cast<uint8_t>(a);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace render
