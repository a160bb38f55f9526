// panel.cpp — loading, installing and drawing a configured panel (see panel.h).
#include "render/panel.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace render {
namespace {

// Installs the gauges that a panel configuration names and composes their pictures into window
// pictures and one screen picture. The constructor sets the state, loads the libraries and records
// where each gauge sits. After that panel_image calls window_image for each shown window, which
// asks the renderer for its gauges and repaints only the changed rectangles. Each window leaves
// those rectangles in its dirty list, and panel_image shifts them to screen coordinates and copies
// just them. Lighting, stale marks and the set of shown windows decide when everything is composed
// afresh. Panel colours keep red in the lowest byte.
void fill_bbggrr(cairo_t* cr, uint32_t c, double dim) {
  cairo_set_source_rgb(cr, (c & 0xff) / 255.0 * dim, (c >> 8 & 0xff) / 255.0 * dim,
                       (c >> 16 & 0xff) / 255.0 * dim);
  cairo_paint(cr);
}

cairo_rectangle_int_t rect(int x, int y, int width, int height) { return {x, y, width, height}; }

bool overlaps(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) { return common(a, b).width > 0; }

constexpr uint32_t SCREEN_COLOUR = 0x141414;
constexpr double NIGHT_PANEL = 0.22;  // the panel paint under night lighting

// The pixel Cairo paints for a panel colour under a dimming factor.
uint32_t colour_pixel(uint32_t bbggrr, double dim) {
  Surface one = new_surface(1, 1);
  cairo_t* cr = cairo_create(one.get());
  fill_bbggrr(cr, bbggrr, dim);
  cairo_destroy(cr);
  cairo_surface_flush(one.get());
  return *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(one.get()));
}

}  // namespace

Panel::Panel(host::PanelHost& host, PanelConfig config, const std::filesystem::path& plugins,
             std::function<void(const std::string&)> note)
    : host_(host), config_(std::move(config)) {
  if (!note) note = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  // The simulator's state exists before any gauge is installed: a gauge that takes a reading at
  // installation (the fuel counter's time base, 604) reads the panel's starting state.
  apply_state();
  const std::string where = config_.file.string();
  Renderer sizes;  // only to read the gauges' own proportions
  sizes.set_report(nullptr);
  placed_.resize(config_.windows.size());
  windows_.resize(config_.windows.size());
  for (std::size_t w = 0; w < config_.windows.size(); ++w) {
    const PanelWindow& window = config_.windows[w];
    host_.set_window_shown(window.number, window.visible);
    for (const PanelGauge& line : window.gauges) {
      host::Module* m = module(line.module);
      if (m == nullptr) {
        const auto file = plugins / (line.module + ".so");
        if (!std::filesystem::exists(file)) {
          note(where + ":" + std::to_string(line.line) + ": library " + file.string() +
               " not found; " + line.module + "!" + line.gauge + " skipped");
          continue;
        }
        m = &host_.load(file);
        modules_.emplace_back(line.module, m);
      }
      bool in_table = false;
      for (const GaugeHeader* h : m->gauge_table()) {
        if (h->name != nullptr && line.gauge == h->name) in_table = true;
      }
      if (!in_table) {
        note(where + ":" + std::to_string(line.line) + ": " + line.module + " has no gauge \"" +
             line.gauge + "\" yet; skipped");
        continue;
      }
      host::Gauge& g = host_.install(*m, line.gauge, line.parameters);
      int height = line.height;
      if (height == 0) {
        const Size own = sizes.gauge_size(g);
        height = static_cast<int>(std::lround(static_cast<double>(line.width) * own.height / own.width));
      }
      placed_[w].push_back({&line, &g, line.width, std::max(height, 1)});
    }
  }
  // Each window's panel colour as Cairo paints it, by day and at night, and the screen's.
  for (const PanelWindow& window : config_.windows) {
    panel_pixels_.push_back({colour_pixel(window.background, 1.0), colour_pixel(window.background, NIGHT_PANEL)});
  }
  screen_pixel_ = colour_pixel(SCREEN_COLOUR, 1.0);
  // Which gauges no other gauge of their window overlaps.
  solo_.resize(placed_.size());
  for (std::size_t w = 0; w < placed_.size(); ++w) {
    const std::vector<Placed>& in = placed_[w];
    solo_[w].assign(in.size(), true);
    for (std::size_t a = 0; a < in.size(); ++a) {
      for (std::size_t b = 0; b < in.size(); ++b) {
        if (a != b && overlaps(rect(in[a].line->x, in[a].line->y, in[a].width, in[a].height),
                               rect(in[b].line->x, in[b].line->y, in[b].width, in[b].height))) {
          solo_[w][a] = false;
        }
      }
    }
  }
  screen_w_ = config_.screen_width;
  screen_h_ = config_.screen_height;
  if (screen_w_ == 0 || screen_h_ == 0) {
    for (const PanelWindow& window : config_.windows) {
      screen_w_ = std::max(screen_w_, window.x + window.width);
      screen_h_ = std::max(screen_h_, window.y + window.height);
    }
  }
}

