// affine.cpp — Cairo's bilinear paint of a turned and scaled bitmap, a band of rows at a time
// (see affine.h).
#include "render/affine.h"

#include <emmintrin.h>
#include <immintrin.h>
#include <pixman.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>

namespace render {
namespace {

// Cairo's conversion to 16.16: to the nearest, a tie to even (its "magic number" addition).
int32_t fixed_16_16(double v) { return static_cast<int32_t>(std::nearbyint(v * 65536.0)); }

constexpr double SCALING_EPSILON = 1.0 / 256;  // one step of Cairo's 24.8 fixed point
constexpr double PIXMAN_MAX_INT = 32767;       // the largest value Cairo hands pixman's transform

bool is_translation(const cairo_matrix_t& m) { return m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1; }

// A move, a flip or a quarter turn, with no scale.
bool has_unity_scale(const cairo_matrix_t& m) {
  const double det = m.xx * m.yy - m.yx * m.xy;
  if (std::fabs(det * det - 1.0) >= SCALING_EPSILON) return false;
  return (std::fabs(m.xy) < SCALING_EPSILON && std::fabs(m.yx) < SCALING_EPSILON) ||
         (std::fabs(m.xx) < SCALING_EPSILON && std::fabs(m.yy) < SCALING_EPSILON);
}

// Whether every picture pixel falls on a bitmap pixel: no filter is needed, nor room for one.
bool is_pixel_exact(const cairo_matrix_t& m) {
  if (!has_unity_scale(m)) return false;
  const double x = m.x0 * 256, y = m.y0 * 256;  // Cairo's 24.8 fixed point
  return std::fmod(std::nearbyint(x), 256.0) == 0 && std::fmod(std::nearbyint(y), 256.0) == 0;
}

// The box the corners of (x1, y1)-(x2, y2) go to, as Cairo bounds a transformed rectangle.
void bounding_box(const cairo_matrix_t& m, double* x1, double* y1, double* x2, double* y2) {
  if (m.xy == 0 && m.yx == 0) {
    if (m.xx != 1) {
      const double a = *x1 * m.xx, b = *x2 * m.xx;
      *x1 = std::min(a, b);
      *x2 = std::max(a, b);
    }
    if (m.x0 != 0) {
      *x1 += m.x0;
      *x2 += m.x0;
    }
    if (m.yy != 1) {
      const double a = *y1 * m.yy, b = *y2 * m.yy;
      *y1 = std::min(a, b);
      *y2 = std::max(a, b);
    }
    if (m.y0 != 0) {
      *y1 += m.y0;
      *y2 += m.y0;
    }
    return;
  }
  double qx[4] = {*x1, *x2, *x1, *x2}, qy[4] = {*y1, *y1, *y2, *y2};
  for (int i = 0; i < 4; ++i) cairo_matrix_transform_point(&m, &qx[i], &qy[i]);
  *x1 = *x2 = qx[0];
  *y1 = *y2 = qy[0];
  for (int i = 1; i < 4; ++i) {
    *x1 = std::min(*x1, qx[i]);
    *x2 = std::max(*x2, qx[i]);
    *y1 = std::min(*y1, qy[i]);
    *y2 = std::max(*y2, qy[i]);
  }
}

// Floor and ceiling of a quotient of whole numbers.
int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// The whole numbers X with lo <= a + X * u < hi, cut to [*from, *to).
void within(int64_t a, int64_t u, int64_t lo, int64_t hi, int64_t* from, int64_t* to) {
  if (u == 0) {
    if (a < lo || a >= hi) *to = *from;
    return;
  }
  int64_t first, last;  // inclusive
  if (u > 0) {
    first = ceil_div(lo - a, u);
    last = floor_div(hi - 1 - a, u);
  } else {
    first = ceil_div(a - hi + 1, -u);
    last = floor_div(a - lo, -u);
  }
  *from = std::max(*from, first);
  *to = std::min(*to, last + 1);
}

uint32_t texel(const Pixels& p, int x, int y) {
  return x >= 0 && x < p.width && y >= 0 && y < p.height ? p.data[static_cast<std::ptrdiff_t>(y) * p.stride + x] : 0;
}

// pixman's bilinear sample with 7-bit weights, every channel the exact weighted sum
// Σ c × wx × wy truncated by 14 bits, laid OVER a picture pixel as pixman does it:
// d × (255 − source alpha) + 0x80, divided by 255 as (t + t / 256) / 256, saturating-added to the
// source. `top`: the sample's two top bitmap pixels, the two below it `stride` further on.
inline void sample_over(const uint32_t* top, std::ptrdiff_t stride, int dx, int dy, uint32_t* to) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i upper = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
  const __m128i lower = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + stride)), zero);
  // Down the column first (each at most 255 × 128), then across: left × (128 − dx) + right × dx.
  const __m128i column = _mm_add_epi16(_mm_mullo_epi16(upper, _mm_set1_epi16(static_cast<int16_t>(128 - dy))),
                                       _mm_mullo_epi16(lower, _mm_set1_epi16(static_cast<int16_t>(dy))));
  const __m128i pairs = _mm_unpacklo_epi16(column, _mm_srli_si128(column, 8));
  const __m128i sum = _mm_srli_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(dx << 16 | (128 - dx))), 14);
  const __m128i source = _mm_packs_epi32(sum, sum);  // four channels, 16 bits each
  const int alpha = _mm_extract_epi16(source, 3);
  if (alpha == 0xff) {
    *to = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(source, source)));
    return;
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(source, zero)) == 0xffff) return;
  const __m128i below = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(*to)), zero);
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(below, _mm_set1_epi16(static_cast<int16_t>(255 - alpha))),
                            _mm_set1_epi16(0x80));
  t = _mm_mulhi_epu16(t, _mm_set1_epi16(0x0101));  // (t + t / 256) / 256, as pixman divides by 255
  t = _mm_adds_epu16(t, source);
  *to = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(t, t)));
}

