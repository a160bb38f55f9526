// engine_artwork_test.cpp — the engine and systems pictures as the renderer draws them: a dial's
// pointer points at its face's graduation for the value, and the quadrant's lever knobs stand
// where their lever variables put them, over their slots.
//
// Each case installs the gauge of the built Orvik_Engine in the stand-in host, sets the
// variable, runs an update and draws one element alone; the tip of a pointer is the opaque
// pixel farthest from its pivot, and the face is looked at along the ray through that tip.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/panel_host.h"
#include "render/renderer.h"
#include "tests/render/element_alone.h"

namespace {

constexpr double PI = 3.14159265358979323846;

struct Rgba {
  int r, g, b, a;
};

Rgba pixel(cairo_surface_t* s, int x, int y) {
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s))
    return {0, 0, 0, 0};
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  uint32_t p;
  std::memcpy(&p, data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s) + 4 * x, 4);
  return {static_cast<int>(p >> 16 & 0xff), static_cast<int>(p >> 8 & 0xff),
          static_cast<int>(p & 0xff), static_cast<int>(p >> 24)};
}

class EngineArtwork : public ::testing::Test {
 protected:
  host::PanelHost panel;
  render::Renderer renderer;
  host::Module* module = nullptr;

  host::Gauge& install(const char* gauge) {
    if (module == nullptr) module = &panel.load(std::string(ORVIK_PLUGIN_DIR) + "/Orvik_Engine.so");
    return panel.install(*module, gauge);
  }
  // The `nth` drawn element of the gauge that shows `bitmap` as `kind`.
  static const host::Drawn* drawn(const host::Gauge& g, int32_t bitmap, uint32_t kind, int nth = 0) {
    for (const host::Drawn& d : g.drawn()) {
      if (d.element->bitmap == bitmap && d.kind == kind && nth-- == 0) return &d;
    }
    return nullptr;
  }
  render::Surface element_alone(const host::Gauge& g, const host::Drawn& d) {
    return ::element_alone(renderer, g, d);
  }
};

// ------------------------------------------------------------------------------------------------
// Dials: the pointer's tip points at a graduation of the face
// ------------------------------------------------------------------------------------------------

struct DialCase {
  const char* name;
  const char* gauge;
  int32_t face, needle;
  int nth;            // which needle of that bitmap (the pressure pairs and amp/volt share one)
  uint32_t token;
  double radius;      // from the pivot: where only the long (major) graduations reach
  std::vector<double> values;  // values that stand at a major graduation
};

double rankine(double celsius) { return 1.8 * celsius + 491.67; }

