// bitmap.cpp — BMP resources to Cairo surfaces and back.
#include "render/bitmap.h"

#include <cstring>
#include <fstream>

namespace render {
namespace {

// Turns BMP file bytes into Cairo image surfaces and surfaces back into 24-bit BMP bytes. Decoding
// has two steps: parse_bmp checks the headers against the byte count and unpacks the rows into an
// Rgb24, then decode_bmp copies that into an ARGB32 surface where the value 0 stays transparent.
// Encoding builds the whole file image in memory before write_bmp24 puts it on disk. Header fields
// are read and written one byte at a time, low byte first, so the machine's own byte order and
// alignment do not matter. Failures come back as false or null, with the reason in `why`.
uint32_t le32(const std::byte* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const std::byte* p) {
  return static_cast<uint16_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8);
}
void put32(std::vector<std::byte>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::byte>(x >> (8 * i)));
}
void put16(std::vector<std::byte>& v, uint16_t x) {
  v.push_back(static_cast<std::byte>(x));
  v.push_back(static_cast<std::byte>(x >> 8));
}

// Always false, so a check can report and leave in one return statement; a null `why` drops the
// text.
bool fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

constexpr uint32_t FILE_HEADER = 14;
constexpr uint32_t INFO_HEADER = 40;
constexpr int32_t MAX_SIDE = 8192;  // larger than any panel picture; refuses absurd headers

}  // namespace

bool parse_bmp(std::span<const std::byte> bytes, Rgb24& out, std::string* why) {
  const std::size_t size = bytes.size();
  const std::byte* b = bytes.data();
  // This check covers the fixed header reads below: the furthest, the colour count at offset 46,
  // ends at byte 50 of the 54.
  if (size < FILE_HEADER + INFO_HEADER) return fail(why, "shorter than a BMP header");
  if (b[0] != std::byte{'B'} || b[1] != std::byte{'M'}) return fail(why, "not a BMP (no 'BM')");
  const uint32_t data_offset = le32(b + 10);
  const uint32_t info_size = le32(b + 14);
  // A longer info header is accepted: its first 40 bytes are read in the same way, and info_size
  // then tells where the palette starts.
  if (info_size < INFO_HEADER) return fail(why, "BMP info header shorter than 40 bytes");
  const int32_t width = static_cast<int32_t>(le32(b + 18));
  const int32_t raw_height = static_cast<int32_t>(le32(b + 22));
  const uint16_t bits = le16(b + 28);
  const uint32_t compression = le32(b + 30);
  // Must come before the sign is dropped below, since the lowest 32-bit value has no positive
  // counterpart. It also limits a picture to 8192 x 8192 pixels before memory is taken for it.
  if (width <= 0 || width > MAX_SIDE || raw_height == 0 || raw_height < -MAX_SIDE ||
      raw_height > MAX_SIDE)
    return fail(why, "BMP size " + std::to_string(width) + " x " + std::to_string(raw_height) +
                         " is outside 1 to 8192");
  if (compression != 0) return fail(why, "compressed BMPs are not read");
  if (bits != 24 && bits != 8)
    return fail(why, "BMP of " + std::to_string(bits) + " bits per pixel (24 or 8 are read)");
  const bool top_down = raw_height < 0;
  const int32_t height = top_down ? -raw_height : raw_height;

  // Starts as all zeros, so a pixel whose index lies beyond a short palette reads as black instead
  // of an undefined value.
  uint32_t palette[256] = {};
  if (bits == 8) {
    uint32_t colours = le32(b + 46);
    // A count of 0 stands for the full 256 entries; a count too large for the table is cut to the
    // same number.
    if (colours == 0 || colours > 256) colours = 256;
    // Added in 64 bits: a huge info_size would wrap in 32 bits and could slip past the size check.
    const uint64_t palette_at = FILE_HEADER + uint64_t{info_size};
    if (palette_at + uint64_t{colours} * 4 > size) return fail(why, "BMP palette runs past the end");
    for (uint32_t i = 0; i < colours; ++i) {
      const std::byte* p = b + palette_at + i * 4;
      palette[i] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[0]);
    }
  }
  // Rows are padded to a multiple of 4 bytes. A 24-bit row 5 pixels wide has 120 bits: (120 + 31)
  // / 32 = 4 words, so 16 bytes, of which 15 are pixels.
  const uint64_t row_bytes = (uint64_t{static_cast<uint32_t>(width)} * bits + 31) / 32 * 4;
  if (uint64_t{data_offset} + row_bytes * static_cast<uint32_t>(height) > size)
    return fail(why, "BMP pixel data runs past the end of the resource");

  // `out` is first touched here, after the last check, so a refused file leaves the caller's
  // picture as it was.
  out.width = width;
  out.height = height;
  out.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  for (int32_t row = 0; row < height; ++row) {
    // A positive height means the file starts with the bottom row: with height 3, file row 0 lands
    // in y = 2.
    const int32_t y = top_down ? row : height - 1 - row;
    const std::byte* src = b + data_offset + row_bytes * row;
    uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      if (bits == 24) {
        const std::byte* p = src + 3 * x;
        dst[x] = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[0]);
      } else {
        dst[x] = palette[static_cast<uint8_t>(src[x])];
      }
    }
  }
  return true;
}

