// instrument_faces_test.cpp — the flight instruments' pictures measured as the renderer draws
// them: a graduated face has its mark where its pointer's tip points, the attitude sphere's
// horizon and pitch rungs stand where the sphere's pitch scale puts them at any bank, and the
// HSI card shows at the lubber line the figure of the heading flown; the autopilot faces letter
// each button and lamp as it lights; the clock's hands leave its digital window readable.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/panel_host.h"
#include "render/renderer.h"
#include "tests/render/element_alone.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double FT = 1 / 3.28084;  // metres per foot

struct Rgb {
  int r, g, b, a;
};

Rgb pixel(cairo_surface_t* s, double fx, double fy) {
  const int x = static_cast<int>(std::floor(fx)), y = static_cast<int>(std::floor(fy));
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s))
    return {0, 0, 0, 0};
  cairo_surface_flush(s);
  uint32_t p;
  std::memcpy(&p, cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s) + 4 * x, 4);
  return {static_cast<int>(p >> 16 & 0xff), static_cast<int>(p >> 8 & 0xff), static_cast<int>(p & 0xff),
          static_cast<int>(p >> 24)};
}

bool white(const Rgb& p) { return p.r > 170 && p.g > 170 && p.b > 170; }

class InstrumentFaces : public ::testing::Test {
 protected:
  host::PanelHost panel;
  render::Renderer renderer;
  host::Module* module = nullptr;

  host::Gauge& install(const char* gauge) {
    if (module == nullptr) module = &panel.load(std::string(ORVIK_PLUGIN_DIR) + "/Orvik_Instr.so");
    return panel.install(*module, gauge);
  }
  static const host::Drawn& drawn(const host::Gauge& g, int32_t bitmap, uint32_t kind) {
    for (const host::Drawn& d : g.drawn()) {
      if (d.element->bitmap == bitmap && d.kind == kind) return d;
    }
    ADD_FAILURE() << "no element of bitmap " << bitmap;
    return g.drawn().front();
  }
  render::Surface element_alone(const host::Gauge& g, const host::Drawn& d) {
    return ::element_alone(renderer, g, d);
  }
  // The angle (radians, clockwise from +x) of the opaque pixel farthest from (cx, cy).
  static double tip_angle(cairo_surface_t* s, double cx, double cy) {
    double best = -1, angle = 0;
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
      for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
        if (pixel(s, x, y).a < 128) continue;
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        if (std::hypot(dx, dy) > best) best = std::hypot(dx, dy), angle = std::atan2(dy, dx);
      }
    }
    return angle;
  }
};

// ------------------------------------------------------------------------------------------------
// Graduated faces
// ------------------------------------------------------------------------------------------------

struct FaceCase {
  const char* name;
  const char* gauge;
  int32_t face, pointer;
  uint32_t token;
  std::vector<double> values;  // values with a major graduation
  double mark_r;               // a radius inside the major marks
  int updates;                 // enough for a smoothed pointer to settle
};

const double FLAPS = 16383;
const FaceCase FACES[] = {
    {"radio_altimeter_feet", "Radio_Altimeter", 10, 20, 614,
     {0, 100 * FT, 200 * FT, 300 * FT, 500 * FT, 1000 * FT, 1500 * FT, 2000 * FT, 2500 * FT}, 114, 1},
    {"flaps_percent", "Flaps_Position", 1230, 1240, 330,
     {0, 0.2 * FLAPS, 0.4 * FLAPS, 0.6 * FLAPS, 0.8 * FLAPS, 16382}, 76, 300},
    {"clock_minutes", "Clock", 1340, 1360, 557, {0, 900, 1500, 2700, 3300}, 114, 1},
    {"clock_hours", "Clock", 1340, 1370, 557, {3 * 3600.0, 7 * 3600.0, 11 * 3600.0}, 114, 1},
    {"turn_rate", "Turn_Coordinator", 1170, 1180, 70, {-768, 0, 768}, 56, 1},
};

class FaceMarks : public InstrumentFaces, public ::testing::WithParamInterface<FaceCase> {};