host::Module* Panel::module(const std::string& name) const {
  for (const auto& [n, m] : modules_) {
    if (n == name) return m;
  }
  return nullptr;
}

void apply_state(const PanelConfig& config, host::SimVars& vars) {
  for (const StateValue& s : config.state) {
    // A double holds every 32-bit integer exactly, so the cast back loses nothing for values the
    // parser accepted.
    if (s.integer) vars.set_int(s.token, static_cast<int32_t>(s.value));
    else vars.set(s.token, s.value);
  }
}

void Panel::apply_state() { render::apply_state(config_, host_.vars()); }

bool Panel::shown(std::size_t index) const {
  return host_.window_shown(config_.windows[index].number);
}


std::vector<Renderer::Request> Panel::requests(std::size_t index) const {
  std::vector<Renderer::Request> out;
  for (const Placed& p : placed_[index]) out.push_back({.gauge = p.gauge, .width = p.width, .height = p.height});
  return out;
}

bool Panel::composed_whole(std::size_t index, const Renderer& renderer) const {
  const WindowPicture& picture = windows_[index];
  return picture.image == nullptr || picture.stale || picture.night != renderer.night() || renderer.reference();
}

cairo_region_t* Panel::window_changes(std::size_t index, const Renderer& renderer,
                                      const Renderer::Request* pictures) {
  const PanelWindow& window = config_.windows[index];
  WindowPicture& picture = windows_[index];
  const cairo_rectangle_int_t all = rect(0, 0, window.width, window.height);
  if (composed_whole(index, renderer)) return cairo_region_create_rectangle(&all);
  // The region made in one go from all the rectangles (a union per rectangle costs more).
  // A gauge composed already by the thread that drew it is only for the screen to take.
  std::vector<cairo_rectangle_int_t> drawn;
  const std::vector<Placed>& placed = placed_[index];
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (!pictures[i].redrawn) continue;
    const Placed& p = placed[i];
    for (const cairo_rectangle_int_t& d : pictures[i].damage) {
      const cairo_rectangle_int_t r = rect(p.line->x + d.x, p.line->y + d.y, d.width, d.height);
      if (!pictures[i].composed) {
        drawn.push_back(r);
      } else if (const cairo_rectangle_int_t on = common(r, all); on.width > 0) {
        picture.pending.push_back(on);
      }
    }
  }
  cairo_region_t* changed = cairo_region_create_rectangles(drawn.data(), static_cast<int>(drawn.size()));
  cairo_region_intersect_rectangle(changed, &all);
  return changed;
}

namespace {

// About the pixels one part composes: enough that a band's own cost (a Cairo context, a clip, a
// call per gauge it crosses) is small beside its pixels, few enough that a frame has several
// bands for each drawing thread.
constexpr int BAND_PIXELS = 65536;

// The rectangles of `region` cut to rows [y0, y1).
std::vector<cairo_rectangle_int_t> in_rows(cairo_region_t* region, int y0, int y1) {
  std::vector<cairo_rectangle_int_t> out;
  const int n = cairo_region_num_rectangles(region);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    const int top = std::max(r.y, y0), bottom = std::min(r.y + r.height, y1);
    if (top < bottom) out.push_back({r.x, top, r.width, bottom - top});
  }
  return out;
}

