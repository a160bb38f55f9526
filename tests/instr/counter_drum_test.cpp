// counter_drum_test.cpp — counter_drum: where one digit drum of a counter stands.
//
// Each case gives the value, the turn of the drum (the end of its y range) and the roll band,
// and what the drum reads under its window: the digit it rests on, or a reading between two
// digits while it rolls. The drum's position is the turn minus that reading, since the strips
// carry their digits from the top down in falling order.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "frame/counter.h"

namespace {

struct DrumCase {
  const char* name;
  double value;
  double turn;
  double roll_band;
  double reads;  // turn − position
};

void PrintTo(const DrumCase& c, std::ostream* out) { *out << c.name; }

const DrumCase drum_cases[] = {
    // name                               value     turn    band  reads
    // The lowest drum of a counter: its digit step equals its band, so it follows the value.
    {"baro_units_whole", 1013.0, 10, 1, 3},
    {"baro_units_half_past_3", 1013.5, 10, 1, 3.5},
    {"baro_units_at_0", 1010.0, 10, 1, 0},
    {"alt_tens_995", 995.0, 100, 10, 95},
    {"alt_tens_1000", 1000.0, 100, 10, 0},
    {"alt_tens_many_turns", 12345.0, 100, 10, 45},
    // Higher drums rest on their digit until the last band before the next one.
    {"alt_hundreds_resting", 950.0, 1000, 10, 900},
    {"alt_hundreds_band_edge_rests", 990.0, 1000, 10, 900},
    {"alt_hundreds_rolling", 990.5, 1000, 10, 905},
    {"alt_hundreds_995_halfway", 995.0, 1000, 10, 950},
    {"alt_hundreds_1000_on_0", 1000.0, 1000, 10, 0},
    {"alt_thousands_995_halfway", 995.0, 10000, 10, 500},
    {"alt_thousands_1000_on_1", 1000.0, 10000, 10, 1000},
    {"alt_ten_thousands_995_on_0", 995.0, 100000, 10, 0},
    {"alt_ten_thousands_99995", 99995.0, 100000, 10, 95000},
    {"baro_tens_1013_5_on_1", 1013.5, 100, 1, 10},
    {"baro_tens_1019_5_halfway", 1019.5, 100, 1, 15},
    {"baro_hundreds_1013_5_on_0", 1013.5, 1000, 1, 0},
    {"baro_thousands_1013_5_on_1", 1013.5, 10000, 1, 1000},
    {"baro_thousands_999_5_halfway", 999.5, 10000, 1, 500},
    // Below zero every drum counts modulo its turn: −50 ft reads 9 9 9 50.
    {"alt_tens_minus_50", -50.0, 100, 10, 50},
    {"alt_hundreds_minus_50", -50.0, 1000, 10, 900},
    {"alt_thousands_minus_50", -50.0, 10000, 10, 9000},
    {"alt_ten_thousands_minus_50", -50.0, 100000, 10, 90000},
    {"alt_hundreds_minus_5_rolling", -5.0, 1000, 10, 950},
};

class CounterDrum : public testing::TestWithParam<DrumCase> {};

TEST_P(CounterDrum, Reads) {
  const DrumCase& c = GetParam();
  EXPECT_DOUBLE_EQ(counter_drum(c.value, c.turn, c.roll_band), c.turn - c.reads);
}

INSTANTIATE_TEST_SUITE_P(Cases, CounterDrum, testing::ValuesIn(drum_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Stepping the altitude up through two turns of the thousands drum, every drum of the counter
// moves smoothly: between updates its reading changes by no more than the value did (the roll
// of a higher drum spreads one digit over its band), except where a drum passes 0 again.
TEST(CounterDrumSweep, DrumsNeverJump) {
  struct Drum {
    double turn;
    double band;
  };
  const Drum drums[] = {{100, 10}, {1000, 10}, {10000, 10}, {100000, 10}, {10, 1}, {100, 1}};
  const double step = 0.25;
  for (const Drum& drum : drums) {
    double last = drum.turn - counter_drum(-2000.0, drum.turn, drum.band);
    for (double v = -2000.0 + step; v <= 20000.0; v += step) {
      const double reads = drum.turn - counter_drum(v, drum.turn, drum.band);
      const double moved = reads - last;
      const double max_move = step * std::fmax(1.0, 0.1 * drum.turn / drum.band);
      const bool wrapped = moved < -0.5 * drum.turn;
      if (!wrapped) {
        ASSERT_GE(moved, 0.0) << "turn " << drum.turn << " at " << v;
        ASSERT_LE(moved, max_move + 1e-9) << "turn " << drum.turn << " at " << v;
      }
      last = reads;
    }
  }
}

}  // namespace