const DialCase DIALS[] = {
    // 1.10565 stands at the 1 800 lb·ft mark; 16 × 100 lb·ft is the red line.
    {"torque", "Torque", 10, 20, 0, 629, 107, {0, 1.10565 * 8 / 18, 1.10565 * 16 / 18, 1.10565}},
    {"t5", "T5_Temp", 40, 50, 0, 631, 107, {rankine(100), rankine(500), rankine(700), rankine(1200)}},
    {"gas_generator", "Gas Generator RPM", 70, 90, 0, 624, 107, {0, 30, 70, 100}},
    {"gas_generator_small", "Gas Generator RPM", 70, 80, 0, 624, 34, {0, 42, 97}},
    {"propeller", "Propeller RPM", 110, 130, 0, 701, 107, {0, 0.3, 0.7, 1.0}},
    {"propeller_small", "Propeller RPM", 110, 120, 0, 701, 34, {0.05, 0.13, 0.96}},
    {"oil_temp", "Oil_Temp", 190, 200, 0, 561, 107, {rankine(0), rankine(50), rankine(100), rankine(150)}},
    {"fuel_flow", "Fuel_Flow", 360, 370, 0, 638, 71, {0, 200, 500}},
    {"oil_press_l", "Oil_Press", 150, 160, 0, 562, 107, {0, 40 * 144, 100 * 144, 120 * 144}},
    {"oil_press_r", "Oil_Press", 150, 170, 0, 572, 107, {20 * 144, 80 * 144}},
    // 110 stands at the 50 psi mark.
    {"fuel_press_l", "Fuel_Press", 220, 230, 0, 625, 107, {0, 22, 66, 110}},
    {"fuel_press_r", "Fuel_Press", 220, 240, 0, 644, 107, {44, 88}},
    {"oat", "OAT_Indicator", 300, 310, 0, 341, 107, {-60, -20, 0, 60, 80}},
    // n × 144000 lb/ft² = n × 1 000 psi; the brake scale is 1.05 times longer.
    {"hydraulic_left", "Hydr_Press_Indicator", 330, 340, 0, 732, 69, {0, 144000, 432000, 720000}},
    {"hydraulic_right", "Hydr_Press_Indicator", 330, 340, 1, 734, 69, {0, 288000, 720000}},
    {"brakes_left", "Brakes_Press_Indicator", 1340, 1350, 0, 732, 69, {0, 151200, 756000}},
    {"brakes_right", "Brakes_Press_Indicator", 1340, 1350, 1, 734, 69, {302400, 604800}},
    {"amperes", "Amp_Volt_Meter", 1070, 1080, 1, 762, 88, {-60, 0, 30, 60}},
    // 249.94… stands at the 1 500 lb mark.
    {"fuel_quantity", "Fuel_Quantity_Left", 260, 270, 0, 304, 71, {0, 249.9408094719387 * 9 / 15, 249.9408094719387}},
};

class DialAgrees : public EngineArtwork, public ::testing::WithParamInterface<DialCase> {};

TEST_P(DialAgrees, PointerTipPointsAtAGraduation) {
  const DialCase& c = GetParam();
  host::Gauge& g = install(c.gauge);
  cairo_surface_t* face = renderer.bitmap(g.module(), c.face);
  ASSERT_NE(face, nullptr);
  for (double v : c.values) {
    panel.vars().set(c.token, v);
    panel.update();
    const host::Drawn* d = drawn(g, c.needle, ELEMENT_NEEDLE, c.nth);
    ASSERT_NE(d, nullptr);
    render::Surface s = element_alone(g, *d);
    // The tip: the opaque pixel farthest from the pivot.
    double distance = -1, angle = 0;
    for (int y = 0; y < cairo_image_surface_get_height(s.get()); ++y) {
      for (int x = 0; x < cairo_image_surface_get_width(s.get()); ++x) {
        if (pixel(s.get(), x, y).a < 128) continue;
        const double dx = x + 0.5 - d->x, dy = y + 0.5 - d->y;
        if (std::hypot(dx, dy) > distance) {
          distance = std::hypot(dx, dy);
          angle = std::atan2(dy, dx);
        }
      }
    }
    EXPECT_GT(distance, c.radius - 10) << "at " << v << ": the pointer stops short of the scale";
    // The face along the ray, a degree either side: a long white mark (or the red line).
    int brightest = 0;
    for (double da = -1.2; da <= 1.2; da += 0.2) {
      const double a = angle + da * PI / 180;
      const Rgba p = pixel(face, static_cast<int>(d->x + std::cos(a) * c.radius),
                           static_cast<int>(d->y + std::sin(a) * c.radius));
      brightest = std::max({brightest, p.r + p.g + p.b, p.r > 180 ? 3 * 255 : 0});
    }
    EXPECT_GT(brightest, 3 * 150) << "at " << v << ": no graduation under the pointer at "
                                  << angle * 180 / PI << " degrees";
  }
}

INSTANTIATE_TEST_SUITE_P(EngineDials, DialAgrees, ::testing::ValuesIn(DIALS),
                         [](const auto& info) { return std::string(info.param.name); });

