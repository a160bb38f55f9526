// counter.cpp — counter_drum.
#include "frame/counter.h"

#include <cmath>

double counter_drum(double value, double turn, double roll_band) {
  // The value within one turn of the drum, 0 <= within < turn. The turn is taken as ten digit
  // steps of a tenth of it, which is `turn` itself for every counter in the panels.
  const double full_turn = 0.1 * turn * 10;
  const double within = value - std::floor(value / full_turn) * full_turn;

  // The digits either side of it.
  const double digit_step = 0.1 * turn;
  const double lo = std::floor(within / digit_step) * digit_step;
  const double hi = std::ceil(within / digit_step) * digit_step;

  // Within the roll band of the next digit the drum is on its way there; otherwise it rests.
  const double to_next = hi - within;
  const double drum = to_next < roll_band ? hi + (lo - hi) * to_next / roll_band : lo;

  return turn - drum;
}
