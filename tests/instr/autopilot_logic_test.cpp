// autopilot_logic_test.cpp — the autopilot's steps on their own, against a recording host.
//
// The autopilot logic is compiled into this test with the frame, and this test defines the
// module's ImportTable with a service table of its own: host_read_var answers from a table of
// 8-byte values and host_send_event records the event. Both go into one log, so each case
// states the exact order of reads and sends. The module variables are reachable here, which
// the gauges' tests through the stand-in host cannot set (a bank command of 30, an integrator).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <xmmintrin.h>

#include "frame/host_services.h"
#include "frame/module.h"
#include "instr/autopilot.h"

extern "C" {
// The record has C linkage and is the module's only way to the host here. Its services pointer is
// set in SetUp and cleared in TearDown, so the steps can only be called from inside a fixture
// case.
ImportTableRecord ImportTable = import_table();
}

namespace {

// ------------------------------------------------------------------------------------------------
// The recording host
// ------------------------------------------------------------------------------------------------

// One call into the host: a read of a token, or an event with its parameter (as signed).
struct Op {
  bool read;
  uint32_t id;
  int32_t parameter = 0;
  // The default comparison covers all three fields, so a read and an event with the same number
  // differ, and a wrong parameter fails the case as surely as a wrong order.
  bool operator==(const Op&) const = default;
};

// GoogleTest finds this by argument lookup and uses it in failure messages. The stream goes back
// to decimal before the parameter, since events are listed by hexadecimal id but signed decimal
// value.
void PrintTo(const Op& op, std::ostream* out) {
  if (op.read) {
    *out << "read " << op.id;
  } else {
    *out << "event 0x" << std::hex << op.id << std::dec << "(" << op.parameter << ")";
  }
}

Op r(uint32_t token) { return {true, token}; }
Op e(uint32_t id, int32_t parameter = 0) { return {false, id, parameter}; }

std::map<uint32_t, SimValue> host_values;
std::vector<Op> host_log;
int dirty_records = 0;  // reads of a record that was not zeroed but for its token

// The record is checked and the read logged before the lookup, so a token without a value still
// appears in the log. Such a token yields a zeroed value and a return of 0, which lets the cases
// leave out variables that should read as off.
uint32_t GAUGE_CALL test_read_var(SimVar* var) {
  SimVar clean{};
  clean.token = var->token;
  // Comparing the raw bytes catches leftovers in any field of the record, not only in the value.
  if (std::memcmp(&clean, var, sizeof clean) != 0) ++dirty_records;
  host_log.push_back(r(var->token));
  const auto it = host_values.find(var->token);
  std::memset(&var->value, 0, sizeof var->value);
  if (it != host_values.end()) var->value = it->second;
  return it != host_values.end();
}

uint32_t GAUGE_CALL test_send_event(uint32_t id, uint32_t parameter) {
  // The parameter arrives unsigned and is logged as signed: 0xFFFFECCD becomes -4915, the form the
  // expected lists use.
  host_log.push_back(e(id, static_cast<int32_t>(parameter)));
  return 1;
}

HostServiceTable test_services;

// The write replaces the double in place and creates the entry if the token has none yet.
void set(uint32_t token, double value) { host_values[token].real = value; }

// An integer variable: the 32-bit value in the low half, the high half 0.
void set_int(uint32_t token, int32_t value) {
  SimValue v;
  // A local union starts indeterminate and the integer covers only its low half, so the zeroing is
  // what makes the high half 0 and the 64-bit pattern predictable.
  std::memset(&v, 0, sizeof v);
  v.integer = value;
  host_values[token] = v;
}

// Module variables back to their load-time values.
void reset_module() {
  // These variables live as long as the process, so an integrator, latch or engaged flag left by
  // one case would change the next one's results. A new module variable needs a line here too.
  ap_roll_command = 0.0;
  ap_pitch_bias = 0.0;
  ap_pitch_wheel_pos = 0.0;
  ap_pitch_engaged = 0;
  ap_roll_engaged = 0;
  ap_pitch_sum = 0.0;
  ap_roll_sum = 0.0;
  ap_monitor_last = 0.0;
  sby_countdown = 0;
  sby_active = 0;
  fd_gs_latch = 0;
  fd_gs_ext_latch = 0;
}

// Each case starts with an empty host, an empty log and load-time module state, then sets
// variables and calls a step directly. The log is compared whole where read order matters, and
// through events() where only the sends do.
class AutopilotLogic : public testing::Test {
 protected:
  void SetUp() override {
    // Clearing the table first leaves the two slots filled below as the only services on offer.
    test_services = {};
    test_services.slot[SLOT_READ_VAR] = reinterpret_cast<HostService>(test_read_var);
    test_services.slot[SLOT_SEND_EVENT] = reinterpret_cast<HostService>(test_send_event);
    ImportTable.services = &test_services;
    host_values.clear();
    host_log.clear();
    dirty_records = 0;
    reset_module();
  }
  void TearDown() override {
    // Checked here so that every case tests the record rule without stating it. The count adds up
    // over all reads of the case, whatever happens to the log in between.
    EXPECT_EQ(dirty_records, 0) << "every read uses a record zeroed but for its token";
    ImportTable.services = nullptr;
  }

