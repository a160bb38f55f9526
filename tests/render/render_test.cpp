// render_test.cpp — what the renderer draws, measured on the pictures, not compared with
// golden images.
//
// Each test installs a gauge of the built libraries in the stand-in host, sets its variables,
// runs an update and draws one element (or the gauge) onto a transparent picture, then looks
// at where the opaque pixels are: a pointer's tip lies on the ray to the dial point the
// calibration names, the face's graduation lies under it, a drum shows the strip cell of its
// digit and nothing outside its window.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "host/panel_host.h"
#include "render/bitmap.h"
#include "render/png.h"
#include "render/renderer.h"
#include "tests/render/element_alone.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Channels are 0 to 255 as Cairo stores them, with red, green and blue already multiplied by
// alpha. A half see-through pure red therefore reads as about r 128, a 128.
struct Rgba {
  int r, g, b, a;
};

// The flush makes Cairo finish pending drawing before its memory is read directly. Each pixel is
// one 32-bit word in native byte order, alpha in the top byte, so the shifts work on any
// endianness. Nothing checks x and y: the caller keeps them inside the picture.
Rgba pixel(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  uint32_t p;
  std::memcpy(&p, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
  return {static_cast<int>(p >> 16 & 0xff), static_cast<int>(p >> 8 & 0xff),
          static_cast<int>(p & 0xff), static_cast<int>(p >> 24)};
}

// Counts every pixel with any alpha at all, so faint antialiased edges count too. Tests that
// expect an exact area rely on elements landing on whole pixels.
int opaque_pixels(cairo_surface_t* s) {
  int n = 0;
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x) n += pixel(s, x, y).a > 0;
  return n;
}

// The shortest turn from a to b, in the range above -180 up to and including 180. From 350 to 10
// the remainder is -340, which becomes 20; a remainder of -180 becomes 180. Without this, two
// directions either side of the atan2 seam would look almost a full turn apart.
double turn_deg(double a, double b) {
  double d = std::fmod(b - a, 360.0);
  if (d <= -180) d += 360;
  if (d > 180) d -= 360;
  return d;
}

class RenderTest : public ::testing::Test {
 protected:
  host::PanelHost panel;
  render::Renderer renderer;

  // Loads a library once per panel and reuses the module for later gauges, matching on the name
  // without directory or ".so". Tests that install several gauges of one library thus share its
  // module.
  host::Gauge& install(const char* library, const char* gauge) {
    for (const auto& m : panel.modules()) {
      if (m->name() == library) return panel.install(*m, gauge);
    }
    host::Module& m = panel.load(std::string(ORVIK_PLUGIN_DIR) + "/" + library + ".so");
    return panel.install(m, gauge);
  }
  // Finds the first element with this bitmap and kind. The reference points into the gauge's own
  // list, so tests look it up after panel.update() and again after the next one.
  static const host::Drawn& drawn(const host::Gauge& g, int32_t bitmap, uint32_t kind) {
    for (const host::Drawn& d : g.drawn()) {
      if (d.element->bitmap == bitmap && d.kind == kind) return d;
    }
    // A reference has to be returned even when nothing matches, so the failure is recorded here
    // and the first element stands in. The test goes on but is already marked as failed.
    ADD_FAILURE() << "no element of bitmap " << bitmap;
    return g.drawn().front();
  }
  render::Surface element_alone(const host::Gauge& g, const host::Drawn& d) {
    // The leading :: is needed: without it the call would find this member, which hides the free
    // function of the same name.
    return ::element_alone(renderer, g, d);
  }
  // The opaque pixel farthest from (cx, cy): the needle's tip.
  static void tip(cairo_surface_t* s, double cx, double cy, double& angle_deg, double& distance) {
    // Starting below zero lets even a pixel exactly on the centre be taken. If the picture has no
    // opaque pixel, distance stays -1 and the angle is left as the caller set it, which the length
    // check in the needle test then catches.
    distance = -1;
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
      for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
        // Pixels less than half covered are skipped, so the soft edge of the needle does not pull
        // the tip outwards or sideways.
        if (pixel(s, x, y).a < 128) continue;
        // The half pixel moves from the pixel's corner to its centre. As y grows downwards, angles
        // run clockwise from the right: straight down is 90, straight up is -90.
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, r = std::hypot(dx, dy);
        if (r > distance) {
          distance = r;
          angle_deg = std::atan2(dy, dx) * 180 / PI;
        }
      }
    }
  }
};

