// annunciators.cpp — "Go_Around_Light", the GA lamp, and "Annunciator", the annunciator panel.
//
// Inputs: variable 124, go-around mode (greater than 0 when active); 279, non-zero when the
// instruments have lost their supply; 14 and 369, the landing-light and taxi-light switches
// (greater than 0 when on).
// "Go_Around_Light": lit while go-around is active and 279 is exactly 0.
// "Annunciator": a panel of thirty legends of which one, LDG/TAXI LIGHT, is live: lit while
// either light is on. The panel's TEST and NORM / DIM switches do nothing.
#include <cstdint>

#include "frame/elements.h"
#include "frame/host_services.h"
#include "instr/gauges.h"

extern StaticElement ga_lamp_unlit;
extern IconElement ga_lamp;
extern StaticElement annunciator_panel;
extern IconElement ldg_taxi_legend;

double GAUGE_CALL go_around_lamp_cb(GaugeElement* element);
double GAUGE_CALL ldg_taxi_legend_cb(GaugeElement* element);

FailureBinding annunciator_lamp_failures[] = {{20, 3}, {0, 0}};

// ------------------------------------------------------------------------------------------------
// "Go_Around_Light"
// ------------------------------------------------------------------------------------------------

auto ga_elements = children(ga_lamp_unlit);
auto ga_lamp_unlit_children = children(ga_lamp);

StaticElement ga_lamp_unlit = static_image(
    {.bitmap = 2250, .at = {0, 0}, .flags = 0x3, .gauge = &go_around_light_gauge,
     .children = ga_lamp_unlit_children.items});
IconElement ga_lamp = icon(
    {.bitmap = 2260, .at = {0, 0}, .flags = 0x7, .gauge = &go_around_light_gauge,
     .failures = annunciator_lamp_failures},
    {.count = 1, .callback = go_around_lamp_cb});

auto ga_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab3b),
    end_parent(),
    end_list(),
});

GaugeHeader go_around_light_gauge = gauge_header({
    .name = "Go_Around_Light",
    .width_mm = 25,
    .elements = ga_elements.items,
    .mouse = ga_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// "Annunciator"
// ------------------------------------------------------------------------------------------------

auto annunciator_elements = children(annunciator_panel);
auto annunciator_panel_children = children(ldg_taxi_legend);

// Thirty legends in two columns, all unlit.
StaticElement annunciator_panel = static_image(
    {.bitmap = 2040, .at = {0, 0}, .flags = 0x3, .gauge = &annunciator_gauge,
     .children = annunciator_panel_children.items});
IconElement ldg_taxi_legend = icon(
    {.bitmap = 2100, .at = {106, 86}, .flags = 0x7, .gauge = &annunciator_gauge,
     .failures = annunciator_lamp_failures},
    {.count = 1, .callback = ldg_taxi_legend_cb});

auto annunciator_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, 0xab0c),
    end_parent(),
    end_list(),
});

GaugeHeader annunciator_gauge = gauge_header({
    .name = "Annunciator",
    .width_mm = 150,
    .elements = annunciator_elements.items,
    .mouse = annunciator_mouse.rows,
});

// ------------------------------------------------------------------------------------------------
// Callbacks
// ------------------------------------------------------------------------------------------------

// Lit (0) with go-around active and the supply variable exactly 0 (a real test: 0.5 keeps it
// dark), else dark (−1).
double GAUGE_CALL go_around_lamp_cb(GaugeElement*) {
  static SimVar go_around = sim_var(124);
  static SimVar supply_lost = sim_var(279);
  host_read_var(&go_around);
  host_read_var(&supply_lost);
  return go_around.value.real > 0.0 && supply_lost.value.real == 0.0 ? 0.0 : -1.0;
}

// Lit (0) while the landing or the taxi light is on, else dark (−1).
double GAUGE_CALL ldg_taxi_legend_cb(GaugeElement*) {
  static SimVar landing = sim_var(14);
  static SimVar taxi = sim_var(369);
  host_read_var(&landing);
  host_read_var(&taxi);
  return landing.value.real > 0.0 || taxi.value.real > 0.0 ? 0.0 : -1.0;
}
