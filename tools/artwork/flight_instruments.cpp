// flight_instruments.cpp — the pictures of "Attitude", "HSI", "RMI", "OMI", "Turn_Coordinator"
// and "Magnetic_Compass".
//
// Every scale is placed by the gauge's own data: the bank marks by the bank pointer's
// calibration, the sphere's pitch ladder by the sphere's pitch scale and texture stretch, the
// inclinometer tubes along the path the ball's scales give it, the HSI's deviation dots and
// glideslope dots by the bar's and pointer's scales, the turn marks by the turn pointer's
// calibration and the compass strip's headings by the strip's range. Compass cards read north at
// the top when unturned: the host turns them by the heading.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tools/artwork/artwork.h"
#include "tools/artwork/parts.h"

namespace {

using namespace artwork;

constexpr double PI = 3.14159265358979323846;

const SliderElement& slider_of(const Context& c, const char* gauge, int32_t id) {
  return reinterpret_cast<const SliderElement&>(c.element(gauge, id, ELEMENT_SLIDER));
}
const SpriteElement& sprite_of(const Context& c, const char* gauge, int32_t id) {
  return reinterpret_cast<const SpriteElement&>(c.element(gauge, id, ELEMENT_SPRITE));
}
const MovingElement& moving_of(const Context& c, const char* gauge, int32_t id) {
  return reinterpret_cast<const MovingElement&>(c.element(gauge, id, ELEMENT_MOVING));
}

// The centre line of an inclinometer tube in gauge pixels: where the centre of a ball of
// `ball_w` pixels goes as its displacement runs through ±`reach_px` sideways (the ball rises
// by the square of the displacement times the lift scale).
std::vector<std::pair<double, double>> ball_path(const SliderElement& s, double ball_w,
                                                 double reach_px) {
  std::vector<std::pair<double, double>> line;
  for (double dx = -reach_px; dx <= reach_px + 1e-9; dx += reach_px / 20) {
    const double v = dx / s.scale_x;
    line.emplace_back(s.head.x + ball_w / 2 + dx, s.head.y + ball_w / 2 + v * v * s.scale_y);
  }
  return line;
}

std::vector<std::pair<double, double>> moved(std::vector<std::pair<double, double>> line,
                                             double dx, double dy) {
  for (auto& [x, y] : line) x += dx, y += dy;
  return line;
}

// ------------------------------------------------------------------------------------------------
// Attitude
// ------------------------------------------------------------------------------------------------

constexpr double ADI_CX = 150, ADI_CY = 140;  // the sphere's centre of turn
constexpr double ADI_X = 22, ADI_Y = 12;      // the sphere window and the bank scale
constexpr double SPHERE = 256;
constexpr double SPHERE_WINDOW_R = 86;        // inside the bank scale
constexpr double ADI_BALL = 20;
constexpr double ADI_BALL_REACH = 62;

// The frame's face, and behind the sphere window sky above and ground below: where a steep
// pitch or bank carries the sphere's edge into the window, the sky or ground goes on.
void attitude_frame(cairo_t* cr, const Context&) {
  dial_face(cr, 300, 300, ADI_CX, ADI_CY, 127);
  set(cr, SKY);
  cairo_arc(cr, ADI_CX, ADI_CY, SPHERE_WINDOW_R, PI, 2 * PI);
  cairo_fill(cr);
  set(cr, GROUND);
  cairo_arc(cr, ADI_CX, ADI_CY, SPHERE_WINDOW_R, 0, PI);
  cairo_fill(cr);
}

// Sky above, ground below, and the pitch ladder: a line every 5°, longer every 10°, the figures
// 2 and 3 at 20° and 30°. The host moves the sphere `scale_y` pixels per degree and stretches it
// by `texture_scale_y` vertically, so a degree is scale_y / texture_scale_y pixels of this
// picture; the figures are drawn tall by the same stretch so that they look upright.
void attitude_sphere(cairo_t* cr, const Context& c) {
  const SpriteElement& s = sprite_of(c, "Attitude", 3280);
  const double stretch = s.texture_scale_y;
  const double px_per_deg = s.scale_y / stretch;
  const double mid = SPHERE / 2;
  set(cr, SKY);
  cairo_rectangle(cr, 0, 0, SPHERE, mid);
  cairo_fill(cr);
  set(cr, GROUND);
  cairo_rectangle(cr, 0, mid, SPHERE, mid);
  cairo_fill(cr);
  set(cr, FIGURE);
  cairo_rectangle(cr, 0, mid - 1.5, SPHERE, 3);
  cairo_fill(cr);
  for (int deg = 5; deg * px_per_deg < mid - 4; deg += 5) {
    for (int sign : {-1, 1}) {
      const double y = mid - sign * deg * px_per_deg;
      const double half = deg % 10 == 0 ? 26 : 12;
      set(cr, FIGURE);
      cairo_rectangle(cr, mid - half, y - 1.2, 2 * half, 2.4);
      cairo_fill(cr);
      if (deg % 10 == 0 && deg >= 20) {
        for (double x : {mid - half - 11, mid + half + 11}) {
          cairo_save(cr);
          cairo_translate(cr, x, y);
          cairo_scale(cr, 1, 1 / stretch);
          legend(cr, 0, 0, std::to_string(deg / 10), 13, FIGURE, true);
          cairo_restore(cr);
        }
      }
    }
  }
}

void attitude_sphere_mask(cairo_t* cr, const Context&) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_arc(cr, SPHERE / 2, SPHERE / 2, SPHERE_WINDOW_R, 0, 2 * PI);
  cairo_fill(cr);
}

