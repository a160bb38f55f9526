// panel.cpp — loading, installing and drawing a configured panel (see panel.h).
#include "render/panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace render {
namespace {

void fill_bbggrr(cairo_t* cr, uint32_t c, double dim) {
  cairo_set_source_rgb(cr, (c & 0xff) / 255.0 * dim, (c >> 8 & 0xff) / 255.0 * dim,
                       (c >> 16 & 0xff) / 255.0 * dim);
  cairo_paint(cr);
}

constexpr uint32_t SCREEN_COLOUR = 0x141414;
constexpr double NIGHT_PANEL = 0.22;  // the panel paint under night lighting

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
    if (s.integer) vars.set_int(s.token, static_cast<int32_t>(s.value));
    else vars.set(s.token, s.value);
  }
}

void Panel::apply_state() { render::apply_state(config_, host_.vars()); }

bool Panel::shown(std::size_t index) const {
  return host_.window_shown(config_.windows[index].number);
}

cairo_surface_t* Panel::window_image(std::size_t index, Renderer& renderer, bool* redrawn) {
  const PanelWindow& window = config_.windows[index];
  WindowPicture& picture = windows_[index];
  bool changed = picture.image == nullptr || picture.stale || picture.night != renderer.night();
  std::vector<cairo_surface_t*> images;
  images.reserve(placed_[index].size());
  for (const Placed& p : placed_[index]) {
    bool gauge_changed = false;
    images.push_back(renderer.gauge_image(*p.gauge, p.width, p.height, &gauge_changed));
    changed = changed || gauge_changed;
  }
  if (redrawn) *redrawn = changed;
  if (!changed) return picture.image.get();
  if (picture.image == nullptr) picture.image = new_surface(window.width, window.height);
  picture.night = renderer.night();
  picture.stale = false;
  cairo_t* cr = cairo_create(picture.image.get());
  fill_bbggrr(cr, window.background, renderer.night() ? NIGHT_PANEL : 1.0);
  for (std::size_t i = 0; i < images.size(); ++i) {
    cairo_set_source_surface(cr, images[i], placed_[index][i].line->x, placed_[index][i].line->y);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  return picture.image.get();
}

cairo_surface_t* Panel::panel_image(Renderer& renderer, bool* redrawn) {
  std::vector<bool> shown_now(config_.windows.size());
  bool changed = screen_ == nullptr || screen_stale_ || screen_night_ != renderer.night();
  for (std::size_t w = 0; w < config_.windows.size(); ++w) {
    shown_now[w] = shown(w);
    if (!shown_now[w]) continue;
    bool window_changed = false;
    window_image(w, renderer, &window_changed);
    changed = changed || window_changed;
  }
  changed = changed || shown_now != screen_shown_;
  if (redrawn) *redrawn = changed;
  if (!changed) return screen_.get();
  if (screen_ == nullptr) screen_ = new_surface(screen_w_, screen_h_);
  screen_shown_ = shown_now;
  screen_night_ = renderer.night();
  screen_stale_ = false;
  cairo_t* cr = cairo_create(screen_.get());
  fill_bbggrr(cr, SCREEN_COLOUR, 1.0);
  for (std::size_t w = 0; w < config_.windows.size(); ++w) {
    if (!shown_now[w]) continue;
    // Windows are opaque (filled with their panel colour): copied, not blended.
    const PanelWindow& window = config_.windows[w];
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, windows_[w].image.get(), window.x, window.y);
    cairo_rectangle(cr, window.x, window.y, window.width, window.height);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  return screen_.get();
}

void Panel::invalidate(Renderer& renderer) {
  for (const auto& window : placed_) {
    for (const Placed& p : window) renderer.redraw_next(*p.gauge);
  }
  for (WindowPicture& w : windows_) w.stale = true;
  screen_stale_ = true;
}

}  // namespace render
