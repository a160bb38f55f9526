// help_texts.cpp — the host's texts: tooltips by help id and by row, what a window button does,
// what each failure key fails.
//
// Texts are written as a pilot names the controls. A row text is given where the id's text
// would be wrong or vague for that row: a shared id, a row without one, or the two halves of a
// knob that do opposite things.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "serve/help_texts.h"

namespace serve {
namespace {

// One tooltip keyed by help id. Both members are usable in constant expressions, so the table
// below can be checked while compiling; help_text searches it at run time.
struct HelpText {
  uint32_t id;
  const char* text;
};

// In id order.
constexpr HelpText HELP_TEXTS[] = {
    {0xa41b, "Hydraulic pressure"},
    {0xa438, "Go-around (GO AROUND)"},
    {0xa704, "DME distance"},
    {0xa708, "DME selector (NAV 1 / NAV 2)"},
    {0xaa14, "Radio altimeter"},
    {0xaa3f, "Fuel used counter"},
    {0xab02, "Airspeed indicator"},
    {0xab07, "Altimeter"},
    {0xab0a, "Glideslope extension (GS EXT)"},
    {0xab0b, "Ammeter / voltmeter"},
    {0xab0c, "Annunciator panel"},
    {0xab0d, "Attitude indicator"},
    {0xab0e, "Autopilot engage (A/P ENGAGE)"},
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
    {0xab3d, "Beacon lights switch"},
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
    {0xab53, "Elevator trim wheel"},
    {0xab54, "Elevator trim indicator"},
    {0xab58, "Propeller speed"},
    {0xab59, "Propeller synchronisation switch"},
    {0xab5a, "Radio magnetic indicator"},
    {0xab60, "Clock display"},
    {0xab61, "Inclinometer (slip ball)"},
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
    {0xac00, "Flight director mode selector"},
    {0xad00, "Autofeather lamp"},
    {0xad01, "Autofeather switch"},
    {0xad80, "Roll couple (ROLL COUPLE)"},
    {0xad81, "Airspeed hold (IAS)"},
    {0xad82, "Back course (REV)"},
    {0xad83, "Approach arm (APP ARM)"},
    {0xad84, "Yaw damper engage (Y/D ENGAGE)"},
    {0xad85, "VOR / localizer (V/L)"},
    {0xad87, "Heading select (HDG)"},
    {0xad8a, "Pitch couple (PITCH COUPLE)"},
    {0xad8c, "Altitude hold (ALT)"},
};

// Compares each entry with the one before it, starting at index 1, so a table of one entry passes
// without a comparison. It is constexpr because the static_assert below calls it.
constexpr bool in_id_order() {
  for (std::size_t i = 1; i < std::size(HELP_TEXTS); ++i) {
    // Equality fails as well as descending order, so an id listed twice is caught too. help_text
    // returns the first match, and a second entry for the same id would never be shown.
    if (HELP_TEXTS[i - 1].id >= HELP_TEXTS[i].id) return false;
  }
  return true;
}
// A misplaced entry stops the build. A text for 0xab10, for example, has to go between 0xab0e and
// 0xab16.
static_assert(in_id_order(), "help texts are listed once each, in id order");

// Rows whose own text wins over their help id's, by gauge and row; a child row without one
// takes its enclosing parent row's. By library, rows in list order.
constexpr RowText ROW_TEXTS[] = {
    // Orvik_Instr
    {"OMI", 1, "Marker beacon lamp test (MB TEST)"},
    {"HSI", 2, "Heading bug knob: turn left"},
    {"HSI", 3, "Heading bug knob: turn right"},
    {"HSI", 6, "Course knob: turn left"},
    {"HSI", 7, "Course knob: turn right"},
    {"Landing_Gear", 2, "Landing gear lever: up"},
    {"Landing_Gear", 3, "Landing gear lever: down"},
    {"RMI", 1, "RMI single pointer: VOR 1 / ADF"},
    {"RMI", 2, "RMI double pointer: VOR 2 / ADF"},
    {"Radio_Altimeter", 1, "Decision height: down"},
    {"Radio_Altimeter", 2, "Decision height: up"},
    {"Radio_Alt_Switch", 1, "Radio altimeter power switch"},
    {"Nav_GPS_Switch", 1, "Navigation source: V 1 (radio)"},
    {"Nav_GPS_Switch", 4, "Navigation source: GPS"},
    {"Clock", 1, "Clock setting knob: forward"},
    {"Clock", 2, "Clock setting knob: back"},
    {"Clock", 4, "Clock display: next"},
    {"Clock", 5, "Clock display: previous"},
    {"Altimeter", 2, "Altimeter setting: down"},
    {"Altimeter", 5, "Altimeter setting: up"},
    {"Autopilot_Lights", 0, "Autopilot annunciators"},
    {"Autopilot_FD_Selector", 7, "Glideslope capture (GS)"},
    {"Autopilot_FD_Selector", 22, "Autopilot standby (SBY)"},
    {"Timer", 0, "Chronograph"},
    {"Timer", 1, "Chronograph setting knob: forward"},
    {"Timer", 2, "Chronograph setting knob: back"},
    {"Timer", 3, "Chronograph start / stop"},
    {"Timer", 4, "Chronograph reset"},
    {"Timer", 5, "Chronograph bezel: turn up"},
    {"Timer", 6, "Chronograph bezel: turn down"},
    {"Manual_Autopilot", 0, "Manual autopilot"},
    {"Manual_Autopilot", 2, "Manual autopilot pitch wheel: up"},
    {"Manual_Autopilot", 3, "Manual autopilot pitch wheel: down"},
    {"Manual_Autopilot", 6, "Manual autopilot turn knob: left"},
    {"Manual_Autopilot", 7, "Manual autopilot turn knob: centre"},
    {"Manual_Autopilot", 8, "Manual autopilot turn knob: right"},
    // Orvik_Engine
    {"Hydr_Press_Indicator", 1, "Hydraulic pressure, left scale"},
    {"Hydr_Press_Indicator", 3, "Hydraulic pressure, right scale"},
    {"Dummy_Switch1", 1, "Spare switch 1"},
    {"Dummy_Switch2", 1, "Spare switch 2"},
    {"Dummy_Switch3", 1, "Spare switch 3"},
    {"Dummy_Switch4", 1, "Spare switch 4"},
    {"SeatBelts_Switch", 1, "Seat belts sign switch"},
    {"NoSmoking_Switch", 1, "No smoking sign switch"},
    {"Generator_Left", 0, "Left generator switch"},
    {"Generator_Right", 0, "Right generator switch"},
    {"OpenLeft_Switch", 1, "Left OPEN light switch"},
    {"OpenRight_Switch", 1, "Right OPEN light switch"},
    {"Amp_Volt_Meter", 1, "Voltmeter"},
    {"Amp_Volt_Meter", 3, "Ammeter"},
    {"ACBus1_Switch", 1, "AC bus 1 switch"},
    {"ACBus2_Switch", 1, "AC bus 2 switch"},
    // The annunciators' whole-gauge rows carry no help id.
    {"SeatBelts_Annunciator", 0, "SEAT BELTS sign light"},
    {"NoSmoking_Annunciator", 0, "NO SMK sign light"},
    {"Annunciator_Gen_Left", 0, "Left generator flow indicator"},
    {"Annunciator_Gen_Right", 0, "Right generator flow indicator"},
    {"Annunciator_Battery", 0, "Battery flow indicator"},
    {"OpenLeft_Annunciator", 0, "Left OPEN light"},
    {"OpenRight_Annunciator", 0, "Right OPEN light"},
    {"Annunciator_Starter", 0, "Starter ON light"},
    {"Annunciator_ACBus1", 0, "AC bus 1 flow indicator"},
    {"Annunciator_ACBus2", 0, "AC bus 2 flow indicator"},
    {"Fire_Valve_Light_Left", 0, "Left fuel valve shut light"},
    {"Fire_Valve_Light_Right", 0, "Right fuel valve shut light"},
    {"FuelPump_Light_Left", 0, "Left main fuel pump light"},
    {"FuelPump_Light_Right", 0, "Right main fuel pump light"},
    {"CrossFeed_Lamp", 0, "Fuel cross-feed open light"},
    {"Fuel_Quantity_Left", 0, "Fuel quantity, left tank"},
    {"Fuel_Quantity_Right", 0, "Fuel quantity, right tank"},
    {"Shut_Off_Valve_Left", 0, "Fuel shut-off valve, left engine"},
    {"Shut_Off_Valve_Right", 0, "Fuel shut-off valve, right engine"},
    {"Main_Fuel_Pump_Switch_Left", 0, "Main fuel pump switch, left"},
    {"Main_Fuel_Pump_Switch_Right", 0, "Main fuel pump switch, right"},
    {"Fuel_Consumption", 1, "Fuel used counter: reset"},
    {"Brakes_Press_Indicator", 1, "Brake pressure, left scale"},
    {"Brakes_Press_Indicator", 3, "Brake pressure, right scale"},
    {"Throttle_Quadrant", 2, "Power lever 1"},
    {"Throttle_Quadrant", 3, "Power levers 1 and 2 together"},
    {"Throttle_Quadrant", 4, "Power lever 2"},
    {"Throttle_Quadrant", 7, "Propeller lever 1"},
    {"Throttle_Quadrant", 8, "Propeller levers 1 and 2 together"},
    {"Throttle_Quadrant", 9, "Propeller lever 2"},
    {"Throttle_Quadrant", 12, "Condition lever 1"},
    {"Throttle_Quadrant", 13, "Condition levers 1 and 2 together"},
    {"Throttle_Quadrant", 14, "Condition lever 2"},
    {"Throttle_Quadrant", 19, "Elevator trim wheel: nose down"},
    {"Throttle_Quadrant", 20, "Elevator trim wheel: nose up"},
    {"Throttle_Quadrant", 23, "Elevator trim wheel: nose down"},
    {"Throttle_Quadrant", 24, "Elevator trim wheel: nose up"},
    {"Flaps_Lever", 1, "Flaps lever: up"},
    {"Flaps_Lever", 2, "Flaps lever: down"},
    {"Autofeather", 1, "Autofeather switch: SET (arm)"},
    {"Autofeather", 4, "Autofeather switch: OFF"},
    {"Autofeather", 7, "Autofeather switch: TEST (hold)"},
    {"Autofeather", 10, "Autofeather lamp, engine 1"},
    {"Autofeather", 12, "Autofeather lamp, engine 2"},
};

// The window names a button's parameter string may use for a window number.
struct WindowName {
  // Compared as a prefix of the text after a key letter, so whatever follows the name in the
  // parameter string does not spoil the match.
  const char* name;
  int32_t number;
};
// The order is free as long as no name is the beginning of another, since window_number takes the
// first that fits; a longer name would have to precede its own prefix. Names must also stay free
// of lower-case o, c and t: window_button_actions looks for those letters across the whole string
// and would take one inside a name for another key.
constexpr WindowName WINDOW_NAMES[] = {
    {"MAIN_PANEL", 0},          {"RADIO_STACK_PANEL", 50},   {"COMPASS_PANEL", 75},
    {"ANNUNCIATOR_PANEL", 125}, {"ANNUNCIATOR2_PANEL", 150}, {"COLLECTIVE_PANEL", 200},
    {"THROTTLE_PANEL", 10},     {"MINI_CONTROLS_PANEL", 100}, {"IFR_MAIN_PANEL", 175},
    {"GPS_PANEL", 225},         {"OVERHEAD_PANEL", 250},
};

// A decimal number as the buttons read one: blanks skipped, a sign, digits; none gives 0.
int32_t read_number(std::string_view text) {
  // Reading stops at the first character that is not a digit, so the rest of a parameter string
  // may follow the number. For "  -12c75" the two blanks are skipped, the sign is noted, 1 and 12
  // are built up, and the c ends it with -12. The casts to unsigned char matter because isspace
  // and isdigit are undefined for negative char values.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // The sign is noted before the index moves past it. The bounds check comes first because the
  // text may be empty or hold nothing but blanks.
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int64_t n = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && n < 1000000000;
       ++i) {
    // Shifts the digits so far one decimal place and adds the new one: "75" gives 7, then 7 * 10 +
    // 5 = 75.
    n = n * 10 + (text[i] - '0');
  }
  return static_cast<int32_t>(negative ? -n : n);
}

// The window a key's value names; negative for none.
int32_t window_number(std::string_view value) {
  // A key letter at the very end of the string has nothing after it. Without this test read_number
  // would return 0 for it and the key would act on window 0.
  if (value.empty()) return -1;
  for (const WindowName& w : WINDOW_NAMES) {
    // substr shortens itself when the value is shorter than the name, so the comparison then
    // simply fails. "RADIO_STACK_PANELc75" matches RADIO_STACK_PANEL and gives 50.
    if (value.substr(0, std::char_traits<char>::length(w.name)) == w.name) return w.number;
  }
  // Reached when no listed name fits, so "50" gives 50. A minus sign gives a negative number,
  // which the caller drops just as it drops the -1 above.
  return read_number(value);
}

// What failure keys fail: each named from the instruments bound to it.
struct FailureName {
  // The number failure_name is asked for. Nothing checks these for order or duplicates; the first
  // entry with a key wins.
  uint32_t key;
  const char* name;
};
// Keys may have gaps, since the lookup compares values and does not index by them. Some keys cover
// a whole group of instruments, so their text names the group.
constexpr FailureName FAILURE_NAMES[] = {
    {2, "Engine and systems instruments and lamps"},
    {3, "Altimeter"},
    {6, "Airspeed indicator"},
    {8, "Attitude indicator"},
    {12, "Magnetic compass"},
    {18, "Turn coordinator"},
    {19, "Vertical speed indicator"},
    {20, "Electrically powered instruments (HSI, RMI, radio altimeter, clock, engine dials)"},
    {21, "Marker beacon lamps and DME readouts"},
};

}  // namespace