// Each major mark of the face lies on the ray along which the pointer's tip points for its value,
// and half-way between two marks the face is dark.
TEST_P(FaceMarks, LieWhereThePointerPoints) {
  const FaceCase& f = GetParam();
  host::Gauge& g = install(f.gauge);
  cairo_surface_t* face = renderer.bitmap(g.module(), f.face);
  ASSERT_NE(face, nullptr);
  for (double v : f.values) {
    panel.vars().set(f.token, v);
    for (int i = 0; i < f.updates; ++i) panel.update();
    const host::Drawn& d = drawn(g, f.pointer, ELEMENT_NEEDLE);
    render::Surface s = element_alone(g, d);
    const double a = tip_angle(s.get(), d.x, d.y);
    bool marked = false;
    for (double r = f.mark_r - 2; r <= f.mark_r + 2; r += 1) {
      marked |= white(pixel(face, d.x + std::cos(a) * r, d.y + std::sin(a) * r));
    }
    EXPECT_TRUE(marked) << f.name << " at " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(Instruments, FaceMarks, ::testing::ValuesIn(FACES),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------------
// Attitude sphere
// ------------------------------------------------------------------------------------------------

struct AttitudeCase {
  const char* name;
  double pitch_deg, bank_deg;
};

class SphereLadder : public InstrumentFaces, public ::testing::WithParamInterface<AttitudeCase> {};

// Along the line through the centre of turn square to the horizon, the sky turns to ground
// 2.5 pixels per degree of pitch from the centre (above it with the nose down), and the 10° and 20° rungs lie 25 and 50 pixels
// from the horizon, whatever the bank.
TEST_P(SphereLadder, HorizonAndRungsWhereThePitchScalePutsThem) {
  const AttitudeCase& c = GetParam();
  host::Gauge& g = install("Attitude");
  panel.vars().set(78, c.pitch_deg);
  panel.vars().set(80, c.bank_deg);
  panel.update();
  const host::Drawn& d = drawn(g, 3280, ELEMENT_SPRITE);
  render::Surface s = element_alone(g, d);
  const double cx = d.element->offset_x, cy = d.element->offset_y;
  const double turn = -d.angle_deg * PI / 180;  // the sprite's counter-clockwise turn, drawn
  const double nx = -std::sin(turn), ny = std::cos(turn);  // from sky to ground
  auto at = [&](double t) { return pixel(s.get(), cx + nx * t, cy + ny * t); };
  auto sky = [](const Rgb& p) { return p.a > 0 && p.b > p.r + 60; };
  auto ground = [](const Rgb& p) { return p.a > 0 && p.r > p.b + 40; };

  double last_sky = -1e9, first_ground = 1e9;
  for (double t = -80; t <= 80; t += 0.5) {
    if (sky(at(t))) last_sky = t;
    if (ground(at(t)) && first_ground > 1e8) first_ground = t;
  }
  const double horizon = -2.5 * c.pitch_deg;  // pitch is positive nose down: the horizon rises
  EXPECT_NEAR((last_sky + first_ground) / 2, horizon, 2.0) << c.name;
  EXPECT_LT(first_ground - last_sky, 5.0) << c.name << ": one horizon, no gap";
  for (double rung : {-20.0, -10.0, 10.0, 20.0}) {
    const double t = horizon - 2.5 * rung;
    if (std::fabs(t) > 78) continue;
    bool found = false;
    for (double e = -2; e <= 2; e += 0.5) found |= white(at(t + e));
    EXPECT_TRUE(found) << c.name << ": rung " << rung << " at " << t;
    EXPECT_FALSE(white(at(t + 6)) || white(at(t - 6))) << c.name << ": rung " << rung << " is thin";
  }
}

const AttitudeCase ATTITUDES[] = {
    {"level", 0, 0},
    {"climbing_turn_20", 5, 20},
    {"nose_up_left_30", 10, -30},
    {"nose_down_steep_bank", -12, 60},
    {"knife_edge", 8, 90},
};
INSTANTIATE_TEST_SUITE_P(Attitude, SphereLadder, ::testing::ValuesIn(ATTITUDES),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------------
// HSI compass card
// ------------------------------------------------------------------------------------------------

// The ink of a figure: the brightness summed over a disc of radius r around (x, y).
double ink(cairo_surface_t* s, double x, double y, double r = 13) {
  double sum = 0;
  for (double dy = -r; dy <= r; dy += 1)
    for (double dx = -r; dx <= r; dx += 1) {
      if (dx * dx + dy * dy > r * r) continue;
      const Rgb p = pixel(s, x + dx, y + dy);
      if (p.r > 120) sum += p.r + p.g + p.b;
    }
  return sum;
}

// The card as the module carries it has a figure every 30° and none between; turned by the
// heading, it shows at the lubber line (straight up) the figure of that heading, not the one of
// the heading mirrored about north.
TEST_F(InstrumentFaces, HsiCardShowsTheHeadingFlownAtTheLubberLine) {
  host::Gauge& g = install("HSI");
  cairo_surface_t* card = renderer.bitmap(g.module(), 250);
  ASSERT_NE(card, nullptr);
  const double c = cairo_image_surface_get_width(card) / 2.0, figure_r = c - 26;
  auto at_heading = [&](cairo_surface_t* s, double cx, double cy, double deg, double r = 13) {
    const double a = (deg - 90) * PI / 180;
    return ink(s, cx + std::cos(a) * figure_r, cy + std::sin(a) * figure_r, r);
  };
  for (int deg = 0; deg < 360; deg += 30) {
    EXPECT_GT(at_heading(card, c, c, deg), 4000) << "figure at " << deg;
    EXPECT_LT(at_heading(card, c, c, deg + 15, 5), 200) << "between figures at " << deg + 15;
  }
  for (int heading : {30, 90, 120, 330}) {
    panel.vars().set(84, heading);
    panel.update();
    const host::Drawn& d = drawn(g, 250, ELEMENT_NEEDLE);
    render::Surface s = element_alone(g, d);
    const double top = at_heading(s.get(), d.x, d.y, 0);
    const double flown = at_heading(card, c, c, heading);
    const double mirrored = at_heading(card, c, c, 360 - heading);
    EXPECT_LT(std::fabs(top - flown), std::fabs(top - mirrored)) << "heading " << heading;
    EXPECT_NEAR(top, flown, 0.15 * flown) << "heading " << heading;
  }
}

// ------------------------------------------------------------------------------------------------
// Legends of the autopilot faces
// ------------------------------------------------------------------------------------------------

// The letters of a legend in a w × h box at (x, y): dark letters on a lit lens, bright letters on
// a dark one, each split at the middle of the box's brightness range. The lens's rim is left out.
std::vector<bool> letters(cairo_surface_t* s, int x, int y, int w, int h, bool lit) {
  auto light = [&](int px, int py) {
    const Rgb p = pixel(s, x + px, y + py);
    return p.r + p.g + p.b;
  };
  int low = 1 << 30, high = 0;
  for (int py = 4; py < h - 4; ++py)
    for (int px = 4; px < w - 4; ++px) low = std::min(low, light(px, py)), high = std::max(high, light(px, py));
  std::vector<bool> mask;
  for (int py = 4; py < h - 4; ++py)
    for (int px = 4; px < w - 4; ++px) mask.push_back(lit ? light(px, py) < (low + high) / 2 : light(px, py) > (low + high) / 2);
  return mask;
}

int differences(const std::vector<bool>& a, const std::vector<bool>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

// Each unlit legend of the selector face and of the annunciator strip reads as the lit picture
// that lights at its place, and as no other lit picture of the same size (the two COUPLE buttons
// are lettered as they light and engage).
TEST_F(InstrumentFaces, UnlitLegendsReadAsTheLitPictureAtTheirPlace) {
  for (auto [gauge_name, face_id] : {std::pair{"Autopilot_FD_Selector", 3000}, std::pair{"Autopilot_Lights", 2280}}) {
    host::Gauge& g = install(gauge_name);
    cairo_surface_t* face = renderer.bitmap(g.module(), face_id);
    ASSERT_NE(face, nullptr) << gauge_name;
    std::vector<const GaugeElement*> icons;
    for (const GaugeElement* e : g.elements()) {
      if (e->kind == ELEMENT_ICON) icons.push_back(e);
    }
    for (const GaugeElement* e : icons) {
      cairo_surface_t* own = renderer.bitmap(g.module(), e->bitmap);
      ASSERT_NE(own, nullptr) << e->bitmap;
      const int w = cairo_image_surface_get_width(own), h = cairo_image_surface_get_height(own);
      const std::vector<bool> unlit = letters(face, e->x, e->y, w, h, false);
      const int to_own = differences(unlit, letters(own, 0, 0, w, h, true));
      for (const GaugeElement* other : icons) {
        if (other == e) continue;
        cairo_surface_t* o = renderer.bitmap(g.module(), other->bitmap);
        if (cairo_image_surface_get_width(o) != w || cairo_image_surface_get_height(o) != h) continue;
        EXPECT_LT(to_own, differences(unlit, letters(o, 0, 0, w, h, true)))
            << gauge_name << ": the legend at (" << e->x << "," << e->y << ") reads more like bitmap "
            << other->bitmap << " than its own " << e->bitmap;
      }
    }
  }
}

// With both hands pointing down over the clock's digital window (6:30), the window still reads:
// over it each hand is only its thin rod, so the two cover less than a tenth of it (solid blades
// covered nearly a quarter).
TEST_F(InstrumentFaces, TheClockHandsLeaveItsDigitalWindowReadable) {
  host::Gauge& g = install("Clock");
  panel.vars().set(557, 6 * 3600.0 + 30 * 60.0);
  panel.update();
  const host::Drawn& window = drawn(g, -1, ELEMENT_STRING);
  const auto* text = reinterpret_cast<const StringElement*>(window.element);
  int covered = 0, area = 0;
  std::vector<render::Surface> hands;
  for (int32_t hand : {1370, 1360}) hands.push_back(element_alone(g, drawn(g, hand, ELEMENT_NEEDLE)));
  for (int y = 0; y < text->box_height; ++y) {
    for (int x = 0; x < text->box_width; ++x) {
      ++area;
      bool over = false;
      for (const render::Surface& h : hands) over |= pixel(h.get(), window.x + x + 0.5, window.y + y + 0.5).a >= 128;
      covered += over;
    }
  }
  EXPECT_LT(covered, area / 10) << covered << " of the window's " << area << " pixels under the hands";
}

}  // namespace
