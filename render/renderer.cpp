// renderer.cpp — the host's drawing of a gauge's Drawn list (rules in renderer.h).
#include "render/renderer.h"

#include <fontconfig/fontconfig.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "render/affine.h"
#include "render/bitmap.h"
#include "render/png.h"

namespace render {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int PLACEHOLDER_PX = 24;  // side of the box that stands in for a missing picture
// How much more than a fair share of a frame's drawing a thread may be left with before a gauge
// it drew last time goes to another.
constexpr double HOME_SLACK = 1.1;
// A gauge taking longer than this many fair shares of a frame's drawing is drawn in bands.
constexpr double SPLIT_ABOVE = 1.2;

// Colour channel multipliers of each shade (red, green, blue).
struct Tint {
  double r, g, b;
};
// Day and luminous share the neutral tint, so a luminous picture keeps its full colours at night.
// bitmap() relies on this when it stores both shades under one key.
Tint tint_of(Shade shade) {
  switch (shade) {
    case Shade::flood: return {0.62, 0.50, 0.38};  // warm panel flood light
    case Shade::dark: return {0.20, 0.19, 0.19};
    case Shade::day:
    case Shade::luminous: break;
  }
  return {1, 1, 1};
}

void set_colour(cairo_t* cr, uint32_t bbggrr, Shade shade, double alpha = 1.0) {
  // Red sits in the low byte: 0x2c2926 is red 0x26 = 38, green 0x29 = 41, blue 0x2c = 44. Under
  // the flood tint the red becomes 38 / 255 * 0.62, about 0.092.
  const Tint t = tint_of(shade);
  cairo_set_source_rgba(cr, (bbggrr & 0xff) / 255.0 * t.r, (bbggrr >> 8 & 0xff) / 255.0 * t.g,
                        (bbggrr >> 16 & 0xff) / 255.0 * t.b, alpha);
}

// How far from the picture's origin, in device pixels, an element may be placed and still be
// drawn. Cairo keeps coordinates in 24.8 fixed point and pixman its transforms in 16.16, and a
// placement beyond about 2^31 device pixels puts the context into its sticky error state; an
// element that far away cannot reach any picture, so the host's rule applies: a value whose
// mapped position overflows draws nothing.
constexpr double FARTHEST_PX = 16777216.0;  // 2^24

// The angle in radians, or false when the host's value overflows on the way (a finite angle
// above about 5.7e307 degrees): then the element draws nothing.
bool radians(double degrees, double* out) {
  *out = degrees * PI / 180.0;
  return std::isfinite(*out);
}

// Whether user point (x, y) lies within reach of the picture under `cr`'s current transform.
bool placeable(cairo_t* cr, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  // The call overwrites x and y, which are this function's own copies, so the limits below are
  // compared with device pixels and take in any scale or rotation already set.
  cairo_user_to_device(cr, &x, &y);
  return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= FARTHEST_PX &&
         std::fabs(y) <= FARTHEST_PX;
}

// Whether `m` is a transform Cairo can draw through: finite, invertible, its origin in reach.
bool drawable(const cairo_matrix_t& m) {
  for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}) {
    if (!std::isfinite(v)) return false;
  }
  // cairo_matrix_invert overwrites its argument, hence the copy. A scale of zero on either axis
  // makes the matrix singular and the inversion fails.
  cairo_matrix_t inverse = m;
  return cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS &&
         std::fabs(m.x0) <= FARTHEST_PX && std::fabs(m.y0) <= FARTHEST_PX;
}

int surface_w(cairo_surface_t* s) { return cairo_image_surface_get_width(s); }
int surface_h(cairo_surface_t* s) { return cairo_image_surface_get_height(s); }

// A copy of `s` with every colour channel multiplied by the shade's tint.
Surface tinted(cairo_surface_t* s, Shade shade) {
  // Pixels are handled as 32-bit words with premultiplied alpha, so `s` must be an image surface
  // of that layout. The factors are at most 1, so no channel can rise above its alpha and the
  // result stays valid. Under flood, 0xff804020 becomes 0xff4f200c: 128 * 0.62 = 79, 64 * 0.50 =
  // 32, 32 * 0.38 = 12, fractions dropped.
  const Tint t = tint_of(shade);
  const int w = surface_w(s), h = surface_h(s);
  Surface out = new_surface(w, h);
  // Cairo requires a flush before its pixel memory is touched directly, and the mark_dirty call
  // after the loop tells it that the memory has changed.
  cairo_surface_flush(s);
  cairo_surface_flush(out.get());
  const unsigned char* src = cairo_image_surface_get_data(s);
  unsigned char* dst = cairo_image_surface_get_data(out.get());
  const int ss = cairo_image_surface_get_stride(s), ds = cairo_image_surface_get_stride(out.get());
  for (int y = 0; y < h; ++y) {
    // The stride counts bytes and may exceed four times the width, so the row is found on the byte
    // pointer before the cast to pixels.
    const auto* a = reinterpret_cast<const uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * ss);
    auto* b = reinterpret_cast<uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * ds);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = a[x];
      const auto r = static_cast<uint32_t>((p >> 16 & 0xff) * t.r);
      const auto g = static_cast<uint32_t>((p >> 8 & 0xff) * t.g);
      const auto bl = static_cast<uint32_t>((p & 0xff) * t.b);
      b[x] = (p & 0xff000000u) | r << 16 | g << 8 | bl;
    }
  }
  cairo_surface_mark_dirty(out.get());
  return out;
}

// The part of `s` that is not transparent (a transparent pixel is all zero, premultiplied), and
// where it lies; nullptr when all of it is transparent.
Surface cut(cairo_surface_t* s, int* at_x, int* at_y) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const int w = surface_w(s), h = surface_h(s);
  // The box starts inside out, so the first visible pixel sets all four sides. Visible pixels at
  // (3, 5) and (7, 6) give left 3, right 7, top 5, bottom 6, and a part of 5 by 2 pixels.
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      if (row[x] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      // Rows are visited from the top down, so the latest row with a visible pixel is also the
      // lowest and needs no std::max.
      bottom = y;
    }
  }
  // `right` is still -1 when no pixel was visible. The two position outputs are then left
  // untouched, so a caller must test the result before using them.
  if (right < 0) return nullptr;
  *at_x = left;
  *at_y = top;
  Surface part = new_surface(right - left + 1, bottom - top + 1);
  cairo_t* cr = cairo_create(part.get());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, s, -left, -top);
  cairo_paint(cr);
  cairo_destroy(cr);
  return part;
}

// The first element in the gauge's list counts as its background: its picture gives the gauge its
// size, and its placeholder fills the whole gauge.
const GaugeElement* top_element(const host::Gauge& gauge) {
  const auto& elements = gauge.elements();
  return elements.empty() ? nullptr : elements.front();
}

// A region's rectangles lie in bands of rows, so a tall element beside shorter ones comes in
// pieces one above the other; each piece costs a call for every element over it. Pieces of the
// same columns that meet are joined again (the rectangles still share no pixel).
void join_columns(std::vector<cairo_rectangle_int_t>& boxes) {
  for (std::size_t a = 0; a < boxes.size(); ++a) {
    for (std::size_t b = a + 1; b < boxes.size();) {
      cairo_rectangle_int_t& top = boxes[a];
      const cairo_rectangle_int_t& below = boxes[b];
      if (below.x == top.x && below.width == top.width && below.y == top.y + top.height) {
        top.height += below.height;
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(b));
        b = a + 1;  // what lies below the grown one may now meet it
      } else {
        ++b;
      }
    }
  }
}

// Where a bitmap under a shade is kept: a luminous element shows its bitmap as by day.
std::tuple<const host::Module*, int32_t, Shade> bitmap_key(const host::Module& module, int32_t id, Shade shade) {
  return {&module, id, shade == Shade::luminous ? Shade::day : shade};
}

