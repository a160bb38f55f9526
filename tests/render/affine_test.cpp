// affine_test.cpp — a bitmap laid on through a turn and a scale, a band of rows at a time, gives
// the pixels Cairo's own bilinear paint of it gives.
#include "render/affine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace render {
namespace {

struct Paint {
  std::string what;
  double scale_x = 1, scale_y = 1;  // the gauge's scale
  double move_x = 0, move_y = 0;    // then a move, in the picture's pixels
  bool turned = false;              // then a turn
  double radians = 0;
  double at_x = 0, at_y = 0;        // where the bitmap's corner is set, in the turned space
  int bitmap_w = 1, bitmap_h = 1, width = 1, height = 1;
};

// Every pixel see-through, clear, half-lit or solid, premultiplied; another draw for the picture.
cairo_surface_t* noise(std::mt19937& rng, int w, int h, bool clear_pixels) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  const Pixels p = pixels_of(s);
  auto pick = [&](uint32_t top) { return std::uniform_int_distribution<uint32_t>(0, top)(rng); };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t kind = pick(3);
      const uint32_t a = clear_pixels && kind == 0 ? 0 : kind == 1 ? pick(255) : 255;
      p.data[y * p.stride + x] = a << 24 | (a ? pick(a) : 0) << 16 | (a ? pick(a) : 0) << 8 | (a ? pick(a) : 0);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// Pixels of `b` that differ from `a`'s, after painting `paint` with Cairo on `a` and laying it on
// `b` in three pieces: the rows above `split`, and the left and right halves of those below; and
// the same laid from the bitmap inside a clear border.
int differing(const Paint& paint, std::mt19937& rng, int split) {
  cairo_surface_t* bitmap = noise(rng, paint.bitmap_w, paint.bitmap_h, true);
  cairo_surface_t* by_cairo = noise(rng, paint.width, paint.height, false);
  cairo_surface_t* laid = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, paint.width, paint.height);
  cairo_surface_t* laid_bordered = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, paint.width, paint.height);
  const Pixels a = pixels_of(by_cairo), b = pixels_of(laid), c = pixels_of(laid_bordered);
  std::memcpy(b.data, a.data, static_cast<std::size_t>(a.stride) * 4 * paint.height);
  std::memcpy(c.data, a.data, static_cast<std::size_t>(a.stride) * 4 * paint.height);
  cairo_surface_mark_dirty(laid);
  cairo_surface_mark_dirty(laid_bordered);
  cairo_surface_t* border = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, paint.bitmap_w + 2, paint.bitmap_h + 2);
  const Pixels in = pixels_of(bitmap), framed = pixels_of(border);
  for (int y = 0; y < paint.bitmap_h; ++y) {
    std::memcpy(framed.data + (y + 1) * framed.stride + 1, in.data + y * in.stride, static_cast<std::size_t>(in.width) * 4);
  }
  cairo_surface_mark_dirty(border);

  cairo_t* cr = cairo_create(by_cairo);
  InverseCtm inverse;
  cairo_scale(cr, paint.scale_x, paint.scale_y);
  inverse.scale(paint.scale_x, paint.scale_y);
  cairo_translate(cr, paint.move_x / paint.scale_x, paint.move_y / paint.scale_y);
  inverse.translate(paint.move_x / paint.scale_x, paint.move_y / paint.scale_y);
  if (paint.turned) {
    cairo_rotate(cr, paint.radians);
    inverse.rotate(paint.radians);
  }
  cairo_set_source_surface(cr, bitmap, paint.at_x, paint.at_y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_destroy(cr);

  Affine affine;
  EXPECT_TRUE(affine_of(inverse.source_at(paint.at_x, paint.at_y), paint.bitmap_w, paint.bitmap_h, paint.width,
                        paint.height, &affine))
      << paint.what;
  // Above the split whole; below it in two halves side by side.
  const int middle = paint.width / 2;
  lay_on(affine, pixels_of(bitmap), b, {0, 0, paint.width, split});
  lay_on(affine, pixels_of(bitmap), b, {0, split, middle, paint.height - split});
  lay_on(affine, pixels_of(bitmap), b, {middle, split, paint.width - middle, paint.height - split});
  cairo_surface_mark_dirty(laid);
  const Affine moved_in = bordered(affine);
  lay_on(moved_in, framed, c, {0, 0, paint.width, split}, true);
  lay_on(moved_in, framed, c, {0, split, middle, paint.height - split}, true);
  lay_on(moved_in, framed, c, {middle, split, paint.width - middle, paint.height - split}, true);

  const Pixels done = pixels_of(by_cairo);
  int differ = 0;
  for (int y = 0; y < paint.height; ++y) {
    for (int x = 0; x < paint.width; ++x) {
      differ += done.data[y * done.stride + x] != b.data[y * b.stride + x];
      differ += done.data[y * done.stride + x] != c.data[y * c.stride + x];
    }
  }
  cairo_surface_destroy(bitmap);
  cairo_surface_destroy(by_cairo);
  cairo_surface_destroy(laid);
  cairo_surface_destroy(laid_bordered);
  cairo_surface_destroy(border);
  return differ;
}