// The face must not be marked where the pointer cannot stand: half way between two marks of
// the torque dial (50 lb·ft), the face under the pointer is dark.
TEST_F(EngineArtwork, NoGraduationBetweenTwoTorqueMarks) {
  host::Gauge& g = install("Torque");
  cairo_surface_t* face = renderer.bitmap(g.module(), 10);
  ASSERT_NE(face, nullptr);
  const double per_hundred = 1.10565 / 18;
  panel.vars().set(629, 6.25 * per_hundred);  // between the 600 and 650 marks
  panel.update();
  const host::Drawn* d = drawn(g, 20, ELEMENT_NEEDLE);
  ASSERT_NE(d, nullptr);
  const double a = d->angle_deg * PI / 180;
  const Rgba p = pixel(face, static_cast<int>(d->x + std::cos(a) * 116),
                       static_cast<int>(d->y + std::sin(a) * 116));
  EXPECT_LT(p.r + p.g + p.b, 3 * 80);
}

// ------------------------------------------------------------------------------------------------
// Throttle quadrant: every knob at the height its lever variable gives, over its slot
// ------------------------------------------------------------------------------------------------

struct Lever {
  const char* name;
  int32_t bitmap;
  int nth;
  uint32_t token;
  int area_x, area_w;  // the lever's own click area across the quadrant
  int top, travel;     // the click area's top (lever 1) and the knob's travel to lever 0
};

const Lever LEVERS[] = {
    {"power_1", 1210, 0, 558, 36, 92, 62, 232},
    {"power_2", 1220, 0, 568, 132, 92, 62, 232},
    {"prop_1", 1230, 0, 559, 191, 54, 62, 219},
    {"prop_2", 1240, 0, 569, 251, 36, 62, 219},
    {"condition_1", 1250, 1, 560, 282, 70, 99, 192},
    {"condition_2", 1250, 0, 570, 358, 23, 99, 192},
};

TEST_F(EngineArtwork, QuadrantKnobsStandWhereTheirLeversAreOverTheirSlots) {
  host::Gauge& g = install("Throttle_Quadrant");
  cairo_surface_t* plate = renderer.bitmap(g.module(), 1200);
  ASSERT_NE(plate, nullptr);
  for (const Lever& lever : LEVERS) {
    for (double f : {0.0, 0.25, 0.5, 1.0}) {
      SCOPED_TRACE(std::string(lever.name) + " at " + std::to_string(f));
      panel.vars().set(lever.token, f);
      panel.update();
      const host::Drawn* d = drawn(g, lever.bitmap, ELEMENT_SLIDER, lever.nth);
      ASSERT_NE(d, nullptr);
      render::Surface s = element_alone(g, *d);
      // The knob's top edge and its lowest row, the shaft going into the slot.
      int top = -1, bottom = -1;
      const int w = cairo_image_surface_get_width(s.get()), h = cairo_image_surface_get_height(s.get());
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          if (pixel(s.get(), x, y).a < 128) continue;
          if (top < 0) top = y;
          bottom = y;
        }
      }
      ASSERT_GE(top, 0) << "the knob is not drawn";
      const double expected_top = lever.top + (1 - f) * lever.travel;
      EXPECT_GE(top, expected_top - 0.5);
      EXPECT_LE(top, expected_top + 4);
      double shaft = 0;
      int n = 0;
      for (int x = 0; x < w; ++x) {
        if (pixel(s.get(), x, bottom).a >= 128) shaft += x + 0.5, ++n;
      }
      shaft /= n;
      EXPECT_GE(shaft, lever.area_x);
      EXPECT_LE(shaft, lever.area_x + lever.area_w);
      // The plate is slotted under the shaft all along the knob's travel.
      for (int y = lever.top + 20; y < lever.top + lever.travel; y += 20) {
        const Rgba p = pixel(plate, static_cast<int>(shaft), y);
        EXPECT_LT(p.r + p.g + p.b, 3 * 25) << "no slot at y " << y;
      }
    }
  }
}

}  // namespace
