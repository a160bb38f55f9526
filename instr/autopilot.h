// autopilot.h — the autopilot state and steps that the three autopilot gauges share.
//
// The simulator keeps the autopilot and flight-director modes (A/P ENGAGE, HDG, ALT ...); the
// panel shows them from simulator variables and switches them with simulator events. What the
// simulator does not model lives here, in module variables shared by every installed instance
// of "Autopilot_Lights", "Autopilot_FD_Selector" and "Manual_Autopilot":
//   - the manual roll channel (turn knob) and pitch channel (pitch wheel), which fly the
//     aircraft with control events on every update while engaged;
//   - the flight-director pitch coupling, which follows the flight director's pitch command;
//   - the monitor, which releases the modes when variable 322 runs high and re-levels when it
//     falls back to 100 or below;
//   - the SBY standby sequence and the GS and GS EXT push-on / push-off latches.
// The update steps run from the gauge callback of "Autopilot_Lights" only (autopilot_lights_cb),
// in the order monitor, coupling, roll channel, pitch channel; the engage steps from the
// "Manual_Autopilot" handlers; the standby step from the selector's SBY light.
//
// Contents
//   1. Simulator variables and events
//   2. Reading a variable and the four value tests
//   3. Module variables
//   4. Steps
#pragma once

#include <cstdint>

#include "frame/gauge.h"

// ================================================================================================
// 1. Simulator variables and events
// ================================================================================================

enum : uint32_t {
  VAR_APPROACH_DEVIATION = 41,  // |value| at most 18 for the approach to couple
  VAR_APPROACH_VALID = 44,      // non-zero for the approach to couple
  VAR_MONITOR_OFF = 60,         // 1: the monitor does nothing
  VAR_PITCH_DEG = 78,           // pitch attitude, degrees
  VAR_BANK_DEG = 80,            // bank attitude, degrees
  VAR_AP_ENGAGED = 103,         // A/P ENGAGE
  VAR_ROLL_COUPLE = 104,        // ROLL COUPLE
  VAR_VL_MODE = 105,            // V/L
  VAR_HDG_MODE = 106,           // HDG
  VAR_ALT_MODE = 108,           // ALT
  VAR_PITCH_COUPLE = 110,       // PITCH COUPLE
  VAR_GS_MODE = 111,            // GS (no selector button)
  VAR_APP_ARM = 112,            // APP ARM
  VAR_REV_MODE = 113,           // REV
  VAR_YD_ENGAGED = 114,         // Y/D ENGAGE
  VAR_IAS_MODE = 115,           // IAS
  VAR_ALT_HOLD_2 = 119,         // a further mode flag, treated like ALT (no selector button)
  VAR_GO_AROUND = 124,          // GO AROUND
  VAR_MONITORED = 322,          // watched by the monitor against 16000 and 100
  VAR_TRIM_RAD = 783,           // the angle the pitch-trim event sets, radians
  VAR_FD_PITCH_DEG = 793,       // flight-director pitch command, degrees

  // Inhibit variables: a light or lamp that names one is lit only while it reads exactly 0.0.
  VAR_INHIBIT_IAS = 274,
  VAR_INHIBIT_ALT = 275,
  VAR_INHIBIT_COUPLE = 276,
  VAR_INHIBIT_ENGAGE = 279,     // A/P and Y/D; on the selector, every light with a variable
  VAR_INHIBIT_HDG = 282,
  VAR_INHIBIT_NAV = 285,        // REV, V/L, APP ARM, GS
  VAR_INHIBIT_SR = 287,
};

// The selector buttons' events; the simulator toggles the mode on each, and the standby step
// sends the same event to switch a mode off.
enum : uint32_t {
  EVENT_AP_ENGAGE = 0x1002c,
  EVENT_ROLL_COUPLE = 0x100bf,
  EVENT_VL = 0x100c1,
  EVENT_HDG = 0x100bd,
  EVENT_ALT = 0x100be,
  EVENT_PITCH_COUPLE = 0x100ba,
  EVENT_APP_ARM = 0x100bc,
  EVENT_REV = 0x100c0,
  EVENT_YD_ENGAGE = 0x10101,
  EVENT_IAS = 0x10143,
  EVENT_GO_AROUND = 0x10145,
};

