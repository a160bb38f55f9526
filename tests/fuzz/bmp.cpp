// The BMP reader of the module bitmaps under any bytes. A picture it reads has a size inside
// the reader's limits and one 24-bit colour per pixel; drawn as the renderer draws it and
// written back as the artwork generator writes its pictures, it reads back pixel for pixel.
// A picture it refuses comes with the reason.
#include <cstddef>
#include <span>
#include <string>

#include "render/bitmap.h"
#include "tests/fuzz/fuzz_check.h"

FUZZ_TARGET(const uint8_t* data, size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  render::Rgb24 picture;
  std::string why;
  if (!render::parse_bmp(bytes, picture, &why)) {
    FUZZ_CHECK(!why.empty(), "a refused BMP without a reason");
    FUZZ_CHECK(render::decode_bmp(bytes, nullptr) == nullptr, "decoded what parse refused");
    return 0;
  }
  FUZZ_CHECK(picture.width >= 1 && picture.width <= 8192 && picture.height >= 1 &&
                 picture.height <= 8192,
             "size %d x %d", picture.width, picture.height);
  FUZZ_CHECK(picture.pixels.size() == static_cast<size_t>(picture.width) * picture.height,
             "%zu pixels for %d x %d", picture.pixels.size(), picture.width, picture.height);
  for (const uint32_t pixel : picture.pixels)
    FUZZ_CHECK(pixel <= 0xffffffu, "pixel 0x%08x has more than 24 bits", pixel);

  cairo_surface_t* surface = render::decode_bmp(bytes, &why);
  FUZZ_CHECK(surface != nullptr, "parsed but not decoded: %s", why.c_str());
  const std::vector<std::byte> written = render::encode_bmp24(surface);
  cairo_surface_destroy(surface);
  render::Rgb24 again;
  FUZZ_CHECK(render::parse_bmp(written, again, &why), "its own BMP refused: %s", why.c_str());
  FUZZ_CHECK(again.width == picture.width && again.height == picture.height,
             "written back as %d x %d", again.width, again.height);
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    FUZZ_CHECK(again.pixels[i] == picture.pixels[i], "pixel %zu: 0x%06x written back as 0x%06x",
               i, picture.pixels[i], again.pixels[i]);
  return 0;
}
