// autopilot.cpp — the autopilot's own logic: the manual roll and pitch channels, the
// flight-director pitch coupling, the mode monitor, the standby sequence and the latches.
//
// Reads and sends happen in exactly the order written here: the simulator sees each event when
// it is sent, and a step that reads a variable after sending an event may read a changed value.
// No step keeps a simulator value from one update to the next except ap_monitor_last.
//
// Contents
//   1. Reading a variable, the value tests, event parameters
//   2. Module variables
//   3. Monitor
//   4. Approach predicate and flight-director pitch coupling
//   5. Roll channel
//   6. Pitch channel
//   7. Engage steps
//   8. Standby sequence and latches
//   9. The update, from the gauge callback of "Autopilot_Lights"
#include "instr/autopilot.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "frame/host_services.h"

// ================================================================================================
// 1. Reading a variable, the value tests, event parameters
// ================================================================================================

SimVar ap_read(uint32_t token) {
  SimVar var{};
  var.token = token;
  host_read_var(&var);
  return var;
}

namespace {

uint64_t value_bits(const SimVar& var) {
  uint64_t bits;
  std::memcpy(&bits, &var.value, sizeof bits);
  return bits;
}

constexpr uint64_t ONE_BITS = 0x3ff0000000000000;           // 1.0
constexpr uint64_t SIGN_BIT = 0x8000000000000000;
constexpr uint64_t POSITIVE_INFINITY_BITS = 0x7ff0000000000000;

}  // namespace

// The tests read the bits, not the processor's comparison: a 32-bit integer in the low half is
// a denormal as a double, and a process running with denormals-are-zero (a host may set it for
// its own speed) would compare it as 0.0. On the bits, every mode reads the same whatever the
// floating-point mode.
bool ap_is_one(const SimVar& var) { return value_bits(var) == ONE_BITS; }

// Greater than 0.0: the sign bit clear, not +0.0, and not a NaN (exponent all ones with a
// fraction); +infinity and every positive denormal are on.
bool ap_is_on(const SimVar& var) {
  const uint64_t bits = value_bits(var);
  return bits != 0 && bits <= POSITIVE_INFINITY_BITS;
}

// Equal to 0.0: +0.0 or −0.0. A NaN is unequal to everything, so it is non-zero.
bool ap_is_zero(const SimVar& var) { return (value_bits(var) & ~SIGN_BIT) == 0; }
bool ap_is_nonzero(const SimVar& var) { return !ap_is_zero(var); }

uint32_t ap_parameter(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return static_cast<uint32_t>(INT32_MAX);
  if (value <= -2147483648.0) return static_cast<uint32_t>(INT32_MIN);
  return static_cast<uint32_t>(static_cast<int32_t>(value));
}

namespace {

void send(uint32_t event) { host_send_event(event, 0); }
void send(uint32_t event, double parameter) { host_send_event(event, ap_parameter(parameter)); }

double limited(double value, double limit) {
  if (value > limit) return limit;
  if (value < -limit) return -limit;
  return value;
}

}  // namespace

// ================================================================================================
// 2. Module variables
// ================================================================================================

double ap_roll_command = 0.0;
double ap_pitch_bias = 0.0;
double ap_pitch_wheel_pos = 0.0;
int32_t ap_pitch_engaged = 0;
int32_t ap_roll_engaged = 0;
double ap_pitch_sum = 0.0;
double ap_roll_sum = 0.0;
double ap_pitch_gain = -1.2;
double ap_trim_gain = 2.0;
double ap_roll_gain = -3.0;
double ap_roll_sum_gain = 0.0;
double ap_monitor_last = 0.0;
int32_t sby_countdown = 0;
int32_t sby_active = 0;
int32_t fd_gs_latch = 0;
int32_t fd_gs_ext_latch = 0;

// Degrees per radian, for the trim angle of variable 783.
constexpr double DEG_PER_RAD = 57.29577951308232;

// Full-scale parameter of the control events, and the angles it stands for.
constexpr double CONTROL_FULL_SCALE = 16384.0;
constexpr double PITCH_FULL_SCALE_DEG = 20.0;
constexpr double ROLL_FULL_SCALE_DEG = 30.0;
constexpr double TRIM_STEPS = 18.0;  // the trim integrator's divisor

// ================================================================================================
// 3. Monitor
//
// While the A/P is engaged (and variable 60 is not 1): every update on which variable 322 is
// at or above 16000 releases all eight modes; when it falls below its last reading and is at or
// below 100, 0x1010c and then 0x10119.
// ================================================================================================

constexpr double MONITOR_RELEASE_AT = 16000.0;
constexpr double MONITOR_LOW_AT = 100.0;

constexpr uint32_t MONITOR_RELEASES[] = {
    EVENT_RELEASE_15, EVENT_RELEASE_17, EVENT_RELEASE_19, EVENT_RELEASE_1A,
    EVENT_RELEASE_1B, EVENT_RELEASE_14, EVENT_RELEASE_18, EVENT_RELEASE_16,
};