// Whether any of `boxes` shares a pixel with `r`.
bool touches(const std::vector<cairo_rectangle_int_t>& boxes, const cairo_rectangle_int_t& r) {
  return std::any_of(boxes.begin(), boxes.end(), [&](const cairo_rectangle_int_t& box) { return common(box, r).width > 0; });
}

// The elements whose bitmaps are kept inside a clear border as well (Renderer::bordered_bitmap()).
bool moves_bordered(uint32_t kind) {
  return kind == ELEMENT_NEEDLE || kind == ELEMENT_SPRITE || kind == ELEMENT_SLIDER || kind == ELEMENT_ICON;
}

// At exit, Cairo's font caches and fontconfig's configuration are handed back, so that a leak
// checker sees only what the program itself kept. Every Cairo object is gone by then.
struct FontRelease {
  ~FontRelease() {
    // Cairo goes first because its font caches hold fontconfig objects, which must be released
    // before fontconfig itself is shut down.
    cairo_debug_reset_static_data();
    FcFini();
  }
} font_release;

}  // namespace

// A side of zero or less is raised to 1. Cairo hands out a new image surface fully transparent,
// and render_gauge() and piece() depend on that, since they draw without clearing first.
Surface new_surface(int width, int height) {
  return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1),
                                            std::max(height, 1)));
}

bool write_png(cairo_surface_t* surface, const std::filesystem::path& file, std::string* why) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    if (why) *why = file.string() + ": the folder " + folder.string() + " does not exist";
    return false;
  }
  const std::string bytes = encode_png(surface);
  if (bytes.empty()) {
    if (why) *why = file.string() + ": the picture cannot be encoded as PNG";
    return false;
  }
  std::FILE* out = std::fopen(file.c_str(), "wb");
  const bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const bool closed = out != nullptr && std::fclose(out) == 0;
  if (written && closed) return true;
  if (why) *why = file.string() + ": cannot be written";
  return false;
}

// By day the flags have no effect. At night IMAGE_0004 is tested first, so a picture carrying both
// flags is luminous, not flood-lit.
Shade shade_of(uint32_t image_flags, bool night) {
  if (!night) return Shade::day;
  if (image_flags & IMAGE_0004) return Shade::luminous;
  if (image_flags & IMAGE_4000) return Shade::flood;
  return Shade::dark;
}

// draw_text() compares the gauge's own face name, not the family returned here, to decide on the
// seven-segment treatment. Renaming the family here leaves that test working.
std::string font_family(const std::string& face) {
  if (face == "Quartz") return "DSEG7 Classic";
  return face.empty() ? "B612" : face;
}

// The comparison is exact, with no tolerance, and elements are compared by address. A NaN differs
// from itself, so an element holding one counts as changed. A new Drawn field that alters the
// picture must be compared here as well, or gauge_image() would keep handing back the old image.
bool same_drawn(const host::Drawn& a, const host::Drawn& b) {
  return a.element == b.element && a.visible == b.visible && a.bitmap == b.bitmap &&
         a.x == b.x && a.y == b.y && a.angle_deg == b.angle_deg && a.strip_x == b.strip_x &&
         a.strip_y == b.strip_y && a.texture_scale_x == b.texture_scale_x &&
         a.texture_scale_y == b.texture_scale_y && a.text == b.text && a.box_w == b.box_w &&
         a.box_h == b.box_h && a.text_colour == b.text_colour &&
         a.background_colour == b.background_colour && a.text_format == b.text_format &&
         a.font == b.font;
}

Renderer::Renderer()
    : report_([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }) {}
Renderer::~Renderer() = default;

// Nothing is thrown away here. Bitmaps are stored by shade, and gauge_image() and draw_again()
// compare the night setting that each gauge was last drawn with.
void Renderer::set_night(bool night) { night_ = night; }

void Renderer::set_report(std::function<void(const std::string&)> report) {
  report_ = std::move(report);
}

void Renderer::report_missing(const host::Module& module, int32_t id) {
  // insert() tells whether the pair is new, so a missing bitmap is reported once per module and
  // number, however often it is drawn, until forget() drops the module.
  if (!reported_.insert({&module, id}).second) return;
  const std::string line = module.name() + ": bitmap " + std::to_string(id) +
                           " is not in the module; drawn as a placeholder";
  reports_.push_back(line);
  // An empty function passed to set_report() silences the output, while the line is still
  // collected in reports_.
  if (report_) report_(line);
}

cairo_surface_t* Renderer::bitmap(const host::Module& module, int32_t id, Shade shade) {
  {
    // Drawing threads only look bitmaps up (the caller's thread read them all beforehand): they
    // share the lock.
    std::shared_lock lock(bitmaps_lock_);
    if (auto it = bitmaps_.find(bitmap_key(module, id, shade)); it != bitmaps_.end()) return it->second.get();
    if (absent_.count({&module, id})) return nullptr;
  }
  std::lock_guard lock(bitmaps_lock_);
  return bitmap_held(module, id, shade);
}

cairo_surface_t* Renderer::bitmap_held(const host::Module& module, int32_t id, Shade shade) {
  const auto key = bitmap_key(module, id, shade);
  if (auto it = bitmaps_.find(key); it != bitmaps_.end()) return it->second.get();
  if (absent_.count({&module, id})) return nullptr;
  if (std::get<2>(key) != Shade::day) {
    cairo_surface_t* day = bitmap_held(module, id, Shade::day);
    if (day == nullptr) return nullptr;
    return bitmaps_.emplace(key, tinted(day, std::get<2>(key))).first->second.get();
  }
  std::string why;
  cairo_surface_t* s = id > 0 ? decode_bmp(module.bitmap(id), &why) : nullptr;
  if (s == nullptr) {
    absent_.insert({&module, id});
    report_missing(module, id);
    return nullptr;
  }
  return bitmaps_.emplace(key, Surface(s)).first->second.get();
}

cairo_surface_t* Renderer::bordered_bitmap(const host::Module& module, int32_t id, Shade shade, bool make) {
  const auto key = bitmap_key(module, id, shade);
  {
    std::shared_lock lock(bitmaps_lock_);
    if (auto it = bordered_.find(key); it != bordered_.end()) return it->second.get();
    if (!make) return nullptr;
  }
  cairo_surface_t* s = bitmap(module, id, shade);
  if (s == nullptr) return nullptr;
  std::lock_guard lock(bitmaps_lock_);
  if (auto it = bordered_.find(key); it != bordered_.end()) return it->second.get();
  const int w = surface_w(s), h = surface_h(s);
  Surface framed = new_surface(w + 2, h + 2);  // clear
  const Pixels from = pixels_of(s), to = pixels_of(framed.get());
  for (int y = 0; y < h; ++y) {
    std::memcpy(to.data + static_cast<std::ptrdiff_t>(y + 1) * to.stride + 1,
                from.data + static_cast<std::ptrdiff_t>(y) * from.stride, static_cast<std::size_t>(w) * 4);
  }
  cairo_surface_mark_dirty(framed.get());
  return bordered_.emplace(key, std::move(framed)).first->second.get();
}

void Renderer::forget(const host::Module& module) {
  std::lock_guard lock(bitmaps_lock_);
  ++forgotten_;
  std::erase_if(bitmaps_, [&](const auto& kv) { return std::get<0>(kv.first) == &module; });
  std::erase_if(bordered_, [&](const auto& kv) { return std::get<0>(kv.first) == &module; });
  std::erase_if(absent_, [&](const auto& k) { return k.first == &module; });
  std::erase_if(reported_, [&](const auto& k) { return k.first == &module; });
}

// This frees the surface that gauge_image() returned for the gauge, so the caller must have
// finished with it.
void Renderer::forget(const host::Gauge& gauge) { gauges_.erase(&gauge); }