// The fixed bank scale: a ring around the sphere window with marks where the bank pointer
// stands at 10°, 20°, 30°, 45° and 60° of bank either way, and the white index at the top.
void attitude_bank_scale(cairo_t* cr, const Context& c) {
  const Scale s = scale_of(c.needle("Attitude", 3260));
  const double cx = s.cx - ADI_X, cy = s.cy - ADI_Y;
  set(cr, FACE);
  cairo_rectangle(cr, 0, 0, SPHERE, SPHERE);
  cairo_arc_negative(cr, cx, cy, SPHERE_WINDOW_R, 2 * PI, 0);
  cairo_fill(cr);
  // The pointer bitmap points along −x: its triangle shows the bank at the opposite angle.
  auto mark = [&](double bank, double length, double width) {
    const double a = s.angle(bank) + PI;
    set(cr, FIGURE);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, cx + std::cos(a) * (SPHERE_WINDOW_R + 2), cy + std::sin(a) * (SPHERE_WINDOW_R + 2));
    cairo_line_to(cr, cx + std::cos(a) * (SPHERE_WINDOW_R + 2 + length),
                  cy + std::sin(a) * (SPHERE_WINDOW_R + 2 + length));
    cairo_stroke(cr);
  };
  for (double bank : {10.0, 20.0}) {
    mark(bank, 9, 2);
    mark(-bank, 9, 2);
  }
  for (double bank : {30.0, 60.0}) {
    mark(bank, 18, 3);
    mark(-bank, 18, 3);
  }
  for (double bank : {45.0, -45.0}) {
    const double a = s.angle(bank) + PI;
    triangle(cr, cx + std::cos(a) * (SPHERE_WINDOW_R + 3), cy + std::sin(a) * (SPHERE_WINDOW_R + 3),
             a + PI, 9, 8, FIGURE);
  }
  const double top = s.angle(0) + PI;
  triangle(cr, cx + std::cos(top) * (SPHERE_WINDOW_R + 2), cy + std::sin(top) * (SPHERE_WINDOW_R + 2),
           top + PI, 14, 14, FIGURE);
}

// The bank pointer: a long thin bitmap whose triangle at the left end points at the scale.
void attitude_bank_pointer(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("Attitude", 3260);
  triangle(cr, n.head.offset_x - 83.0 + 1, n.head.offset_y, PI, 13, 14, ORANGE);
}

