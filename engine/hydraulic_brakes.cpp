// hydraulic_brakes.cpp — "Hydr_Press_Indicator" and "Brakes_Press_Indicator": two arc scales
// facing each other, 0 at the bottom, 5 (× 1 000 psi) at the top.
//
// Inputs, pounds per square foot:
//   732  the left pressure (re-targeted by engine: 734 for engine 2)
//   734  the right pressure (in no engine block: never re-targeted)
// The left needle turns anticlockwise as the pressure rises, the right one clockwise; both stop
// at their 5 mark and below 0. The brake dial is the hydraulic one on a scale 1.05 times
// longer: its tables are the hydraulic tables with every value but −1 and 0 multiplied by
// 1.05, derived here so the two cannot drift apart.
#include "engine/engine_select.h"
#include "engine/gauges.h"
#include "frame/elements.h"

namespace {

// n × 72000 lb/ft² = n × 500 psi on the hydraulic dial, stored in the order shown.
constexpr CalibrationRow HYDR_LEFT_ROWS[] = {
    // x,  y,   value (lb/ft²)
    {120, 84, 1440000.0},
    {120, 84, 720000.0},  // 5 000 psi stop
    {125, 94, 648000.0},
    {130, 104, 576000.0},
    {135, 117, 504000.0},
    {136, 134, 432000.0},
    {140, 150, 360000.0},
    {134, 167, 288000.0},
    {134, 184, 216000.0},
    {130, 197, 144000.0},
    {126, 208, 72000.0},
    {122, 219, 0.0},
    {110, 230, -1.0},
};

constexpr CalibrationRow HYDR_RIGHT_ROWS[] = {
    // x,  y,   value (lb/ft²)
    {190, 230, -1.0},
    {178, 215, 0.0},
    {176, 207, 72000.0},
    {171, 196, 144000.0},
    {166, 184, 216000.0},
    {165, 167, 288000.0},
    {160, 150, 360000.0},
    {165, 133, 432000.0},
    {167, 117, 504000.0},
    {173, 104, 576000.0},
    {177, 94, 648000.0},
    {184, 88, 720000.0},  // 5 000 psi stop
    {184, 88, 1440000.0},
};

// The brake scale: the same points, every value but the −1 and 0 rows times 1.05.
constexpr double BRAKES_SCALE_FACTOR = 1.05;

template <std::size_t N>
consteval CalibrationTable<N> brakes_calibration(const CalibrationRow (&rows)[N]) {
  CalibrationRow scaled[N];
  for (std::size_t i = 0; i < N; ++i) {
    scaled[i] = rows[i];
    if (rows[i].value != -1.0 && rows[i].value != 0.0) scaled[i].value *= BRAKES_SCALE_FACTOR;
  }
  return calibration(scaled);
}

}  // namespace

FailureBinding hydraulic_brakes_failures[] = {{2, 0}, {0, 0}};

// ================================================================================================
// "Hydr_Press_Indicator"
// ================================================================================================

extern StaticElement hydr_face;
extern NeedleElement hydr_left_needle;
extern NeedleElement hydr_right_needle;
extern StaticElement hydr_bezel;

CalibrationTable<13> hydr_left_table = calibration(HYDR_LEFT_ROWS);
CalibrationTable<13> hydr_right_table = calibration(HYDR_RIGHT_ROWS);

auto hydr_elements = children(hydr_face);
auto hydr_face_children = children(hydr_left_needle);
auto hydr_left_needle_children = children(hydr_right_needle);
auto hydr_right_needle_children = children(hydr_bezel);

StaticElement hydr_face = static_image(
    {.bitmap = 330, .at = {0, 0}, .flags = 0x4003, .gauge = &hydr_press_gauge,
     .children = hydr_face_children.items});
NeedleElement hydr_left_needle = needle(
    {.bitmap = 340, .at = {68, 150}, .pivot = {0, 5}, .flags = 0x4083, .gauge = &hydr_press_gauge,
     .children = hydr_left_needle_children.items, .failures = hydraulic_brakes_failures},
    {.token = 732, .table = hydr_left_table});
NeedleElement hydr_right_needle = needle(
    {.bitmap = 340, .at = {232, 150}, .pivot = {0, 5}, .flags = 0x4083, .gauge = &hydr_press_gauge,
     .children = hydr_right_needle_children.items, .failures = hydraulic_brakes_failures},
    {.token = 734, .table = hydr_right_table});
StaticElement hydr_bezel = static_image(
    {.bitmap = 350, .at = {0, 0}, .flags = 0x3, .gauge = &hydr_press_gauge});

// A tooltip over each half.
auto hydr_mouse = mouse_list({
    parent_area({0, 0, 0, 0}),
    parent_area({0, 0, 150, 300}, 0xa41b),
    end_parent(),
    parent_area({150, 0, 150, 300}, 0xa41b),
    end_parent(),
    end_parent(),
    end_list(),
});

GaugeHeader hydr_press_gauge = gauge_header({
    .name = "Hydr_Press_Indicator",
    .width_mm = 100,
    .elements = hydr_elements.items,
    .mouse = hydr_mouse.rows,
    .callback = engine_select_cb,
});

// ================================================================================================
// "Brakes_Press_Indicator"
// ================================================================================================

extern StaticElement brakes_face;
extern NeedleElement brakes_left_needle;
extern NeedleElement brakes_right_needle;
extern StaticElement brakes_bezel;

CalibrationTable<13> brakes_left_table = brakes_calibration(HYDR_LEFT_ROWS);
CalibrationTable<13> brakes_right_table = brakes_calibration(HYDR_RIGHT_ROWS);

auto brakes_elements = children(brakes_face);
auto brakes_face_children = children(brakes_left_needle);
auto brakes_left_needle_children = children(brakes_right_needle);
auto brakes_right_needle_children = children(brakes_bezel);

StaticElement brakes_face = static_image(
    {.bitmap = 1340, .at = {0, 0}, .flags = 0x4003, .gauge = &brakes_press_gauge,
     .children = brakes_face_children.items});
NeedleElement brakes_left_needle = needle(
    {.bitmap = 1350, .at = {68, 150}, .pivot = {0, 5}, .flags = 0x4083,
     .gauge = &brakes_press_gauge, .children = brakes_left_needle_children.items,
     .failures = hydraulic_brakes_failures},
    {.token = 732, .table = brakes_left_table});
NeedleElement brakes_right_needle = needle(
    {.bitmap = 1350, .at = {232, 150}, .pivot = {0, 5}, .flags = 0x4083,
     .gauge = &brakes_press_gauge, .children = brakes_right_needle_children.items,
     .failures = hydraulic_brakes_failures},
    {.token = 734, .table = brakes_right_table});
StaticElement brakes_bezel = static_image(
    {.bitmap = 1360, .at = {0, 0}, .flags = 0x3, .gauge = &brakes_press_gauge});

auto brakes_mouse = mouse_list({
    parent_area({0, 0, 0, 0}),
    parent_area({0, 0, 150, 300}, 0xa41b),
    end_parent(),
    parent_area({150, 0, 150, 300}, 0xa41b),
    end_parent(),
    end_parent(),
    end_list(),
});

GaugeHeader brakes_press_gauge = gauge_header({
    .name = "Brakes_Press_Indicator",
    .width_mm = 100,
    .elements = brakes_elements.items,
    .mouse = brakes_mouse.rows,
    .callback = engine_select_cb,
});
