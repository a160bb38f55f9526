// clock_dme_test.cpp — "Clock", "Timer", "Orvik_DME_1" and "Orvik_DME_2" as the stand-in host
// shows them, and every text window of Orvik_Instr kept inside the host's buffer.
#include <cmath>
#include <limits>
#include <string>

#include "tests/instr/instr_test.h"

namespace {

using namespace instr_test;

constexpr uint32_t EVENT_HOUR = 0x101fc;
constexpr uint32_t EVENT_MINUTE = 0x101fd;

// Clock tree: face, window, hour, minute, second hands, bezel.
enum : std::size_t { CLOCK_FACE, CLOCK_WINDOW, CLOCK_HOUR, CLOCK_MINUTE, CLOCK_SECOND,
                     CLOCK_BEZEL, CLOCK_ELEMENTS };
// Timer tree: face, bezel ring, hour, minute, subdial, sweep hands, case.
enum : std::size_t { TIMER_FACE, TIMER_RING, TIMER_HOUR, TIMER_MINUTE, TIMER_SUBDIAL,
                     TIMER_SWEEP, TIMER_CASE, TIMER_ELEMENTS };

// Points inside the Timer's mouse areas.
constexpr Point TIMER_KNOB_UP = {150, 380}, TIMER_KNOB_DOWN = {110, 380},
                TIMER_START_STOP = {130, 320}, TIMER_RESET = {210, 330},
                TIMER_BEZEL_UP = {30, 170}, TIMER_BEZEL_DOWN = {230, 170};

struct ClockSetCase {
  const char* name;
  const char* gauge;
  double time_of_day_s;
  bool up;
  bool repeat;
  uint32_t hour, minute;
};

const ClockSetCase clock_set_cases[] = {
    // name                         gauge    time (s)         up     repeat hour min
    {"up_across_midnight", "Clock", 86370, true, false, 0, 0},
    {"down_repeat_across_midnight", "Clock", 20, false, true, 23, 56},
    {"up_repeat_noon", "Clock", 43200, true, true, 12, 4},
    {"down_keeps_no_seconds", "Clock", 43259, false, false, 11, 59},
    {"timer_knob_up", "Timer", 3599, true, false, 1, 0},
    {"timer_knob_down_repeat", "Timer", 3600, false, true, 0, 56},
    {"fraction_truncated", "Clock", 59.9, true, false, 0, 1},
    {"near_the_32_bit_limit", "Clock", 2147483647.0, true, false, 3, 15},
};

class ClockSetting : public Instr, public testing::WithParamInterface<ClockSetCase> {};

// The knob reads the time of day and sends the hour, then the minute, of the time one minute
// (four while held) later or earlier; the seconds are not sent.
TEST_P(ClockSetting, SendsHourThenMinute) {
  const ClockSetCase& c = GetParam();
  host::Gauge& gauge = install(c.gauge);
  panel.vars().set(557, c.time_of_day_s);
  const bool clock = std::string(c.gauge) == "Clock";
  const Point at = clock ? (c.up ? Point{50, 230} : Point{20, 230})
                         : (c.up ? TIMER_KNOB_UP : TIMER_KNOB_DOWN);
  const host::MouseResult hit = panel.mouse(gauge, static_cast<int32_t>(at.x),
                                            static_cast<int32_t>(at.y),
                                            MOUSE_CLICK | (c.repeat ? uint32_t{MOUSE_REPEAT} : 0u));
  ASSERT_TRUE(hit.handler_called);
  const std::vector<host::SentEvent> want = {{EVENT_HOUR, c.hour}, {EVENT_MINUTE, c.minute}};
  EXPECT_EQ(panel.events(), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockSetting, testing::ValuesIn(clock_set_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The hands turn once per 12 hours, per hour and per minute.
TEST_F(Instr, ClockHandsShowTheTimeOfDay) {
  host::Gauge& clock = install("Clock");
  panel.vars().set(557, 3 * 3600 + 15 * 60 + 45);  // 03:15:45
  panel.update();
  ASSERT_EQ(clock.drawn().size(), CLOCK_ELEMENTS);
  const auto hand_deg = [&](std::size_t i) { return turn_deg(-90.0, drawn(clock, i).angle_deg); };
  EXPECT_NEAR(hand_deg(CLOCK_HOUR), (3 + 15.75 / 60) * 30.0, 1e-9);
  EXPECT_NEAR(hand_deg(CLOCK_MINUTE), (15.75) * 6.0, 1e-9);
  EXPECT_NEAR(hand_deg(CLOCK_SECOND), 45 * 6.0 - 360.0, 1e-9);
}

// Start at 100.0, stop at 161.7, start again at 300.0, read at 310.2: 71.9 s, shown as 71.
TEST_F(Instr, TimerCountsOnlyWhileRunning) {
  host::Gauge& timer = install("Timer");
  const auto press = [&](Point p) {
    panel.mouse(timer, static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
  };
  const auto at = [&](double sim_time_s) {
    panel.vars().set(604, sim_time_s);
    panel.update();
  };
  at(100.0);
  press(TIMER_START_STOP);
  at(130.0);
  EXPECT_EQ(drawn(timer, TIMER_SWEEP).value_x, 30.0);
  at(161.7);
  press(TIMER_START_STOP);
  at(300.0);
  EXPECT_EQ(drawn(timer, TIMER_SWEEP).value_x, 61.0) << "stopped: the pause is not counted";
  press(TIMER_START_STOP);
  at(310.2);
  ASSERT_EQ(timer.drawn().size(), TIMER_ELEMENTS);
  EXPECT_EQ(drawn(timer, TIMER_SWEEP).value_x, 71.0);
  EXPECT_EQ(drawn(timer, TIMER_SUBDIAL).value_x, 71.0) << "both hands, one elapsed time";

  // Reset while running: back to 0 and counting on from the next update.
  press(TIMER_RESET);
  at(310.7);
  EXPECT_EQ(drawn(timer, TIMER_SWEEP).value_x, 0.0);
  at(312.9);
  EXPECT_EQ(drawn(timer, TIMER_SWEEP).value_x, 2.0);
}

// The bezel turns 6° a click; the step's remainder keeps its sign, so clicks down from 0 go
// negative and sixty clicks either way come back to 0.
TEST_F(Instr, TimerBezelTurnsInSignedClicks) {
  host::Gauge& timer = install("Timer");
  const auto click = [&](Point p, int times) {
    for (int i = 0; i < times; ++i) {
      panel.mouse(timer, static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
    }
    panel.update();
    return drawn(timer, TIMER_RING).angle_deg;
  };
  EXPECT_EQ(click(TIMER_BEZEL_DOWN, 5), -30.0);
  EXPECT_EQ(click(TIMER_BEZEL_UP, 7), 12.0);
  EXPECT_EQ(click(TIMER_BEZEL_UP, 58), 0.0) << "60 clicks from 0";
  EXPECT_EQ(click(TIMER_BEZEL_DOWN, 59), -354.0);
  EXPECT_EQ(click(TIMER_BEZEL_DOWN, 1), 0.0);
}

// ------------------------------------------------------------------------------------------------
// Text windows
// ------------------------------------------------------------------------------------------------

struct TextCase {
  const char* name;
  const char* gauge;
  std::size_t element;
  uint32_t token;
  double value;
  const char* text;
};

const TextCase text_cases[] = {
    // name                        gauge          el  token value     text
    {"clock_118_5", "Clock", CLOCK_WINDOW, 336, 118.5, "118.50"},
    {"clock_5", "Clock", CLOCK_WINDOW, 336, 5, "  5.00"},
    {"clock_minus_5", "Clock", CLOCK_WINDOW, 336, -5, " -5.00"},
    {"clock_1000_cut", "Clock", CLOCK_WINDOW, 336, 1000, "1000.0"},
    {"clock_minus_118_5_cut", "Clock", CLOCK_WINDOW, 336, -118.5, "-118.5"},
    {"dme1_5_26", "Orvik_DME_1", 1, 372, 5.26, "5.3 "},
    {"dme1_0", "Orvik_DME_1", 1, 372, 0, "0.0 "},
    {"dme1_99_96_cut", "Orvik_DME_1", 1, 372, 99.96, "100."},
    {"dme1_100", "Orvik_DME_1", 1, 372, 100, "0100"},
    {"dme1_1234_4", "Orvik_DME_1", 1, 372, 1234.4, "1234"},
    {"dme1_12345_cut", "Orvik_DME_1", 1, 372, 12345, "1234"},
    {"dme1_none", "Orvik_DME_1", 1, 372, -1, "----"},
    {"dme2_5_26", "Orvik_DME_2", 1, 372, 5.26, "5.3 "},
    {"dme2_none", "Orvik_DME_2", 1, 372, -0.01, "----"},
};

class TextWindow : public Instr, public testing::WithParamInterface<TextCase> {};

TEST_P(TextWindow, ShowsItsText) {
  const TextCase& c = GetParam();
  host::Gauge& gauge = install(c.gauge);
  panel.vars().set(c.token, c.value);
  panel.update();
  EXPECT_EQ(drawn(gauge, c.element).text, c.text);
  EXPECT_EQ(buffer_text(gauge, c.element), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextWindow, testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the value, a window's callback writes at most its length and the NUL into the
// host's buffer of length + 1 bytes (the sanitizer build checks every byte).
TEST_F(Instr, EveryTextWindowStaysInsideItsBuffer) {
  struct Window {
    const char* gauge;
    std::size_t element;
    uint32_t token;
    std::size_t length;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {std::nan(""), -std::nan(""), inf, -inf, 1e300, -1e300,
                           -5.0, -1e9, 99.96, 2147483648.0, -0.0};
  for (const Window w : {Window{"Clock", CLOCK_WINDOW, 336, 6}, Window{"Orvik_DME_1", 1, 372, 4},
                         Window{"Orvik_DME_2", 1, 372, 4}}) {
    host::Gauge& gauge = install(w.gauge);
    for (const double v : values) {
      panel.vars().set(w.token, v);
      panel.update();
      const std::string text = buffer_text(gauge, w.element);
      EXPECT_LE(text.size(), w.length) << w.gauge << " " << v;
      EXPECT_FALSE(text.empty()) << w.gauge << " " << v;
    }
  }
}

// The selector knob follows variable 355 and its click asks the simulator to switch.
TEST_F(Instr, DmeSelectorFollowsTheSelection) {
  host::Gauge& dme = install("Orvik_DME_2");
  panel.vars().set_int(355, 1);
  panel.update();
  EXPECT_EQ(picture(dme, 2), 1090);
  panel.vars().set_int(355, 2);
  panel.update();
  EXPECT_EQ(picture(dme, 2), 1091);
  panel.mouse(dme, 85, 22);
  ASSERT_EQ(panel.events().size(), 1u);
  EXPECT_EQ(panel.events()[0].id, 0x102eeu);
}

}  // namespace