// The orange aircraft symbol: two wings and a centre dot on the sphere's centre line.
void attitude_aircraft(cairo_t* cr, const Context& c) {
  const GaugeElement& e = c.element("Attitude", 3250, ELEMENT_SLIDER);
  const double cx = ADI_CX - e.x, cy = ADI_CY - e.y;
  set(cr, ORANGE);
  for (double side : {-1.0, 1.0}) {
    cairo_move_to(cr, cx + side * 84, cy - 3);
    cairo_line_to(cr, cx + side * 30, cy - 3);
    cairo_line_to(cr, cx + side * 22, cy + 8);
    cairo_line_to(cr, cx + side * 26, cy + 8);
    cairo_line_to(cr, cx + side * 32, cy + 3);
    cairo_line_to(cr, cx + side * 84, cy + 3);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_arc(cr, cx, cy, 3.5, 0, 2 * PI);
  cairo_fill(cr);
}

// Command bars: magenta, crossing the sphere's centre when centred.
void attitude_pitch_bar(cairo_t* cr, const Context& c) {
  const GaugeElement& e = c.element("Attitude", 3210, ELEMENT_SLIDER);
  set(cr, MAGENTA);
  cairo_rectangle(cr, ADI_CX - e.x - 72, ADI_CY - e.y - 2, 144, 4);
  cairo_fill(cr);
}
void attitude_bank_bar(cairo_t* cr, const Context& c) {
  const GaugeElement& e = c.element("Attitude", 3200, ELEMENT_SLIDER);
  set(cr, MAGENTA);
  cairo_rectangle(cr, ADI_CX - e.x - 2, ADI_CY - e.y - 72, 4, 144);
  cairo_fill(cr);
}

void attitude_fd_flag(cairo_t* cr, const Context&) { flag(cr, 0, 0, 26, 14, RED, "FD"); }
void attitude_guidance_flag(cairo_t* cr, const Context&) { striped_flag(cr, 0, 0, 62, 12); }

// The bezel, and the inclinometer's housing with the tube's fluid along the ball's path.
void attitude_bezel(cairo_t* cr, const Context& c) {
  bezel(cr, 300, 300, ADI_CX, ADI_CY, 127, 0x3);
  const GaugeElement& tube = c.element("Attitude", 3170, ELEMENT_STATIC);
  plate(cr, tube.x - 4, tube.y - 2, 163, 60);
  tube_fluid(cr, ball_path(slider_of(c, "Attitude", 3180), ADI_BALL, ADI_BALL_REACH), 11);
}

void attitude_ball(cairo_t* cr, const Context&) { ball(cr, ADI_BALL / 2, ADI_BALL / 2, 9); }

void attitude_tube(cairo_t* cr, const Context& c) {
  const GaugeElement& tube = c.element("Attitude", 3170, ELEMENT_STATIC);
  tube_outline(cr, moved(ball_path(slider_of(c, "Attitude", 3180), ADI_BALL, ADI_BALL_REACH),
                         -tube.x, -tube.y),
               11, 12);
}

// ------------------------------------------------------------------------------------------------
// HSI
// ------------------------------------------------------------------------------------------------

constexpr double HSI_CX = 151, HSI_CY = 145;
constexpr double HSI_CARD_R = 103;  // the card is 206 px across
constexpr double HSI_WINDOW_R = 126;
constexpr Rgb COURSE = {0.96, 0.84, 0.18};  // the course arrow and its deviation bar

// The frame: lubber marks at the top and every 45°, and the glideslope scale along the right
// side, a dot every half unit of the pointer's travel.
void hsi_frame(cairo_t* cr, const Context& c) {
  dial_face(cr, 300, 300, HSI_CX, HSI_CY, HSI_WINDOW_R);
  triangle(cr, HSI_CX, HSI_CY - HSI_CARD_R - 1, PI / 2, 12, 12, ORANGE);
  for (int k = 1; k < 8; ++k) {
    const double a = card_angle(45.0 * k);
    set(cr, FIGURE);
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, HSI_CX + std::cos(a) * (HSI_CARD_R + 2), HSI_CY + std::sin(a) * (HSI_CARD_R + 2));
    cairo_line_to(cr, HSI_CX + std::cos(a) * (HSI_CARD_R + 11), HSI_CY + std::sin(a) * (HSI_CARD_R + 11));
    cairo_stroke(cr);
  }
  const SliderElement& gs = slider_of(c, "HSI", 310);
  const double x = gs.head.x + 7, centre = gs.head.y + 7;
  for (double units : {-1.0, -0.5, 0.5, 1.0}) {
    cairo_arc(cr, x, centre + units * gs.scale_y, 3.2, 0, 2 * PI);
    set(cr, FIGURE);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
  }
  set(cr, FIGURE);
  cairo_rectangle(cr, x - 7, centre - 1, 14, 2);
  cairo_fill(cr);
}