void ap_monitor() {
  if (ap_is_one(ap_read(VAR_MONITOR_OFF))) return;
  if (ap_is_zero(ap_read(VAR_AP_ENGAGED))) return;
  const double v = ap_read(VAR_MONITORED).value.real;
  if (v >= MONITOR_RELEASE_AT) {
    for (uint32_t event : MONITOR_RELEASES) send(event);
  }
  if (v < ap_monitor_last && v <= MONITOR_LOW_AT) {
    send(EVENT_MONITOR_LOW);
    send(EVENT_RELEASE_19);
  }
  ap_monitor_last = v;
}

// ================================================================================================
// 4. Approach predicate and flight-director pitch coupling
// ================================================================================================

constexpr double APPROACH_DEVIATION_LIMIT = 18.0;

// 1 while GS and APP ARM are on, the approach deviation is within 18 and variable 44 is
// non-zero. All four variables are read first, in this order.
int32_t ap_approach_coupled() {
  const SimVar gs = ap_read(VAR_GS_MODE);
  const SimVar app_arm = ap_read(VAR_APP_ARM);
  const SimVar deviation = ap_read(VAR_APPROACH_DEVIATION);
  const SimVar valid = ap_read(VAR_APPROACH_VALID);
  if (ap_is_zero(app_arm)) return 0;
  if (ap_is_zero(gs)) return 0;
  if (std::fabs(deviation.value.real) > APPROACH_DEVIATION_LIMIT) return 0;
  if (ap_is_zero(valid)) return 0;
  return 1;
}

// While ALT, the approach or variable 119 holds the pitch, the elevator follows the flight
// director's pitch command. The difference is not limited.
void ap_fd_pitch_coupling() {
  if (ap_is_zero(ap_read(VAR_AP_ENGAGED))) return;
  const SimVar alt = ap_read(VAR_ALT_MODE);
  const SimVar alt_2 = ap_read(VAR_ALT_HOLD_2);
  // The predicate reads its variables only when ALT is not 1.
  const bool active = ap_is_one(alt) || ap_approach_coupled() == 1 || ap_is_one(alt_2);
  if (!active) return;
  const double command = ap_read(VAR_FD_PITCH_DEG).value.real;
  const double pitch = ap_read(VAR_PITCH_DEG).value.real;
  send(EVENT_PITCH_CONTROL, -ap_pitch_gain * (command - pitch) * CONTROL_FULL_SCALE /
                                PITCH_FULL_SCALE_DEG);
}

// ================================================================================================
// 5. Roll channel
//
// Flies the bank the turn knob commands: error = command + bank, limited to +-5 degrees. The
// simulator's A/P must be exactly 1 and no lateral mode (ROLL COUPLE, V/L, HDG, APP ARM, REV)
// exactly 1; the first update on which that fails disengages the channel.
// ================================================================================================

void ap_roll_channel() {
  const SimVar ap = ap_read(VAR_AP_ENGAGED);
  const SimVar roll_couple = ap_read(VAR_ROLL_COUPLE);
  const SimVar vl = ap_read(VAR_VL_MODE);
  const SimVar hdg = ap_read(VAR_HDG_MODE);
  const SimVar app_arm = ap_read(VAR_APP_ARM);
  const SimVar rev = ap_read(VAR_REV_MODE);
  const double bank = ap_read(VAR_BANK_DEG).value.real;

  const bool runs = ap_is_one(ap) && !ap_is_one(roll_couple) && !ap_is_one(vl) &&
                    !ap_is_one(hdg) && !ap_is_one(app_arm) && !ap_is_one(rev) &&
                    ap_roll_engaged != 0;
  if (!runs) {
    ap_roll_sum = 0.0;
    ap_roll_engaged = 0;
    return;  // the knob keeps its setting
  }

  ap_roll_command = limited(ap_roll_command, AP_ROLL_COMMAND_LIMIT_DEG);
  const double error = limited(ap_roll_command + bank, AP_ERROR_LIMIT_DEG);
  ap_roll_sum = ap_roll_sum + error;
  const double output = ap_roll_gain * (ap_roll_sum_gain * ap_roll_sum + error);
  send(EVENT_ROLL_CONTROL, output * CONTROL_FULL_SCALE / ROLL_FULL_SCALE_DEG);
}

// ================================================================================================
// 6. Pitch channel
//
// Holds the pitch the wheel sets: error = bias + pitch, limited to +-5 degrees, on the elevator
// and, integrated, on the trim. Runs while the A/P is exactly 1 and nothing else holds the
// pitch (PITCH COUPLE, ALT, the approach, variable 119); tested in this order, stopping at the
// first failure. While it does not run it follows the aircraft: the target is the present
// pitch and the integrator gives back the present trim angle.
// ================================================================================================