// ------------------------------------------------------------------------------------------------
// Needles and faces
// ------------------------------------------------------------------------------------------------

struct NeedleCase {
  const char* name;
  const char* gauge;
  int32_t bitmap;
  uint32_t token;
  // In the variable's own units, which need not be those on the dial. The limit pointer takes 200
  // * 128 and lands on the same point as 200 on the airspeed needle.
  double value;
  double point_x, point_y;  // the calibration's dial point for the value
};

// Vertical speed takes about 1300.48 units per 1000 on the dial, so 2600.96 is 2000 up and
// -5201.92 is 4000 down. The case at 400 checks the end stop: the needle has to rest at the point
// for 320 rather than turn on.
const NeedleCase NEEDLE_CASES[] = {
    {"airspeed_60", "Airspeed", 1020, 61, 60, 148, 50},
    {"airspeed_100", "Airspeed", 1020, 61, 100, 250, 132},
    {"airspeed_140", "Airspeed", 1020, 61, 140, 206, 237},
    {"airspeed_200", "Airspeed", 1020, 61, 200, 78, 221},
    {"airspeed_250", "Airspeed", 1020, 61, 250, 46, 143},
    {"airspeed_400_stops_at_320", "Airspeed", 1020, 61, 400, 91, 65},
    {"limit_pointer_200", "Airspeed", 1040, 63, 200 * 128, 78, 221},
    {"vertical_speed_up_2000", "Vertical_Speed", 380, 65, 2600.9599167692827, 182, 45},
    {"vertical_speed_down_4000", "Vertical_Speed", 380, 65, -5201.919833538565, 251, 207},
    {"altimeter_0", "Altimeter", 1410, 74, 0, 150, 100},
    {"altimeter_500", "Altimeter", 1410, 74, 500, 150, 200},
};

class NeedleTip : public RenderTest, public ::testing::WithParamInterface<NeedleCase> {};

TEST_P(NeedleTip, LiesOnTheRayToTheCalibratedPoint) {
  const NeedleCase& c = GetParam();
  host::Gauge& g = install("Orvik_Instr", c.gauge);
  panel.vars().set(c.token, c.value);
  panel.update();
  const host::Drawn& d = drawn(g, c.bitmap, ELEMENT_NEEDLE);
  render::Surface s = element_alone(g, d);
  double angle = 0, distance = 0;
  tip(s.get(), d.x, d.y, angle, distance);
  // Measured from the element's own pivot, so only the direction of the dial point matters here;
  // the needle's length is checked separately below.
  const double expected = std::atan2(c.point_y - d.y, c.point_x - d.x) * 180 / PI;
  // At 100 pixels from the pivot, 1.5 degrees is about 2.6 pixels, which leaves room for
  // whole-pixel measuring of the tip.
  EXPECT_NEAR(turn_deg(expected, angle), 0.0, 1.5);
  EXPECT_GT(distance, 95.0);  // reaches the graduations
  EXPECT_LT(distance, 125.0);
}