cairo_surface_t* decode_bmp(std::span<const std::byte> bytes, std::string* why) {
  Rgb24 rgb;
  if (!parse_bmp(bytes, rgb, why)) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rgb.width, rgb.height);
  // Cairo reports failure through the surface's status, not a null pointer, and the error surface
  // is still released here.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    fail(why, "out of memory for the picture");
    return nullptr;
  }
  // Cairo wants a flush before its pixels are touched directly, and mark_dirty afterwards so that
  // it drops anything it had cached.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < rgb.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < rgb.width; ++x) {
      const uint32_t c = rgb.pixels[static_cast<std::size_t>(y) * rgb.width + x];
      // With alpha at 255 the premultiplied colour equals the plain one, so the channels go in
      // unchanged.
      row[x] = c == 0 ? 0u : (0xff000000u | c);  // black is the host's transparent colour
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

std::vector<std::byte> encode_bmp24(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Same padding rule as in parse_bmp: w = 5 gives (15 + 3) / 4 * 4 = 16 bytes.
  const uint32_t row_bytes = (static_cast<uint32_t>(w) * 3 + 3) / 4 * 4;
  const uint32_t image_bytes = row_bytes * static_cast<uint32_t>(h);

  std::vector<std::byte> v;
  v.reserve(FILE_HEADER + INFO_HEADER + image_bytes);
  v.push_back(std::byte{'B'});
  v.push_back(std::byte{'M'});
  put32(v, FILE_HEADER + INFO_HEADER + image_bytes);
  put32(v, 0);
  put32(v, FILE_HEADER + INFO_HEADER);
  put32(v, INFO_HEADER);
  put32(v, static_cast<uint32_t>(w));
  put32(v, static_cast<uint32_t>(h));  // bottom-up
  put16(v, 1);
  put16(v, 24);
  put32(v, 0);
  put32(v, image_bytes);
  put32(v, 2835);  // 72 dpi
  put32(v, 2835);
  put32(v, 0);
  put32(v, 0);
  for (int y = h - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      // Premultiplied ARGB laid over black is just the colour channels.
      uint32_t r = p >> 16 & 0xff, g = p >> 8 & 0xff, bl = p & 0xff;
      const uint32_t a = p >> 24;
      // Only full alpha is lifted. Black at alpha 128 is written as (0, 0, 0) and so comes back
      // fully transparent from decode_bmp.
      if (a == 255 && r == 0 && g == 0 && bl == 0) r = g = bl = 1;  // opaque black stays seen
      v.push_back(static_cast<std::byte>(bl));
      v.push_back(static_cast<std::byte>(g));
      v.push_back(static_cast<std::byte>(r));
    }
    for (uint32_t pad = static_cast<uint32_t>(w) * 3; pad < row_bytes; ++pad) v.push_back(std::byte{0});
  }
  return v;
}

// The picture is encoded before the file is opened, and an existing file is replaced. The folder
// must already exist, as the stream does not create it.
bool write_bmp24(cairo_surface_t* surface, const std::filesystem::path& file, std::string* why) {
  const std::vector<std::byte> bytes = encode_bmp24(surface);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return fail(why, file.string() + ": cannot be written");
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) return fail(why, file.string() + ": write failed");
  return true;
}

}  // namespace render