// A gauge without a cache entry needs no mark, as its first gauge_image() call draws it anyway.
void Renderer::redraw_next(const host::Gauge& gauge) {
  if (auto it = gauges_.find(&gauge); it != gauges_.end()) it->second.stale = true;
}

Size Renderer::gauge_size(const host::Gauge& gauge) {
  const GaugeElement* top = top_element(gauge);
  if (top != nullptr) {
    if (cairo_surface_t* s = bitmap(gauge.module(), top->bitmap)) return {surface_w(s), surface_h(s)};
  }
  // No background picture: a square of three pixels per millimetre of the gauge's width.
  auto& header = const_cast<host::Gauge&>(gauge).header();
  // A width of 80 mm gives 240 pixels, 5 mm is raised from 15 to 24, and 500 mm is held at 1200.
  // The lower limit also keeps the divisions by this size away from zero.
  const int side = std::clamp(static_cast<int>(header.default_width_mm) * 3, PLACEHOLDER_PX, 1200);
  return {side, side};
}

void Renderer::draw_placeholder(cairo_t* cr, double x, double y, double w, double h, int32_t id) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  // The path is kept for the fill that follows, and the clip trims the hatching, whose lines run
  // past the sides of the box.
  cairo_clip_preserve(cr);
  cairo_set_source_rgb(cr, 0.35, 0.05, 0.35);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 1.0, 0.3, 1.0);
  cairo_set_line_width(cr, 1.5);
  // Each line rises at 45 degrees from the bottom edge to the top, moving right by h, so the lines
  // must start at -h to cover the upper left corner. A 24 by 24 box gets them at -24, -16, -8, 0,
  // 8 and 16.
  for (double d = -h; d < w; d += 8) {
    cairo_move_to(cr, x + d, y + h);
    cairo_line_to(cr, x + d + h, y);
  }
  cairo_stroke(cr);
  // The inset is half the line width of 1.5, so the border lies wholly inside the clip instead of
  // losing its outer half.
  cairo_rectangle(cr, x + 0.75, y + 0.75, w - 1.5, h - 1.5);
  cairo_stroke(cr);
  const std::string label = std::to_string(id);
  cairo_select_font_face(cr, "B612", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, std::clamp(std::min(w, h) * 0.4, 7.0, 28.0));
  cairo_text_extents_t ext;
  cairo_text_extents(cr, label.c_str(), &ext);
  // The bearings are the distance from the text origin to the corner of the ink. Subtracting them
  // centres the visible figures rather than the origin.
  const double tx = x + (w - ext.width) / 2 - ext.x_bearing;
  const double ty = y + (h - ext.height) / 2 - ext.y_bearing;
  cairo_rectangle(cr, tx - 2, ty + ext.y_bearing - 2, ext.width + 4, ext.height + 4);
  cairo_set_source_rgb(cr, 0.1, 0.0, 0.1);
  cairo_fill(cr);
  cairo_move_to(cr, tx, ty);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_show_text(cr, label.c_str());
  cairo_restore(cr);
}

void Renderer::draw_text(cairo_t* cr, const host::Drawn& d, Shade shade) {
  const double x = d.x, y = d.y, w = d.box_w, h = d.box_h;
  // An empty box draws nothing at all, not even its background colour.
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  // A background colour of 0 means none, so whatever lies underneath shows through around the
  // text.
  if (d.background_colour != 0) {
    set_colour(cr, d.background_colour, shade);
    cairo_paint(cr);
  }
  const bool seven_segment = d.font == "Quartz";
  cairo_select_font_face(cr, font_family(d.font).c_str(), CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_NORMAL);
  double size = h * 0.78;
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, d.text.c_str(), &ext);
  // Text wider than 96% of the box is shrunk in proportion. In a box of 100 by 40 the size starts
  // at 31.2; an advance of 120 brings it to 31.2 * 96 / 120 = 24.96. The text is then measured
  // again because the alignment below uses its advance.
  if (ext.x_advance > w * 0.96 && ext.x_advance > 0) {
    size *= w * 0.96 / ext.x_advance;
    cairo_set_font_size(cr, size);
    cairo_text_extents(cr, d.text.c_str(), &ext);
  }
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  double tx = x + 1;
  // Bit 0x01 centres and wins over 0x02, which aligns right; with neither, the text starts one
  // unit in from the left.
  if (d.text_format & 0x01) tx = x + (w - ext.x_advance) / 2;
  else if (d.text_format & 0x02) tx = x + w - ext.x_advance - 1;
  // `ty` is the baseline, not the top of the text. With an ascent of 20, a descent of 5 and a box
  // 40 high, it lies 20 below the top by default, 27.5 for 0x04 (middle) and 35 for 0x08 (bottom).
  double ty = y + fe.ascent;
  if (d.text_format & 0x04) ty = y + (h - (fe.ascent + fe.descent)) / 2 + fe.ascent;
  else if (d.text_format & 0x08) ty = y + h - fe.descent;
  if (seven_segment) {
    // The unlit segments of a seven-segment readout show faintly behind the figures.
    std::string ghost = d.text;
    // Digits, minus signs and spaces turn into 8, which lights all seven segments; other
    // characters stay, so "12.5" gives "88.8".
    for (char& c : ghost) {
      if ((c >= '0' && c <= '9') || c == '-' || c == ' ') c = '8';
    }
    set_colour(cr, d.text_colour, shade, 0.10);
    cairo_move_to(cr, tx, ty);
    cairo_show_text(cr, ghost.c_str());
  }
  set_colour(cr, d.text_colour, shade);
  cairo_move_to(cr, tx, ty);
  cairo_show_text(cr, d.text.c_str());
  cairo_restore(cr);
}

void Renderer::draw_element(cairo_t* cr, const host::Gauge& gauge, const host::Drawn& d) {
  const GaugeElement* e = d.element;
  if (e == nullptr || !d.visible) return;
  const host::Module& module = gauge.module();
  const Shade shade = shade_of(e->image_flags, night_);
  const double ph = PLACEHOLDER_PX;

  switch (d.kind) {
    case ELEMENT_STATIC:
    case ELEMENT_SLIDER:
    case ELEMENT_ICON: {
      if (!placeable(cr, d.x, d.y)) return;
      cairo_surface_t* s = bitmap(module, d.bitmap, shade);
      if (s == nullptr) {
        // A background stands in at the gauge's size, anything else as a small box.
        const bool background = e == top_element(gauge);
        const Size size = background ? gauge_size(gauge) : Size{PLACEHOLDER_PX, PLACEHOLDER_PX};
        draw_placeholder(cr, d.x, d.y, size.width, size.height, d.bitmap);
        return;
      }
      cairo_set_source_surface(cr, s, d.x, d.y);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      cairo_paint(cr);
      return;
    }
    case ELEMENT_NEEDLE: {
      double turn = 0;
      if (!radians(d.angle_deg, &turn) || !placeable(cr, d.x, d.y)) return;
      cairo_surface_t* s = bitmap(module, d.bitmap, shade);
      cairo_save(cr);
      cairo_translate(cr, d.x, d.y);
      cairo_rotate(cr, turn);
      if (s == nullptr) {
        draw_placeholder(cr, -ph / 2, -ph / 2, ph * 2, ph, d.bitmap);
      } else {
        cairo_set_source_surface(cr, s, -e->offset_x, -e->offset_y);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint(cr);
      }
      cairo_restore(cr);
      return;
    }
    case ELEMENT_STRING:
      if (!placeable(cr, d.x, d.y)) return;
      draw_text(cr, d, shade);
      return;
    case ELEMENT_MOVING: {
      if (!placeable(cr, d.x, d.y)) return;
      cairo_surface_t* strip = bitmap(module, d.bitmap, shade);
      cairo_surface_t* mask = bitmap(module, d.bitmap + 1);
      if (strip == nullptr || mask == nullptr) {
        const int32_t id = strip == nullptr ? d.bitmap : d.bitmap + 1;
        const double w = mask ? surface_w(mask) : ph, h = mask ? surface_h(mask) : ph;
        draw_placeholder(cr, d.x, d.y, w, h, id);
        return;
      }
      const double ox = -(surface_w(strip) - surface_w(mask)) * d.strip_x;
      const double oy = -(surface_h(strip) - surface_h(mask)) * d.strip_y;
      cairo_save(cr);
      cairo_set_source_surface(cr, strip, d.x + ox, d.y + oy);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      cairo_mask_surface(cr, mask, d.x, d.y);
      cairo_restore(cr);
      return;
    }
    case ELEMENT_SPRITE:
      draw_sprite(cr, gauge, d, nullptr);
      return;
    default:
      return;
  }
}