// Control and mode-release events.
enum : uint32_t {
  EVENT_PITCH_CONTROL = 0x100e2,  // pitch error x gain x 16384 / 20
  EVENT_PITCH_TRIM = 0x100aa,     // trim integrator x gain x 16384 / 20 / 18; 16384 = 20 degrees
  EVENT_ROLL_CONTROL = 0x100e3,   // bank error x gain x 16384 / 30
  EVENT_RELEASE_14 = 0x10114,     // the eight mode-release events, parameter 0
  EVENT_RELEASE_15 = 0x10115,
  EVENT_RELEASE_16 = 0x10116,
  EVENT_RELEASE_17 = 0x10117,
  EVENT_RELEASE_18 = 0x10118,
  EVENT_RELEASE_19 = 0x10119,
  EVENT_RELEASE_1A = 0x1011a,
  EVENT_RELEASE_1B = 0x1011b,
  EVENT_MONITOR_LOW = 0x1010c,    // sent by the monitor when variable 322 falls to 100 or below
};

// ================================================================================================
// 2. Reading a variable and the four value tests
//
// Every step reads each variable afresh into a record of its own: zeroed, token set, value
// filled by the host. The tests look at the record's whole 64-bit value, so a variable the host
// delivers as a 32-bit integer in the low half is on and non-zero exactly when the integer is
// non-zero, and never 1.
// ================================================================================================

SimVar ap_read(uint32_t token);

bool ap_is_one(const SimVar& var);      // exactly the 64 bits of 1.0 (0.5 and 2.0 are not 1)
bool ap_is_on(const SimVar& var);       // greater than 0.0
bool ap_is_zero(const SimVar& var);     // equal to 0.0
bool ap_is_nonzero(const SimVar& var);  // not equal to 0.0

// The parameter of an event computed from a real: truncated toward zero to a signed 32-bit
// value. A real beyond the 32-bit range gives the nearest end of the range, NaN gives 0.
uint32_t ap_parameter(double value);

// ================================================================================================
// 3. Module variables (one set per loaded module; see autopilot.cpp for their initial values)
// ================================================================================================

extern double ap_roll_command;     // commanded bank, degrees, kept in -27.5 .. 27.5
extern double ap_pitch_bias;       // minus the pitch target, degrees; error = pitch + bias
extern double ap_pitch_wheel_pos;  // pitch-wheel rotation, +-0.5 per click, unbounded
extern int32_t ap_pitch_engaged;   // manual pitch channel engaged
extern int32_t ap_roll_engaged;    // manual roll channel engaged
extern double ap_pitch_sum;        // pitch-trim integrator, seeded from variable 783
extern double ap_roll_sum;         // sum of bank errors
extern double ap_pitch_gain;       // -1.2
extern double ap_trim_gain;        // 2.0
extern double ap_roll_gain;        // -3.0
extern double ap_roll_sum_gain;    // 0.0: the bank-error sum does not reach the output
extern double ap_monitor_last;     // variable 322 at the end of the last complete monitor step
extern int32_t sby_countdown;      // standby updates left (signed)
extern int32_t sby_active;         // standby sequence running in this update
extern int32_t fd_gs_latch;        // the selector's GS button
extern int32_t fd_gs_ext_latch;    // the selector's GS EXT button

// What a legend or lamp icon returns: its lit picture, or nothing over the unlit face.
constexpr double AP_LIT = 0.0;
constexpr double AP_DARK = -1.0;

// Limits.
constexpr double AP_ROLL_COMMAND_LIMIT_DEG = 27.5;
constexpr double AP_ERROR_LIMIT_DEG = 5.0;
constexpr int32_t SBY_SEQUENCE_UPDATES = 18;

// ================================================================================================
// 4. Steps
// ================================================================================================

// Gauge callback of "Autopilot_Lights": on NOTIFY_UPDATE runs the monitor, the coupling, the
// roll channel and the pitch channel, in that order; every other notification does nothing.
void GAUGE_CALL autopilot_lights_cb(GaugeHeader* header, uint32_t code, uintptr_t extra);

void ap_monitor();
int32_t ap_approach_coupled();  // 1 or 0
void ap_fd_pitch_coupling();
void ap_roll_channel();
void ap_pitch_channel();
void ap_engage_pitch();
void ap_engage_roll();
bool sby_step();                // true: the standby sequence ran in this call (SBY lit)
void fd_latch_flip(int32_t& latch);