// The case names become part of the test names, so each must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(AirData, NeedleTip, ::testing::ValuesIn(NEEDLE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The face's graduation for a value lies where the pointer's tip points for that value.
TEST_F(RenderTest, FaceGraduationsLieUnderThePointer) {
  struct Face {
    const char* gauge;
    int32_t face, pointer;
    uint32_t token;
    std::vector<double> values;  // values with a major graduation
  };
  // The variable's value for 1000 on the vertical speed dial, so -6 * fpm is the mark for 6000
  // down.
  const double fpm = 1300.4799583846413;
  const Face faces[] = {
      {"Airspeed", 1010, 1020, 61, {60, 100, 140, 180, 200, 250, 300}},
      {"Vertical_Speed", 370, 380, 65, {-6 * fpm, -2 * fpm, -fpm, 0, fpm, 4 * fpm}},
      {"Altimeter", 1400, 1410, 74, {0, 300, 700}},
  };
  for (const Face& f : faces) {
    host::Gauge& g = install("Orvik_Instr", f.gauge);
    cairo_surface_t* face = renderer.bitmap(g.module(), f.face);
    ASSERT_NE(face, nullptr) << f.gauge;
    for (double v : f.values) {
      panel.vars().set(f.token, v);
      panel.update();
      const host::Drawn& d = drawn(g, f.pointer, ELEMENT_NEEDLE);
      render::Surface s = element_alone(g, d);
      double angle = 0, distance = 0;
      tip(s.get(), d.x, d.y, angle, distance);
      const double a = angle * PI / 180;
      // Looks along the measured needle direction, 114 pixels out, where the graduations are. The
      // needle's position is used directly as a position in the face bitmap, which holds only
      // while the face lies at the gauge's top left corner.
      const Rgba mark = pixel(face, static_cast<int>(d.x + std::cos(a) * 114),
                              static_cast<int>(d.y + std::sin(a) * 114));
      // The three channels must average above 150, so a light mark passes and the dark dial
      // between marks does not.
      EXPECT_GT(mark.r + mark.g + mark.b, 3 * 150) << f.gauge << " at " << v;
    }
    // Takes the gauge off the panel so later updates run only the one being measured. The
    // reference g must not be used after this.
    panel.remove(g);
  }
}

// ------------------------------------------------------------------------------------------------
// Icons, drums and masks
// ------------------------------------------------------------------------------------------------

TEST_F(RenderTest, IconAtMinusOneDrawsNothingAndAtZeroItsOwnBitmap) {
  host::Gauge& g = install("Orvik_Instr", "Altimeter");
  panel.vars().set(74, 1500);  // the low-altitude flag's callback gives -1
  panel.update();
  EXPECT_EQ(opaque_pixels(element_alone(g, drawn(g, 1450, ELEMENT_ICON)).get()), 0);

  panel.vars().set(74, 500);  // and 0 below 1000 ft
  panel.update();
  const host::Drawn& d = drawn(g, 1450, ELEMENT_ICON);
  render::Surface s = element_alone(g, d);
  cairo_surface_t* flag = renderer.bitmap(g.module(), 1450);
  ASSERT_NE(flag, nullptr);
  const int w = cairo_image_surface_get_width(flag), h = cairo_image_surface_get_height(flag);
  // Every third pixel in each direction is enough to show that the right picture sits at the right
  // place unscaled. The count after the loops covers the pixels passed over.
  for (int y = 0; y < h; y += 3) {
    for (int x = 0; x < w; x += 3) {
      const Rgba a = pixel(s.get(), static_cast<int>(d.x) + x, static_cast<int>(d.y) + y);
      const Rgba b = pixel(flag, x, y);
      ASSERT_EQ(a.r, b.r) << x << "," << y;
      ASSERT_EQ(a.a, b.a) << x << "," << y;
    }
  }
  // Equality works both ways: fewer pixels would mean holes in the flag, more would mean drawing
  // beyond it.
  EXPECT_EQ(opaque_pixels(s.get()), w * h);
}