void hsi_card(cairo_t* cr, const Context&) {
  cairo_arc(cr, HSI_CARD_R, HSI_CARD_R, HSI_CARD_R - 0.5, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.11, 0.115, 0.12);
  cairo_fill(cr);
  compass_card(cr, HSI_CARD_R, HSI_CARD_R, HSI_CARD_R - 2, HSI_CARD_R - 26, 15);
}

// The heading marker: a notched orange bug at the card's rim, straight above the pivot.
void hsi_heading_marker(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("HSI", 270);
  const double x = n.head.offset_x, top = n.head.offset_y - HSI_CARD_R;
  set(cr, ORANGE);
  cairo_move_to(cr, x - 9, top);
  cairo_line_to(cr, x - 3, top);
  cairo_line_to(cr, x, top + 5);
  cairo_line_to(cr, x + 3, top);
  cairo_line_to(cr, x + 9, top);
  cairo_line_to(cr, x + 9, top + 9);
  cairo_line_to(cr, x - 9, top + 9);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void hsi_nav_flag(cairo_t* cr, const Context&) { flag(cr, 92, 100, 32, 14, RED, "NAV"); }
void hsi_hdg_flag(cairo_t* cr, const Context&) { flag(cr, 0, 0, 32, 13, RED, "HDG"); }
void hsi_vert_flag(cairo_t* cr, const Context&) { flag(cr, 0, 0, 32, 13, RED, "VERT"); }

// TO/FROM: a white triangle above the pivot and a grey one below it.
void hsi_to_from(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("HSI", 260);
  const double x = n.head.offset_x, y = n.head.offset_y;
  triangle(cr, x, y - 30, -PI / 2, 12, 16, FIGURE);
  triangle(cr, x, y + 30, PI / 2, 12, 16, Rgb{0.45, 0.46, 0.47});
}

// The course arrow pointing up, with a gap for the deviation bar; the deviation dots a unit of
// the bar's travel apart across it; the aircraft reference in the middle.
void hsi_course_arrow(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("HSI", 280);
  const SpriteElement& bar = sprite_of(c, "HSI", 290);
  const double x = n.head.offset_x, y = n.head.offset_y;
  set(cr, COURSE);
  cairo_rectangle(cr, x - 3, y - 84, 6, 32);
  cairo_rectangle(cr, x - 3, y + 56, 6, 30);
  cairo_fill(cr);
  triangle(cr, x, y - 98, -PI / 2, 18, 18, COURSE);
  for (double units : {-2.0, -1.0, 1.0, 2.0}) {
    cairo_arc(cr, x + units * std::fabs(bar.scale_x), y, 4, 0, 2 * PI);
    set(cr, FIGURE);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
  }
  set(cr, FIGURE);
  cairo_rectangle(cr, x - 2, y - 12, 4, 26);   // fuselage
  cairo_rectangle(cr, x - 15, y - 3, 30, 4);   // wings
  cairo_rectangle(cr, x - 7, y + 11, 14, 3);   // tail
  cairo_fill(cr);
}

// The bar stands in the middle of a picture as large as its window: the host turns and moves
// the image about its centre and may take image and mask to be the same size.
void hsi_deviation_bar(cairo_t* cr, const Context&) {
  set(cr, COURSE);
  cairo_rectangle(cr, HSI_CARD_R - 3, HSI_CARD_R - 52, 6, 104);
  cairo_fill(cr);
}

void hsi_deviation_mask(cairo_t* cr, const Context&) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_arc(cr, HSI_CARD_R, HSI_CARD_R, HSI_CARD_R - 6, 0, 2 * PI);
  cairo_fill(cr);
}

