// affine.h — a bitmap laid on a picture through a turn, a scale and a move, sampled bilinearly,
// with the very pixels Cairo's paint of it gives, for any rows of the picture.
//
// Cairo (1.16) hands such a paint to pixman: a 16.16 fixed-point transform from the picture's
// pixel centres to the bitmap, fitted to Cairo's own transform at the centre of the pixels the
// paint can reach, and a bilinear sample of the bitmap (7-bit weights, nothing beyond its edges)
// laid OVER each of those pixels. Each pixel is worked out on its own from that transform, so the
// paint can be done a band of rows at a time on different threads, and only over the pixels the
// bitmap reaches (pixman samples the whole box around the turned bitmap): the same pixels,
// for a needle a fraction of the work.
//
//   Affine a;
//   if (affine_of(pattern, bitmap_w, bitmap_h, picture_w, picture_h, &a))
//     lay_on(a, bitmap_view, picture_view, a.extents);
#pragma once

#include <cairo.h>

#include <cstdint>

typedef union pixman_image pixman_image_t;  // pixman's own

namespace render {

// Pixels of an ARGB32 picture (premultiplied): `stride` in pixels.
struct Pixels {
  uint32_t* data = nullptr;
  int width = 0, height = 0, stride = 0;
};
Pixels pixels_of(cairo_surface_t* image);  // flushed first
// The same, not flushed: for a drawing thread, the picture flushed by the caller beforehand.
Pixels raw_pixels(cairo_surface_t* image);

// Whether this build's Cairo works its transforms out as this file does. A 32-bit x86 Cairo does
// it on the x87 unit, whose wider intermediate results round differently now and then: there
// the renderer leaves every such paint to Cairo.
#if defined(__i386__)
constexpr bool AFFINE_AS_CAIRO = false;
#else
constexpr bool AFFINE_AS_CAIRO = true;
#endif

struct Affine {
  int32_t m[2][3] = {};   // picture → bitmap, 16.16 (pixman's transform, its last row 0 0 1)
  int dx = 0, dy = 0;     // added to a picture pixel before the transform
  cairo_rectangle_int_t extents = {};  // the picture's pixels the paint can change
};

// What Cairo draws for a bilinear paint, with nothing beyond its edges, of a `bitmap_w` ×
// `bitmap_h` bitmap on a picture of `width` × `height` with no clip. `pattern` takes the
// picture's pixels to the bitmap's, composed as Cairo composes it: the inverse of the context's
// transform when the source was set (InverseCtm), then the source's own offset. The extents are
// empty when the paint reaches no pixel; false when Cairo would not draw it through a pixman
// transform (a scale or move beyond what pixman holds).
bool affine_of(const cairo_matrix_t& pattern, int bitmap_w, int bitmap_h, int width, int height,
               Affine* out);

// The same paint composed over `box` (Cairo fits its transform at the centre of what it composes:
// the paint's extents, or for a masked paint those the mask shares with them).
bool affine_over(const cairo_matrix_t& pattern, const cairo_rectangle_int_t& box, Affine* out);

// The inverse transform Cairo keeps beside a context's: built step by step as cairo_scale(),
// cairo_translate() and cairo_rotate() build the transform, each step's inverse applied last.
struct InverseCtm {
  cairo_matrix_t m;
  InverseCtm() { cairo_matrix_init_identity(&m); }
  void scale(double sx, double sy);
  void translate(double tx, double ty);
  void rotate(double radians);
  // The pattern of a source surface set at (x, y) under this transform.
  cairo_matrix_t source_at(double x, double y) const;
};

// Lays the bitmap on `picture` within `clip` (of the paint's extents), as the paint does (OVER),
// touching only the pixels whose sample reaches the bitmap.
//
// With `clear_border`, `bitmap` is the paint's bitmap inside a ring of one clear pixel, and `a`
// the paint's own transform moved onto it (bordered()): the same pixels, and every sample that
// reaches the bitmap lies wholly in the bordered one, so none needs the slower care given to a
// sample partly beyond the edges.
void lay_on(const Affine& a, const Pixels& bitmap, const Pixels& picture, const cairo_rectangle_int_t& clip,
            bool clear_border = false);
// The paint's transform onto its bitmap inside a ring of one clear pixel.
Affine bordered(const Affine& a);

// Whether lay_on samples eight pixels at a time on AVX2 (the default where the processor has it)
// or two at a time on SSE2, as on a processor without; the same pixels either way. Returns
// whether the AVX2 loop is on now. Not to be changed while pictures are being drawn.
bool use_avx2(bool wanted);

// The rectangle both cover (empty: width 0).
cairo_rectangle_int_t common(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b);
// The smallest rectangle covering both (an empty one covers nothing).
cairo_rectangle_int_t covering(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b);
bool same_rect(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b);

// A pixman image over the same pixels (pixman's a8r8g8b8 is Cairo's ARGB32), for the caller to
// unref.
pixman_image_t* pixman_of(const Pixels& p);

}  // namespace render
