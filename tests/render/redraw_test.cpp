// redraw_test.cpp — pictures drawn again from what the renderer keeps (a gauge's layer of
// leading pictures, the pictures of elements that did not move, the rectangles of a window and
// of the screen that changed) are, pixel for pixel, the pictures drawn afresh from the whole
// Drawn lists and composed whole (Renderer::set_reference).
//
// The default panel and every gauge of the three libraries are taken through the states that
// exercise each kept picture: the first drawing, the same Drawn lists drawn again, needles and
// readouts moved, every failure the elements are bound to active and cleared again, night
// lighting, windows shown and hidden.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/panel_host.h"
#include "render/panel.h"
#include "render/panel_config.h"
#include "render/renderer.h"

namespace {

// Where two pictures first differ, or "" when they are the same.
std::string difference(cairo_surface_t* got, cairo_surface_t* want) {
  cairo_surface_flush(got);
  cairo_surface_flush(want);
  const int w = cairo_image_surface_get_width(want), h = cairo_image_surface_get_height(want);
  if (cairo_image_surface_get_width(got) != w || cairo_image_surface_get_height(got) != h) {
    return "sizes differ";
  }
  for (int y = 0; y < h; ++y) {
    const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(got) +
                                                      static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(got));
    const auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(want) +
                                                      static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(want));
    for (int x = 0; x < w; ++x) {
      if (a[x] == b[x]) continue;
      char text[96];
      std::snprintf(text, sizeof text, "pixel (%d, %d) is %08x, drawn afresh %08x", x, y, a[x], b[x]);
      return text;
    }
  }
  return "";
}