void hsi_glideslope_pointer(cairo_t* cr, const Context&) {
  triangle(cr, 0.5, 7, PI, 13, 13, GREEN);
}

void hsi_bezel(cairo_t* cr, const Context& c) {
  bezel(cr, 300, 300, HSI_CX, HSI_CY, HSI_WINDOW_R, 0x3);
  const GaugeElement& crs = c.element("HSI", 350, ELEMENT_NEEDLE);
  const GaugeElement& hdg = c.element("HSI", 330, ELEMENT_NEEDLE);
  legend(cr, crs.x + 40, crs.y + 4, "CRS", 10, FIGURE, true);
  legend(cr, hdg.x - 40, hdg.y + 4, "HDG", 10, FIGURE, true);
}

void hsi_knob(cairo_t* cr, const Context&) { knob(cr, 24, 24, 23); }

// ------------------------------------------------------------------------------------------------
// RMI
// ------------------------------------------------------------------------------------------------

constexpr double RMI_C = 150, RMI_CARD_R = 115, RMI_WINDOW_R = 124;
constexpr Rgb DOUBLE_POINTER = {0.45, 0.85, 0.55};

void rmi_frame(cairo_t* cr, const Context&) {
  dial_face(cr, 300, 300, RMI_C, RMI_C, RMI_WINDOW_R);
  for (int k = 0; k < 4; ++k) {
    const double a = card_angle(90.0 * k);
    triangle(cr, RMI_C + std::cos(a) * (RMI_CARD_R + 1), RMI_C + std::sin(a) * (RMI_CARD_R + 1),
             a + PI, 9, 10, k == 0 ? ORANGE : FIGURE);
  }
}

void rmi_card(cairo_t* cr, const Context&) {
  cairo_arc(cr, RMI_CARD_R, RMI_CARD_R, RMI_CARD_R - 0.5, 0, 2 * PI);
  cairo_set_source_rgb(cr, 0.11, 0.115, 0.12);
  cairo_fill(cr);
  compass_card(cr, RMI_CARD_R, RMI_CARD_R, RMI_CARD_R - 2, RMI_CARD_R - 28, 16);
}

// Pointers lie along +x from their pivot: head at +x, tail at −x.
void rmi_double_pointer(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("RMI", 1140);
  const double x = n.head.offset_x, y = n.head.offset_y;
  set(cr, DOUBLE_POINTER);
  for (double side : {-4.0, 4.0}) cairo_rectangle(cr, x - 80, y + side - 1.2, 142, 2.4);
  cairo_fill(cr);
  triangle(cr, x + 85, y, 0, 24, 20, DOUBLE_POINTER);
  cairo_rectangle(cr, x - 84, y - 6, 6, 12);
  cairo_fill(cr);
}

void rmi_single_pointer(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("RMI", 1150);
  const double x = n.head.offset_x, y = n.head.offset_y;
  set(cr, FIGURE);
  cairo_rectangle(cr, x - 82, y - 1.5, 150, 3);
  cairo_fill(cr);
  triangle(cr, x + 87, y, 0, 22, 16, FIGURE);
  cairo_arc(cr, x, y, 5, 0, 2 * PI);
  cairo_fill(cr);
}

void rmi_bezel(cairo_t* cr, const Context& c) {
  bezel(cr, 300, 300, RMI_C, RMI_C, RMI_WINDOW_R, 0x3);
  const GaugeElement& left = c.element("RMI", 1130, ELEMENT_ICON);
  const GaugeElement& right = c.element("RMI", 1120, ELEMENT_ICON);
  legend(cr, left.x - 12, left.y - 2, "VOR 1", 9, FIGURE, true);
  legend(cr, left.x + 70, left.y + 64, "ADF", 9, FIGURE, true);
  legend(cr, right.x + 71, right.y - 2, "VOR 2", 9, FIGURE, true);
  legend(cr, right.x - 12, right.y + 64, "ADF", 9, FIGURE, true);
}

