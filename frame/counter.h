// counter.h — the digit drums of a mechanical counter.
//
// A counter is a row of drums, one per digit place, each a strip of digits that a Moving
// element slides behind a window. The lowest drum of a counter turns continuously with the
// value; every higher drum rests on its digit and rolls on to the next one only while the
// value is within a roll band of reaching it, the way the carry of a mechanical counter turns
// the next wheel. The altimeter's altitude and barometric counters and the fuel-used counter
// are built on this.
#pragma once

// Position of one drum for `value`, in the units of the element's y range (0 to `turn`).
//
//   turn       the value that one full turn of the drum covers: 10 for the units place of a
//              decimal counter, 100 for the tens place, and so on (> 0)
//   roll_band  how far before its next digit the drum starts to roll (> 0); equal to a tenth
//              of `turn` on the lowest drum, so that drum turns continuously
//
// The result runs from `turn` down to 0 across one turn, since the strips carry their digits
// in falling order from top to bottom. The value is taken modulo the turn, so a negative value
// reads as its complement (−50 ft shows 9 9 9 50 on the altitude counter).
double counter_drum(double value, double turn, double roll_band);