// The screen composed whole from gauge pictures drawn afresh: the panel's own rules (screen
// colour, then each shown window in order, each its panel colour and its gauges over it).
render::Surface afresh(render::Panel& panel, render::Renderer& reference) {
  render::Surface screen = render::new_surface(panel.screen_width(), panel.screen_height());
  cairo_t* cr = cairo_create(screen.get());
  cairo_set_source_rgb(cr, 0x14 / 255.0, 0x14 / 255.0, 0x14 / 255.0);
  cairo_paint(cr);
  const double dim = reference.night() ? 0.22 : 1.0;
  for (std::size_t w = 0; w < panel.config().windows.size(); ++w) {
    if (!panel.shown(w)) continue;
    const render::PanelWindow& window = panel.config().windows[w];
    cairo_save(cr);
    cairo_rectangle(cr, window.x, window.y, window.width, window.height);
    cairo_clip(cr);
    const uint32_t c = window.background;
    cairo_set_source_rgb(cr, (c & 0xff) / 255.0 * dim, (c >> 8 & 0xff) / 255.0 * dim,
                         (c >> 16 & 0xff) / 255.0 * dim);
    cairo_paint(cr);
    for (const render::Panel::Placed& p : panel.gauges(w)) {
      cairo_set_source_surface(cr, reference.gauge_image(*p.gauge, p.width, p.height),
                               window.x + p.line->x, window.y + p.line->y);
      cairo_paint(cr);
    }
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  return screen;
}

// Every failure key the gauges' elements are bound to.
std::set<uint32_t> failure_keys(const std::vector<host::Gauge*>& gauges) {
  std::set<uint32_t> keys;
  for (const host::Gauge* g : gauges) {
    for (const GaugeElement* e : g->elements()) {
      for (const FailureBinding* f = e->failures; f != nullptr && f->key != 0; ++f) keys.insert(f->key);
    }
  }
  return keys;
}

// The steps each picture is taken through; `check` compares after each.
template <typename Check>
void through_the_states(host::PanelHost& host, const std::vector<host::Gauge*>& gauges,
                        const std::vector<render::Renderer*>& renderers, Check check) {
  auto all_stale = [&] {
    for (render::Renderer* r : renderers) {
      for (host::Gauge* g : gauges) r->redraw_next(*g);
    }
  };
  auto set_night = [&](bool night) {
    for (render::Renderer* r : renderers) r->set_night(night);
  };
  check("first drawing");
  all_stale();
  check("the same Drawn lists drawn again");
  check("the same Drawn lists, again");
  for (int step = 0; step < 3; ++step) {
    host.vars().set(61, 120.0 + 7 * step);   // airspeed
    host.vars().set(78, 2.0 - step);         // pitch
    host.vars().set(80, -8.0 + 9 * step);    // bank
    host.vars().set(84, 40.0 + 33 * step);   // heading
    host.vars().set(74, 1500.0 + 230 * step);// altitude
    host.vars().set(604, 3600.0 * step + 95);// clock
    host.update();
    check("needles and readouts moved");
  }
  const std::set<uint32_t> keys = failure_keys(gauges);
  for (uint32_t key : keys) host.set_failure(key, true);
  host.update();
  check("every bound failure active");
  all_stale();
  check("every bound failure active, drawn again");
  for (uint32_t key : keys) host.set_failure(key, false);
  host.update();
  check("failures cleared");
  set_night(true);
  check("night lighting");
  host.update();
  check("night lighting, one update later");
  set_night(false);
  check("day again");
}

TEST(Redraw, TheDefaultPanelDrawnAgainIsThePanelDrawnAfresh) {
  host::PanelHost host;
  render::Panel panel(host, render::read_panel_config(ORVIK_SOURCE_DIR "/resources/panel/orvik.panel"), ORVIK_PLUGIN_DIR,
                      [](const std::string&) {});
  panel.apply_state();
  host.update(2);
  render::Renderer quick, reference;
  reference.set_reference(true);
  std::vector<host::Gauge*> gauges;
  for (std::size_t w = 0; w < panel.config().windows.size(); ++w) {
    for (const render::Panel::Placed& p : panel.gauges(w)) gauges.push_back(p.gauge);
  }
  auto check = [&](const char* state) {
    SCOPED_TRACE(state);
    cairo_surface_t* screen = panel.panel_image(quick);
    for (std::size_t w = 0; w < panel.config().windows.size(); ++w) {
      if (panel.shown(w)) {
        for (const render::Panel::Placed& p : panel.gauges(w)) reference.redraw_next(*p.gauge);
      }
    }
    render::Surface want = afresh(panel, reference);
    EXPECT_EQ(difference(screen, want.get()), "");
  };
  through_the_states(host, gauges, {&quick, &reference}, check);

  // Windows shown and hidden: the screen is composed again where they were.
  for (const render::PanelWindow& window : panel.config().windows) {
    host.set_window_shown(window.number, !host.window_shown(window.number));
    check("a window shown or hidden");
    host.vars().set(61, 150);
    host.update();
    check("a window shown or hidden, then a needle moved");
  }
}

TEST(Redraw, EveryGaugeDrawnAgainIsTheGaugeDrawnAfresh) {
  host::PanelHost host;
  std::vector<host::Gauge*> gauges;
  for (const char* library : {"Orvik_Instr", "Orvik_Engine", "Window_Buttons"}) {
    host::Module& m = host.load(std::string(ORVIK_PLUGIN_DIR) + "/" + library + ".so");
    for (const GaugeHeader* h : m.gauge_table()) gauges.push_back(&host.install(m, h->name, "1"));
  }
  host.update(2);
  // One quick renderer per size: each keeps its pictures at the size it draws.
  render::Renderer own_size, smaller, larger, reference;
  reference.set_reference(true);
  struct Drawing {
    render::Renderer* quick;
    int tenths;  // of the gauge's own width
  };
  const Drawing drawings[] = {{&own_size, 10}, {&smaller, 7}, {&larger, 15}};
  for (render::Renderer* r : {&own_size, &smaller, &larger, &reference}) r->set_report(nullptr);
  // Every gauge of a quick renderer in one batch, drawn side by side on its threads.
  auto check = [&](const char* state) {
    SCOPED_TRACE(state);
    for (const Drawing& drawing : drawings) {
      std::vector<render::Renderer::Request> batch;
      for (host::Gauge* g : gauges) {
        const render::Size own = reference.gauge_size(*g);
        batch.push_back({.gauge = g, .width = own.width * drawing.tenths / 10,
                         .height = own.height * drawing.tenths / 10});
      }
      drawing.quick->gauge_images(batch);
      for (std::size_t i = 0; i < batch.size(); ++i) {
        const render::Renderer::Request& r = batch[i];
        reference.redraw_next(*r.gauge);
        cairo_surface_t* want = reference.gauge_image(*r.gauge, r.width, r.height);
        ASSERT_EQ(difference(r.image, want), "") << gauges[i]->header().name << ", " << r.width << " x " << r.height;
      }
    }
  };
  through_the_states(host, gauges, {&own_size, &smaller, &larger, &reference}, check);
}

// One gauge drawn the quick way at 0.7, 1 and 1.5 times its own size, each size by a renderer of
// its own (each keeps its size's pictures), against the reference drawing.
struct AtThreeSizes {
  render::Renderer smaller, own_size, larger, reference;
  AtThreeSizes() { reference.set_reference(true); }
  // Where the quick pictures first differ from the reference ones, or "".
  std::string difference_of(const host::Gauge& g) {
    const render::Size own = reference.gauge_size(g);
    const std::pair<render::Renderer*, int> drawings[] = {{&smaller, 7}, {&own_size, 10}, {&larger, 15}};
    for (const auto& [quick, tenths] : drawings) {
      const int width = own.width * tenths / 10, height = own.height * tenths / 10;
      reference.redraw_next(g);
      const std::string d = difference(quick->gauge_image(g, width, height), reference.gauge_image(g, width, height));
      if (!d.empty()) return std::to_string(width) + " x " + std::to_string(height) + ": " + d;
    }
    return "";
  }
};

// A turning sprite seen through its mask: the quick path draws each mask once at the picture's
// size; the picture is the same at every turn and displacement, at three sizes.
TEST(Redraw, ASpriteTurnedAndMovedIsTheSpriteDrawnAfresh) {
  host::PanelHost host;
  host::Module& m = host.load(std::string(ORVIK_PLUGIN_DIR) + "/Orvik_Instr.so");
  const struct {
    const char* gauge;
    uint32_t turn, move;  // the variables that turn the sprite and move it along its axis
  } sprites[] = {
      {"Attitude", 80, 78},  // the sphere: bank, pitch
      {"HSI", 854, 849},     // the deviation bar: course, deviation
  };
  for (const auto& sprite : sprites) {
    SCOPED_TRACE(sprite.gauge);
    host::Gauge& g = host.install(m, sprite.gauge, "");
    AtThreeSizes drawn;
    for (int step = 0; step < 24; ++step) {
      host.vars().set(sprite.turn, -170.0 + 14.3 * step);
      host.vars().set(sprite.move, 9.0 * std::sin(step * 0.9));
      host.update();
      ASSERT_EQ(drawn.difference_of(g), "") << "step " << step;
    }
  }
}

// Only the pixels a moved element was and is on are drawn again; a readout drawn in place that
// they cross is drawn again whole. The clock's second hand sweeps across its time window (a
// text with no background, under the hands) at three sizes.
TEST(Redraw, AReadoutAMovingHandCrossesIsDrawnAgainWhole) {
  host::PanelHost host;
  host::Gauge& g = host.install(host.load(std::string(ORVIK_PLUGIN_DIR) + "/Orvik_Instr.so"), "Clock");
  AtThreeSizes drawn;
  for (int step = 0; step < 40; ++step) {
    host.vars().set(557, 36000.0 + 22.0 + 0.4 * step);  // 10:00:22 to 10:00:38: the hand points down
    host.update();
    ASSERT_EQ(drawn.difference_of(g), "") << "step " << step;
  }
}

}  // namespace