// The span views the constant table itself, which lives as long as the program, so callers may
// keep it and own nothing.
std::span<const RowText> row_texts() { return ROW_TEXTS; }

// Linear search for an exact pair of gauge and row: ("HSI", 6) gives "Course knob: turn left",
// while ("HSI", 5) gives an empty string. It does not look at parent rows itself; area_tooltip
// asks again with the parent's row, and falls back to help_text when both answers are empty.
std::string row_text(std::string_view gauge, int row) {
  for (const RowText& r : ROW_TEXTS) {
    // The row number is compared first because it is cheaper. The gauge is a string_view, so the
    // characters are compared, not the pointers, and case counts.
    if (r.row == row && gauge == r.gauge) return r.text;
  }
  return {};
}

std::vector<WindowButtonAction> window_button_actions(std::string_view parameters) {
  // Applies to a truly empty string only. One that holds just a comment goes on to the scan, finds
  // no keys and gives an empty list.
  if (parameters.empty()) return {{'t', 0}};
  // Keys count only before the first comment character. A click opens, then closes, then
  // toggles every window its keys name, in that order.
  const std::string_view keys = parameters.substr(0, parameters.find_first_of("/#'"));
  std::vector<WindowButtonAction> actions;
  // The outer loop over the keys sets the order, whatever the order in the string: "t50c75o10"
  // gives open 10, close 75, toggle 50. Within one key, windows keep the order in which they are
  // written.
  for (const char key : {'o', 'c', 't'}) {
    for (std::size_t at = keys.find(key); at != std::string_view::npos; at = keys.find(key, at + 1)) {
      // The value runs to the end of the keys, not to the next key, which is why window_number
      // must tolerate trailing text. With the key in last place, at + 1 equals the length, which
      // substr accepts and answers with an empty view.
      const int32_t number = window_number(keys.substr(at + 1));
      // Zero is a real window, the main panel, so only negative numbers are dropped.
      if (number >= 0) actions.push_back({key, number});
    }
  }
  return actions;
}