void Renderer::draw_sprite(cairo_t* cr, const host::Gauge& gauge, const host::Drawn& d,
                           cairo_surface_t* drawn_mask) {
  const GaugeElement* e = d.element;
  const host::Module& module = gauge.module();
  const Shade shade = shade_of(e->image_flags, night_);
  double turn = 0;
  if (!radians(d.angle_deg, &turn)) return;
  cairo_surface_t* image = bitmap(module, d.bitmap, shade);
  cairo_surface_t* mask = bitmap(module, d.bitmap + 1);
  if (image == nullptr || mask == nullptr) {
    const int32_t id = image == nullptr ? d.bitmap : d.bitmap + 1;
    const double ph = PLACEHOLDER_PX;
    const double w = mask ? surface_w(mask) : ph, h = mask ? surface_h(mask) : ph;
    draw_placeholder(cr, e->x, e->y, w, h, id);
    return;
  }
  // The image turns about the centre of turn and moves along its own turned axes, so an
  // attitude sphere's pitch moves the horizon across itself at any bank, and a deviation
  // bar moves square to its course. The transform is worked out before anything is drawn:
  // one that overflows, or stretches the image to nothing, draws nothing.
  cairo_matrix_t m;  // the transform below, as Cairo will compose it
  cairo_get_matrix(cr, &m);
  cairo_matrix_translate(&m, e->offset_x, e->offset_y);
  cairo_matrix_rotate(&m, -turn);  // a Sprite turns counter-clockwise
  cairo_matrix_translate(&m, d.x - e->offset_x, d.y - e->offset_y);
  cairo_matrix_scale(&m, d.texture_scale_x, d.texture_scale_y);
  if (!drawable(m) || !placeable(cr, e->x, e->y)) return;
  cairo_save(cr);
  cairo_push_group(cr);
  cairo_translate(cr, e->offset_x, e->offset_y);
  cairo_rotate(cr, -turn);
  cairo_translate(cr, d.x - e->offset_x, d.y - e->offset_y);
  cairo_scale(cr, d.texture_scale_x, d.texture_scale_y);
  cairo_set_source_surface(cr, image, -surface_w(image) / 2.0, -surface_h(image) / 2.0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_pop_group_to_source(cr);
  if (drawn_mask == nullptr) {
    cairo_mask_surface(cr, mask, e->x, e->y);
  } else {
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, drawn_mask, 0, 0);
  }
  cairo_restore(cr);
}

void Renderer::draw(cairo_t* cr, const host::Gauge& gauge) {
  // List order is stacking order: later elements cover earlier ones.
  for (const host::Drawn& d : gauge.drawn()) draw_element(cr, gauge, d);
}

Surface Renderer::render_gauge(const host::Gauge& gauge, int width, int height) {
  const Size own = gauge_size(gauge);
  if (width <= 0) width = own.width;
  if (height <= 0) {
    // A gauge of 240 by 120 asked for at width 100 becomes 50 high. When both sides are given, the
    // two axes are scaled separately and the picture may be stretched.
    height = static_cast<int>(std::lround(static_cast<double>(width) * own.height / own.width));
  }
  Surface out = new_surface(width, height);
  cairo_t* cr = cairo_create(out.get());
  cairo_scale(cr, static_cast<double>(width) / own.width, static_cast<double>(height) / own.height);
  draw(cr, gauge);
  cairo_destroy(cr);
  return out;
}

// Images already cached are not marked stale, so the setting takes effect for a gauge when it is
// next redrawn.
void Renderer::set_reference(bool reference) { reference_ = reference; }

void Renderer::scale_to(cairo_t* cr, Size own, int width, int height) {
  cairo_scale(cr, static_cast<double>(width) / own.width, static_cast<double>(height) / own.height);
}

// The size, night setting and `own` in `c` must be set beforehand, and `count` may not exceed the
// length of the drawn list. layer_drawn records exactly what the layer shows, and draw_again()
// compares the next list with it.
void Renderer::draw_layer(Cached& c, const host::Gauge& gauge, std::size_t count) {
  const std::vector<host::Drawn>& now = gauge.drawn();
  c.layer_drawn.assign(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(count));
  // Set for an empty layer too: it marks that the layer has been chosen, so a gauge with no
  // leading pictures doesn't choose again at each redraw.
  c.layered = true;
  if (count == 0) {
    c.layer.reset();
    return;
  }
  if (c.layer == nullptr) c.layer = new_surface(c.ahead_width, c.ahead_height);
  cairo_t* cr = cairo_create(c.layer.get());
  // The layer surface is reused when it shrinks to fewer elements, so the old ones must be wiped
  // first.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  scale_to(cr, c.own, c.ahead_width, c.ahead_height);
  for (std::size_t i = 0; i < count; ++i) draw_element(cr, gauge, now[i]);
  cairo_destroy(cr);
}

// Tells whether an element may be kept as a piece. Several paints blended apart and then laid on
// as one can round differently from painting them in place, so those elements are drawn directly.
// `d.element` must not be null; draw_again() skips such entries beforehand.
bool Renderer::one_paint(const host::Gauge& gauge, const host::Drawn& d) {
  // A String is a fill and one or two texts, a placeholder a fill, strokes and a text.
  const Shade shade = shade_of(d.element->image_flags, night_);
  switch (d.kind) {
    case ELEMENT_STATIC:
    case ELEMENT_NEEDLE:
    case ELEMENT_SLIDER:
    case ELEMENT_ICON:
      return bitmap(gauge.module(), d.bitmap, shade) != nullptr;
    case ELEMENT_MOVING:
    case ELEMENT_SPRITE:
      return bitmap(gauge.module(), d.bitmap, shade) != nullptr &&
             bitmap(gauge.module(), d.bitmap + 1) != nullptr;
    default:
      return false;
  }
}

// The element is drawn at full gauge size with the usual scale, then cut down, so the piece's
// position is in device pixels. The returned pointer is good until the entry for this index is
// replaced or erased.
const Renderer::Piece* Renderer::piece(Cached& c, const host::Gauge& gauge, std::size_t index) {
  const host::Drawn& d = gauge.drawn()[index];
  Surface alone = new_surface(c.ahead_width, c.ahead_height);
  cairo_t* cr = cairo_create(alone.get());
  scale_to(cr, c.own, c.ahead_width, c.ahead_height);
  draw_element(cr, gauge, d);
  cairo_destroy(cr);

  Piece p;
  p.drawn = d;
  // A null image is kept as well: it records that the element leaves no visible pixel, and
  // draw_again() then lays nothing on.
  p.image = cut(alone.get(), &p.x, &p.y);
  return &(c.pieces[index] = std::move(p));
}