void ap_pitch_channel() {
  const SimVar ap = ap_read(VAR_AP_ENGAGED);
  const SimVar alt = ap_read(VAR_ALT_MODE);
  const SimVar pitch_couple = ap_read(VAR_PITCH_COUPLE);
  const SimVar alt_2 = ap_read(VAR_ALT_HOLD_2);
  const double trim_deg = ap_read(VAR_TRIM_RAD).value.real * DEG_PER_RAD;
  const double pitch = ap_read(VAR_PITCH_DEG).value.real;

  const bool runs = ap_is_one(ap) && !ap_is_one(pitch_couple) && !ap_is_one(alt) &&
                    ap_approach_coupled() == 0 && !ap_is_one(alt_2) && ap_pitch_engaged != 0;
  if (!runs) {
    ap_pitch_sum = TRIM_STEPS * trim_deg / ap_trim_gain;
    ap_pitch_bias = -pitch;
    ap_pitch_engaged = 0;
    return;
  }

  const double error = limited(ap_pitch_bias + pitch, AP_ERROR_LIMIT_DEG);
  ap_pitch_sum = ap_pitch_sum + error;
  send(EVENT_PITCH_CONTROL, ap_pitch_gain * error * CONTROL_FULL_SCALE / PITCH_FULL_SCALE_DEG);
  send(EVENT_PITCH_TRIM,
       ap_trim_gain * ap_pitch_sum * CONTROL_FULL_SCALE / PITCH_FULL_SCALE_DEG / TRIM_STEPS);
}

// ================================================================================================
// 7. Engage steps
//
// They do not look at the modes: they release the modes that would keep their channel off, and
// the next update decides whether the channel runs.
// ================================================================================================

void ap_engage_pitch() {
  ap_pitch_engaged = 1;
  send(EVENT_RELEASE_14);
  send(EVENT_RELEASE_18);
  if (ap_approach_coupled() == 1) send(EVENT_RELEASE_16);
}

void ap_engage_roll() {
  ap_roll_engaged = 1;
  send(EVENT_RELEASE_17);
  send(EVENT_RELEASE_1B);
  send(EVENT_RELEASE_16);
  send(EVENT_RELEASE_19);
  send(EVENT_RELEASE_1A);
}

// ================================================================================================
// 8. Standby sequence and latches
//
// For 18 calls after the SBY button, the standby step switches off every mode it reads on, by
// sending the mode's own button event, and clears the GS and GS EXT latches. It reads all the
// modes first, in the order of this table, and sends in the same order; the latches are cleared
// after ALT and APP ARM.
// ================================================================================================

namespace {

struct StandbyMode {
  uint32_t token;
  uint32_t event;
};

}  // namespace

constexpr StandbyMode STANDBY_MODES[] = {
    {VAR_ALT_MODE, EVENT_ALT},
    {VAR_APP_ARM, EVENT_APP_ARM},
    // the latches are cleared here
    {VAR_HDG_MODE, EVENT_HDG},
    {VAR_IAS_MODE, EVENT_IAS},
    {VAR_REV_MODE, EVENT_REV},
    {VAR_VL_MODE, EVENT_VL},
    {VAR_GO_AROUND, EVENT_GO_AROUND},
    {VAR_AP_ENGAGED, EVENT_AP_ENGAGE},
    {VAR_YD_ENGAGED, EVENT_YD_ENGAGE},
    {VAR_ROLL_COUPLE, EVENT_ROLL_COUPLE},
    {VAR_PITCH_COUPLE, EVENT_PITCH_COUPLE},
};
constexpr std::size_t STANDBY_MODE_COUNT = std::size(STANDBY_MODES);
constexpr std::size_t STANDBY_LATCHES_AFTER = 2;

bool sby_step() {
  SimVar modes[STANDBY_MODE_COUNT];
  for (std::size_t i = 0; i < STANDBY_MODE_COUNT; ++i) modes[i] = ap_read(STANDBY_MODES[i].token);

  if (sby_countdown > 0) {
    sby_active = 1;
    sby_countdown = sby_countdown - 1;
  } else {
    sby_active = 0;
  }
  if (sby_active == 0) return false;

  for (std::size_t i = 0; i < STANDBY_MODE_COUNT; ++i) {
    if (i == STANDBY_LATCHES_AFTER) {
      fd_gs_latch = 0;
      fd_gs_ext_latch = 0;
    }
    if (ap_is_on(modes[i])) send(STANDBY_MODES[i].event);
  }
  return true;
}

// Push on, push off: 0 becomes 1, anything else 0.
void fd_latch_flip(int32_t& latch) { latch = latch == 0 ? 1 : 0; }

// ================================================================================================
// 9. The update
// ================================================================================================

void GAUGE_CALL autopilot_lights_cb(GaugeHeader*, uint32_t code, uintptr_t) {
  if (code != NOTIFY_UPDATE) return;
  ap_monitor();
  ap_fd_pitch_coupling();
  ap_roll_channel();
  ap_pitch_channel();
}