// Two neighbouring pixels of a row at once, the same sums (a solid source gives itself and a clear
// one leaves the picture as it is through the same rounding, so no pixel needs a case of its own).
inline void sample_over_two(const uint32_t* top0, const uint32_t* top1, std::ptrdiff_t stride, int dx0, int dy0,
                            int dx1, int dy1, uint32_t* to) {
  const __m128i zero = _mm_setzero_si128();
  auto load = [](const uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
  const __m128i upper = _mm_unpacklo_epi64(load(top0), load(top1));
  const __m128i lower = _mm_unpacklo_epi64(load(top0 + stride), load(top1 + stride));
  // Each pixel's column: its left and right bitmap pixels, down by its own dy.
  const __m128i up0 = _mm_unpacklo_epi8(upper, zero), up1 = _mm_unpackhi_epi8(upper, zero);
  const __m128i low0 = _mm_unpacklo_epi8(lower, zero), low1 = _mm_unpackhi_epi8(lower, zero);
  const __m128i column0 = _mm_add_epi16(_mm_mullo_epi16(up0, _mm_set1_epi16(static_cast<int16_t>(128 - dy0))),
                                        _mm_mullo_epi16(low0, _mm_set1_epi16(static_cast<int16_t>(dy0))));
  const __m128i column1 = _mm_add_epi16(_mm_mullo_epi16(up1, _mm_set1_epi16(static_cast<int16_t>(128 - dy1))),
                                        _mm_mullo_epi16(low1, _mm_set1_epi16(static_cast<int16_t>(dy1))));
  const __m128i sum0 = _mm_srli_epi32(
      _mm_madd_epi16(_mm_unpacklo_epi16(column0, _mm_srli_si128(column0, 8)), _mm_set1_epi32(dx0 << 16 | (128 - dx0))), 14);
  const __m128i sum1 = _mm_srli_epi32(
      _mm_madd_epi16(_mm_unpacklo_epi16(column1, _mm_srli_si128(column1, 8)), _mm_set1_epi32(dx1 << 16 | (128 - dx1))), 14);
  const __m128i source = _mm_packs_epi32(sum0, sum1);  // both pixels, four channels of 16 bits each
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xff), 0xff);
  const __m128i below = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(to)), zero);
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(below, _mm_sub_epi16(_mm_set1_epi16(0xff), alpha)), _mm_set1_epi16(0x80));
  t = _mm_adds_epu16(_mm_mulhi_epu16(t, _mm_set1_epi16(0x0101)), source);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(t, t));
}

