// annunciators.cpp — the fifteen lamps and flow indicators of the systems panels: the cabin
// signs, the two OPEN lights, the fuel pump, fire valve and cross-feed lights, the starter light,
// and the flow indicators of the electrical buses, the battery and the generators.
//
// Each is a plate showing the lamp dark (or the flow bar across) with a one-picture icon over it
// showing the lamp lit (the bar upright). At every update the icon's callback says whether the
// lit picture is drawn: 0 lit, −1 dark, so that the plate shows through.
//   - lamp_state_cb: lit while a switch state is on (cabin signs, OPEN, buses, pumps,
//     cross-feed);
//   - lamp_shut_cb: lit while a shut-off valve is shut (the red fire valve lights);
//   - lamp_positive_cb: lit while the icon's variable is above 0 — the battery channel (759),
//     the volts of either engine's electrical channel (761, 763) and the starter (563); the
//     starter light is re-targeted by engine, so a copy installed with "2" reads 573.
// A lamp shows the state or variable of the moment: a click shows on its lamps at the next
// update. Failure 2 freezes every lit picture (action 0).
//
// Contents
//   1. The member table
//   2. Records
//   3. Callbacks
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/engine_select.h"
#include "engine/switch_state.h"
#include "engine/systems.h"
#include "frame/elements.h"

