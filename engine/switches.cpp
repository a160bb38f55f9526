// switches.cpp — the twenty-six toggle switches of the systems panels: electrical buses,
// battery and generators, exterior and panel lights, cabin signs, fuel pumps, fuel shut-off
// valves, cross-feed, starter, propeller synchronisation and four spare switches.
//
// Every switch is a plate with one lever icon over it (two pictures: lever down, lever up) and
// one click area. Where the position is held decides the rest:
//   - state-held switches keep it in the switch state table (switch_state.h): a click flips the
//     state and plays the click; the simulator never hears of them, the annunciators and the
//     fuel-supply logic read them;
//   - simulator-held switches show a simulator variable: a click sends the event that toggles
//     it and plays the click, and the lever moves when the simulator has changed the variable.
// Three members differ: "Prop_Synch" carries a lamp above its lever; "Starter_Switch" sends its
// event straight from its click area (again while held) and is re-targeted by engine;
// "Cross_Feed_Switch" mirrors the simulator's two cross-feed variables at every update and has
// no click sound.
//
// Fuel supply. The two shut-off valve gauges drive the simulator's fuel supply of their engine
// at each update: open while the valve is open and the pump is on, shut otherwise. A panel that
// does not carry the valve gauges leaves the fuel supply alone.
//
// Click sounds. Every switch but the starter and the cross-feed owns a click record: its own
// sound device and a buffer holding WAVE 430 (490, the cabin chime, for the two cabin signs),
// made at install and released at take-down. The record belongs to the switch gauge, not to an
// installed copy: a switch installed in two panel windows shares it, the first copy making the
// objects and the last one taken down releasing them.
//
// Every member is one row of switch_members; the records and callbacks are templates on the
// row's index, so each switch has its own plain callbacks while each behaviour is written once.
//
// Contents
//   1. The switch state table
//   2. Click sound records
//   3. The member table
//   4. Records: lever, plate, mouse list, header
//   5. Callbacks: levers and clicks, click sounds, fuel supply, cross-feed
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/engine_select.h"
#include "engine/switch_state.h"
#include "engine/systems.h"
#include "frame/elements.h"
#include "frame/host_services.h"
#include "sound/sound.h"

// ================================================================================================
// 1. The switch state table
// ================================================================================================

int32_t seat_belts_on = 0;
int32_t no_smoking_on = 0;
int32_t open_left_on = 0;
int32_t open_right_on = 0;
int32_t ac_bus1_on = 0;
int32_t ac_bus2_on = 0;
int32_t cross_feed_open = 0;
int32_t left_valve_open = 1;
int32_t right_valve_open = 1;
int32_t left_pump_on = 1;
int32_t right_pump_on = 1;
int32_t dummy1_on = 0;
int32_t dummy2_on = 0;
int32_t dummy3_on = 0;
int32_t dummy4_on = 0;