// The drum's window shows the strip cell of the digit the altitude asks for, and nothing of the
// strip outside the window.
TEST_F(RenderTest, DrumShowsItsDigitThroughItsMaskOnly) {
  host::Gauge& g = install("Orvik_Instr", "Altimeter");
  struct Case {
    double altitude;
    int32_t strip;
    int cell;  // index in the strip, from the top: 0, 9, 8 ... 1, 0
  };
  // The strip runs downwards from 0 through 9 to 1 and 0 again, so digit n is in cell 10 - n. At
  // 2450 the thousands digit 2 is cell 8 of strip 1460 and the hundreds digit 4 is cell 6 of strip
  // 1440; at 12450 the leading 1 is cell 9 of strip 1470.
  const Case cases[] = {{2450, 1460, 8}, {7450, 1460, 3}, {2450, 1440, 6}, {12450, 1470, 9}};
  for (const Case& c : cases) {
    panel.vars().set(74, c.altitude);
    panel.update();
    const host::Drawn& d = drawn(g, c.strip, ELEMENT_MOVING);
    render::Surface s = element_alone(g, d);
    cairo_surface_t* strip = renderer.bitmap(g.module(), c.strip);
    // Each drum's mask has the bitmap number after its strip, and its size is that of the window.
    cairo_surface_t* mask = renderer.bitmap(g.module(), c.strip + 1);
    ASSERT_TRUE(strip && mask);
    const int mw = cairo_image_surface_get_width(mask), mh = cairo_image_surface_get_height(mask);
    // Ten steps lead from the first 0 to the last, and one window height remains below the last
    // step. With a window as high as a cell, a strip of 11 cells less one, divided by 10, gives
    // exactly one cell.
    const int cell_h = (cairo_image_surface_get_height(strip) - mh) / 10;
    const int x0 = static_cast<int>(d.x), y0 = static_cast<int>(d.y);
    int differing = 0;
    for (int y = 0; y < mh; ++y) {
      for (int x = 0; x < mw; ++x) {
        const Rgba shown = pixel(s.get(), x0 + x, y0 + y);
        const Rgba want = pixel(strip, x, c.cell * cell_h + y);
        // Red alone is compared, and a difference up to 8 is let pass as rounding in the drawing.
        differing += std::abs(shown.r - want.r) > 8;
      }
    }
    // Up to one pixel in fifty may differ, which a drum a fraction of a pixel off its cell can
    // cause; a wrong digit would change far more.
    EXPECT_LE(differing, mw * mh / 50) << c.altitude << " ft, strip " << c.strip;
    EXPECT_EQ(opaque_pixels(s.get()), mw * mh) << "the strip shows outside its window";
  }
}

// A String fills its box with its background colour and draws its text inside the box only,
// lit at night like the day (a readout is luminous).
TEST_F(RenderTest, StringDrawsItsTextInItsBox) {
  host::Module& m = panel.load(std::string(ORVIK_PLUGIN_DIR) + "/host_fixture.so");
  host::Gauge& g = panel.install(m, "Kinds", std::string("88.8"));
  panel.update();
  // A String has no picture of its own, so its element carries bitmap -1.
  const host::Drawn& d = drawn(g, -1, ELEMENT_STRING);
  ASSERT_EQ(d.text, "88.8");
  for (bool night : {false, true}) {
    renderer.set_night(night);
    // Larger than the text box, so that drawing which spills over has somewhere to show.
    render::Surface s = render::new_surface(200, 260);
    cairo_t* cr = cairo_create(s.get());
    renderer.draw_element(cr, g, d);
    cairo_destroy(cr);
    int green = 0, outside = 0;
    for (int y = 0; y < 260; ++y) {
      for (int x = 0; x < 200; ++x) {
        const Rgba p = pixel(s.get(), x, y);
        // The right and bottom edges are exclusive, so two boxes side by side would share no
        // pixel.
        const bool inside = x >= d.x && x < d.x + d.box_w && y >= d.y && y < d.y + d.box_h;
        if (!inside) outside += p.a > 0;
        // The same brightness limits hold by day and by night, so a readout dimmed at night would
        // fail the count below.
        if (inside && p.g > 200 && p.r < 80) ++green;
      }
    }
    EXPECT_EQ(outside, 0) << "night " << night;
    EXPECT_GT(green, 40) << "night " << night;  // the figures, in full brightness
    const Rgba corner = pixel(s.get(), static_cast<int>(d.x) + 1, static_cast<int>(d.y) + 1);
    EXPECT_EQ(corner.r, 0x10);  // background 0x00000010: red 16
    EXPECT_EQ(corner.a, 255);
  }
}

// ------------------------------------------------------------------------------------------------
// Transparency, placeholders, redrawing
// ------------------------------------------------------------------------------------------------