  // The events of the log, without the reads.
  static std::vector<Op> events() {
    std::vector<Op> out;
    for (const Op& op : host_log) {
      if (!op.read) out.push_back(op);
    }
    return out;
  }
  static void clear_log() { host_log.clear(); }
};

constexpr double DEG_PER_RAD = 57.29577951308232;

// The gauge callback's update: what a test calls "one update".
void update() { autopilot_lights_cb(nullptr, NOTIFY_UPDATE, 0); }

// A/P engaged exactly (1.0), every mode off.
void ap_on() { set(VAR_AP_ENGAGED, 1.0); }

// The approach predicate's four variables, all satisfied.
void approach_coupled() {
  set(VAR_GS_MODE, 1.0);
  set(VAR_APP_ARM, 1.0);
  set(VAR_APPROACH_DEVIATION, 0.0);
  set(VAR_APPROACH_VALID, 1.0);
}

// ------------------------------------------------------------------------------------------------
// The four value tests and event parameters
// ------------------------------------------------------------------------------------------------

struct ValueCase {
  const char* name;
  SimValue value;
  // Expected results of the tests for exactly 1, on and zero. The fourth, non-zero, has no column
  // because it must be the opposite of zero for each row.
  bool one, on, zero;
};

void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.name; }

SimValue real(double v) {
  SimValue s;
  s.real = v;
  return s;
}
SimValue integer(int32_t v) {
  SimValue s;
  std::memset(&s, 0, sizeof s);
  s.integer = v;
  return s;
}

// On means greater than zero, so negative values and NaN are neither on nor zero, yet count as
// non-zero. Integer 1 in the low half is the bit pattern of the smallest positive denormal: on,
// but not 1. Integer -1 with a zero high half is 0x00000000FFFFFFFF, also a positive denormal,
// hence on.
const ValueCase value_cases[] = {
    // name                 value                 is 1   is on  is zero
    {"one", real(1.0), true, true, false},
    {"half", real(0.5), false, true, false},
    {"two", real(2.0), false, true, false},
    {"just_above_one", real(std::nextafter(1.0, 2.0)), false, true, false},
    {"zero", real(0.0), false, false, true},
    {"minus_zero", real(-0.0), false, false, true},
    {"minus_one", real(-1.0), false, false, false},
    {"nan", real(std::numeric_limits<double>::quiet_NaN()), false, false, false},
    {"minus_nan", real(-std::numeric_limits<double>::quiet_NaN()), false, false, false},
    {"infinity", real(std::numeric_limits<double>::infinity()), false, true, false},
    {"minus_infinity", real(-std::numeric_limits<double>::infinity()), false, false, false},
    {"smallest_denormal", real(std::numeric_limits<double>::denorm_min()), false, true, false},
    {"minus_denormal", real(-std::numeric_limits<double>::denorm_min()), false, false, false},
    {"integer_one_is_not_one", integer(1), false, true, false},
    {"integer_minus_one_is_on", integer(-1), false, true, false},
    {"integer_zero", integer(0), false, false, true},
};

class ValueTests : public AutopilotLogic, public testing::WithParamInterface<ValueCase> {};

// The processor's denormals-are-zero and flush-to-zero modes, set for the life of the object
// (a host process may run with them on).
struct DenormalsAreZero {
  static constexpr unsigned DAZ = 0x0040, FTZ = 0x8000;
  // The default initialiser runs before the constructor body, so this holds the register as it was
  // before the two bits are added.
  unsigned saved = _mm_getcsr();
  DenormalsAreZero() { _mm_setcsr(saved | DAZ | FTZ); }
  ~DenormalsAreZero() { _mm_setcsr(saved); }
};