// A Sprite's mask drawn once on a clear picture of the gauge's size under the gauge's transform:
// its pixels are the coverage Cairo samples (scaled and filtered) when it masks the sprite on the
// gauge's picture, over the same extents, so masking with it unscaled gives the same pixels. The
// filtered sampling of the mask was most of a turning sprite's time.
cairo_surface_t* Renderer::sprite_mask(Cached& c, const host::Gauge& gauge, std::size_t index) {
  const host::Drawn& d = gauge.drawn()[index];
  // A sprite's mask sits at the element's position, a drum's window at its Drawn one.
  const double x = d.kind == ELEMENT_SPRITE ? d.element->x : d.x, y = d.kind == ELEMENT_SPRITE ? d.element->y : d.y;
  auto kept = c.masks.find(index);
  if (kept != c.masks.end() && kept->second.bitmap == d.bitmap + 1 && kept->second.x == x && kept->second.y == y) {
    return kept->second.image.get();
  }
  Surface drawn = new_surface(c.ahead_width, c.ahead_height);
  cairo_t* cr = cairo_create(drawn.get());
  scale_to(cr, c.own, c.ahead_width, c.ahead_height);
  cairo_set_source_surface(cr, bitmap(gauge.module(), d.bitmap + 1), x, y);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto& slot = c.masks[index];
  slot = {d.bitmap + 1, x, y, std::move(drawn)};
  return slot.image.get();
}

InverseCtm Renderer::inverse_scale(const Cached& c) const {
  InverseCtm inverse;
  inverse.scale(static_cast<double>(c.ahead_width) / c.own.width, static_cast<double>(c.ahead_height) / c.own.height);
  return inverse;
}

// How a moved element is drawn with the pixels Cairo's paint of it gives, through affine.h: a
// needle, a picture (Static, Slider, Icon) or a sprite (its image turned onto a clear picture,
// then seen through its mask drawn at the picture's size). `cr` draws on the picture under the
// gauge's scale. The extents are empty when it draws nothing; false when it is left to Cairo (a
// placement beyond what pixman's transform holds).
bool Renderer::moved_affine(Cached& c, const host::Gauge& gauge, const host::Drawn& d, cairo_t* cr, Affine* a,
                            cairo_surface_t** from) {
  const GaugeElement* e = d.element;
  cairo_surface_t* s = bitmap(gauge.module(), d.bitmap, shade_of(e->image_flags, night_));
  *from = s;
  *a = Affine{};
  InverseCtm inverse = inverse_scale(c);
  cairo_matrix_t pattern;
  double turn = 0;
  switch (d.kind) {
    case ELEMENT_STATIC:
    case ELEMENT_SLIDER:
    case ELEMENT_ICON:
      if (!placeable(cr, d.x, d.y)) return true;
      pattern = inverse.source_at(d.x, d.y);
      break;
    case ELEMENT_NEEDLE:
      if (!radians(d.angle_deg, &turn) || !placeable(cr, d.x, d.y)) return true;
      inverse.translate(d.x, d.y);
      inverse.rotate(turn);
      pattern = inverse.source_at(-e->offset_x, -e->offset_y);
      break;
    case ELEMENT_SPRITE: {
      if (!radians(d.angle_deg, &turn)) return true;
      cairo_matrix_t m;  // as draw_sprite() checks it
      cairo_get_matrix(cr, &m);
      cairo_matrix_translate(&m, e->offset_x, e->offset_y);
      cairo_matrix_rotate(&m, -turn);
      cairo_matrix_translate(&m, d.x - e->offset_x, d.y - e->offset_y);
      cairo_matrix_scale(&m, d.texture_scale_x, d.texture_scale_y);
      if (!drawable(m) || !placeable(cr, e->x, e->y)) return true;
      inverse.translate(e->offset_x, e->offset_y);
      inverse.rotate(-turn);
      inverse.translate(d.x - e->offset_x, d.y - e->offset_y);
      inverse.scale(d.texture_scale_x, d.texture_scale_y);
      pattern = inverse.source_at(-surface_w(s) / 2.0, -surface_h(s) / 2.0);
      break;
    }
    default:
      return false;
  }
  return affine_of(pattern, surface_w(s), surface_h(s), c.ahead_width, c.ahead_height, a);
}

// A drum moved: its strip turned onto a clear picture, then seen through its window (the mask,
// drawn once at the picture's size, sprite_mask()). Cairo composes a drum over the pixels its
// window and its strip share, and fits both transforms at their centre; when the strip covers
// the window (a drum's strip is longer than its window), that is the window's own box, the box
// the mask drawn ahead was drawn over, so the same pixels come. False otherwise: Cairo draws it.
bool Renderer::moved_drum(Cached& c, const host::Gauge& gauge, const host::Drawn& d, std::size_t index, cairo_t* cr,
                          Step* step) {
  cairo_surface_t* strip = bitmap(gauge.module(), d.bitmap, shade_of(d.element->image_flags, night_));
  cairo_surface_t* window = bitmap(gauge.module(), d.bitmap + 1);
  step->affine = Affine{};
  if (!placeable(cr, d.x, d.y)) return true;
  const double ox = -(surface_w(strip) - surface_w(window)) * d.strip_x;
  const double oy = -(surface_h(strip) - surface_h(window)) * d.strip_y;
  InverseCtm inverse = inverse_scale(c);
  const cairo_matrix_t strip_pattern = inverse.source_at(d.x + ox, d.y + oy);
  Affine laid, seen;
  if (!affine_of(strip_pattern, surface_w(strip), surface_h(strip), c.ahead_width, c.ahead_height, &laid) ||
      !affine_of(inverse.source_at(d.x, d.y), surface_w(window), surface_h(window), c.ahead_width, c.ahead_height,
                 &seen)) {
    return false;
  }
  const cairo_rectangle_int_t box = seen.extents;
  if (box.width == 0) return true;
  if (!same_rect(common(laid.extents, box), box)) return false;
  if (!affine_over(strip_pattern, box, &step->affine)) return false;
  step->from = strip;
  step->mask = sprite_mask(c, gauge, index);
  return true;
}

void Renderer::lay_moved(Cached& c, const Step& step, const cairo_rectangle_int_t& clip, pixman_image_t* target) {
  const cairo_rectangle_int_t r = common(step.affine.extents, clip);
  if (r.width == 0) return;
  auto lay = [&](const Pixels& onto) {
    if (step.bordered != nullptr) lay_on(bordered(step.affine), raw_pixels(step.bordered), onto, r, true);
    else lay_on(step.affine, raw_pixels(step.from), onto, r);
  };
  if (step.mask == nullptr) {
    lay(raw_pixels(c.image.get()));
    return;
  }
  // The sprite's group: the image turned and moved on a clear picture, then laid on through the
  // mask, both at whole pixels (a pixel the group leaves clear adds nothing), and cleared again.
  const Pixels group = raw_pixels(c.group.get());
  lay(group);
  pixman_image_t* turned = pixman_of(group);
  pixman_image_t* through = pixman_of(raw_pixels(step.mask));
  pixman_image_composite32(PIXMAN_OP_OVER, turned, through, target, r.x, r.y, r.x, r.y, r.x, r.y, r.width, r.height);
  pixman_image_unref(through);
  pixman_image_unref(turned);
  for (int y = r.y; y < r.y + r.height; ++y) {
    std::memset(group.data + static_cast<std::ptrdiff_t>(y) * group.stride + r.x, 0, static_cast<std::size_t>(r.width) * 4);
  }
}