TEST(Bitmap, BlackIsTransparentAndEveryOtherColourOpaque) {
  // 3 × 1, 24 bits, bottom-up: black, red, a near-black (1, 1, 1).
  const unsigned char bmp[] = {
      'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,           // file header
      40, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,         // info: 3 x 1, 24 bits
      0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 255, 1, 1, 1, 0, 0, 0};                    // B G R per pixel, padded
  std::string why;
  // The pixel row holds 3 * 3 = 9 bytes padded to 12, which with the 54 header bytes makes the 66
  // that the header states.
  cairo_surface_t* s = render::decode_bmp(std::as_bytes(std::span(bmp)), &why);
  ASSERT_NE(s, nullptr) << why;
  EXPECT_EQ(pixel(s, 0, 0).a, 0);
  EXPECT_EQ(pixel(s, 1, 0).a, 255);
  EXPECT_EQ(pixel(s, 1, 0).r, 255);
  EXPECT_EQ(pixel(s, 2, 0).a, 255);
  // decode_bmp hands over a plain Cairo surface, so the test has to release it itself.
  cairo_surface_destroy(s);

  // Cut short: refused with a reason, not read past.
  EXPECT_EQ(render::decode_bmp(std::as_bytes(std::span(bmp)).first(60), &why), nullptr);
  // Sixty bytes keep the whole header but only 6 of the 12 row bytes, so the reason must concern
  // the pixel data.
  EXPECT_NE(why.find("past the end"), std::string::npos) << why;
}

// In these bitmaps black means transparent, so real black is written as the nearest other colour,
// 0x010101. A picture written and decoded again then keeps its black parts visible.
TEST(Bitmap, WrittenPicturesKeepOpaqueBlackVisibleAndTransparencyBlack) {
  render::Surface s = render::new_surface(2, 1);
  cairo_t* cr = cairo_create(s.get());
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 1, 0, 1, 1);  // opaque black on the right, nothing on the left
  cairo_fill(cr);
  cairo_destroy(cr);
  const auto bytes = render::encode_bmp24(s.get());
  render::Rgb24 rgb;
  ASSERT_TRUE(render::parse_bmp(bytes, rgb, nullptr));
  EXPECT_EQ(rgb.pixels[0], 0u);
  EXPECT_EQ(rgb.pixels[1], 0x010101u);
}

TEST_F(RenderTest, AllBlackButtonIsAnInvisibleHotSpot) {
  host::Gauge& g = install("Window_Buttons", "Button01");  // picture 10
  panel.update();
  EXPECT_EQ(opaque_pixels(renderer.render_gauge(g).get()), 0);
  host::Gauge& v = panel.install(g.module(), "Button05");  // picture 50, a letter V
  panel.update();
  // The letter's background is not pure black, so the full 19 by 19 square is drawn, 361 pixels in
  // all.
  EXPECT_EQ(opaque_pixels(renderer.render_gauge(v).get()), 19 * 19);
}

TEST_F(RenderTest, MissingBitmapDrawsAPlaceholderAndIsReportedOnce) {
  std::vector<std::string> reports;
  renderer.set_report([&](const std::string& line) { reports.push_back(line); });
  host::Gauge& g = install("host_fixture", "Dials");  // a library without pictures
  panel.update();
  render::Surface first = renderer.render_gauge(g);
  render::Surface second = renderer.render_gauge(g);
  EXPECT_GT(opaque_pixels(first.get()), 0);
  int about_200 = 0;
  // The space after the number keeps a longer one, such as 2001, from being counted as 200.
  for (const std::string& r : reports) about_200 += r.find("bitmap 200 ") != std::string::npos;
  EXPECT_EQ(about_200, 1);
  const Rgba hatch = pixel(first.get(), 1, 1);
  EXPECT_GT(hatch.r, hatch.g);  // the placeholder's magenta
}

TEST_F(RenderTest, OnlyAChangedGaugeIsDrawnAgain) {
  host::Gauge& g = install("Orvik_Instr", "Airspeed");
  panel.vars().set(61, 120);
  panel.update();
  bool redrawn = false;
  renderer.gauge_image(g, 150, 150, &redrawn);
  EXPECT_TRUE(redrawn);
  panel.update();
  // The update changed no variable, so the stored image is to be used. The flag is still true from
  // the first call, which means gauge_image has to write false and not merely leave it alone.
  renderer.gauge_image(g, 150, 150, &redrawn);
  EXPECT_FALSE(redrawn);
  panel.vars().set(61, 121);
  panel.update();
  renderer.gauge_image(g, 150, 150, &redrawn);
  EXPECT_TRUE(redrawn);
  // The lighting is part of what the stored image depends on, so switching it forces a redraw with
  // no update in between.
  renderer.set_night(true);
  renderer.gauge_image(g, 150, 150, &redrawn);
  EXPECT_TRUE(redrawn);
}