// The two bitmap pixels at `p`, in every 64-bit lane.
__attribute__((target("avx2"), always_inline)) inline __m256i pair_at(const uint32_t* p) {
  return _mm256_castpd_si256(_mm256_broadcast_sd(reinterpret_cast<const double*>(p)));
}

// Two pixels, one in each half of the register: the sample of the four bitmap pixels from `top`
// (the pair on its row, then the pair below) and from `top_hi`, channel by channel in 32 bits.
// `down`, `across`: the weights (see below) spread over each half.
__attribute__((target("avx2"), always_inline)) inline __m256i sample_two(const uint32_t* top, const uint32_t* top_hi,
                                                                        std::ptrdiff_t stride, __m256i by_channel,
                                                                        __m256i down, __m256i across) {
  const __m256i square = _mm256_blend_epi32(_mm256_blend_epi32(pair_at(top), pair_at(top + stride), 0x0c),
                                            _mm256_blend_epi32(pair_at(top_hi), pair_at(top_hi + stride), 0xc0), 0xf0);
  const __m256i column = _mm256_maddubs_epi16(_mm256_shuffle_epi8(square, by_channel), down);
  return _mm256_srli_epi32(_mm256_madd_epi16(column, across), 14);
}

// What the eight-pixel sampler keeps in registers.
struct EightConstants {
  __m256i rows, seven_bits, by_channel, word_of[4], alpha_of_first, alpha_of_second, zero, half, by_255, all;
};

// Eight neighbouring pixels of a row at once on AVX2, the same sums again: their samples at the
// 16.16 coordinates `vx`, `vy` (less half a pixel), laid OVER `below`. Every pixel's four bitmap
// pixels lie in the bitmap; its coordinates and the bitmap pixels' indices are held in 32 bits.
//
// Each register holds two pixels, 0 and 4, 1 and 5, ..., one in each half, so that a pixel's
// weights are spread within its own half and the sums pack back in row order. A pixel's four
// bitmap pixels are put channel by channel (top left, below it, top right, below it) and weighed
// with an unsigned × signed byte multiply down each column by −(128 − dy) and −dy, then across by
// −(128 − dx) and −dx in 16 bits: both signs cancel, each sum is the exact one.
__attribute__((target("avx2"), always_inline)) inline __m256i eight_over(const uint32_t* bitmap, std::ptrdiff_t stride,
                                                                        __m256i vx, __m256i vy, __m256i below,
                                                                        const EightConstants& c) {
  alignas(32) int32_t at[8];
  const __m256i top_left =
      _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vy, 16), c.rows), _mm256_srai_epi32(vx, 16));
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), top_left);
  // Down: the bytes −(128 − dy), −dy, as one word: 128 − 255 × dy (dy: the low word's top 7 bits).
  const __m256i down = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(vy, 9), _mm256_set1_epi16(-255)), c.half);
  // Across: the words −(128 − dx), −dx, as one dword: 65408 − 65535 × dx.
  const __m256i across = _mm256_add_epi32(
      _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(vx, 9), c.seven_bits), _mm256_set1_epi32(-65535)),
      _mm256_set1_epi32(65408));
  const __m256i s0 = sample_two(bitmap + at[0], bitmap + at[4], stride, c.by_channel,
                                _mm256_shuffle_epi8(down, c.word_of[0]), _mm256_shuffle_epi32(across, 0x00));
  const __m256i s1 = sample_two(bitmap + at[1], bitmap + at[5], stride, c.by_channel,
                                _mm256_shuffle_epi8(down, c.word_of[1]), _mm256_shuffle_epi32(across, 0x55));
  const __m256i s2 = sample_two(bitmap + at[2], bitmap + at[6], stride, c.by_channel,
                                _mm256_shuffle_epi8(down, c.word_of[2]), _mm256_shuffle_epi32(across, 0xaa));
  const __m256i s3 = sample_two(bitmap + at[3], bitmap + at[7], stride, c.by_channel,
                                _mm256_shuffle_epi8(down, c.word_of[3]), _mm256_shuffle_epi32(across, 0xff));
  const __m256i source = _mm256_packus_epi16(_mm256_packs_epi32(s0, s1), _mm256_packs_epi32(s2, s3));
  const __m256i clear = _mm256_xor_si256(source, c.all);  // 255 − source
  __m256i t0 = _mm256_add_epi16(
      _mm256_mullo_epi16(_mm256_unpacklo_epi8(below, c.zero), _mm256_shuffle_epi8(clear, c.alpha_of_first)), c.half);
  __m256i t1 = _mm256_add_epi16(
      _mm256_mullo_epi16(_mm256_unpackhi_epi8(below, c.zero), _mm256_shuffle_epi8(clear, c.alpha_of_second)), c.half);
  t0 = _mm256_mulhi_epu16(t0, c.by_255);
  t1 = _mm256_mulhi_epu16(t1, c.by_255);
  return _mm256_adds_epu8(_mm256_packus_epi16(t0, t1), source);
}

