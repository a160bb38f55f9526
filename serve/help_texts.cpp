// help_texts.cpp — the host's tooltip texts by help id, as the stand-in host shows them.
//
// A gauge's mouse rows name a tooltip only by number; the text belongs to the host. An id the
// table does not hold is shown as its number, so that a panel builder still sees which id a
// row carries.
#include <cstdint>
#include <cstdio>
#include <string>

#include "serve/help_texts.h"

namespace serve {
namespace {

struct HelpText {
  uint32_t id;
  const char* text;
};

// In id order.
constexpr HelpText HELP_TEXTS[] = {
    {0xa41b, "Hydraulic pressure"},
    {0xa438, "Go-around mode"},
    {0xa704, "DME distance"},
    {0xa708, "DME selector (NAV 1 / NAV 2)"},
    {0xab02, "Airspeed indicator"},
    {0xab07, "Altimeter"},
    {0xab0a, "Glideslope extension mode"},
    {0xab0b, "Ammeter / voltmeter"},
    {0xab0c, "Annunciator panel"},
    {0xab0d, "Attitude indicator"},
    {0xab0e, "Autopilot engage"},
    {0xab16, "Clock"},
    {0xab23, "Turbine temperature (T5)"},
    {0xab24, "Flaps position"},
    {0xab26, "Fuel quantity"},
    {0xab27, "Fuel shut-off valve"},
    {0xab28, "Fuel flow"},
    {0xab2c, "Fuel pressure"},
    {0xab2e, "Fuel cross-feed"},
    {0xab2f, "Gas generator speed"},
    {0xab30, "Landing gear lever"},
    {0xab31, "Landing gear lights"},
    {0xab33, "Heading bug knob"},
    {0xab36, "Horizontal situation indicator"},
    {0xab38, "Course knob"},
    {0xab39, "Outside air temperature"},
    {0xab3a, "Altimeter setting knob"},
    {0xab3b, "Go-around light"},
    {0xab3d, "Beacon light switch"},
    {0xab3e, "Landing lights switch"},
    {0xab3f, "Navigation lights switch"},
    {0xab40, "Panel lights switch"},
    {0xab42, "Strobe lights switch"},
    {0xab43, "Taxi lights switch"},
    {0xab4d, "NAV / GPS switch"},
    {0xab4e, "Oil pressure"},
    {0xab4f, "Oil temperature"},
    {0xab50, "Marker beacon lights"},
    {0xab51, "Parking brake"},
    {0xab53, "Elevator trim"},
    {0xab54, "Elevator trim indicator"},
    {0xab58, "Propeller speed"},
    {0xab59, "Propeller synchroniser"},
    {0xab5a, "Radio magnetic indicator"},
    {0xab60, "Clock display"},
    {0xab61, "Turn coordinator inclinometer"},
    {0xab65, "Starter switch"},
    {0xab67, "Main fuel pump switch"},
    {0xab6a, "Propeller levers"},
    {0xab6b, "Condition levers"},
    {0xab6c, "Power levers"},
    {0xab70, "Torque"},
    {0xab71, "Turn coordinator"},
    {0xab76, "Vertical speed indicator"},
    {0xab77, "Magnetic compass"},
    {0xab7d, "Flaps lever"},
    {0xab80, "Generator switch"},
    {0xab81, "Battery switch"},
    {0xab86, "Show / hide radio stack"},
    {0xab87, "Show / hide GPS"},
    {0xab88, "Show / hide throttle quadrant"},
    {0xab89, "Show / hide compass"},
    {0xab8a, "Show / hide fuel panel"},
    {0xab8b, "Show / hide collective"},
};

constexpr bool in_id_order() {
  for (std::size_t i = 1; i < std::size(HELP_TEXTS); ++i) {
    if (HELP_TEXTS[i - 1].id >= HELP_TEXTS[i].id) return false;
  }
  return true;
}
static_assert(in_id_order(), "help texts are listed once each, in id order");

}  // namespace

std::string help_text(uint32_t help_id) {
  if (help_id == 0) return {};
  for (const HelpText& h : HELP_TEXTS) {
    if (h.id == help_id) return h.text;
  }
  char text[24];
  std::snprintf(text, sizeof text, "Help 0x%04x", help_id);
  return text;
}

}  // namespace serve