// A finite value whose angle or position overflows on the way to the picture draws nothing:
// that element alone is skipped, the context stays usable, and every later element is drawn.
struct Overflowing {
  const char* what;
  const char* gauge;
  uint32_t kind;
  // Spoils a copy of the element after the update, so the gauge's own list stays as it was.
  std::function<void(host::Drawn&)> change;
};

TEST_F(RenderTest, AnElementWhoseAngleOrPositionOverflowsDrawsNothingAndTheRestIsDrawn) {
  // The values fail at different stages. DBL_MAX and 1e300 do not fit a float, while -1e10 and
  // 1e12 do but lie far outside Cairo's fixed-point coordinates, which end near 8.4 million. A
  // stretch of zero leaves nothing to map the picture with.
  const Overflowing cases[] = {
      {"needle turned DBL_MAX degrees", "HSI", ELEMENT_NEEDLE, [](host::Drawn& d) { d.angle_deg = DBL_MAX; }},
      {"needle at 1e300", "HSI", ELEMENT_NEEDLE, [](host::Drawn& d) { d.x = 1e300; }},
      {"needle at -1e10", "HSI", ELEMENT_NEEDLE, [](host::Drawn& d) { d.y = -1e10; }},
      {"sprite banked DBL_MAX degrees", "Attitude", ELEMENT_SPRITE, [](host::Drawn& d) { d.angle_deg = DBL_MAX; }},
      {"sprite moved 1e300", "Attitude", ELEMENT_SPRITE, [](host::Drawn& d) { d.y = 1e300; }},
      {"sprite stretched to nothing", "Attitude", ELEMENT_SPRITE, [](host::Drawn& d) { d.texture_scale_y = 0; }},
      {"sprite stretched past FLT_MAX", "Attitude", ELEMENT_SPRITE, [](host::Drawn& d) { d.texture_scale_x = INFINITY; }},
      {"static at DBL_MAX", "HSI", ELEMENT_STATIC, [](host::Drawn& d) { d.x = DBL_MAX; }},
      {"slider at 1e12", "HSI", ELEMENT_SLIDER, [](host::Drawn& d) { d.x = 1e12; }},
      {"drum window at -1e300", "Altimeter", ELEMENT_MOVING, [](host::Drawn& d) { d.x = -1e300; }},
      {"readout at 1e300", "Orvik_DME_1", ELEMENT_STRING, [](host::Drawn& d) { d.y = 1e300; }},
  };
  for (const Overflowing& c : cases) {
    SCOPED_TRACE(c.what);
    host::Gauge& g = install("Orvik_Instr", c.gauge);
    panel.update();
    std::vector<host::Drawn> changed = g.drawn();
    auto target = std::find_if(changed.begin(), changed.end(),
                               [&](const host::Drawn& d) { return d.kind == c.kind && d.visible; });
    ASSERT_NE(target, changed.end());
    // Copied before the change, so the two lists differ in one element only: hidden here,
    // overflowing in the other. Equal pictures then prove that it drew nothing and that its
    // neighbours were untouched.
    std::vector<host::Drawn> skipped = changed;
    skipped[target - changed.begin()].visible = false;
    c.change(*target);
    const render::Size size = renderer.gauge_size(g);
    auto draw_all = [&](const std::vector<host::Drawn>& list) {
      render::Surface s = render::new_surface(size.width, size.height);
      cairo_t* cr = cairo_create(s.get());
      cairo_scale(cr, 0.7, 0.7);  // as a gauge drawn smaller on a panel
      for (const host::Drawn& d : list) renderer.draw_element(cr, g, d);
      // A Cairo context keeps its first error and ignores all drawing after it. One check at the
      // end therefore covers every element in the list.
      EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS) << cairo_status_to_string(cairo_status(cr));
      cairo_destroy(cr);
      return s;
    };
    render::Surface got = draw_all(changed), want = draw_all(skipped);
    cairo_surface_flush(got.get());
    cairo_surface_flush(want.get());
    // Both surfaces have the same size and format, so their strides match and the whole memory can
    // be compared at once.
    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(got.get())) * size.height;
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(got.get()), cairo_image_surface_get_data(want.get()), bytes), 0);
  }
}