// With denormals read as zero, an ordinary double comparison would call the integer and denormal
// rows zero. Running each row in both modes requires the answer to depend on the stored bits
// instead.
TEST_P(ValueTests, OnTheWholeValueInEveryFloatingPointMode) {
  const ValueCase& c = GetParam();
  host_values[500] = c.value;
  for (const bool daz : {false, true}) {
    // The object lives to the end of the loop body, so the mode covers the read and all four
    // tests, and is undone before the next pass or case.
    std::optional<DenormalsAreZero> mode;
    if (daz) mode.emplace();
    const SimVar var = ap_read(500);
    EXPECT_EQ(ap_is_one(var), c.one) << (daz ? "denormals are zero" : "");
    EXPECT_EQ(ap_is_on(var), c.on) << (daz ? "denormals are zero" : "");
    EXPECT_EQ(ap_is_zero(var), c.zero) << (daz ? "denormals are zero" : "");
    EXPECT_EQ(ap_is_nonzero(var), !c.zero) << (daz ? "denormals are zero" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueTests, testing::ValuesIn(value_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Values beyond the range stop at its ends instead of wrapping, and NaN gives 0. The rows
// 2147483647.5 and -2147483648.9 sit just past the ends, where truncation and limiting must agree.
TEST_F(AutopilotLogic, ParametersTruncateTowardZeroWithinThe32BitRange) {
  const struct {
    double value;
    int32_t parameter;
  } cases[] = {
      {1.9, 1},
      {-1.9, -1},
      {-4915.2, -4915},
      {8192.0, 8192},
      {2147483647.5, INT32_MAX},
      {3e9, INT32_MAX},
      {-2147483648.9, INT32_MIN},
      {-1e300, INT32_MIN},
      {std::numeric_limits<double>::infinity(), INT32_MAX},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    // The cast back to signed lets negative rows compare directly: -4915.2 must give -4915, not
    // -4916 as rounding down would.
    EXPECT_EQ(static_cast<int32_t>(ap_parameter(c.value)), c.parameter) << c.value;
  }
}

// ------------------------------------------------------------------------------------------------
// Monitor
// ------------------------------------------------------------------------------------------------

const std::vector<Op> ALL_RELEASES = {e(0x10115), e(0x10117), e(0x10119), e(0x1011a),
                                      e(0x1011b), e(0x10114), e(0x10118), e(0x10116)};

// The lower edge is inclusive: 16000 sends all eight releases and 15999 none.
TEST_F(AutopilotLogic, MonitorReleasesAllModesOnEveryUpdateAtOrAbove16000) {
  set(VAR_AP_ENGAGED, 0.5);  // non-zero is enough for the monitor
  set(VAR_MONITORED, 16000.0);
  // Three rounds with the same reading show that the releases are repeated, not sent once when the
  // limit is crossed.
  for (int update = 0; update < 3; ++update) {
    clear_log();
    ap_monitor();
    // The three reads come before any release.
    std::vector<Op> want = {r(60), r(103), r(322)};
    want.insert(want.end(), ALL_RELEASES.begin(), ALL_RELEASES.end());
    EXPECT_EQ(host_log, want) << "update " << update;
  }
  set(VAR_MONITORED, 15999.0);
  clear_log();
  ap_monitor();
  EXPECT_TRUE(events().empty());
}

// Each row is one monitor step after the ones above it; ap_monitor_last starts at 120.
TEST_F(AutopilotLogic, MonitorLowPairAgainstTheLastReading) {
  // The pair goes out when the reading is at most 100 and below the last one. So 90 after 120
  // sends, a second 90 does not, 100 after 70 is a rise, and 101 after 150 is a fall that stays
  // above the limit.
  const struct {
    const char* step;
    double monitor_off;  // variable 60
    double ap;           // variable 103
    double v;            // variable 322
    bool sends_pair;
    // A step that stops early must leave the last reading alone: after the rows with 200 and 300
    // it is still 80, and 70 is then compared with 80.
    double last_after;
  } steps[] = {
      {"falls_from_120_to_90", 0, 1, 90, true, 90},
      {"stays_at_90", 0, 1, 90, false, 90},
      {"falls_to_80", 0, 1, 80, true, 80},
      {"monitor_off_keeps_last", 1, 1, 200, false, 80},
      {"ap_off_keeps_last", 0, 0, 300, false, 80},
      {"falls_to_70_against_80", 0, 1, 70, true, 70},
      {"rises_to_100", 0, 1, 100, false, 100},
      {"falls_to_99_5", 0, 1, 99.5, true, 99.5},
      {"rises_to_150", 0, 1, 150, false, 150},
      {"falls_to_101_above_the_limit", 0, 1, 101, false, 101},
      {"falls_to_exactly_100", 0, 1, 100, true, 100},
  };
  // From the load-time 0 the first reading of 90 would be a rise and send nothing.
  ap_monitor_last = 120.0;
  for (const auto& s : steps) {
    set(VAR_MONITOR_OFF, s.monitor_off);
    set(VAR_AP_ENGAGED, s.ap);
    set(VAR_MONITORED, s.v);
    clear_log();
    ap_monitor();
    const std::vector<Op> pair = {e(0x1010c), e(0x10119)};
    EXPECT_EQ(events(), s.sends_pair ? pair : std::vector<Op>{}) << s.step;
    EXPECT_EQ(ap_monitor_last, s.last_after) << s.step;
  }
}

TEST_F(AutopilotLogic, MonitorStopsAtVariable60ThenAtTheAp) {
  set(VAR_MONITOR_OFF, 1.0);
  set(VAR_AP_ENGAGED, 1.0);
  set(VAR_MONITORED, 20000.0);
  ap_monitor();
  // Variable 60 at exactly 1 ends the step before the A/P is even read, so the 20000 has no
  // effect.
  EXPECT_EQ(host_log, (std::vector<Op>{r(60)}));

  set(VAR_MONITOR_OFF, 0.5);  // not 1
  set(VAR_AP_ENGAGED, 0.0);
  clear_log();
  ap_monitor();
  // With 0.5 the step goes on to the A/P, and a zero there ends it before variable 322 is read.
  EXPECT_EQ(host_log, (std::vector<Op>{r(60), r(103)}));
}

// ------------------------------------------------------------------------------------------------
// Approach predicate and flight-director coupling
// ------------------------------------------------------------------------------------------------

TEST_F(AutopilotLogic, ApproachPredicateReadsAllFourThenTests) {
  // The three modes need only be non-zero, so 0.5 and -1 pass, and the deviation limit of 18
  // includes both ends.
  const struct {
    const char* name;
    double gs, app_arm, deviation, valid;
    int32_t coupled;
  } cases[] = {
      {"all_met", 1, 1, 0, 1, 1},
      {"halves_are_non_zero", 0.5, 0.5, 0, 0.5, 1},
      {"deviation_18", 1, 1, 18, 1, 1},
      {"deviation_minus_18", 1, 1, -18, 1, 1},
      {"deviation_above_18", 1, 1, 18.01, 1, 0},
      {"deviation_below_minus_18", 1, 1, -18.5, 1, 0},
      {"app_arm_off", 1, 0, 0, 1, 0},
      {"gs_off", 0, 1, 0, 1, 0},
      {"not_valid", 1, 1, 0, 0, 0},
      {"negative_modes_are_non_zero", -1, -1, 0, -1, 1},
  };
  for (const auto& c : cases) {
    set(VAR_GS_MODE, c.gs);
    set(VAR_APP_ARM, c.app_arm);
    set(VAR_APPROACH_DEVIATION, c.deviation);
    set(VAR_APPROACH_VALID, c.valid);
    clear_log();
    EXPECT_EQ(ap_approach_coupled(), c.coupled) << c.name;
    // The full list is expected for failing rows too: a zero in the first variable does not cut
    // the other three reads short.
    EXPECT_EQ(host_log, (std::vector<Op>{r(111), r(112), r(41), r(44)})) << c.name;
  }
}

// ALT and variable 119 count only at exactly 1, while the A/P need only be non-zero. Variable 119
// is read before the predicate but tested after it, so a 1 there does not spare the predicate's
// reads.
TEST_F(AutopilotLogic, CouplingFollowsTheFlightDirectorWhileAltApproachOr119Hold) {
  const std::vector<Op> predicate = {r(111), r(112), r(41), r(44)};
  const struct {
    const char* name;
    double ap, alt, alt_2;
    bool approach;
    bool predicate_read;
    bool sends;
  } cases[] = {
      {"alt_is_1_skips_the_predicate", 1, 1, 0, false, false, true},
      {"alt_half_then_approach", 1, 0.5, 0, true, true, true},
      {"variable_119", 1, 0, 1, false, true, true},
      {"ap_half_is_enough", 0.5, 1, 0, false, false, true},
      {"nothing_holds", 1, 0.5, 2, false, true, false},
  };
  for (const auto& c : cases) {
    // Without this the approach variables set by one row would stay satisfied in the rows after
    // it.
    host_values.clear();
    set(VAR_AP_ENGAGED, c.ap);
    set(VAR_ALT_MODE, c.alt);
    set(VAR_ALT_HOLD_2, c.alt_2);
    if (c.approach) approach_coupled();
    set(VAR_FD_PITCH_DEG, 4.0);
    set(VAR_PITCH_DEG, -26.0);  // a difference of 30 degrees, not limited
    clear_log();
    ap_fd_pitch_coupling();
    std::vector<Op> want = {r(103), r(108), r(119)};
    if (c.predicate_read) want.insert(want.end(), predicate.begin(), predicate.end());
    if (c.sends) {
      // The difference is flight-director pitch minus aircraft pitch, 4 - (-26) = 30, which gives
      // 29491.2 and truncates to 29491.
      want.insert(want.end(), {r(793), r(78), e(0x100e2, 29491)});  // 1.2 x 30 x 16384 / 20
    }
    EXPECT_EQ(host_log, want) << c.name;
  }

  host_values.clear();
  set(VAR_ALT_MODE, 1.0);
  clear_log();
  ap_fd_pitch_coupling();
  // With the A/P off the step ends after one read, although ALT alone would be enough to couple.
  EXPECT_EQ(host_log, (std::vector<Op>{r(103)})) << "A/P off";
}

// ------------------------------------------------------------------------------------------------
// Roll channel
// ------------------------------------------------------------------------------------------------

const std::vector<Op> ROLL_READS = {r(103), r(104), r(105), r(106), r(112), r(113), r(80)};

// The bank variable has the opposite sign to the command, so the error is their sum: 27.5 +
// (-27.5) = 0. An error of 20 is limited to 5 and gives -3 x 5 x 16384 / 30 = -8192.
TEST_F(AutopilotLogic, RollChannelFliesTheLimitedError) {
  const struct {
    const char* name;
    double command, bank;
    // The command is limited to 27.5 either way and written back, so the module variable itself
    // changes and not just the value used for the error.
    double command_after;
    int32_t parameter;
  } cases[] = {
      {"command_30_stored_as_27_5", 30, -27.5, 27.5, 0},
      {"command_minus_40", -40, 27.5, -27.5, 0},
      {"error_limited_to_5", 20, 0, 20, -8192},
      {"error_limited_to_minus_5", -20, 0, -20, 8192},
      {"small_error", 2, -1, 2, -1638},  // -3 x 1 x 16384 / 30 = -1638.4
      {"minus_small_error", 0, -0.5, 0, 819},
  };
  for (const auto& c : cases) {
    ap_on();
    // The channel does not engage itself, so each row sets the flag.
    ap_roll_engaged = 1;
    ap_roll_command = c.command;
    set(VAR_BANK_DEG, c.bank);
    clear_log();
    ap_roll_channel();
    std::vector<Op> want = ROLL_READS;
    want.push_back(e(0x100e3, c.parameter));
    EXPECT_EQ(host_log, want) << c.name;
    EXPECT_EQ(ap_roll_command, c.command_after) << c.name;
    EXPECT_EQ(ap_roll_engaged, 1) << c.name;
  }
}

// The error is 10 - 7 = 3 on each update, so the output stays at -3 x 3 x 16384 / 30 = -4915.2,
// truncated, while the sum climbs to 150. An output that used the sum would drift from the second
// update on.
TEST_F(AutopilotLogic, RollSumGrowsButDoesNotReachTheOutput) {
  ap_on();
  ap_roll_engaged = 1;
  ap_roll_command = 10.0;
  set(VAR_BANK_DEG, -7.0);
  for (int update = 1; update <= 50; ++update) {
    clear_log();
    ap_roll_channel();
    EXPECT_EQ(events(), (std::vector<Op>{e(0x100e3, -4915)})) << "update " << update;
    // Exact comparison works because small whole numbers add without rounding in a double.
    EXPECT_EQ(ap_roll_sum, 3.0 * update);
  }
}

// Here the A/P must be exactly 1, unlike in the monitor and the coupling, and a lateral mode
// inhibits only at exactly 1, so HDG at 0.5 lets the channel run.
TEST_F(AutopilotLogic, RollChannelDisengagesUnlessApIsOneAndNoLateralModeIsOne) {
  const struct {
    const char* name;
    // Token 0 marks a row that changes no variable.
    uint32_t token;
    double value;
    bool runs;
  } cases[] = {
      {"all_clear", 0, 0, true},
      {"ap_half", VAR_AP_ENGAGED, 0.5, false},
      {"ap_two", VAR_AP_ENGAGED, 2.0, false},
      {"roll_couple", VAR_ROLL_COUPLE, 1, false},
      {"vl", VAR_VL_MODE, 1, false},
      {"hdg", VAR_HDG_MODE, 1, false},
      {"app_arm", VAR_APP_ARM, 1, false},
      {"rev", VAR_REV_MODE, 1, false},
      {"hdg_half_does_not_inhibit", VAR_HDG_MODE, 0.5, true},
      {"alt_is_not_lateral", VAR_ALT_MODE, 1, true},
  };
  for (const auto& c : cases) {
    host_values.clear();
    ap_on();
    if (c.token != 0) set(c.token, c.value);
    ap_roll_engaged = 1;
    ap_roll_command = 12.0;
    ap_roll_sum = 40.0;
    clear_log();
    ap_roll_channel();
    EXPECT_EQ(ap_roll_engaged, c.runs ? 1 : 0) << c.name;
    EXPECT_EQ(events().size(), c.runs ? 1u : 0u) << c.name;
    // The bank reads as 0, so the error of 12 is limited to 5 and a running channel goes from 40
    // to 45. A disengaged one clears the sum, so no old error is carried into the next engagement.
    EXPECT_EQ(ap_roll_sum, c.runs ? 45.0 : 0.0) << c.name;
    EXPECT_EQ(ap_roll_command, 12.0) << c.name << ": the knob keeps its setting";
    // All seven variables are read before the first test, so even a row that fails at the A/P
    // shows the full list. Only the first seven entries are compared because a running channel
    // adds its event.
    EXPECT_EQ(std::vector<Op>(host_log.begin(), host_log.begin() + 7), ROLL_READS) << c.name;
  }
}

// A channel that lost a run condition stays off when the condition returns.
TEST_F(AutopilotLogic, RollChannelDoesNotReengageByItself) {
  // The first update finds no A/P value in the host, which reads as 0, and clears the flag. Only
  // an engage step sets it again.
  ap_roll_engaged = 1;
  update();  // A/P off
  ap_on();
  clear_log();
  update();
  EXPECT_EQ(ap_roll_engaged, 0);
  EXPECT_TRUE(events().empty());
}

// ------------------------------------------------------------------------------------------------
// Pitch channel
// ------------------------------------------------------------------------------------------------

const std::vector<Op> PITCH_READS = {r(103), r(108), r(110), r(119), r(783), r(78)};

// While disengaged the channel keeps its target on the aircraft: the bias becomes minus the pitch,
// so the error is zero at the moment of engagement.
TEST_F(AutopilotLogic, PitchChannelResynchronisesWhileDisengaged) {
  ap_on();
  set(VAR_TRIM_RAD, 0.05);
  set(VAR_PITCH_DEG, 4.5);
  ap_pitch_bias = 2.0;
  ap_pitch_sum = 100.0;
  ap_pitch_channel();
  std::vector<Op> want = PITCH_READS;
  want.insert(want.end(), {r(111), r(112), r(41), r(44)});
  EXPECT_EQ(host_log, want);
  EXPECT_EQ(ap_pitch_bias, -4.5);
  // This inverts the trim output, which is 2 x sum / 18 degrees. For 0.05 rad, or 2.865 degrees,
  // the sum is 25.78, and the output gives 2.865 back, so the trim does not jump on engaging.
  EXPECT_EQ(ap_pitch_sum, 18.0 * (0.05 * DEG_PER_RAD) / 2.0);
  EXPECT_EQ(ap_pitch_engaged, 0);
}

// The error is pitch plus bias, 10 - 3 = 7, limited to 5. That gives -1.2 x 5 x 16384 / 20 =
// -4915.2.
TEST_F(AutopilotLogic, PitchErrorLimitGivesMinus4915) {
  ap_on();
  set(VAR_TRIM_RAD, 0.0);
  set(VAR_PITCH_DEG, 10.0);
  ap_pitch_engaged = 1;
  ap_pitch_bias = -3.0;
  ap_pitch_sum = 0.0;
  ap_pitch_channel();
  std::vector<Op> want = PITCH_READS;
  want.insert(want.end(), {r(111), r(112), r(41), r(44)});
  // trim: 2 x 5 x 16384 / 20 / 18 = 455.1
  want.insert(want.end(), {e(0x100e2, -4915), e(0x100aa, 455)});
  EXPECT_EQ(host_log, want);
  // The limited error is added before the trim is worked out, which is why the trim is already 455
  // on the first update from a sum of 0.
  EXPECT_EQ(ap_pitch_sum, 5.0);
  EXPECT_EQ(ap_pitch_bias, -3.0);
}

// Resynchronised on one update and engaged on the next: the trim starts from the simulator's
// trim angle and moves by a ninth of a degree per degree of error.
TEST_F(AutopilotLogic, TrimStartsFromVariable783) {
  ap_on();
  const double trim_rad = 0.03;
  set(VAR_TRIM_RAD, trim_rad);
  set(VAR_PITCH_DEG, 2.0);
  ap_pitch_channel();  // bias -2, integrator from the trim angle
  // The flag and the new bias are set after the first call, because a disengaged call overwrites
  // the bias.
  ap_pitch_engaged = 1;
  ap_pitch_bias = -1.0;  // target 1 degree: error 1
  clear_log();
  ap_pitch_channel();
  const double d = trim_rad * DEG_PER_RAD;
  const std::vector<Op> sent = events();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], e(0x100e2, -983));  // -1.2 x 1 x 16384 / 20
  EXPECT_EQ(sent[1].id, 0x100aau);
  // The expression keeps the channel's scaling and truncation. With 0.03 rad, d is 1.719 degrees,
  // the sum is 15.47 + 1 = 16.47, and the parameter is 1499.
  EXPECT_EQ(sent[1].parameter, static_cast<int32_t>(2.0 * (18.0 * d / 2.0 + 1.0) * 16384 / 20 / 18));
  // The same result from the plain angle, d plus a ninth of a degree. The tolerance of 1 allows
  // for the truncation.
  EXPECT_NEAR(sent[1].parameter, (d + 1.0 / 9.0) * 16384 / 20, 1.0);
}

// The first six variables are read in any case, but the predicate's four only if the A/P, pitch
// couple and ALT tests pass. Variable 119 is tested last, so its row still shows the predicate's
// reads.
TEST_F(AutopilotLogic, PitchChannelConditionsInOrderStoppingAtTheFirstFailure) {
  const std::vector<Op> predicate = {r(111), r(112), r(41), r(44)};
  const struct {
    const char* name;
    uint32_t token;
    double value;
    bool approach;
    bool predicate_read;
    bool runs;
  } cases[] = {
      {"all_clear", 0, 0, false, true, true},
      {"ap_half", VAR_AP_ENGAGED, 0.5, false, false, false},
      {"pitch_couple", VAR_PITCH_COUPLE, 1, false, false, false},
      {"alt", VAR_ALT_MODE, 1, false, false, false},
      {"alt_half_does_not_inhibit", VAR_ALT_MODE, 0.5, false, true, true},
      {"approach", 0, 0, true, true, false},
      {"variable_119", VAR_ALT_HOLD_2, 1, false, true, false},
  };
  for (const auto& c : cases) {
    host_values.clear();
    ap_on();
    if (c.token != 0) set(c.token, c.value);
    if (c.approach) approach_coupled();
    set(VAR_PITCH_DEG, 1.0);
    ap_pitch_engaged = 1;
    ap_pitch_bias = -1.5;
    clear_log();
    ap_pitch_channel();
    std::vector<Op> want = PITCH_READS;
    if (c.predicate_read) want.insert(want.end(), predicate.begin(), predicate.end());
    // Only the leading entries are compared, since a running channel logs its two events after the
    // reads.
    EXPECT_EQ(std::vector<Op>(host_log.begin(), host_log.begin() + want.size()), want) << c.name;
    EXPECT_EQ(ap_pitch_engaged, c.runs ? 1 : 0) << c.name;
    EXPECT_EQ(events().size(), c.runs ? 2u : 0u) << c.name;
    // A failed condition resynchronises in the same call: the bias goes from -1.5 to minus the
    // pitch, -1.0. A running channel leaves its target alone.
    EXPECT_EQ(ap_pitch_bias, c.runs ? -1.5 : -1.0) << c.name;
  }
}

// ------------------------------------------------------------------------------------------------
// Engage steps and the whole update
// ------------------------------------------------------------------------------------------------

TEST_F(AutopilotLogic, EngageStepsSendTheirReleasesEveryTime) {
  // The two releases go out before the predicate is read. The third, 0x10116, follows only when
  // the approach is coupled.
  ap_engage_pitch();
  EXPECT_EQ(host_log,
            (std::vector<Op>{e(0x10114), e(0x10118), r(111), r(112), r(41), r(44)}));
  EXPECT_EQ(ap_pitch_engaged, 1);

  approach_coupled();
  clear_log();
  ap_engage_pitch();
  EXPECT_EQ(events(), (std::vector<Op>{e(0x10114), e(0x10118), e(0x10116)}));

  // The second call finds the channel already engaged and must still send all five releases.
  for (int call = 0; call < 2; ++call) {
    clear_log();
    ap_engage_roll();
    EXPECT_EQ(host_log, (std::vector<Op>{e(0x10117), e(0x1011b), e(0x10116), e(0x10119),
                                         e(0x1011a)}));
    EXPECT_EQ(ap_roll_engaged, 1);
  }
}

// The update runs monitor, coupling, roll channel, pitch channel, in that order.
TEST_F(AutopilotLogic, UpdateRunsTheFourStepsInOrder) {
  ap_on();
  set(VAR_MONITORED, 16000.0);
  set(VAR_ALT_MODE, 1.0);  // the coupling runs, the pitch channel stays off
  set(VAR_FD_PITCH_DEG, 1.0);
  ap_roll_engaged = 1;
  ap_roll_command = 1.0;
  update();
  std::vector<Op> want = {r(60), r(103), r(322)};
  want.insert(want.end(), ALL_RELEASES.begin(), ALL_RELEASES.end());
  // The coupling sends 1.2 x 1 x 16384 / 20 = 983.04, truncated. ALT at 1 is tested before the
  // approach, so no predicate reads appear.
  want.insert(want.end(), {r(103), r(108), r(119), r(793), r(78), e(0x100e2, 983)});
  want.insert(want.end(), ROLL_READS.begin(), ROLL_READS.end());
  want.push_back(e(0x100e3, -1638));
  // The log ends with these six reads: ALT stops the pitch channel before the predicate, and it
  // sends nothing.
  want.insert(want.end(), PITCH_READS.begin(), PITCH_READS.end());
  EXPECT_EQ(host_log, want);
}

// The monitor's first action is a read, so an empty log shows that no step was entered for these
// codes.
TEST_F(AutopilotLogic, OnlyTheUpdateNotificationRunsTheSteps) {
  ap_on();
  set(VAR_MONITORED, 16000.0);
  for (uint32_t code : {0u, 1u, uint32_t{NOTIFY_INSTALL}, 5u, 7u, uint32_t{NOTIFY_KILL},
                        uint32_t{NOTIFY_ATTACH}}) {
    autopilot_lights_cb(nullptr, code, 0);
  }
  EXPECT_TRUE(host_log.empty());
}

// A/P switched off with both channels engaged: both are off on the next update; the bank
// command stays, the pitch target follows the aircraft.
TEST_F(AutopilotLogic, ApOffDisengagesBothChannels) {
  ap_on();
  set(VAR_PITCH_DEG, 3.0);
  // The first update runs with both channels off and sets the bias to -3, so the pitch channel
  // then engages with no error.
  update();
  ap_pitch_engaged = 1;
  ap_roll_engaged = 1;
  ap_roll_command = 15.0;
  update();
  // The command of 15 against a bank of 0 is limited to 5, which proves that the roll channel ran
  // before the A/P goes off.
  EXPECT_EQ(ap_roll_sum, 5.0);

  set(VAR_AP_ENGAGED, 0.0);
  set(VAR_PITCH_DEG, 6.0);
  clear_log();
  update();
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(ap_pitch_engaged, 0);
  EXPECT_EQ(ap_roll_engaged, 0);
  EXPECT_EQ(ap_roll_sum, 0.0);
  EXPECT_EQ(ap_pitch_bias, -6.0);
  EXPECT_EQ(ap_roll_command, 15.0);
}

// ------------------------------------------------------------------------------------------------
// Standby sequence and latches
// ------------------------------------------------------------------------------------------------

const std::vector<Op> STANDBY_READS = {r(108), r(112), r(106), r(115), r(113), r(105),
                                       r(124), r(103), r(114), r(104), r(110)};

// Each lit call uses up one count and sends the events of the modes that are on. Later calls still
// make all eleven reads but send nothing and leave the count at 0.
TEST_F(AutopilotLogic, StandbyLitOnExactly18Calls) {
  set(VAR_ALT_MODE, 1.0);
  set(VAR_PITCH_COUPLE, 0.5);  // on
  sby_countdown = SBY_SEQUENCE_UPDATES;
  fd_gs_latch = 1;
  // A value other than 1 shows that the latch is set to 0 and not flipped.
  fd_gs_ext_latch = 7;
  int lit = 0;
  for (int call = 1; call <= 25; ++call) {
    clear_log();
    const bool shown = sby_step();
    lit += shown;
    EXPECT_EQ(shown, call <= 18) << "call " << call;
    EXPECT_EQ(sby_active, call <= 18 ? 1 : 0) << "call " << call;
    std::vector<Op> want = STANDBY_READS;
    // Pitch couple at 0.5 sends its event here because this step tests for on, whereas the
    // channels test for exactly 1.
    if (call <= 18) want.insert(want.end(), {e(0x100be), e(0x100ba)});
    EXPECT_EQ(host_log, want) << "call " << call;
    EXPECT_EQ(fd_gs_latch, 0);
    EXPECT_EQ(fd_gs_ext_latch, 0);
  }
  EXPECT_EQ(lit, 18);
  EXPECT_EQ(sby_countdown, 0);
}

TEST_F(AutopilotLogic, StandbySendsTheEventOfEveryModeOnInItsOrder) {
  // All eleven variables start on. The two calls below then replace one with a negative value,
  // which is off, and one with an integer, so ten events are expected.
  for (const Op& read : STANDBY_READS) set(read.id, 1.0);
  set(VAR_IAS_MODE, -1.0);  // off
  set_int(VAR_YD_ENGAGED, 3);  // an integer is on
  // A count of 1 is the smallest that still gives a lit call.
  sby_countdown = 1;
  sby_step();
  EXPECT_EQ(events(), (std::vector<Op>{e(0x100be), e(0x100bc), e(0x100bd), e(0x100c0),
                                       e(0x100c1), e(0x10145), e(0x1002c), e(0x10101),
                                       e(0x100bf), e(0x100ba)}));
}

// Read as unsigned, -5 would be a huge count and light the sequence. It must neither light nor
// count further down.
TEST_F(AutopilotLogic, StandbyCountdownIsSigned) {
  sby_countdown = -5;
  EXPECT_FALSE(sby_step());
  EXPECT_EQ(sby_countdown, -5);
  EXPECT_EQ(sby_active, 0);
}

// Any non-zero latch goes to 0, so 5 gives 0, where 1 - 5 would leave -4 and still count as set.
TEST_F(AutopilotLogic, LatchesFlip) {
  const struct {
    int32_t before, after;
  } cases[] = {{0, 1}, {1, 0}, {5, 0}, {-1, 0}};
  for (const auto& c : cases) {
    int32_t latch = c.before;
    fd_latch_flip(latch);
    EXPECT_EQ(latch, c.after) << c.before;
  }
}

}  // namespace