// A knob with a single-line (or double-line) arrow pointing up-left / up-right to the VOR or
// the other way to the ADF.
void rmi_knob(cairo_t* cr, double angle, bool double_line) {
  knob(cr, 29.5, 29.5, 27);
  cairo_save(cr);
  cairo_translate(cr, 29.5, 29.5);
  cairo_rotate(cr, angle);
  const Rgb colour = double_line ? DOUBLE_POINTER : FIGURE;
  set(cr, colour);
  if (double_line) {
    cairo_rectangle(cr, -16, -4.5, 26, 2.5);
    cairo_rectangle(cr, -16, 2, 26, 2.5);
  } else {
    cairo_rectangle(cr, -16, -1.5, 26, 3);
  }
  cairo_fill(cr);
  triangle(cr, 20, 0, 0, 11, 13, colour);
  cairo_restore(cr);
}
void rmi_left_vor(cairo_t* cr, const Context&) { rmi_knob(cr, -3 * PI / 4, false); }
void rmi_left_adf(cairo_t* cr, const Context&) { rmi_knob(cr, PI / 4, false); }
void rmi_right_vor(cairo_t* cr, const Context&) { rmi_knob(cr, -PI / 4, true); }
void rmi_right_adf(cairo_t* cr, const Context&) { rmi_knob(cr, 3 * PI / 4, true); }

// ------------------------------------------------------------------------------------------------
// OMI: the marker lamps
// ------------------------------------------------------------------------------------------------

constexpr double OMI_W = 27, OMI_H = 160;
struct MarkerLamp {
  const char* letter;
  Rgb colour;
  double cy;
};
constexpr MarkerLamp MARKERS[] = {{"O", BLUE_LAMP, 14}, {"M", AMBER, 40}, {"I", WHITE_LAMP, 66}};

void marker_lamps(cairo_t* cr, unsigned lit) {
  for (int k = 0; k < 3; ++k) {
    legend_lamp(cr, 2, MARKERS[k].cy - 11, OMI_W - 4, 22, MARKERS[k].colour, (lit >> k) & 1,
                MARKERS[k].letter);
  }
}

void omi_panel(cairo_t* cr, const Context&) {
  plate(cr, 0, 0, OMI_W, OMI_H);
  marker_lamps(cr, 0);
  legend_lines(cr, OMI_W / 2, 89, "MB\nTEST", 6);
  cairo_save(cr);
  cairo_translate(cr, 7, 97);
  button_frame(cr, 13, 13);
  cairo_restore(cr);
  legend(cr, OMI_W / 2, 118, "HI", 6);
  switch_lever(cr, OMI_W / 2, 134, 9, true);
  legend(cr, OMI_W / 2, 149, "LO OFF", 5);
}

template <unsigned LIT>
void omi_lamps(cairo_t* cr, const Context&) {
  marker_lamps(cr, LIT);
}

// ------------------------------------------------------------------------------------------------
// Turn_Coordinator
// ------------------------------------------------------------------------------------------------

constexpr double TC_C = 70, TC_WINDOW_R = 64;
constexpr double TC_BALL = 16, TC_BALL_REACH = 40;
constexpr double TC_STANDARD_RATE = 3.0;  // the side marks, L and R

void tc_face(cairo_t* cr, const Context& c) {
  const Scale s = scale_of(c.needle("Turn_Coordinator", 1180));
  dial_face(cr, 140, 140, TC_C, TC_C, TC_WINDOW_R);
  for (double rate : {-1.0, 0.0, 1.0}) graduation(cr, s, rate, 62, 10, rate == 0 ? 3 : 2);
  for (double rate : {-TC_STANDARD_RATE, TC_STANDARD_RATE}) graduation(cr, s, rate, 62, 14, 4);
  figure(cr, s, -TC_STANDARD_RATE - 1.0, 50, "L", 12);
  figure(cr, s, TC_STANDARD_RATE + 1.0, 50, "R", 12);
  tube_fluid(cr, ball_path(slider_of(c, "Turn_Coordinator", 1190), TC_BALL, TC_BALL_REACH), 9);
  legend(cr, TC_C, 112, "2 MIN TURN", 8, FIGURE, true);
  legend(cr, TC_C, 123, "ELEC", 7);
  const GaugeElement& f = c.element("Turn_Coordinator", 1210, ELEMENT_ICON);
  counter_recess(cr, f.x, f.y, 17, 20);
}