namespace {

// ================================================================================================
// 2. Click sound records
// ================================================================================================

constexpr uint16_t WAVE_CLICK = 430;  // the switch click, 16-bit 22050 Hz, about 0.09 s
constexpr uint16_t WAVE_CHIME = 490;  // the cabin-sign chime, 16-bit 11025 Hz, about 1.5 s
constexpr uint16_t WAVE_NONE = 0;

// One switch gauge's click: the objects, and how many installed copies use them.
struct ClickSound {
  uintptr_t module;    // resource handle of the module the sound was loaded from
  uintptr_t window;    // the simulator's main window the device is bound to
  SoundDevice device;  // this switch's own device
  SoundBuffer buffer;  // the samples of its click
  uint32_t users;      // installed copies sharing the device and buffer
};

// ================================================================================================
// 3. The member table
// ================================================================================================

enum SwitchAction {
  TOGGLE,      // switch_toggle_mouse flips `state`; the lever shows `state`
  SIM_EVENT,   // switch_event_mouse sends `event`; the lever shows variable `token`
  AREA_EVENT,  // the host sends `event` from the click area, again while held; no code runs
  CROSS_FEED,  // cross_feed_mouse; the lever shows `state`, kept from variable `token`
};

enum SwitchCallback {
  CLICK_SOUND,        // switch_sound_cb
  FUEL_SUPPLY,        // fuel_supply_cb of `engine`, with the click sound
  ENGINE_SELECT,      // engine_select_cb
  CROSS_FEED_UPDATE,  // cross_feed_cb
};

struct SwitchMember {
  SwitchId id;
  const char* name;
  uint32_t width_mm;
  int32_t plate;     // the plate bitmap
  int32_t lever;     // pictures lever (down, closed) and lever + 1 (up, open)
  Px lever_at;
  SwitchAction action;
  int32_t* state;    // TOGGLE, CROSS_FEED: the state the lever shows
  uint32_t token;    // SIM_EVENT, AREA_EVENT, CROSS_FEED: the lever's source variable
  uint32_t event;    // SIM_EVENT, AREA_EVENT: the event a click sends
  Box click;         // the click area
  uint32_t help_id;  // tooltip of the whole-gauge area
  SwitchCallback callback;
  uint16_t wave;     // the click sound, WAVE_NONE for none
  int engine;        // FUEL_SUPPLY: 1 (left valve) or 2 (right valve)
  bool lamp;         // "Prop_Synch": its lamp is the plate's first child, the lever the second
};

// The click areas of the members that share them.
constexpr Box AREA_PLATE_440 = {0, 0, 26, 42};  // state-held switches on plate 440
constexpr Box AREA_INSET = {2, 2, 26, 42};      // pump switches and simulator-held switches

constexpr SwitchMember held(SwitchId id, const char* name, int32_t plate, int32_t* state, Box click,
                            uint32_t help_id, uint16_t wave = WAVE_CLICK) {
  return {id, name, 30, plate, plate + 10, {0, 0}, TOGGLE, state, 0, 0, click, help_id,
          CLICK_SOUND, wave, 0, false};
}

constexpr SwitchMember valve(SwitchId id, const char* name, int32_t* state, int engine) {
  return {id,   name,          40, 1120, 1130, {0, 0}, TOGGLE, state, 0, 0, {0, 0, 38, 94},
          0xab27, FUEL_SUPPLY, WAVE_CLICK, engine, false};
}

constexpr SwitchMember sim_held(SwitchId id, const char* name, uint32_t token, uint32_t event,
                                uint32_t help_id) {
  return {id,      name,        30,         440, 450, {0, 0}, SIM_EVENT, nullptr, token, event,
          AREA_INSET, help_id, CLICK_SOUND, WAVE_CLICK, 0, false};
}

constexpr SwitchMember switch_members[SWITCH_COUNT] = {
    //   id                           name                           plate state            area            help
    held(ACBUS1_SWITCH,               "ACBus1_Switch",               440, &ac_bus1_on,    AREA_PLATE_440, 0),
    held(ACBUS2_SWITCH,               "ACBus2_Switch",               440, &ac_bus2_on,    AREA_PLATE_440, 0),
    held(SEATBELTS_SWITCH,            "SeatBelts_Switch",            440, &seat_belts_on, AREA_PLATE_440, 0,
         WAVE_CHIME),
    held(NOSMOKING_SWITCH,            "NoSmoking_Switch",            440, &no_smoking_on, AREA_PLATE_440, 0,
         WAVE_CHIME),
    held(OPENLEFT_SWITCH,             "OpenLeft_Switch",             440, &open_left_on,  AREA_PLATE_440, 0),
    held(OPENRIGHT_SWITCH,            "OpenRight_Switch",            440, &open_right_on, AREA_PLATE_440, 0),
    held(DUMMY_SWITCH1,               "Dummy_Switch1",               440, &dummy1_on,     AREA_PLATE_440, 0),
    held(DUMMY_SWITCH2,               "Dummy_Switch2",               440, &dummy2_on,     AREA_PLATE_440, 0),
    held(DUMMY_SWITCH3,               "Dummy_Switch3",               440, &dummy3_on,     AREA_PLATE_440, 0),
    held(DUMMY_SWITCH4,               "Dummy_Switch4",               440, &dummy4_on,     AREA_PLATE_440, 0),
    held(MAIN_FUEL_PUMP_SWITCH_LEFT,  "Main_Fuel_Pump_Switch_Left",  1280, &left_pump_on, AREA_INSET, 0xab67),
    held(MAIN_FUEL_PUMP_SWITCH_RIGHT, "Main_Fuel_Pump_Switch_Right", 1280, &right_pump_on, AREA_INSET, 0xab67),

    //    id                    name                    state              engine
    valve(SHUT_OFF_VALVE_LEFT,  "Shut_Off_Valve_Left",  &left_valve_open,  1),
    valve(SHUT_OFF_VALVE_RIGHT, "Shut_Off_Valve_Right", &right_valve_open, 2),

    //       id                     name                     variable event    help
    sim_held(BATTERY_SWITCH,        "Battery_Switch",        364,     0x102c1, 0xab81),
    sim_held(GENERATOR_LEFT,        "Generator_Left",        565,     0x1033b, 0xab80),
    sim_held(GENERATOR_RIGHT,       "Generator_Right",       575,     0x1033c, 0xab81),
    sim_held(BEACON_LIGHTS_SWITCH,  "Beacon_Lights_Switch",  368,     0x102bf, 0xab3d),
    sim_held(LANDING_LIGHTS_SWITCH, "Landing_Lights_Switch", 14,      0x100d7, 0xab3e),
    sim_held(NAV_LIGHTS_SWITCH,     "Nav_Lights_Switch",     619,     0x1034b, 0xab3f),
    sim_held(PANEL_LIGHTS_SWITCH,   "Panel_Lights_Switch",   10,      0x100d6, 0xab40),
    sim_held(STROBE_LIGHTS_SWITCH,  "Strobe_Lights_Switch",  11,      0x10018, 0xab42),
    sim_held(TAXI_LIGHTS_SWITCH,    "Taxi_Lights_Switch",    369,     0x102c0, 0xab43),

    // Plate 400 (60×171) with the lamp window; the lever and its click area lower down.
    {PROP_SYNCH, "Prop_Synch", 80, 400, 410, {17, 95}, SIM_EVENT, nullptr, 788, 0x102ef,
     {17, 95, 30, 46}, 0xab59, CLICK_SOUND, WAVE_CLICK, 0, true},
    // Variable 401 and event 0x102fc are engine 1's; a copy installed with "2" shows 440 and
    // sends 0x102fd.
    {STARTER_SWITCH, "Starter_Switch", 40, 440, 450, {0, 0}, AREA_EVENT, nullptr, 401, 0x102fc,
     {0, 0, 30, 46}, 0xab65, ENGINE_SELECT, WAVE_NONE, 0, false},
    // The lever reads variable 307 but shows cross_feed_open.
    {CROSS_FEED_SWITCH, "Cross_Feed_Switch", 24, 1140, 1150, {0, 0}, CROSS_FEED, &cross_feed_open,
     307, 0, {0, 0, 24, 60}, 0xab2e, CROSS_FEED_UPDATE, WAVE_NONE, 0, false},
};

// Each row stands at its id, and its action, callback and sound agree: a state-held lever has
// no variable, a simulator-held one no state, and exactly the clicking switches have a sound.
consteval bool switch_members_agree() {
  for (int n = 0; n < SWITCH_COUNT; ++n) {
    const SwitchMember& m = switch_members[n];
    if (m.id != n || m.name == nullptr) return false;
    const bool clicks = m.callback == CLICK_SOUND || m.callback == FUEL_SUPPLY;
    if (clicks != (m.wave != WAVE_NONE)) return false;
    if ((m.callback == FUEL_SUPPLY) != (m.engine == 1 || m.engine == 2)) return false;
    switch (m.action) {
      case TOGGLE:
        if (m.token != 0 || m.event != 0 || !clicks) return false;
        break;
      case SIM_EVENT:
        if (m.token == 0 || m.event == 0 || m.callback != CLICK_SOUND) return false;
        break;
      case AREA_EVENT:
        if (m.token == 0 || m.event == 0 || m.callback != ENGINE_SELECT) return false;
        break;
      case CROSS_FEED:
        if (m.token == 0 || m.event != 0 || m.callback != CROSS_FEED_UPDATE) return false;
        break;
    }
  }
  return true;
}
static_assert(switch_members_agree());

template <int N> constexpr const SwitchMember& member = switch_members[N];

// ================================================================================================
// 4. Records
// ================================================================================================

template <int N> double GAUGE_CALL switch_icon_cb(GaugeElement* element);
template <int N> int32_t GAUGE_CALL switch_toggle_mouse(MousePoint* point, uint32_t flags);
template <int N> int32_t GAUGE_CALL switch_event_mouse(MousePoint* point, uint32_t flags);
template <int N> void GAUGE_CALL switch_sound_cb(GaugeHeader* gauge, uint32_t code, uintptr_t extra);
template <int N> void GAUGE_CALL fuel_supply_cb(GaugeHeader* gauge, uint32_t code, uintptr_t extra);
void GAUGE_CALL cross_feed_cb(GaugeHeader* gauge, uint32_t code, uintptr_t extra);
int32_t GAUGE_CALL cross_feed_mouse(MousePoint* point, uint32_t flags);

template <int N> constinit ClickSound switch_click = {};

template <int N>
constexpr ElementCallback switch_lever_callback() {
  if constexpr (member<N>.action == TOGGLE || member<N>.action == CROSS_FEED) {
    return switch_icon_cb<N>;
  } else {
    return nullptr;
  }
}

// The lever: picture 0 down, 1 up. A state-held lever asks its callback, a simulator-held one
// shows its variable; the cross-feed lever has both, and the callback's state wins.
template <int N>
constinit IconElement switch_lever = icon(
    {.bitmap = member<N>.lever, .at = member<N>.lever_at, .flags = 0x3,
     .gauge = &switch_gauges.gauge[N]},
    {.token = member<N>.token, .count = 2, .callback = switch_lever_callback<N>()});

// "Prop_Synch" lamp: variable 788 too, 420 dark and 421 lit, in the plate's lamp window.
FailureBinding prop_synch_lamp_failures[] = {{2, 0}, {0, 0}};
constinit IconElement prop_synch_lamp = icon(
    {.bitmap = 420, .at = {11, 23}, .flags = 0x7, .gauge = &switch_gauges.gauge[PROP_SYNCH],
     .failures = prop_synch_lamp_failures},
    {.token = 788, .count = 2});

// Over the plate: the lever, or for "Prop_Synch" the lamp and then the lever.
template <int N>
constexpr auto switch_plate_items() {
  if constexpr (member<N>.lamp) {
    return children(prop_synch_lamp, switch_lever<N>);
  } else {
    return children(switch_lever<N>);
  }
}
template <int N> constinit auto switch_plate_children = switch_plate_items<N>();

template <int N>
constinit StaticElement switch_plate = static_image(
    {.bitmap = member<N>.plate, .at = {0, 0}, .flags = 0x3, .gauge = &switch_gauges.gauge[N],
     .children = switch_plate_children<N>.items});

template <int N> constinit auto switch_elements = children(switch_plate<N>);

// The one click area: cursor "push", a click only (the starter also while held).
template <int N>
constexpr MouseRow switch_click_row() {
  constexpr const SwitchMember& m = member<N>;
  if constexpr (m.action == TOGGLE) {
    return child_area(m.click, CURSOR_PUSH, MOUSE_CLICK, switch_toggle_mouse<N>);
  } else if constexpr (m.action == SIM_EVENT) {
    return child_area(m.click, CURSOR_PUSH, MOUSE_CLICK, switch_event_mouse<N>);
  } else if constexpr (m.action == AREA_EVENT) {
    return child_event(m.click, CURSOR_PUSH, MOUSE_CLICK | MOUSE_REPEAT, m.event);
  } else {
    return child_area(m.click, CURSOR_PUSH, MOUSE_CLICK, cross_feed_mouse);
  }
}

template <int N>
constinit auto switch_mouse = mouse_list({
    parent_area({0, 0, 0, 0}, member<N>.help_id),
    switch_click_row<N>(),
    end_parent(),
    end_list(),
});

template <int N>
constexpr GaugeCallback switch_gauge_callback() {
  constexpr SwitchCallback callback = member<N>.callback;
  if constexpr (callback == CLICK_SOUND) {
    return switch_sound_cb<N>;
  } else if constexpr (callback == FUEL_SUPPLY) {
    return fuel_supply_cb<N>;
  } else if constexpr (callback == ENGINE_SELECT) {
    return engine_select_cb;
  } else {
    return cross_feed_cb;
  }
}

template <int N>
constexpr GaugeHeader switch_header() {
  return gauge_header({
      .name = member<N>.name,
      .width_mm = member<N>.width_mm,
      .elements = switch_elements<N>.items,
      .mouse = switch_mouse<N>.rows,
      .callback = switch_gauge_callback<N>(),
  });
}

template <std::size_t... I>
constexpr SwitchGaugeTable switch_table(std::index_sequence<I...>) {
  return {{switch_header<int(I)>()...}};
}

}  // namespace

