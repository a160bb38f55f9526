// panel.cpp — loading, installing and drawing a configured panel (see panel.h).
#include "render/panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

constexpr uint32_t SCREEN_COLOUR = 0x141414;
constexpr double NIGHT_PANEL = 0.22;  // the panel paint under night lighting

}  // namespace

// The host is held by reference and must outlive the panel. The member apply_state reads config_
// and host_, so both are initialised before the body runs.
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
  // Sized to the window count up front, so one index serves config_.windows, placed_ and windows_
  // even when a window ends up with no gauges.
  placed_.resize(config_.windows.size());
  windows_.resize(config_.windows.size());
  for (std::size_t w = 0; w < config_.windows.size(); ++w) {
    const PanelWindow& window = config_.windows[w];
    host_.set_window_shown(window.number, window.visible);
    for (const PanelGauge& line : window.gauges) {
      // Lines that name the same library share one load through modules_. A missing library is not
      // recorded, so each line that names it gets its own note.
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
      // The table is searched before install() is called, which makes an absent gauge a note and
      // not a refusal by the host. Entries without a name are passed over.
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
      // Height 0 means that the line gave none, and the gauge's own proportions decide: a gauge of
      // 300 x 150 placed 200 wide becomes 100 high.
      if (height == 0) {
        const Size own = sizes.gauge_size(g);
        height = static_cast<int>(std::lround(static_cast<double>(line.width) * own.height / own.width));
      }
      // Rounding can give 0 for a very flat gauge: 300 x 100 at width 1 is 0.33, so the height is
      // held at 1 or more. The stored pointer leads into config_, whose windows and gauge lists
      // must therefore not be resized afterwards.
      placed_[w].push_back({&line, &g, line.width, std::max(height, 1)});
    }
  }
  screen_w_ = config_.screen_width;
  screen_h_ = config_.screen_height;
  // Without a configured size the screen reaches to the furthest right and bottom window edges,
  // hidden windows included. Windows of 800 x 600 at (0, 0) and 400 x 300 at (800, 100) give 1200
  // x 600.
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

namespace {

cairo_rectangle_int_t rect(int x, int y, int width, int height) { return {x, y, width, height}; }

// Edges that only touch do not count: a rectangle at x 0 with width 10 does not overlap one that
// starts at x 10.
bool overlaps(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Each rectangle of `region` in turn as the clip of `cr`.
template <typename Draw>
void each_rectangle(cairo_t* cr, cairo_region_t* region, Draw draw) {
  const int n = cairo_region_num_rectangles(region);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    // cairo_clip can only narrow the current clip, so each rectangle needs its own save and
    // restore; without them the second would be cut by the first.
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    draw(r);
    cairo_restore(cr);
  }
}

}  // namespace

// The surface returned stays with the panel, which draws into the same one on later calls.
// `redrawn` may be null.
cairo_surface_t* Panel::window_image(std::size_t index, Renderer& renderer, bool* redrawn) {
  const PanelWindow& window = config_.windows[index];
  WindowPicture& picture = windows_[index];
  const bool whole = picture.image == nullptr || picture.stale ||
                     picture.night != renderer.night() || renderer.reference();
  const std::vector<Placed>& placed = placed_[index];
  std::vector<cairo_surface_t*> images;
  images.reserve(placed.size());
  cairo_region_t* changed = cairo_region_create();
  // Every gauge is asked for its picture, changed or not, because an unchanged one that overlaps a
  // changed rectangle has to be painted again there.
  for (const Placed& p : placed) {
    bool gauge_changed = false;
    images.push_back(renderer.gauge_image(*p.gauge, p.width, p.height, &gauge_changed));
    if (gauge_changed) {
      const cairo_rectangle_int_t r = rect(p.line->x, p.line->y, p.width, p.height);
      // The region merges overlapping gauges into rectangles that do not overlap, so no spot is
      // composed twice.
      cairo_region_union_rectangle(changed, &r);
    }
  }
  const cairo_rectangle_int_t all = rect(0, 0, window.width, window.height);
  if (whole) {
    cairo_region_destroy(changed);
    changed = cairo_region_create_rectangle(&all);
  } else {
    // Cuts off what hangs over the window's edge; a changed gauge that lies wholly outside leaves
    // the region empty and nothing is drawn.
    cairo_region_intersect_rectangle(changed, &all);
  }
  // Cleared even when nothing is drawn, otherwise panel_image would copy the previous call's
  // rectangles again.
  picture.dirty.clear();
  const bool drawn = !cairo_region_is_empty(changed);
  if (redrawn) *redrawn = drawn;
  if (drawn) {
    if (picture.image == nullptr) picture.image = new_surface(window.width, window.height);
    picture.night = renderer.night();
    picture.stale = false;
    // Only where a gauge changed is the window composed again: its panel colour, then every
    // gauge that covers any of it, in order.
    cairo_t* cr = cairo_create(picture.image.get());
    each_rectangle(cr, changed, [&](const cairo_rectangle_int_t& r) {
      fill_bbggrr(cr, window.background, renderer.night() ? NIGHT_PANEL : 1.0);
      for (std::size_t i = 0; i < images.size(); ++i) {
        const Placed& p = placed[i];
        if (!overlaps(r, rect(p.line->x, p.line->y, p.width, p.height))) continue;
        // The gauge is placed at its full position and the clip does the cutting, so its untouched
        // part stays as it was.
        cairo_set_source_surface(cr, images[i], p.line->x, p.line->y);
        cairo_paint(cr);
      }
      picture.dirty.push_back(r);
    });
    cairo_destroy(cr);
  }
  cairo_region_destroy(changed);
  return picture.image.get();
}