TEST(Affine, APaintLaidOnInPiecesIsCairosPaint) {
  if (!AFFINE_AS_CAIRO) GTEST_SKIP() << "this build's Cairo rounds its transforms on the x87 unit; it draws them itself";
  // Eight pixels at a time on AVX2 where the processor has it, then two at a time on SSE2 alone.
  for (const bool avx2 : {true, false}) {
    SCOPED_TRACE(avx2 ? "AVX2" : "SSE2");
    use_avx2(avx2);
    const double pi = 3.14159265358979323846;
    const std::vector<Paint> cases = {
        {"a needle at the gauge's own size", 1, 1, 110, 110, true, 0.7, -12, -4, 90, 9, 220, 220},
        {"a needle on a 220 px dial drawn from 300 px art", 220.0 / 300, 220.0 / 300, 110, 110, true, 2.1, -8, -3.5,
         120, 8, 220, 220},
        {"a quarter turn at the own size", 1, 1, 40, 40, true, pi / 2, -5, -5, 30, 12, 100, 100},
        {"a near quarter turn, stretched", 1.494, 0.8368, -12.7, 47.6, true, 5 * pi / 2, -47.2, -19.2, 56, 28, 120,
         120},
        {"a picture at whole pixels", 1, 1, 0, 0, false, 0, 17, 23, 40, 30, 100, 100},
        {"a picture at a fraction of a pixel", 1, 1, 0, 0, false, 0, 10.3, 10.7, 20, 20, 60, 60},
        {"a picture scaled up", 2.4, 2.4, 3, 7, false, 0, 10.5, 10.9, 20, 20, 120, 120},
        {"a picture scaled down", 0.5, 0.5, 0, 0, false, 0, 10.3, 10.7, 20, 20, 60, 60},
        {"a card larger than the picture", 0.8, 0.8, 50, 50, true, 1.1, -150, -150, 300, 300, 100, 100},
        {"a bitmap of one pixel", 1.5, 1.5, 20.2, 20.7, true, 0.3, 0, 0, 1, 1, 40, 40},
        {"a bitmap mostly off the picture", 1, 1, -70, 30, true, -0.4, 0, 0, 80, 20, 60, 60},
    };
    std::mt19937 rng(22);
    for (const Paint& p : cases) EXPECT_EQ(differing(p, rng, p.height / 2), 0) << p.what;

    // And a thousand drawn at random: scales, moves, turns and corners, whole and fractional.
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto whole = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int failed = 0;
    for (int n = 0; n < 1000 && failed < 5; ++n) {
      Paint p;
      p.what = "at random " + std::to_string(n);
      p.bitmap_w = whole(1, 100);
      p.bitmap_h = whole(1, 100);
      p.width = whole(20, 200);
      p.height = whole(20, 200);
      const double scales[] = {1, 220.0 / 300, 200.0 / 300, real(0.3, 2.5)};
      p.scale_x = scales[whole(0, 3)];
      p.scale_y = whole(0, 3) == 0 ? real(0.3, 2.5) : p.scale_x;
      p.move_x = whole(0, 1) ? whole(-20, p.width) : real(-20, p.width);
      p.move_y = whole(0, 1) ? whole(-20, p.height) : real(-20, p.height);
      p.turned = whole(0, 3) != 0;
      p.radians = whole(0, 2) == 0 ? whole(0, 7) * pi / 2 : real(-10, 10);
      p.at_x = whole(0, 1) ? -whole(0, p.bitmap_w) : -real(0, p.bitmap_w);
      p.at_y = whole(0, 1) ? -whole(0, p.bitmap_h) : -real(0, p.bitmap_h);
      const int differ = differing(p, rng, whole(0, p.height));
      EXPECT_EQ(differ, 0) << p.what << ": scale " << p.scale_x << " × " << p.scale_y << ", move " << p.move_x << ", "
                           << p.move_y << ", turn " << (p.turned ? p.radians : 0.0) << ", corner " << p.at_x << ", "
                           << p.at_y << ", bitmap " << p.bitmap_w << " × " << p.bitmap_h;
      failed += differ != 0;
    }
  }
  use_avx2(true);
}

}  // namespace
}  // namespace render