constinit SwitchGaugeTable switch_gauges = switch_table(std::make_index_sequence<SWITCH_COUNT>{});

namespace {

// ================================================================================================
// 5. Callbacks
// ================================================================================================

// ---- Levers and clicks -------------------------------------------------------------------------

// A state-held lever: picture 1 (up) while its state is on.
template <int N>
double GAUGE_CALL switch_icon_cb(GaugeElement* /*element*/) {
  return *member<N>.state != 0 ? 1.0 : 0.0;
}

// The state flips first, then the click starts; without a sound the click still flips it.
template <int N>
int32_t GAUGE_CALL switch_toggle_mouse(MousePoint* /*point*/, uint32_t /*flags*/) {
  int32_t& state = *member<N>.state;
  state = state == 0 ? 1 : 0;
  sound_play(&switch_click<N>.buffer, 0);
  return 0;
}

// The simulator toggles the switch's variable; the lever follows at the next update.
template <int N>
int32_t GAUGE_CALL switch_event_mouse(MousePoint* /*point*/, uint32_t /*flags*/) {
  host_send_event(member<N>.event, 0);
  sound_play(&switch_click<N>.buffer, 0);
  return 0;
}

// ---- Click sounds --------------------------------------------------------------------------------

// Install and take-down of a click. Only the first installed copy makes the device and loads
// the sound, and only the last one taken down releases them, so a second copy neither leaks the
// first one's objects nor silences it. A failed device or load is the sound player's affair:
// the switch works on, silently. A take-down with no copy installed releases nothing.
void click_sound_notify(ClickSound& click, uint16_t wave, uint32_t code, uintptr_t extra) {
  if (code == NOTIFY_INSTALL) {
    if (!sound_first_user(&click.users)) return;
    click.module = extra;
    click.window = find_sim_window();
    sound_create_device(click.window, &click.device);
    sound_load_wave(&click.device, &click.buffer, wave, click.module);
  } else if (code == NOTIFY_KILL) {
    if (!sound_last_user(&click.users)) return;
    sound_release_buffer(&click.buffer);
    sound_release_device(&click.device);
  }
}

template <int N>
void GAUGE_CALL switch_sound_cb(GaugeHeader* /*gauge*/, uint32_t code, uintptr_t extra) {
  click_sound_notify(switch_click<N>, member<N>.wave, code, extra);
}

// ---- Fuel supply ---------------------------------------------------------------------------------

// An engine's fuel supply: wanted while its valve is open and its pump on.
struct FuelSupply {
  const int32_t* valve;
  const int32_t* pump;
  uint32_t supply_token;  // the simulator's supply: 0.0 while shut
  uint32_t supply_event;  // parameter 1 opens, 0 shuts
};

constexpr FuelSupply fuel_supplies[2] = {
    {&left_valve_open, &left_pump_on, 895, 0x103be},    // engine 1
    {&right_valve_open, &right_pump_on, 896, 0x103bf},  // engine 2
};

// At each update: one event when the simulator's supply disagrees with the switches, sent again
// at every update until the simulator follows; none when they agree.
void fuel_supply_update(const FuelSupply& supply) {
  SimVar var = sim_var(supply.supply_token);
  host_read_var(&var);
  const bool wanted = *supply.valve != 0 && *supply.pump != 0;
  if (wanted && var.value.real == 0.0) {
    host_send_event(supply.supply_event, 1);
  } else if (!wanted && var.value.real != 0.0) {
    host_send_event(supply.supply_event, 0);
  }
}

// The shut-off valve: its click sound, and its engine's fuel supply at each update.
template <int N>
void GAUGE_CALL fuel_supply_cb(GaugeHeader* /*gauge*/, uint32_t code, uintptr_t extra) {
  click_sound_notify(switch_click<N>, member<N>.wave, code, extra);
  if (code == NOTIFY_UPDATE) fuel_supply_update(fuel_supplies[member<N>.engine - 1]);
}

// ---- Cross-feed ----------------------------------------------------------------------------------

// Variable 307 reads 1 while the cross-feed is open and 2 in normal operation; variable 906,
// the second fuel selector, reads 3 in normal operation. Both are 32-bit integers.
constexpr uint32_t VAR_CROSS_FEED = 307;
constexpr uint32_t VAR_SELECTOR = 906;
constexpr int32_t CROSS_FEED_OPEN = 1;
constexpr int32_t CROSS_FEED_NORMAL = 2;
constexpr int32_t CROSS_FEED_OFF = 0;
constexpr int32_t SELECTOR_NORMAL = 3;

// The simulator sets 307 to 1 on 0x101a4 and to 2 on 0x101a5; 906 to 0, 1 and 3 on 0x103d4,
// 0x103d5 and 0x103d7. Every one is sent with parameter 0.
constexpr uint32_t EVENT_CROSS_FEED_OPEN = 0x101a4;
constexpr uint32_t EVENT_CROSS_FEED_NORMAL = 0x101a5;
constexpr uint32_t EVENT_SELECTOR_OFF = 0x103d4;
constexpr uint32_t EVENT_SELECTOR_CROSS = 0x103d5;
constexpr uint32_t EVENT_SELECTOR_NORMAL = 0x103d7;

int32_t read_integer(uint32_t token) {
  SimVar var = sim_var(token);
  host_read_var(&var);
  return var.value.integer;
}

// At each update, from the simulator's variables: open (1, 1), closed (2, 3), and 0 in 307
// copied into 906. Until the pair has settled the update sends its event again each time.
// When the gauge starts running it closes the cross-feed.
void GAUGE_CALL cross_feed_cb(GaugeHeader* /*gauge*/, uint32_t code, uintptr_t /*extra*/) {
  if (code == NOTIFY_UPDATE) {
    cross_feed_open = 0;
    const int32_t cross_feed = read_integer(VAR_CROSS_FEED);
    const int32_t selector = read_integer(VAR_SELECTOR);
    if (cross_feed == CROSS_FEED_OPEN) {
      host_send_event(EVENT_SELECTOR_CROSS, 0);
      cross_feed_open = 1;
    } else if (cross_feed == CROSS_FEED_OFF) {
      host_send_event(EVENT_SELECTOR_OFF, 0);
    } else {
      if (cross_feed != CROSS_FEED_NORMAL) host_send_event(EVENT_CROSS_FEED_NORMAL, 0);
      if (selector != SELECTOR_NORMAL) host_send_event(EVENT_SELECTOR_NORMAL, 0);
    }
  } else if (code == NOTIFY_ATTACH) {
    host_send_event(EVENT_CROSS_FEED_NORMAL, 0);
    host_send_event(EVENT_SELECTOR_NORMAL, 0);
  }
}

// A click asks the simulator to close an open cross-feed, or to open a closed one; the lever
// and the lamp follow at the first update after the simulator has done it.
int32_t GAUGE_CALL cross_feed_mouse(MousePoint* /*point*/, uint32_t /*flags*/) {
  if (cross_feed_open != 0) {
    host_send_event(EVENT_CROSS_FEED_NORMAL, 0);
    host_send_event(EVENT_SELECTOR_NORMAL, 0);
  } else {
    host_send_event(EVENT_CROSS_FEED_OPEN, 0);
    host_send_event(EVENT_SELECTOR_CROSS, 0);
  }
  return 0;
}

}  // namespace