namespace {

// ================================================================================================
// 1. The member table
// ================================================================================================

enum LampRule {
  LAMP_STATE,     // lit while `state` is not 0
  LAMP_SHUT,      // lit while `state` is 0
  LAMP_POSITIVE,  // lit while variable `token` is above 0
};

struct AnnunciatorMember {
  AnnunciatorId id;
  const char* name;
  uint32_t width_mm;
  int32_t plate;       // dark
  int32_t lit;         // the lit picture over it
  uint32_t lit_flags;  // image flags of the lit picture
  LampRule rule;
  int32_t* state;      // LAMP_STATE, LAMP_SHUT
  uint32_t token;      // LAMP_POSITIVE
  bool engine_selected;  // re-targeted by the engine in its parameter string
};

constexpr uint32_t LAMP = 0x7;  // lamps and lettered panels
constexpr uint32_t FLOW = 0x3;  // flow indicators

constexpr AnnunciatorMember state_lamp(AnnunciatorId id, const char* name, uint32_t width_mm,
                                       int32_t plate, int32_t lit, uint32_t flags, int32_t* state) {
  return {id, name, width_mm, plate, lit, flags, LAMP_STATE, state, 0, false};
}

constexpr AnnunciatorMember annunciator_members[ANNUNCIATOR_COUNT] = {
    //         id                      name                     mm  plate lit   flags state
    state_lamp(SEATBELTS_ANNUNCIATOR,  "SeatBelts_Annunciator", 32, 460,  470,  LAMP, &seat_belts_on),
    state_lamp(NOSMOKING_ANNUNCIATOR,  "NoSmoking_Annunciator", 32, 1010, 1020, LAMP, &no_smoking_on),
    state_lamp(OPENLEFT_ANNUNCIATOR,   "OpenLeft_Annunciator",  32, 1030, 1040, LAMP, &open_left_on),
    state_lamp(OPENRIGHT_ANNUNCIATOR,  "OpenRight_Annunciator", 32, 1030, 1040, LAMP, &open_right_on),
    state_lamp(ANNUNCIATOR_ACBUS1,     "Annunciator_ACBus1",    25, 480,  481,  FLOW, &ac_bus1_on),
    state_lamp(ANNUNCIATOR_ACBUS2,     "Annunciator_ACBus2",    25, 480,  481,  FLOW, &ac_bus2_on),
    state_lamp(FUELPUMP_LIGHT_LEFT,    "FuelPump_Light_Left",   25, 1100, 1110, LAMP, &left_pump_on),
    state_lamp(FUELPUMP_LIGHT_RIGHT,   "FuelPump_Light_Right",  25, 1100, 1110, LAMP, &right_pump_on),
    state_lamp(CROSSFEED_LAMP,         "CrossFeed_Lamp",        32, 1320, 1330, LAMP, &cross_feed_open),
    // id                      name                      mm  plate lit   flags rule       state              token  engine
    {FIRE_VALVE_LIGHT_LEFT,  "Fire_Valve_Light_Left",  25, 1300, 1310, LAMP, LAMP_SHUT, &left_valve_open,  0,   false},
    {FIRE_VALVE_LIGHT_RIGHT, "Fire_Valve_Light_Right", 25, 1300, 1310, LAMP, LAMP_SHUT, &right_valve_open, 0,   false},
    {ANNUNCIATOR_BATTERY,    "Annunciator_Battery",    25, 480,  481,  FLOW, LAMP_POSITIVE, nullptr,       759, false},
    {ANNUNCIATOR_GEN_LEFT,   "Annunciator_Gen_Left",   25, 480,  481,  FLOW, LAMP_POSITIVE, nullptr,       761, false},
    {ANNUNCIATOR_GEN_RIGHT,  "Annunciator_Gen_Right",  25, 480,  481,  FLOW, LAMP_POSITIVE, nullptr,       763, false},
    {ANNUNCIATOR_STARTER,    "Annunciator_Starter",    25, 1050, 1060, LAMP, LAMP_POSITIVE, nullptr,       563, true},
};

// Each row stands at its id; the lamps on a variable have one, the lamps on a state none.
consteval bool annunciator_members_agree() {
  for (int n = 0; n < ANNUNCIATOR_COUNT; ++n) {
    const AnnunciatorMember& m = annunciator_members[n];
    if (m.id != n || m.name == nullptr) return false;
    if ((m.rule == LAMP_POSITIVE) != (m.token != 0)) return false;
    if (m.engine_selected && m.rule != LAMP_POSITIVE) return false;
  }
  return true;
}
static_assert(annunciator_members_agree());

template <int N> constexpr const AnnunciatorMember& lamp = annunciator_members[N];

// ================================================================================================
// 2. Records
// ================================================================================================

template <int N> double GAUGE_CALL lamp_state_cb(GaugeElement* element);
template <int N> double GAUGE_CALL lamp_shut_cb(GaugeElement* element);
double GAUGE_CALL lamp_positive_cb(GaugeElement* element);

template <int N>
constexpr ElementCallback lamp_callback() {
  if constexpr (lamp<N>.rule == LAMP_STATE) {
    return lamp_state_cb<N>;
  } else if constexpr (lamp<N>.rule == LAMP_SHUT) {
    return lamp_shut_cb<N>;
  } else {
    return lamp_positive_cb;
  }
}

FailureBinding lamp_failures[] = {{2, 0}, {0, 0}};

template <int N>
constinit IconElement lamp_lit = icon(
    {.bitmap = lamp<N>.lit, .at = {0, 0}, .flags = lamp<N>.lit_flags,
     .gauge = &annunciator_gauges.gauge[N], .failures = lamp_failures},
    {.token = lamp<N>.token, .count = 1, .callback = lamp_callback<N>()});

template <int N> constinit auto lamp_plate_children = children(lamp_lit<N>);

template <int N>
constinit StaticElement lamp_plate = static_image(
    {.bitmap = lamp<N>.plate, .at = {0, 0}, .flags = 0x3, .gauge = &annunciator_gauges.gauge[N],
     .children = lamp_plate_children<N>.items});

template <int N> constinit auto lamp_elements = children(lamp_plate<N>);

// No click: the whole-gauge area only, without a tooltip.
template <int N>
constinit auto lamp_mouse = mouse_list({
    parent_area({0, 0, 0, 0}),
    end_parent(),
    end_list(),
});

template <int N>
constexpr GaugeHeader lamp_header() {
  return gauge_header({
      .name = lamp<N>.name,
      .width_mm = lamp<N>.width_mm,
      .elements = lamp_elements<N>.items,
      .mouse = lamp_mouse<N>.rows,
      .callback = lamp<N>.engine_selected ? engine_select_cb : nullptr,
  });
}

template <std::size_t... I>
constexpr AnnunciatorGaugeTable annunciator_table(std::index_sequence<I...>) {
  return {{lamp_header<int(I)>()...}};
}

}  // namespace

constinit AnnunciatorGaugeTable annunciator_gauges =
    annunciator_table(std::make_index_sequence<ANNUNCIATOR_COUNT>{});

namespace {

// ================================================================================================
// 3. Callbacks
// ================================================================================================

constexpr double LIT = 0.0;    // picture 0, the lit lamp
constexpr double DARK = -1.0;  // no picture: the plate shows

template <int N>
double GAUGE_CALL lamp_state_cb(GaugeElement* /*element*/) {
  return *lamp<N>.state != 0 ? LIT : DARK;
}

template <int N>
double GAUGE_CALL lamp_shut_cb(GaugeElement* /*element*/) {
  return *lamp<N>.state == 0 ? LIT : DARK;
}

// Lit only above 0: exactly 0, below 0 and a value that is not a number are all dark.
double GAUGE_CALL lamp_positive_cb(GaugeElement* element) {
  const auto* lit = reinterpret_cast<const IconElement*>(element);
  return lit->var.value.real > 0.0 ? LIT : DARK;
}

}  // namespace