void tc_pointer(cairo_t* cr, const Context& c) {
  const NeedleElement& n = c.needle("Turn_Coordinator", 1180);
  pointer(cr, {.pivot_x = double(n.head.offset_x), .pivot_y = double(n.head.offset_y),
               .length = 54, .tail = 4, .width = 6, .hub = 6});
}

void tc_ball(cairo_t* cr, const Context&) { ball(cr, TC_BALL / 2, TC_BALL / 2, 7.5); }
void tc_tube(cairo_t* cr, const Context& c) {
  tube_outline(cr, ball_path(slider_of(c, "Turn_Coordinator", 1190), TC_BALL, TC_BALL_REACH), 9, 10);
}
void tc_flag(cairo_t* cr, const Context&) { striped_flag(cr, 0, 0, 17, 20); }
void tc_bezel(cairo_t* cr, const Context&) { bezel(cr, 140, 140, TC_C, TC_C, TC_WINDOW_R); }

// ------------------------------------------------------------------------------------------------
// Magnetic_Compass
// ------------------------------------------------------------------------------------------------

constexpr double COMPASS_W = 111, COMPASS_H = 59, STRIP_W = 531;

void compass_housing(cairo_t* cr, const Context&) {
  plate(cr, 0, 0, COMPASS_W, COMPASS_H);
  set(cr, RECESS);
  cairo_rectangle(cr, 4, 4, COMPASS_W - 8, COMPASS_H - 8);
  cairo_fill(cr);
  set(cr, ORANGE);
  cairo_rectangle(cr, COMPASS_W / 2 - 1, 2, 2, COMPASS_H - 4);
  cairo_fill(cr);
}

// Where heading `deg` lies on the strip: the window's centre sees the range start at the strip's
// left end and the range end at its right end.
double strip_x(const MovingElement& m, double deg) {
  return COMPASS_W / 2 + (m.x_start - deg) / (m.x_start - m.x_end) * (STRIP_W - COMPASS_W);
}

void compass_strip(cairo_t* cr, const Context& c) {
  const MovingElement& m = moving_of(c, "Magnetic_Compass", 1330);
  cairo_set_source_rgb(cr, 0.86, 0.84, 0.78);  // the card's white face, seen edge-on
  cairo_rectangle(cr, 0, 0, STRIP_W, COMPASS_H);
  cairo_fill(cr);
  for (int deg = -60; deg <= 420; deg += 5) {
    const double x = strip_x(m, deg);
    if (x < -5 || x > STRIP_W + 5) continue;
    const bool ten = deg % 10 == 0;
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_rectangle(cr, x - (ten ? 1 : 0.6), 6, ten ? 2 : 1.2, ten ? 12 : 7);
    cairo_fill(cr);
    if (deg % 30 == 0) {
      legend(cr, x, 36, card_figure(deg), deg % 90 == 0 ? 20 : 16, Rgb{0.1, 0.1, 0.1}, true);
    }
  }
}

// The window: the housing's recess, less the lubber line so that it stays in front of the card.
void compass_window(cairo_t* cr, const Context&) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 4, 4, COMPASS_W - 8, COMPASS_H - 8);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr, COMPASS_W / 2 - 1, 0, 2, COMPASS_H);
  cairo_fill(cr);
}