// `count` neighbouring pixels of a row (at least one), eight at a time and the last few under a
// mask (the lanes past `count` sampled at the first pixel, and not written). `fx`, `fy`: the
// first pixel's sample less half a pixel, 16.16; (ux, uy) the step. The caller sees that the
// bitmap is small enough for 32 bits.
__attribute__((target("avx2"))) void sample_over_eights(const uint32_t* bitmap, int stride, int64_t fx, int64_t fy,
                                                        int32_t ux, int32_t uy, int64_t count, uint32_t* to) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // (The lanes wrap on overflow; every coordinate used is in range.)
  __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(fx)),
                                _mm256_mullo_epi32(lanes, _mm256_set1_epi32(ux)));
  __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(fy)),
                                _mm256_mullo_epi32(lanes, _mm256_set1_epi32(uy)));
  const __m256i step_x = _mm256_set1_epi32(static_cast<int32_t>(8u * static_cast<uint32_t>(ux)));
  const __m256i step_y = _mm256_set1_epi32(static_cast<int32_t>(8u * static_cast<uint32_t>(uy)));
  EightConstants c;
  c.rows = _mm256_set1_epi32(stride);
  c.seven_bits = _mm256_set1_epi32(0x7f);
  c.by_channel = _mm256_setr_epi8(0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15, 0, 8, 4, 12, 1, 9, 5, 13, 2, 10,
                                  6, 14, 3, 11, 7, 15);
  // The low word of a half's dword j, in all of that half's words.
  for (int j = 0; j < 4; ++j) c.word_of[j] = _mm256_set1_epi16(static_cast<int16_t>((4 * j + 1) << 8 | 4 * j));
  // Each pixel's alpha byte in its four 16-bit channels: pixels 0 1 (4 5), then 2 3 (6 7).
  c.alpha_of_first = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3, -1, 3,
                                      -1, 7, -1, 7, -1, 7, -1, 7, -1);
  c.alpha_of_second = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1, 11, -1,
                                       11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
  c.zero = _mm256_setzero_si256();
  c.half = _mm256_set1_epi16(0x80);
  c.by_255 = _mm256_set1_epi16(0x0101);
  c.all = _mm256_set1_epi8(-1);
  int64_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k), eight_over(bitmap, stride, vx, vy, below, c));
    vx = _mm256_add_epi32(vx, step_x);
    vy = _mm256_add_epi32(vy, step_y);
  }
  if (k < count) {
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(count - k)), lanes);
    vx = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(vx, c.zero), vx, mask);
    vy = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(vy, c.zero), vy, mask);
    int* const last = reinterpret_cast<int*>(to + k);
    _mm256_maskstore_epi32(last, mask, eight_over(bitmap, stride, vx, vy, _mm256_maskload_epi32(last, mask), c));
  }
}

bool has_avx2() {
  __builtin_cpu_init();  // (this may run before the processor's features are otherwise read)
  return __builtin_cpu_supports("avx2") != 0;
}

// Whether the eight-pixel loop runs: on where the processor has AVX2, unless turned off.
std::atomic<bool> eights_on{has_avx2()};

}  // namespace

Pixels pixels_of(cairo_surface_t* image) {
  cairo_surface_flush(image);
  return raw_pixels(image);
}