// Hidden windows are not rendered at all. When one is shown again, the list of shown windows
// differs from the stored one and the whole screen is composed.
cairo_surface_t* Panel::panel_image(Renderer& renderer, bool* redrawn) {
  std::vector<bool> shown_now(config_.windows.size());
  bool whole = screen_ == nullptr || screen_stale_ || screen_night_ != renderer.night() ||
               renderer.reference();
  cairo_region_t* changed = cairo_region_create();
  for (std::size_t w = 0; w < config_.windows.size(); ++w) {
    shown_now[w] = shown(w);
    if (!shown_now[w]) continue;
    window_image(w, renderer);
    const PanelWindow& window = config_.windows[w];
    for (const cairo_rectangle_int_t& r : windows_[w].dirty) {
      // From window to screen coordinates: a change at (10, 20) in a window at (100, 50) lies at
      // (110, 70).
      const cairo_rectangle_int_t on_screen = rect(window.x + r.x, window.y + r.y, r.width, r.height);
      cairo_region_union_rectangle(changed, &on_screen);
    }
  }
  // Compared only after the loop, which fills shown_now.
  whole = whole || shown_now != screen_shown_;
  const cairo_rectangle_int_t all = rect(0, 0, screen_w_, screen_h_);
  if (whole) {
    cairo_region_destroy(changed);
    changed = cairo_region_create_rectangle(&all);
  } else {
    cairo_region_intersect_rectangle(changed, &all);
  }
  const bool drawn = !cairo_region_is_empty(changed);
  if (redrawn) *redrawn = drawn;
  if (drawn) {
    if (screen_ == nullptr) screen_ = new_surface(screen_w_, screen_h_);
    screen_shown_ = shown_now;
    screen_night_ = renderer.night();
    screen_stale_ = false;
    cairo_t* cr = cairo_create(screen_.get());
    // The screen's own colour shows only where no window is.
    cairo_region_t* bare = cairo_region_copy(changed);
    // In reference mode nothing is subtracted: the screen colour goes everywhere and the windows
    // then cover it, which ends in the same pixels.
    if (!renderer.reference()) {
      for (std::size_t w = 0; w < config_.windows.size(); ++w) {
        if (!shown_now[w]) continue;
        const PanelWindow& window = config_.windows[w];
        const cairo_rectangle_int_t r = rect(window.x, window.y, window.width, window.height);
        cairo_region_subtract_rectangle(bare, &r);
      }
    }
    each_rectangle(cr, bare, [&](const cairo_rectangle_int_t&) { fill_bbggrr(cr, SCREEN_COLOUR, 1.0); });
    cairo_region_destroy(bare);
    each_rectangle(cr, changed, [&](const cairo_rectangle_int_t& r) {
      for (std::size_t w = 0; w < config_.windows.size(); ++w) {
        if (!shown_now[w]) continue;
        // Windows are opaque (filled with their panel colour): copied, not blended.
        const PanelWindow& window = config_.windows[w];
        if (!overlaps(r, rect(window.x, window.y, window.width, window.height))) continue;
        // The rectangle and fill matter with this operator: a plain paint would also copy the
        // emptiness around the picture and wipe other windows inside the clip. Later windows in
        // the configuration cover earlier ones.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, windows_[w].image.get(), window.x, window.y);
        cairo_rectangle(cr, window.x, window.y, window.width, window.height);
        cairo_fill(cr);
      }
    });
    cairo_destroy(cr);
  }
  cairo_region_destroy(changed);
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