// Flags 0x0007 and 0x0003 differ in a single bit, which is enough to go from dark to luminous. By
// day the flags 0x0003 give the plain day shade.
TEST(Lighting, ImageFlagsChooseTheNightShade) {
  EXPECT_EQ(render::shade_of(0x0007, true), render::Shade::luminous);
  EXPECT_EQ(render::shade_of(0x4083, true), render::Shade::flood);
  EXPECT_EQ(render::shade_of(0x0003, true), render::Shade::dark);
  EXPECT_EQ(render::shade_of(0x0003, false), render::Shade::day);
}

// A picture written as PNG reads back as the picture Cairo's own PNG writer gives: opaque ones
// (written as RGB) and ones with see-through and half see-through pixels alike.
TEST(Png, APictureReadsBackAsCairosOwnWriterGivesIt) {
  auto read_back = [](const std::string& bytes) {
    // Cairo's stream callbacks are plain C functions, so the lambda can capture nothing and its
    // position in the bytes travels through the closure pointer. Cairo reads everything before the
    // call returns, so a local is enough.
    struct Reader {
      const std::string* bytes;
      std::size_t at = 0;
    } reader{&bytes};
    return render::Surface(cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
          auto* r = static_cast<Reader*>(closure);
          // Asking for more than is left is an error, which makes Cairo return a surface in an
          // error state instead of a picture from a cut file.
          if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
          std::memcpy(data, r->bytes->data() + r->at, length);
          r->at += length;
          return CAIRO_STATUS_SUCCESS;
        },
        &reader));
  };
  auto cairo_round_trip = [&](cairo_surface_t* image) {
    std::string bytes;
    cairo_surface_write_to_png_stream(
        image,
        [](void* closure, const unsigned char* data, unsigned int length) {
          // Cairo delivers the file in several pieces, so each is added to the end.
          static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
          return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    return read_back(bytes);
  };
  for (const bool opaque : {true, false}) {
    SCOPED_TRACE(opaque ? "opaque" : "see-through");
    render::Surface image = render::new_surface(67, 23);
    cairo_t* cr = cairo_create(image.get());
    cairo_set_source_rgb(cr, 0.2, 0.3, 0.4);
    if (opaque) cairo_paint(cr);
    for (int i = 0; i < 12; ++i) {
      // In the see-through pass alpha climbs from 0 to 1 in steps of 1/11. Cairo holds colours
      // multiplied by alpha and PNG does not, so each step tests the encoder's division and
      // rounding.
      cairo_set_source_rgba(cr, i / 11.0, 1 - i / 11.0, 0.5, opaque ? 1.0 : i / 11.0);
      // The last rectangle starts at 58.3, 18.7 and runs past the right and bottom edges, so the
      // final column and row carry drawing too.
      cairo_rectangle(cr, i * 5.3, i * 1.7, 9.1, 7.9);  // edges between pixels: partial cover
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    const std::string bytes = render::encode_png(image.get());
    ASSERT_FALSE(bytes.empty());
    render::Surface ours = read_back(bytes), cairos = cairo_round_trip(image.get());
    ASSERT_EQ(cairo_image_surface_get_format(ours.get()), cairo_image_surface_get_format(cairos.get()));
    // Cairo loads a PNG without an alpha channel as RGB24, so the format read back shows which
    // kind of file was written.
    ASSERT_EQ(cairo_image_surface_get_format(ours.get()), opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32);
    const int stride = cairo_image_surface_get_stride(ours.get());
    ASSERT_EQ(stride, cairo_image_surface_get_stride(cairos.get()));
    // A byte-for-byte match is meaningful only after the format and stride checks above. Each row
    // is 67 pixels of 4 bytes, and there are 23 rows.
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(ours.get()), cairo_image_surface_get_data(cairos.get()),
                          static_cast<std::size_t>(stride) * 23),
              0);
  }
}

}  // namespace