// The pixels a String or a drum (Moving) drawn by Cairo can reach: its box, or its mask's, on the
// picture, a pixel wider on every side (the mask's filter spreads its edge when it is scaled).
cairo_rectangle_int_t Renderer::cairo_reach(const Cached& c, const host::Gauge& gauge, const host::Drawn& d,
                                            bool* known) {
  *known = true;
  double w = 0, h = 0;
  if (d.kind == ELEMENT_STRING) {
    w = d.box_w;
    h = d.box_h;
    if (w <= 0 || h <= 0) return {0, 0, 0, 0};
  } else if (d.kind == ELEMENT_MOVING) {
    cairo_surface_t* mask = bitmap(gauge.module(), d.bitmap + 1);
    if (mask == nullptr) {
      *known = false;
      return {0, 0, 0, 0};
    }
    w = surface_w(mask);
    h = surface_h(mask);
  } else {
    *known = false;
    return {0, 0, 0, 0};
  }
  const double sx = static_cast<double>(c.ahead_width) / c.own.width, sy = static_cast<double>(c.ahead_height) / c.own.height;
  const double x0 = std::floor(d.x * sx) - 2, y0 = std::floor(d.y * sy) - 2;
  const double x1 = std::ceil((d.x + w) * sx) + 2, y1 = std::ceil((d.y + h) * sy) + 2;
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) {
    *known = false;
    return {0, 0, 0, 0};
  }
  const cairo_rectangle_int_t all = {0, 0, c.ahead_width, c.ahead_height};
  if (x1 <= 0 || y1 <= 0 || x0 >= all.width || y0 >= all.height) return {0, 0, 0, 0};
  const int ix0 = static_cast<int>(std::max(x0, 0.0)), iy0 = static_cast<int>(std::max(y0, 0.0));
  const int ix1 = static_cast<int>(std::min(x1, static_cast<double>(all.width)));
  const int iy1 = static_cast<int>(std::min(y1, static_cast<double>(all.height)));
  return {ix0, iy0, ix1 - ix0, iy1 - iy0};
}

cairo_t* Renderer::plan_again(Cached& c, const host::Gauge& gauge, int width, int height) {
  const std::vector<host::Drawn>& now = gauge.drawn();
  const cairo_rectangle_int_t all = {0, 0, width, height};
  c.damage.assign(1, all);
  cairo_t* cr = cairo_create(c.image.get());
  if (reference_) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    scale_to(cr, gauge_size(gauge), width, height);
    draw(cr, gauge);
    cairo_destroy(cr);
    c.reach.clear();
    c.image_drawn = false;
    return nullptr;
  }
  // What the picture kept shows: the last drawing at this size and lighting, its elements'
  // reach known.
  bool kept = c.image_drawn && c.layered && c.ahead_width == width && c.ahead_height == height &&
              c.ahead_night == night_ && !c.stale && c.drawn.size() == now.size() && c.reach.size() == now.size();
  if (!c.layered || c.ahead_width != width || c.ahead_height != height || c.ahead_night != night_) {
    c.layered = false;
    c.layer.reset();
    c.layer_drawn.clear();
    c.pieces.clear();
    c.masks.clear();
    c.group.reset();
    c.ahead_width = width;
    c.ahead_height = height;
    c.own = gauge_size(gauge);
    c.ahead_night = night_;
  }
  std::size_t same = 0;
  while (same < c.layer_drawn.size() && same < now.size() && same_drawn(c.layer_drawn[same], now[same])) {
    ++same;
  }
  if (!c.layered) {
    // The leading pictures: nothing changes them while no failure is active.
    std::size_t count = 0;
    while (count < now.size() && now[count].kind == ELEMENT_STATIC) ++count;
    draw_layer(c, gauge, count);
    kept = false;
  } else if (same < c.layer_drawn.size()) {
    draw_layer(c, gauge, same);  // ends before the element that changed
    kept = false;
  }
  const std::size_t first = c.layer_drawn.size();
  scale_to(cr, c.own, width, height);

  // How each later element is drawn, and the pixels it reaches: a kept piece (an element that
  // shows what it showed last time, laid on as its own picture, drawn once), a moved element laid
  // on through affine.h, or Cairo in place (texts, drums, placeholders).
  std::vector<Step>& steps = c.steps;
  steps.assign(now.size(), Step{});
  std::vector<cairo_rectangle_int_t> reach(now.size(), cairo_rectangle_int_t{0, 0, 0, 0});
  for (std::size_t i = first; i < now.size(); ++i) {
    const host::Drawn& d = now[i];
    if (d.element == nullptr || !d.visible) continue;
    Step& step = steps[i];
    const bool one = one_paint(gauge, d);
    if (one) {
      auto piece_kept = c.pieces.find(i);
      if (piece_kept != c.pieces.end() && same_drawn(piece_kept->second.drawn, d)) {
        step.piece = &piece_kept->second;
      } else if (i < c.drawn.size() && same_drawn(c.drawn[i], d)) {
        step.piece = piece(c, gauge, i);
      } else if (piece_kept != c.pieces.end()) {
        c.pieces.erase(piece_kept);
      }
    }
    if (step.piece != nullptr) {
      step.how = How::piece;
      if (step.piece->image != nullptr) {
        reach[i] = {step.piece->x, step.piece->y, surface_w(step.piece->image.get()), surface_h(step.piece->image.get())};
      }
    } else if (AFFINE_AS_CAIRO && one && (d.kind == ELEMENT_MOVING ? moved_drum(c, gauge, d, i, cr, &step)
                                                                : moved_affine(c, gauge, d, cr, &step.affine, &step.from))) {
      step.how = How::laid;
      reach[i] = step.affine.extents;
      if (moves_bordered(d.kind)) {
        step.bordered = bordered_bitmap(gauge.module(), d.bitmap, shade_of(d.element->image_flags, night_), false);
      }
      if (d.kind == ELEMENT_SPRITE && reach[i].width > 0) step.mask = sprite_mask(c, gauge, i);
      if (step.mask != nullptr && c.group == nullptr) c.group = new_surface(width, height);
    } else {
      step.how = How::cairo;
      bool known = false;
      reach[i] = cairo_reach(c, gauge, d, &known);
      if (!known) {
        reach[i] = all;
        kept = false;
      }
    }
  }

  // The pixels to draw again: where an element that changed was and is, as rectangles that share
  // no pixel. A text or drum drawn in place over them is drawn whole, so the damage grows to cover
  // it.
  if (kept) {
    std::vector<cairo_rectangle_int_t> boxes;
    for (std::size_t i = first; i < now.size(); ++i) {
      if (same_drawn(c.drawn[i], now[i])) continue;
      for (const cairo_rectangle_int_t& r : {c.reach[i], reach[i]}) {
        if (r.width > 0) boxes.push_back(r);
      }
    }
    cairo_region_t* damage = cairo_region_create_rectangles(boxes.data(), static_cast<int>(boxes.size()));
    for (bool grew = true; grew;) {
      grew = false;
      for (std::size_t i = first; i < now.size(); ++i) {
        if (steps[i].how != How::cairo || reach[i].width == 0) continue;
        if (cairo_region_contains_rectangle(damage, &reach[i]) != CAIRO_REGION_OVERLAP_PART) continue;
        cairo_region_union_rectangle(damage, &reach[i]);
        grew = true;
      }
    }
    c.damage.resize(static_cast<std::size_t>(cairo_region_num_rectangles(damage)));
    for (std::size_t b = 0; b < c.damage.size(); ++b) cairo_region_get_rectangle(damage, static_cast<int>(b), &c.damage[b]);
    cairo_region_destroy(damage);
    join_columns(c.damage);
  }
  c.reach = std::move(reach);
  // Every picture the steps read, flushed now: the damage is drawn from their pixels as they are.
  cairo_surface_flush(c.image.get());
  if (c.layer != nullptr) cairo_surface_flush(c.layer.get());
  if (c.group != nullptr) cairo_surface_flush(c.group.get());
  for (std::size_t i = first; i < now.size(); ++i) {
    if (steps[i].from != nullptr) cairo_surface_flush(steps[i].from);
    if (steps[i].bordered != nullptr) cairo_surface_flush(steps[i].bordered);
    if (steps[i].mask != nullptr) cairo_surface_flush(steps[i].mask);
    if (steps[i].piece != nullptr && steps[i].piece->image != nullptr) cairo_surface_flush(steps[i].piece->image.get());
  }
  return cr;
}