// Rectangle `r` of `image` filled with `pixel`.
void fill_rect(cairo_surface_t* image, cairo_rectangle_int_t r, uint32_t pixel) {
  pixman_fill(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image)),
              cairo_image_surface_get_stride(image) / 4, 32, r.x, r.y, r.width, r.height, pixel);
}


// Copies rectangle `r` of `from` to `to` at (dx + r.x, dy + r.y), cut to `to`'s bounds.
void copy_rect(cairo_surface_t* from, cairo_rectangle_int_t r, cairo_surface_t* to, int dx, int dy) {
  const int to_w = cairo_image_surface_get_width(to), to_h = cairo_image_surface_get_height(to);
  int x0 = std::max(r.x, -dx), x1 = std::min(r.x + r.width, to_w - dx);
  int y0 = std::max(r.y, -dy), y1 = std::min(r.y + r.height, to_h - dy);
  if (x0 >= x1 || y0 >= y1) return;
  const int fs = cairo_image_surface_get_stride(from), ts = cairo_image_surface_get_stride(to);
  const unsigned char* src = cairo_image_surface_get_data(from);
  unsigned char* dst = cairo_image_surface_get_data(to);
  for (int y = y0; y < y1; ++y) {
    std::memcpy(dst + static_cast<std::ptrdiff_t>(y + dy) * ts + static_cast<std::ptrdiff_t>(x0 + dx) * 4,
                src + static_cast<std::ptrdiff_t>(y) * fs + static_cast<std::ptrdiff_t>(x0) * 4,
                static_cast<std::size_t>(x1 - x0) * 4);
  }
}

// Bands of rows `width` pixels wide over the rows `region` covers, about BAND_PIXELS each, or
// one band for a single drawing thread.
template <typename Add>
void bands_of(cairo_region_t* region, int width, int threads, Add add) {
  if (cairo_region_is_empty(region)) return;
  cairo_rectangle_int_t extents;
  cairo_region_get_extents(region, &extents);
  const int rows = threads > 1 ? std::max(8, BAND_PIXELS / std::max(width, 1)) : extents.height;
  for (int y = extents.y; y < extents.y + extents.height; y += rows) {
    add(y, std::min(y + rows, extents.y + extents.height));
  }
}

}  // namespace