namespace {

// A failure that hides a leading picture: the layer is drawn again without it, and again with
// it once the failure clears; the cap over the needle comes and goes the same way.
TEST(Redraw, ALayerOfLeadingPicturesFollowsTheFailuresThatHideThem) {
  host::PanelHost host;
  host::Gauge& g = host.install(host.load(RENDER_FIXTURE), "Layers");
  render::Renderer quick, reference;
  reference.set_reference(true);
  quick.set_report(nullptr);
  reference.set_report(nullptr);
  const struct {
    const char* what;
    uint32_t key;  // 0: none changes
    bool active;
  } steps[] = {
      {"first drawing", 0, false},       {"drawn again", 0, false},
      {"marks hidden", 2, true},         {"marks hidden, drawn again", 0, false},
      {"face hidden too", 1, true},      {"marks back", 2, false},
      {"face back", 1, false},           {"cap hidden", 3, true},
      {"cap back", 3, false},            {"cap back, drawn again", 0, false},
  };
  double pointer = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.key != 0) host.set_failure(step.key, step.active);
    host.vars().set(900, pointer += 17);
    host.update();
    quick.redraw_next(g);
    reference.redraw_next(g);
    EXPECT_EQ(difference(quick.gauge_image(g, 110, 110), reference.gauge_image(g, 110, 110)), "");
  }
}

}  // namespace