// Puts the list from window_button_actions into words, so the tooltip follows the same order as
// the click. An empty result makes control_tooltip use the row's own text or its help id instead.
std::string window_button_text(std::string_view parameters,
                               const std::function<std::string(int32_t)>& window_title) {
  // Calls window_title once per action. It captures by reference, which is fine because the lambda
  // does not outlive this call.
  auto name = [&](int32_t number) {
    const std::string title = window_title(number);
    return title.empty() ? "window " + std::to_string(number) : title;
  };
  std::string text;
  for (const WindowButtonAction& a : window_button_actions(parameters)) {
    // The last choice needs no test of its own: window_button_actions yields only o, c and t.
    const char* verb = a.key == 'o' ? "open" : a.key == 'c' ? "close" : "show / hide";
    text += text.empty() ? "" : ", ";
    text += verb;
    text += " " + name(a.window);
  }
  // Only the first verb gets a capital. "o225c75" gives "Open GPS, close Compass" when the windows
  // carry those titles.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string failure_name(uint32_t key) {
  for (const FailureName& f : FAILURE_NAMES) {
    if (f.key == key) return f.name;
  }
  // An unlisted key still gets a usable name: 5 gives "Failure key 5".
  return "Failure key " + std::to_string(key);
}

std::string help_text(uint32_t help_id) {
  // Must come before the search, since 0 is not in the table and would otherwise show as "Help
  // 0x0000".
  if (help_id == 0) return {};
  for (const HelpText& h : HELP_TEXTS) {
    if (h.id == help_id) return h.text;
  }
  // The longest result is "Help 0x" with eight hex digits, 15 characters and the terminator, so 24
  // bytes are enough. Short ids are padded to four digits: 0x12 gives "Help 0x0012".
  char text[24];
  std::snprintf(text, sizeof text, "Help 0x%04x", help_id);
  return text;
}

}  // namespace serve