void Panel::compose(std::vector<Composition>& windows, Renderer& renderer, cairo_region_t* bare) {
  // Bands of rows, each composed by one part: a window's panel colour and the gauges that cover
  // the rectangles that changed, then (a window no other shown window overlaps) its rectangles
  // copied to the screen; and the screen's own colour where no window is. The bands share no
  // pixel they write, and each pixel is a fill, a copy or a blend of the same pictures in the
  // same order, whichever thread composes it.
  struct Band {
    Composition* window;  // nullptr: the screen's colour
    int y0, y1;
  };
  const int threads = renderer.reference() ? 1 : renderer.threads();
  std::vector<Band> bands;
  for (Composition& c : windows) {
    cairo_region_t* rows = cairo_region_copy(c.changed);
    if (c.to_screen != nullptr && c.alone && !windows_[c.index].view) cairo_region_union(rows, c.to_screen);
    bands_of(rows, config_.windows[c.index].width, threads, [&](int y0, int y1) { bands.push_back({&c, y0, y1}); });
    cairo_region_destroy(rows);
    if (!cairo_region_is_empty(c.changed)) cairo_surface_flush(windows_[c.index].image.get());
  }
  if (bare != nullptr) bands_of(bare, screen_w_, threads, [&](int y0, int y1) { bands.push_back({nullptr, y0, y1}); });
  if (screen_ != nullptr) cairo_surface_flush(screen_.get());

  const uint32_t screen_colour = screen_pixel_;
  std::vector<uint32_t> panel_colours;
  for (const Composition& c : windows) panel_colours.push_back(panel_pixels_[c.index][renderer.night()]);
  auto compose_band = [&](std::size_t i) {
    const Band& band = bands[i];
    if (band.window == nullptr) {
      for (const cairo_rectangle_int_t& r : in_rows(bare, band.y0, band.y1)) fill_rect(screen_.get(), r, screen_colour);
      return;
    }
    const Composition& c = *band.window;
    const PanelWindow& window = config_.windows[c.index];
    cairo_surface_t* image = windows_[c.index].image.get();
    const std::vector<cairo_rectangle_int_t> changed = in_rows(c.changed, band.y0, band.y1);
    if (!changed.empty()) {
      // Pixman, as Cairo does for a picture laid on at whole pixels, with one image of its own
      // per thread for each picture (pixman keeps state in its images).
      pixman_image_t* to = pixman_of(raw_pixels(image));
      const std::vector<Placed>& placed = placed_[c.index];
      std::vector<pixman_image_t*> from(placed.size(), nullptr);
      const uint32_t colour = panel_colours[static_cast<std::size_t>(&c - windows.data())];
      for (const cairo_rectangle_int_t& r : changed) {
        fill_rect(image, r, colour);
        for (std::size_t g = 0; g < placed.size(); ++g) {
          const Placed& p = placed[g];
          const cairo_rectangle_int_t on = common(r, rect(p.line->x, p.line->y, p.width, p.height));
          if (on.width == 0) continue;
          if (from[g] == nullptr) from[g] = pixman_of(raw_pixels(c.pictures[g].image));
          pixman_image_composite32(PIXMAN_OP_OVER, from[g], nullptr, to, on.x - p.line->x, on.y - p.line->y, 0, 0,
                                   on.x, on.y, on.width, on.height);
        }
      }
      for (pixman_image_t* f : from) {
        if (f != nullptr) pixman_image_unref(f);
      }
      pixman_image_unref(to);
    }
    if (c.to_screen != nullptr && c.alone && !windows_[c.index].view) {
      for (const cairo_rectangle_int_t& r : in_rows(c.to_screen, band.y0, band.y1)) {
        copy_rect(image, r, screen_.get(), window.x, window.y);
      }
    }
  };
  renderer.run_parts(bands.size(), compose_band);
  for (Composition& c : windows) {
    if (!cairo_region_is_empty(c.changed)) cairo_surface_mark_dirty(windows_[c.index].image.get());
  }

  // Windows that overlap another shown window are copied to the screen in their order, each
  // band of screen rows by one part.
  std::vector<const Composition*> layered;
  for (const Composition& c : windows) {
    if (c.to_screen != nullptr && !c.alone && !cairo_region_is_empty(c.to_screen)) layered.push_back(&c);
  }
  if (!layered.empty()) {
    cairo_region_t* rows = cairo_region_create();
    for (const Composition* c : layered) {
      const PanelWindow& window = config_.windows[c->index];
      cairo_region_t* on_screen = cairo_region_copy(c->to_screen);
      cairo_region_translate(on_screen, window.x, window.y);
      cairo_region_union(rows, on_screen);
      cairo_region_destroy(on_screen);
    }
    std::vector<std::pair<int, int>> screen_bands;
    bands_of(rows, screen_w_, threads, [&](int y0, int y1) { screen_bands.emplace_back(y0, y1); });
    cairo_region_destroy(rows);
    auto copy_band = [&](std::size_t i) {
      const auto [y0, y1] = screen_bands[i];
      for (const Composition* c : layered) {
        const PanelWindow& window = config_.windows[c->index];
        for (const cairo_rectangle_int_t& r : in_rows(c->to_screen, y0 - window.y, y1 - window.y)) {
          copy_rect(windows_[c->index].image.get(), r, screen_.get(), window.x, window.y);
        }
      }
    };
    renderer.run_parts(screen_bands.size(), copy_band);
  }
  if (screen_ != nullptr) cairo_surface_mark_dirty(screen_.get());
}