Pixels raw_pixels(cairo_surface_t* image) {
  return {reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image)), cairo_image_surface_get_width(image),
          cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image) / 4};
}

void InverseCtm::scale(double sx, double sy) {
  cairo_matrix_t step;
  cairo_matrix_init_scale(&step, 1 / sx, 1 / sy);
  cairo_matrix_multiply(&m, &m, &step);
}

void InverseCtm::translate(double tx, double ty) {
  cairo_matrix_t step;
  cairo_matrix_init_translate(&step, -tx, -ty);
  cairo_matrix_multiply(&m, &m, &step);
}

void InverseCtm::rotate(double radians) {
  cairo_matrix_t step;
  cairo_matrix_init_rotate(&step, -radians);
  cairo_matrix_multiply(&m, &m, &step);
}

cairo_matrix_t InverseCtm::source_at(double x, double y) const {
  cairo_matrix_t own, out;
  cairo_matrix_init_translate(&own, -x, -y);
  cairo_matrix_multiply(&out, &m, &own);
  return out;
}

bool affine_of(const cairo_matrix_t& pattern, int bitmap_w, int bitmap_h, int width, int height, Affine* out) {
  if (bitmap_w <= 0 || bitmap_h <= 0) return false;
  // The picture's pixels the paint reaches, as Cairo bounds them: the bitmap's box, widened by
  // half a bitmap pixel along an axis the paint enlarges (the filter blurs the edge out), taken
  // to the picture; each side not so widened widened there by half a picture pixel, then each
  // side at its nearest pixel edge.
  // (Pixels that fall on the picture's are drawn unfiltered: their edges, a hair wider, round to
  // the same pixels.)
  const bool exact = is_pixel_exact(pattern);
  const bool pad_x = !exact && std::hypot(pattern.xx, pattern.yx) < 1.0;
  const bool pad_y = !exact && std::hypot(pattern.xy, pattern.yy) < 1.0;
  double x1 = 0, y1 = 0, x2 = bitmap_w, y2 = bitmap_h;
  const double along_x = exact ? 0.004 : pad_x ? 0.5 : 0, along_y = exact ? 0.004 : pad_y ? 0.5 : 0;
  x1 -= along_x;
  x2 += along_x;
  y1 -= along_y;
  y2 += along_y;
  if (is_translation(pattern)) {
    x1 -= pattern.x0;
    x2 -= pattern.x0;
    y1 -= pattern.y0;
    y2 -= pattern.y0;
  } else {
    cairo_matrix_t to_picture = pattern;
    if (cairo_matrix_invert(&to_picture) != CAIRO_STATUS_SUCCESS) return false;
    bounding_box(to_picture, &x1, &y1, &x2, &y2);
  }
  if (!pad_x && !exact) {
    x1 -= 0.5;
    x2 += 0.5;
  }
  if (!pad_y && !exact) {
    y1 -= 0.5;
    y2 += 0.5;
  }
  x1 = std::floor(x1 + 0.5);
  y1 = std::floor(y1 + 0.5);
  x2 = std::floor(x2 + 0.5);
  y2 = std::floor(y2 + 0.5);
  *out = Affine{};
  if (!(x1 < width && y1 < height && x2 > 0 && y2 > 0)) return true;  // reaches no pixel
  const int ex1 = static_cast<int>(std::max(x1, 0.0)), ey1 = static_cast<int>(std::max(y1, 0.0));
  const int ex2 = static_cast<int>(std::min(x2, static_cast<double>(width)));
  const int ey2 = static_cast<int>(std::min(y2, static_cast<double>(height)));
  if (ex1 >= ex2 || ey1 >= ey2) return true;
  return affine_over(pattern, {ex1, ey1, ex2 - ex1, ey2 - ey1}, out);
}