// The damage drawn again: each of its boxes restored from the layer (or cleared), then every
// element that reaches it laid on there, in order, box by box (Cairo drawing its own steps through
// `cr`, each once: the damage covers it whole).
void Renderer::draw_damage(Cached& c, const host::Gauge& gauge, cairo_t* cr, const cairo_rectangle_int_t& rows) {
  const std::vector<host::Drawn>& now = gauge.drawn();
  std::vector<cairo_rectangle_int_t> damage;  // the damage within `rows`
  for (const cairo_rectangle_int_t& box : c.damage) {
    if (const cairo_rectangle_int_t in = common(box, rows); in.width > 0) damage.push_back(in);
  }
  if (damage.empty()) return;
  const Pixels picture = raw_pixels(c.image.get());
  const Pixels layer = c.layer != nullptr ? raw_pixels(c.layer.get()) : Pixels{};
  for (const cairo_rectangle_int_t& box : damage) {
    if (layer.data != nullptr && box.x == 0 && box.width == picture.width && layer.stride == picture.stride) {
      // Whole rows: one copy.
      std::memcpy(picture.data + static_cast<std::ptrdiff_t>(box.y) * picture.stride,
                  layer.data + static_cast<std::ptrdiff_t>(box.y) * layer.stride,
                  static_cast<std::size_t>(picture.stride) * 4 * box.height);
      continue;
    }
    for (int y = box.y; y < box.y + box.height; ++y) {
      uint32_t* row = picture.data + static_cast<std::ptrdiff_t>(y) * picture.stride + box.x;
      if (layer.data == nullptr) {
        std::memset(row, 0, static_cast<std::size_t>(box.width) * 4);
      } else {
        std::memcpy(row, layer.data + static_cast<std::ptrdiff_t>(y) * layer.stride + box.x,
                    static_cast<std::size_t>(box.width) * 4);
      }
    }
  }
  pixman_image_t* target = pixman_of(picture);
  for (std::size_t i = c.layer_drawn.size(); i < now.size(); ++i) {
    const Step& step = c.steps[i];
    if (step.how == How::nothing) continue;
    if (step.how == How::cairo) {
      if (!touches(damage, c.reach[i])) continue;
      const host::Drawn& d = now[i];
      cairo_surface_mark_dirty(c.image.get());
      if (d.kind == ELEMENT_SPRITE && one_paint(gauge, d)) draw_sprite(cr, gauge, d, sprite_mask(c, gauge, i));
      else draw_element(cr, gauge, d);
      cairo_surface_flush(c.image.get());
      continue;
    }
    pixman_image_t* from = nullptr;
    for (const cairo_rectangle_int_t& box : damage) {
      const cairo_rectangle_int_t r = common(c.reach[i], box);
      if (r.width == 0) continue;
      if (step.how == How::laid) {
        lay_moved(c, step, box, target);
        continue;
      }
      // A kept piece: the operation Cairo hands to pixman for a picture laid on at whole pixels.
      if (from == nullptr) from = pixman_of(raw_pixels(step.piece->image.get()));
      pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, target, r.x - step.piece->x, r.y - step.piece->y, 0, 0,
                               r.x, r.y, r.width, r.height);
    }
    if (from != nullptr) pixman_image_unref(from);
  }
  pixman_image_unref(target);
}

bool Renderer::changed(Cached& c, const host::Gauge& gauge, int width, int* height) {
  const std::vector<host::Drawn>& now = gauge.drawn();
  if (*height <= 0) {
    const Size own = gauge_size(gauge);
    *height = static_cast<int>(std::lround(static_cast<double>(width) * own.height / own.width));
  }
  bool same = c.image != nullptr && !c.stale && c.width == width && c.height == *height &&
              c.night == night_ && c.drawn.size() == now.size();
  for (std::size_t i = 0; same && i < now.size(); ++i) same = same_drawn(c.drawn[i], now[i]);
  return !same;
}