cairo_surface_t* Panel::window_image(std::size_t index, Renderer& renderer, bool* redrawn) {
  std::vector<Renderer::Request> pictures = requests(index);
  renderer.gauge_images(pictures);
  std::vector<Composition> window{{.index = index, .pictures = pictures.data(),
                                   .changed = window_changes(index, renderer, pictures.data())}};
  const bool drawn = begin_window(window[0], renderer);
  if (redrawn) *redrawn = drawn;
  if (drawn) compose(window, renderer, nullptr);
  cairo_region_destroy(window[0].changed);
  return windows_[index].image.get();
}

bool Panel::begin_window(Composition& c, const Renderer& renderer) {
  WindowPicture& picture = windows_[c.index];
  if (cairo_region_is_empty(c.changed)) return false;
  const PanelWindow& window = config_.windows[c.index];
  if (picture.image == nullptr) picture.image = new_surface(window.width, window.height);
  picture.night = renderer.night();
  picture.stale = false;
  // What the screen has not yet taken of the window.
  const int n = cairo_region_num_rectangles(c.changed);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(c.changed, i, &r);
    picture.pending.push_back(r);
  }
  return true;
}

cairo_surface_t* Panel::panel_image(Renderer& renderer, bool* redrawn) {
  renderer.wake_threads();  // they sleep between frames; the gauges are handed out in a moment
  const std::size_t count = config_.windows.size();
  std::vector<bool> shown_now(count);
  std::vector<std::size_t> first(count);  // where each shown window's gauges begin in `all`
  std::vector<Renderer::Request> all;
  for (std::size_t w = 0; w < count; ++w) {
    shown_now[w] = shown(w);
    if (!shown_now[w]) continue;
    first[w] = all.size();
    const std::vector<Renderer::Request> own = requests(w);
    all.insert(all.end(), own.begin(), own.end());
  }

  // A shown window that no other shown window overlaps and that lies on the screen is composed
  // in the screen's own pixels: its picture is that part of the screen. Any other window keeps
  // a picture of its own, copied to the screen. A window that becomes one or the other is
  // composed again whole.
  const bool first_frame = screen_ == nullptr;
  if (first_frame) screen_ = new_surface(screen_w_, screen_h_);
  std::vector<bool> alone(count, false);
  for (std::size_t w = 0; w < count; ++w) {
    const PanelWindow& window = config_.windows[w];
    const cairo_rectangle_int_t r = rect(window.x, window.y, window.width, window.height);
    alone[w] = shown_now[w] && !renderer.reference();
    for (std::size_t o = 0; alone[w] && o < count; ++o) {
      const PanelWindow& other = config_.windows[o];
      if (o != w && shown_now[o] && overlaps(r, rect(other.x, other.y, other.width, other.height))) alone[w] = false;
    }
    const bool view = alone[w] && window.x >= 0 && window.y >= 0 && window.x + window.width <= screen_w_ &&
                      window.y + window.height <= screen_h_;
    WindowPicture& picture = windows_[w];
    if (view == picture.view) continue;
    picture.view = view;
    picture.stale = true;
    picture.pending.clear();
    picture.image.reset();
    if (view) {
      const int stride = cairo_image_surface_get_stride(screen_.get());
      picture.image = Surface(cairo_image_surface_create_for_data(
          cairo_image_surface_get_data(screen_.get()) + static_cast<std::ptrdiff_t>(window.y) * stride +
              static_cast<std::ptrdiff_t>(window.x) * 4,
          CAIRO_FORMAT_ARGB32, window.width, window.height, stride));
    }
  }

  // A gauge no other gauge of its window overlaps, in a window not composed whole this frame, is
  // composed into the window where it changed by the drawing thread that drew it (its pixels
  // still at hand there): the panel colour, then the gauge, as compose() would.
  std::vector<cairo_surface_t*> composed_into;
  for (std::size_t w = 0; w < count; ++w) {
    WindowPicture& picture = windows_[w];
    if (!shown_now[w] || composed_whole(w, renderer)) continue;
    const uint32_t colour = panel_pixels_[w][renderer.night()];
    cairo_surface_flush(picture.image.get());
    composed_into.push_back(picture.image.get());
    for (std::size_t g = 0; g < placed_[w].size(); ++g) {
      if (!solo_[w][g]) continue;
      Renderer::Request& r = all[first[w] + g];
      r.window = picture.image.get();
      r.x = placed_[w][g].line->x;
      r.y = placed_[w][g].line->y;
      r.fill = colour;
    }
  }
  if (!composed_into.empty()) cairo_surface_flush(screen_.get());
  renderer.gauge_images(all);  // every changed gauge of every shown window at once
  for (cairo_surface_t* image : composed_into) cairo_surface_mark_dirty(image);

  std::vector<Composition> windows;
  for (std::size_t w = 0; w < count; ++w) {
    if (!shown_now[w]) continue;
    const Renderer::Request* own = all.data() + first[w];
    windows.push_back({.index = w, .pictures = own, .changed = window_changes(w, renderer, own)});
    begin_window(windows.back(), renderer);
  }

  const bool whole = first_frame || screen_stale_ || screen_night_ != renderer.night() ||
                     renderer.reference() || shown_now != screen_shown_;
  const cairo_rectangle_int_t all_screen = rect(0, 0, screen_w_, screen_h_);
  bool drawn = whole;
  for (Composition& c : windows) {
    const PanelWindow& window = config_.windows[c.index];
    WindowPicture& picture = windows_[c.index];
    c.alone = alone[c.index];
    // What of the window goes to the screen: all of it when the screen is composed whole, else
    // what changed since the screen last took it. A window composed in the screen's own pixels
    // is there already.
    const cairo_rectangle_int_t whole_window = rect(0, 0, window.width, window.height);
    if (whole) {
      c.to_screen = cairo_region_create_rectangle(&whole_window);
    } else if (picture.view) {
      drawn = drawn || !picture.pending.empty();
    } else {
      c.to_screen = cairo_region_create_rectangles(picture.pending.data(), static_cast<int>(picture.pending.size()));
      for (const cairo_rectangle_int_t& r : picture.pending) {
        drawn = drawn || common(rect(r.x + window.x, r.y + window.y, r.width, r.height), all_screen).width > 0;
      }
    }
    picture.pending.clear();
  }
  if (redrawn) *redrawn = drawn;
  // The screen's own colour shows only where no window is, which changes only when the screen is
  // composed whole (what a window hands the screen lies in the window). Composed the plain way,
  // it fills the whole screen first and every window is copied over it.
  cairo_region_t* bare = whole ? cairo_region_create_rectangle(&all_screen) : cairo_region_create();
  if (whole && !renderer.reference()) {
    for (const Composition& c : windows) {
      const PanelWindow& window = config_.windows[c.index];
      const cairo_rectangle_int_t r = rect(window.x, window.y, window.width, window.height);
      cairo_region_subtract_rectangle(bare, &r);
    }
  }
  if (drawn) {
    screen_shown_ = shown_now;
    screen_night_ = renderer.night();
    screen_stale_ = false;
  } else {
    for (Composition& c : windows) {
      if (c.to_screen != nullptr) cairo_region_destroy(c.to_screen);
      c.to_screen = nullptr;
    }
  }
  compose(windows, renderer, bare);
  for (Composition& c : windows) {
    cairo_region_destroy(c.changed);
    if (c.to_screen != nullptr) cairo_region_destroy(c.to_screen);
  }
  cairo_region_destroy(bare);
  return screen_.get();
}

// Both steps are needed: the stale marks make the windows and the screen compose again, but from
// gauge pictures that would otherwise be the kept ones.
void Panel::invalidate(Renderer& renderer) {
  for (const auto& window : placed_) {
    for (const Placed& p : window) renderer.redraw_next(*p.gauge);
  }
  for (WindowPicture& w : windows_) w.stale = true;
  screen_stale_ = true;
}

}  // namespace render