bool affine_over(const cairo_matrix_t& pattern, const cairo_rectangle_int_t& box, Affine* out) {
  Affine a;
  a.extents = box;

  // A whole-pixel move: a plain copy of pixels, as Cairo draws it (no transform).
  if (is_translation(pattern) && (pattern.x0 == 0 && pattern.y0 == 0)) {
    a.m[0][0] = a.m[1][1] = 1 << 16;
    *out = a;
    return true;
  }
  if (is_translation(pattern) && pattern.x0 == std::floor(pattern.x0) && pattern.y0 == std::floor(pattern.y0)) {
    if (std::fabs(pattern.x0) > PIXMAN_MAX_INT || std::fabs(pattern.y0) > PIXMAN_MAX_INT) return false;
    a.m[0][0] = a.m[1][1] = 1 << 16;
    a.dx = static_cast<int>(std::lround(pattern.x0));
    a.dy = static_cast<int>(std::lround(pattern.y0));
    *out = a;
    return true;
  }

  // The move taken out of the transform as whole pixels, the two offsets kept about as small as
  // the rest (pixman holds them in 16 bits), as Cairo does.
  cairo_matrix_t m = pattern;
  if (m.x0 != 0 || m.y0 != 0) {
    double tx = m.x0, ty = m.y0;
    double norm = std::max(std::fabs(tx), std::fabs(ty));
    for (int i = -1; i < 2; i += 2) {
      for (int j = -1; j < 2; j += 2) {
        double den = (m.xx + i) * (m.yy + j) - m.xy * m.yx;
        if (std::fabs(den) < DBL_EPSILON) continue;
        double x = m.y0 * m.xy - m.x0 * (m.yy + j);
        double y = m.x0 * m.yx - m.y0 * (m.xx + i);
        den = 1 / den;
        x *= den;
        y *= den;
        const double new_norm = std::max(std::fabs(x), std::fabs(y));
        if (norm > new_norm) {
          norm = new_norm;
          tx = x;
          ty = y;
        }
      }
    }
    tx = std::floor(tx);
    ty = std::floor(ty);
    if (std::fabs(tx) > PIXMAN_MAX_INT || std::fabs(ty) > PIXMAN_MAX_INT) return false;
    a.dx = static_cast<int>(-tx);
    a.dy = static_cast<int>(-ty);
    cairo_matrix_translate(&m, tx, ty);
  }

  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  t.matrix[0][0] = fixed_16_16(m.xx);
  t.matrix[0][1] = fixed_16_16(m.xy);
  t.matrix[0][2] = fixed_16_16(m.x0);
  t.matrix[1][0] = fixed_16_16(m.yx);
  t.matrix[1][1] = fixed_16_16(m.yy);
  t.matrix[1][2] = fixed_16_16(m.y0);
  if (!has_unity_scale(m)) {
    for (double v : {m.xx, m.xy, m.x0, m.yx, m.yy, m.y0}) {
      if (std::fabs(v) > PIXMAN_MAX_INT) return false;
    }
    // The 16.16 transform fitted to Cairo's at the centre of the pixels the paint reaches, where
    // their roundings would otherwise part.
    cairo_matrix_t inverse = m;
    if (cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS) {
      const double xc = a.extents.x + a.extents.width / 2.0, yc = a.extents.y + a.extents.height / 2.0;
      for (int tries = 5; tries > 0; --tries) {
        pixman_vector_t v = {{fixed_16_16(xc), fixed_16_16(yc), 1 << 16}};
        if (!pixman_transform_point_3d(&t, &v)) break;
        double x = pixman_fixed_to_double(v.vector[0]), y = pixman_fixed_to_double(v.vector[1]);
        cairo_matrix_transform_point(&inverse, &x, &y);
        x -= xc;
        y -= yc;
        cairo_matrix_transform_distance(&m, &x, &y);
        const int32_t ddx = fixed_16_16(x), ddy = fixed_16_16(y);
        t.matrix[0][2] -= ddx;
        t.matrix[1][2] -= ddy;
        if (ddx == 0 && ddy == 0) break;
      }
    }
  }
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) a.m[r][c] = t.matrix[r][c];
  }
  *out = a;
  return true;
}

bool use_avx2(bool wanted) {
  eights_on = wanted && has_avx2();
  return eights_on;
}