const Recipe FLIGHT_INSTRUMENTS[] = {
    // HSI
    {240, 300, 300, hsi_frame, "HSI frame: lubber marks, glideslope dots"},
    {250, 206, 206, hsi_card, "HSI compass card, N at the top"},
    {260, 22, 64, hsi_to_from, "TO/FROM indicator: white triangle up, grey down"},
    {270, 20, 110, hsi_heading_marker, "heading marker, orange"},
    {280, 206, 206, hsi_course_arrow, "course arrow, deviation dots, aircraft reference"},
    {290, 206, 206, hsi_deviation_bar, "course-deviation bar in the middle of its window"},
    {291, 206, 206, hsi_deviation_mask, "course-deviation bar window"},
    {300, 32, 13, hsi_vert_flag, "VERT flag"},
    {310, 14, 14, hsi_glideslope_pointer, "glideslope pointer"},
    {320, 130, 120, hsi_nav_flag, "NAV flag"},
    {330, 48, 48, hsi_knob, "heading knob"},
    {340, 300, 300, hsi_bezel, "HSI bezel, CRS and HDG"},
    {350, 48, 48, hsi_knob, "course knob"},
    {360, 32, 13, hsi_hdg_flag, "HDG flag"},
    // OMI
    {480, int(OMI_W), int(OMI_H), omi_panel, "marker panel: O M I, MB TEST, HI/LO/OFF"},
    {490, int(OMI_W), 80, omi_lamps<0>, "marker lamps dark"},
    {491, int(OMI_W), 80, omi_lamps<1>, "outer marker lit, blue"},
    {492, int(OMI_W), 80, omi_lamps<2>, "middle marker lit, amber"},
    {493, int(OMI_W), 80, omi_lamps<4>, "inner marker lit, white"},
    {494, int(OMI_W), 80, omi_lamps<7>, "all marker lamps lit"},
    // RMI
    {1100, 300, 300, rmi_frame, "RMI frame, lubber marks"},
    {1110, 230, 230, rmi_card, "RMI compass card"},
    {1120, 59, 59, rmi_right_vor, "right knob: double arrow up-right, VOR 2"},
    {1121, 59, 59, rmi_right_adf, "right knob: double arrow down-left, ADF"},
    {1130, 59, 59, rmi_left_vor, "left knob: single arrow up-left, VOR 1"},
    {1131, 59, 59, rmi_left_adf, "left knob: single arrow down-right, ADF"},
    {1140, 172, 28, rmi_double_pointer, "double-line pointer"},
    {1150, 176, 18, rmi_single_pointer, "single-line pointer"},
    {1160, 300, 300, rmi_bezel, "RMI bezel, VOR 1 / ADF, VOR 2 / ADF"},
    // Turn_Coordinator
    {1170, 140, 140, tc_face, "turn coordinator face: L, R, 2 MIN TURN, ELEC, flag window"},
    {1180, 62, 14, tc_pointer, "turn pointer"},
    {1190, int(TC_BALL), int(TC_BALL), tc_ball, "inclinometer ball"},
    {1200, 140, 140, tc_tube, "inclinometer glass tube"},
    {1210, 17, 20, tc_flag, "power flag, red and white"},
    {1220, 140, 140, tc_bezel, "turn coordinator bezel"},
    // Magnetic_Compass
    {1320, int(COMPASS_W), int(COMPASS_H), compass_housing, "compass housing, lubber line"},
    {1330, int(STRIP_W), int(COMPASS_H), compass_strip, "compass strip 3, N, 33 ... N, 33"},
    {1331, int(COMPASS_W), int(COMPASS_H), compass_window, "compass window"},
    // Attitude
    {3170, 155, 58, attitude_tube, "inclinometer glass tube"},
    {3180, int(ADI_BALL), int(ADI_BALL), attitude_ball, "inclinometer ball"},
    {3190, 300, 300, attitude_bezel, "attitude bezel and inclinometer housing"},
    {3200, 16, 200, attitude_bank_bar, "bank command bar"},
    {3210, 226, 10, attitude_pitch_bar, "pitch command bar"},
    {3220, 26, 14, attitude_fd_flag, "FD flag"},
    {3240, 62, 12, attitude_guidance_flag, "guidance warning flag, striped"},
    {3250, 186, 14, attitude_aircraft, "aircraft symbol, orange"},
    {3260, 100, 22, attitude_bank_pointer, "bank pointer"},
    {3270, int(SPHERE), int(SPHERE), attitude_bank_scale, "bank scale ring, index at the top"},
    {3280, int(SPHERE), int(SPHERE), attitude_sphere, "sphere: sky, ground, pitch ladder 2 and 3"},
    {3281, int(SPHERE), int(SPHERE), attitude_sphere_mask, "sphere window"},
    {3290, 300, 300, attitude_frame, "attitude frame, dark face"},
};

const RecipeBook flight_instruments_book("Orvik_Instr", "flight instruments", FLIGHT_INSTRUMENTS);

}  // namespace