void Renderer::draw_picture(Cached& c, const host::Gauge& gauge, int width, int height) {
  const auto start = std::chrono::steady_clock::now();
  if (cairo_t* cr = plan_again(c, gauge, width, height)) {
    draw_damage(c, gauge, cr, {0, 0, width, height});
    finish_picture(c, cr);
  }
  keep_drawn(c, gauge, width, height);
  c.cost_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Renderer::finish_picture(Cached& c, cairo_t* cr) {
  cairo_destroy(cr);
  cairo_surface_mark_dirty(c.image.get());
  c.image_drawn = true;
}

void Renderer::keep_drawn(Cached& c, const host::Gauge& gauge, int width, int height) {
  c.drawn = gauge.drawn();
  c.stale = false;
  c.width = width;
  c.height = height;
  c.night = night_;
}

cairo_surface_t* Renderer::gauge_image(const host::Gauge& gauge, int width, int height,
                                       bool* redrawn) {
  Cached& c = gauges_[&gauge];
  const bool draw = changed(c, gauge, width, &height);
  if (redrawn) *redrawn = draw;
  if (!draw) return c.image.get();
  if (c.image == nullptr || c.width != width || c.height != height) c.image = new_surface(width, height);
  draw_picture(c, gauge, width, height);
  return c.image.get();
}

void Renderer::read_bitmaps(Cached& c, const host::Gauge& gauge) {
  // What the last drawing read is still held, unless a module was forgotten since.
  const std::vector<host::Drawn>& now = gauge.drawn();
  const bool read_before = c.bitmaps_read == forgotten_ && c.night == night_ &&
                           c.drawn.size() == now.size();
  c.bitmaps_read = forgotten_;
  if (!read_before) gauge_size(gauge);
  for (std::size_t i = 0; i < now.size(); ++i) {
    const host::Drawn& d = now[i];
    if (d.element == nullptr || !d.visible) continue;
    if (read_before && c.drawn[i].visible && c.drawn[i].element == d.element && c.drawn[i].kind == d.kind &&
        c.drawn[i].bitmap == d.bitmap) {
      continue;
    }
    const Shade shade = shade_of(d.element->image_flags, night_);
    switch (d.kind) {
      case ELEMENT_MOVING:
      case ELEMENT_SPRITE:
        bitmap(gauge.module(), d.bitmap + 1);
        [[fallthrough]];
      case ELEMENT_STATIC:
      case ELEMENT_NEEDLE:
      case ELEMENT_SLIDER:
      case ELEMENT_ICON:
        bitmap(gauge.module(), d.bitmap, shade);
        break;
      default:
        break;
    }
    // What moves is laid on from its bitmap inside a clear border (lay_moved()). A Static (a
    // face, a bezel) seldom moves and may be large: it is laid on from the bitmap itself.
    if (AFFINE_AS_CAIRO && moves_bordered(d.kind)) bordered_bitmap(gauge.module(), d.bitmap, shade, true);
  }
}

void Renderer::set_threads(int threads) {
  if (threads == threads_) return;
  threads_ = threads;
  workers_.reset();
}

int Renderer::threads() const {
  return workers_ ? workers_->threads() : threads_ < 1 ? default_drawing_threads() : threads_;
}

void Renderer::wake_threads() {
  if (workers_ != nullptr && !reference_) workers_->wake();
}

Workers& Renderer::workers() {
  if (workers_ == nullptr) workers_ = std::make_unique<Workers>(threads_);
  return *workers_;
}

void Renderer::run_parts(std::size_t count, const std::function<void(std::size_t)>& part) {
  if (reference_ || count <= 1 || threads() == 1) {
    for (std::size_t i = 0; i < count; ++i) part(i);
    return;
  }
  workers().run(count, part);
}

void Renderer::compose_into(const Request& r, const Cached& c, const cairo_rectangle_int_t& rows) {
  const Pixels to = raw_pixels(r.window), from = raw_pixels(c.image.get());
  pixman_image_t* picture = nullptr;
  pixman_image_t* window = nullptr;
  for (const cairo_rectangle_int_t& damaged : c.damage) {
    const cairo_rectangle_int_t box = common(damaged, rows);
    const cairo_rectangle_int_t area = common({r.x + box.x, r.y + box.y, box.width, box.height}, {0, 0, to.width, to.height});
    if (area.width == 0) continue;
    if (picture == nullptr) {
      picture = pixman_of(from);
      window = pixman_of(to);
    }
    pixman_fill(to.data, to.stride, 32, area.x, area.y, area.width, area.height, r.fill);
    pixman_image_composite32(PIXMAN_OP_OVER, picture, nullptr, window, area.x - r.x, area.y - r.y, 0, 0, area.x,
                             area.y, area.width, area.height);
  }
  if (picture != nullptr) {
    pixman_image_unref(window);
    pixman_image_unref(picture);
  }
}

void Renderer::draw_whole(const Job& job) {
  const Request& r = *job.request;
  draw_picture(*job.cached, *r.gauge, r.width, r.height);
  if (r.window != nullptr) compose_into(r, *job.cached, {0, 0, r.width, r.height});
}

void Renderer::draw_shared(std::vector<Job>& jobs, std::size_t n) {
  double total = 0;
  auto cost = [](const Job& job) { return job.cached->cost_s + 1e-6; };  // a first drawing counts too
  for (const Job& job : jobs) total += cost(job);
  const double fair = total / static_cast<double>(n);

  // A gauge that would take longer than a fair share of the frame is worked out here first, then
  // drawn in bands of rows of its damage, each band by another thread (unless Cairo draws
  // something there in place: that is drawn whole, by one).
  for (Job& job : jobs) {
    if (cost(job) <= fair * SPLIT_ABOVE) break;  // the rest are shorter
    Request& r = *job.request;
    const auto start = std::chrono::steady_clock::now();
    job.planned = plan_again(*job.cached, *r.gauge, r.width, r.height);
    job.plan_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Cached& c = *job.cached;
    bool whole = c.damage.empty();
    for (std::size_t i = c.layer_drawn.size(); i < c.steps.size() && !whole; ++i) {
      whole = c.steps[i].how == How::cairo && touches(c.damage, c.reach[i]);
    }
    int top = r.height, bottom = 0;
    for (const cairo_rectangle_int_t& box : c.damage) {
      top = std::min(top, box.y);
      bottom = std::max(bottom, box.y + box.height);
    }
    const int bands = whole ? 1 : static_cast<int>(std::min<double>(static_cast<double>(n), std::ceil(cost(job) / fair)));
    for (int b = 0; b < bands; ++b) {
      const int y0 = bands == 1 ? 0 : top + (bottom - top) * b / bands;
      const int y1 = bands == 1 ? r.height : top + (bottom - top) * (b + 1) / bands;
      job.bands.push_back({0, y0, r.width, y1 - y0});
    }
    job.spent.assign(job.bands.size(), 0);
  }

  // Every part: a whole gauge, or a band of one. A part is drawn by the thread that drew it last
  // time, whose caches still hold its pictures (handed from thread to thread, a frame's pictures
  // cost half again as much to draw), unless that thread then has much more to draw than a fair
  // share: then by the one with least (not one drawing another band of the same gauge).
  struct Part {
    Job* job;
    std::size_t band;  // of job->bands; 0 for a whole gauge
    double cost;
    int thread = 0;
  };
  std::vector<Part> parts;
  double longest = 0;
  for (Job& job : jobs) {
    const std::size_t bands = std::max<std::size_t>(job.bands.size(), 1);
    for (std::size_t b = 0; b < bands; ++b) {
      parts.push_back({&job, b, cost(job) / static_cast<double>(bands)});
      longest = std::max(longest, parts.back().cost);
    }
  }
  const double most = std::max(fair, longest) * HOME_SLACK;
  std::vector<double> load(n, 0);
  std::vector<char> taken(n, 0);  // threads drawing a band of the gauge at hand
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Part& part = parts[i];
    std::vector<int>& homes = part.job->cached->homes;
    if (part.band == 0) std::fill(taken.begin(), taken.end(), 0);
    if (homes.size() <= part.band) homes.resize(part.band + 1, -1);
    int home = homes[part.band];
    if (home < 0 || static_cast<std::size_t>(home) >= n || taken[static_cast<std::size_t>(home)] ||
        load[static_cast<std::size_t>(home)] + part.cost > most) {
      home = -1;
      for (std::size_t t = 0; t < n; ++t) {
        if (!taken[t] && (home < 0 || load[t] < load[static_cast<std::size_t>(home)])) home = static_cast<int>(t);
      }
      homes[part.band] = home;
    }
    part.thread = home;
    taken[static_cast<std::size_t>(home)] = 1;
    load[static_cast<std::size_t>(home)] += part.cost;
  }
  // Each thread's share, longest first: parts[share[first[t]] ... share[first[t + 1] - 1]].
  std::vector<std::size_t> first(n + 1, 0), share(parts.size());
  for (const Part& part : parts) ++first[static_cast<std::size_t>(part.thread) + 1];
  for (std::size_t t = 0; t < n; ++t) first[t + 1] += first[t];
  std::vector<std::size_t> next(first.begin(), first.end() - 1);
  for (std::size_t i = 0; i < parts.size(); ++i) share[next[static_cast<std::size_t>(parts[i].thread)]++] = i;

  workers().run_each([&](std::size_t t) {
    for (std::size_t k = first[t]; k < first[t + 1]; ++k) {
      const Part& part = parts[share[k]];
      Job& job = *part.job;
      Request& r = *job.request;
      if (job.bands.empty()) {
        draw_whole(job);
        continue;
      }
      const auto start = std::chrono::steady_clock::now();
      const cairo_rectangle_int_t& rows = job.bands[part.band];
      if (job.planned != nullptr) draw_damage(*job.cached, *r.gauge, job.planned, rows);
      if (r.window != nullptr) compose_into(r, *job.cached, rows);
      job.spent[part.band] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  });
  for (Job& job : jobs) {
    if (job.bands.empty()) continue;
    Request& r = *job.request;
    if (job.planned != nullptr) finish_picture(*job.cached, job.planned);
    keep_drawn(*job.cached, *r.gauge, r.width, r.height);
    job.cached->cost_s = job.plan_s;
    for (double s : job.spent) job.cached->cost_s += s;
  }
}

void Renderer::gauge_images(std::vector<Request>& requests) {
  std::vector<const host::Gauge*> seen;
  seen.reserve(requests.size());
  for (const Request& r : requests) seen.push_back(r.gauge);
  std::sort(seen.begin(), seen.end());
  if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) {
    // The same gauge twice: each in turn, as gauge_image() would draw them, and taken whole.
    wholes_.clear();
    for (Request& each : requests) {
      each.image = gauge_image(*each.gauge, each.width, each.height, &each.redrawn);
      wholes_.push_back({0, 0, each.width, each.height});
    }
    for (std::size_t i = 0; i < requests.size(); ++i) requests[i].damage = {&wholes_[i], 1};
    return;
  }
  std::vector<Job> jobs;
  for (Request& r : requests) {
    Cached& c = gauges_[r.gauge];
    r.redrawn = changed(c, *r.gauge, r.width, &r.height);
    if (!r.redrawn) {
      r.image = c.image.get();
      continue;
    }
    if (c.image == nullptr || c.width != r.width || c.height != r.height) c.image = new_surface(r.width, r.height);
    r.image = c.image.get();
    read_bitmaps(c, *r.gauge);
    jobs.push_back({&r, &c});
  }
  // The longest first, so that each thread's share is laid out from the largest parts down.
  std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
    return a.cached->cost_s != b.cached->cost_s ? a.cached->cost_s > b.cached->cost_s : a.request < b.request;
  });
  const std::size_t n = reference_ ? 1 : static_cast<std::size_t>(threads());
  if (n == 1 || jobs.size() <= 1) {
    for (Job& job : jobs) draw_whole(job);
  } else {
    draw_shared(jobs, n);
  }
  for (Job& job : jobs) {
    job.request->damage = job.cached->damage;  // kept there until drawn again
    job.request->composed = job.request->window != nullptr;
  }
}

}  // namespace render