cairo_rectangle_int_t common(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  const int x0 = std::max(a.x, b.x), x1 = std::min(a.x + a.width, b.x + b.width);
  const int y0 = std::max(a.y, b.y), y1 = std::min(a.y + a.height, b.y + b.height);
  if (x0 >= x1 || y0 >= y1) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

cairo_rectangle_int_t covering(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  const int x0 = std::min(a.x, b.x), x1 = std::max(a.x + a.width, b.x + b.width);
  const int y0 = std::min(a.y, b.y), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool same_rect(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

pixman_image_t* pixman_of(const Pixels& p) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, p.width, p.height, p.data, p.stride * 4);
}

Affine bordered(const Affine& a) {
  Affine in = a;
  in.m[0][2] += pixman_fixed_1;
  in.m[1][2] += pixman_fixed_1;
  return in;
}

void lay_on(const Affine& a, const Pixels& bitmap, const Pixels& picture, const cairo_rectangle_int_t& clip,
            bool clear_border) {
  const cairo_rectangle_int_t area = common(a.extents, clip);
  if (area.width == 0) return;
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) t.matrix[r][c] = a.m[r][c];
  }
  const int ux = a.m[0][0], uy = a.m[1][0];
  // The eight-pixel loop holds coordinates (less than the bitmap's size × 65536) and indices in
  // 32 bits.
  const bool eights = eights_on.load(std::memory_order_relaxed) && bitmap.width < 32768 && bitmap.height < 32768 &&
                      static_cast<int64_t>(bitmap.height) * bitmap.stride <= INT32_MAX;
  if (a.m[0][1] == 0 && uy == 0 && (!eights || (area.width < 48 && !clear_border))) {
    // Not turned: the box is the bitmap's own, and pixman's scaled sampling of it is quick (for
    // short rows quicker than the loop below, whose cost per row is higher, unless the bitmap's
    // clear border spares it the edges).
    pixman_image_t* source = pixman_of(bitmap);
    pixman_image_set_transform(source, &t);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(source, PIXMAN_REPEAT_NONE);
    pixman_image_t* target = pixman_of(picture);
    pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, area.x + a.dx, area.y + a.dy, 0, 0, area.x,
                             area.y, area.width, area.height);
    pixman_image_unref(target);
    pixman_image_unref(source);
    return;
  }
  const int row_from = area.y, row_to = area.y + area.height;
  const int64_t x_hi = static_cast<int64_t>(bitmap.width) * 65536 + 32768;
  const int64_t y_hi = static_cast<int64_t>(bitmap.height) * 65536 + 32768;
  // With no turn, every row samples the same bitmap columns: their span is worked out once.
  const bool same_columns = a.m[0][1] == 0;
  bool have_columns = false;
  int64_t columns_from = 0, columns_to = 0, inner_columns_from = 0, inner_columns_to = 0;
  const int64_t clip_from = area.x - a.extents.x, clip_to = clip_from + area.width;
  for (int y = row_from; y < row_to; ++y) {
    // The sample of the row's first pixel, then one step of the transform's first column per
    // pixel, as pixman steps along a row.
    pixman_vector_t v = {{pixman_int_to_fixed(a.extents.x + a.dx) + pixman_fixed_1 / 2,
                          pixman_int_to_fixed(y + a.dy) + pixman_fixed_1 / 2, pixman_fixed_1}};
    if (!pixman_transform_point_3d(&t, &v)) continue;
    // Only the pixels whose sample has a bitmap pixel among its four; of those, the ones whose
    // four lie inside the bitmap take the quick way.
    int64_t from, to, inner_from, inner_to;
    if (clear_border) {
      // A sample that is not wholly inside has only clear pixels of the border among its four.
      if (have_columns) {
        inner_from = inner_columns_from;
        inner_to = inner_columns_to;
      } else {
        inner_from = clip_from;
        inner_to = clip_to;
        within(v.vector[0], ux, 32768, x_hi - 65536, &inner_from, &inner_to);
        if (same_columns) {
          inner_columns_from = inner_from;
          inner_columns_to = inner_to;
          have_columns = true;
        }
      }
      within(v.vector[1], uy, 32768, y_hi - 65536, &inner_from, &inner_to);
      from = inner_from;
      to = inner_to;
    } else if (same_columns) {
      if (!have_columns) {
        columns_from = clip_from;
        columns_to = clip_to;
        within(v.vector[0], ux, -32768, x_hi, &columns_from, &columns_to);
        inner_columns_from = columns_from;
        inner_columns_to = columns_to;
        within(v.vector[0], ux, 32768, x_hi - 65536, &inner_columns_from, &inner_columns_to);
        have_columns = true;
      }
      from = columns_from;
      to = columns_to;
      within(v.vector[1], uy, -32768, y_hi, &from, &to);
      inner_from = std::max(inner_columns_from, from);
      inner_to = std::min(inner_columns_to, to);
      within(v.vector[1], uy, 32768, y_hi - 65536, &inner_from, &inner_to);
    } else {
      // Turned: the inside ones first; the others are the few next to them on either side, found
      // by stepping out from those (or, with none inside, by the same division).
      inner_from = clip_from;
      inner_to = clip_to;
      within(v.vector[0], ux, 32768, x_hi - 65536, &inner_from, &inner_to);
      within(v.vector[1], uy, 32768, y_hi - 65536, &inner_from, &inner_to);
      if (inner_from < inner_to) {
        auto reaches = [&](int64_t i) {
          const int64_t sx = v.vector[0] + i * ux, sy = v.vector[1] + i * uy;
          return sx >= -32768 && sx < x_hi && sy >= -32768 && sy < y_hi;
        };
        for (from = inner_from; from > clip_from && reaches(from - 1);) --from;
        for (to = inner_to; to < clip_to && reaches(to);) ++to;
      } else {
        from = clip_from;
        to = clip_to;
        within(v.vector[0], ux, -32768, x_hi, &from, &to);
        within(v.vector[1], uy, -32768, y_hi, &from, &to);
      }
    }
    if (inner_from >= inner_to) inner_from = inner_to = to;
    uint32_t* row = picture.data + static_cast<std::ptrdiff_t>(y) * picture.stride + a.extents.x;
    auto edge = [&](int64_t i) {
      const int32_t fx = static_cast<int32_t>(v.vector[0] + i * ux) - pixman_fixed_1 / 2;
      const int32_t fy = static_cast<int32_t>(v.vector[1] + i * uy) - pixman_fixed_1 / 2;
      const int x1 = fx >> 16, y1 = fy >> 16;
      // (Nothing beyond the bitmap's edges: a pixel there weighs in as clear.)
      const uint32_t square[4] = {texel(bitmap, x1, y1), texel(bitmap, x1 + 1, y1), texel(bitmap, x1, y1 + 1),
                                  texel(bitmap, x1 + 1, y1 + 1)};
      sample_over(square, 2, (fx >> 9) & 0x7f, (fy >> 9) & 0x7f, row + i);
    };
    for (int64_t i = from; i < inner_from; ++i) edge(i);
    // (In 64 bits: a step past the last pixel must not overflow.)
    int64_t fx = v.vector[0] + inner_from * ux - pixman_fixed_1 / 2;
    int64_t fy = v.vector[1] + inner_from * uy - pixman_fixed_1 / 2;
    int64_t k = inner_from;
    if (eights && k < inner_to) {
      sample_over_eights(bitmap.data, bitmap.stride, fx, fy, ux, uy, inner_to - k, row + k);
      k = inner_to;
    }
    for (; k + 1 < inner_to; k += 2, fx += 2 * ux, fy += 2 * uy) {
      const int64_t gx = fx + ux, gy = fy + uy;
      sample_over_two(bitmap.data + static_cast<std::ptrdiff_t>(fy >> 16) * bitmap.stride + (fx >> 16),
                      bitmap.data + static_cast<std::ptrdiff_t>(gy >> 16) * bitmap.stride + (gx >> 16), bitmap.stride,
                      static_cast<int>((fx >> 9) & 0x7f), static_cast<int>((fy >> 9) & 0x7f),
                      static_cast<int>((gx >> 9) & 0x7f), static_cast<int>((gy >> 9) & 0x7f), row + k);
    }
    if (k < inner_to) {
      const uint32_t* top = bitmap.data + static_cast<std::ptrdiff_t>(fy >> 16) * bitmap.stride + (fx >> 16);
      sample_over(top, bitmap.stride, static_cast<int>((fx >> 9) & 0x7f), static_cast<int>((fy >> 9) & 0x7f), row + k);
    }
    for (int64_t i = std::max(inner_to, from); i < to; ++i) edge(i);
  }
}

}  // namespace render
