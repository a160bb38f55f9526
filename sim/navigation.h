// navigation.h — the stand-in simulator's small scenery and what its radios receive.
//
// One airport on flat land at 420 ft: runway 27 (true course 270°, 1 800 m), its threshold the
// reference point (0, 0) of the model's east / north metres, with an ILS (localizer 110.30 MHz
// beyond the far end, glideslope 3° beside the touchdown zone 300 m past the threshold, a DME at
// the glideslope), outer, middle and inner markers on the approach from the east, a VOR with DME
// (113.90 MHz) north of the field and an NDB (350 kHz) at the outer marker. The scenery has no
// magnetic variation: headings and courses are the same in true and magnetic terms.
//
// Signs as the host's instruments read them: the course deviation is positive while the course
// lies left of the aircraft (the HSI's bar moves left, its scale is −36 pixels per dot); the
// glideslope deviation positive while the aircraft is above the glidepath (the pointer moves
// down); TO +1, FROM −1, neither 0.
#pragma once

#include <cmath>

namespace sim {

// An angle in degrees brought into −180 .. 180, or into 0 .. 360.
inline double wrap180(double deg) {
  double d = std::fmod(deg + 180.0, 360.0);
  if (d < 0) d += 360.0;
  return d - 180.0;
}
inline double wrap360(double deg) {
  const double d = std::fmod(deg, 360.0);
  return d < 0 ? d + 360.0 : d;
}

struct Radios {
  double nav1_mhz = 110.30;  // the HSI's receiver and DME 1: the ILS
  double nav2_mhz = 113.90;  // RMI needle 2 and DME 2: the VOR
  double adf_khz = 350.0;    // RMI's ADF needle: the NDB
};

// What the receivers give at one moment.
struct NavReadings {
  double deviation_dots = 0;   // 849: course deviation on the selected source, ±2.5
  bool lateral_valid = false;  // 851
  double glideslope_dots = 0;  // 850, ±2.5
  bool glideslope_valid = false;  // 852 and 44
  double to_from = 0;          // 853: +1 TO, −1 FROM, 0 neither (a localizer)
  double localizer_needle = 0; // 41: the localizer's deviation, ±127 at full scale
  bool localizer = false;      // nav 1 receives a localizer (for the approach mode)
  bool nav1_usable = false;    // 285 reads 0 while it is
  double desired_track_deg = 0;  // where the selected source leads: for the director's intercept
  bool vor1_bearing = false, vor2_bearing = false;
  double vor1_rel_deg = 0, vor2_rel_deg = 0;  // 550 and 59: bearing to the station off the nose
  bool adf_bearing = false;
  double adf_rel_deg = 90;     // 39
  double dme_nm[2] = {-1, -1}; // DME 1 and 2; negative with no station
  int marker = 0;              // 354: 0 none, 1 outer, 2 middle, 3 inner
  double radio_height_m = 0;   // 614
};

// What the receivers give at this position, with electrical power on the avionics or not.
// `course_deg` is the HSI's selected course, `gps` the navigation source switch.
NavReadings receive(double east_m, double north_m, double alt_m, double heading_deg,
                    double course_deg, bool gps, const Radios& radios, bool powered);

// The runway and its ILS, for presets and tests.
constexpr double RUNWAY_COURSE_DEG = 270.0;
constexpr double RUNWAY_LENGTH_M = 1800.0;
constexpr double GLIDESLOPE_DEG = 3.0;
constexpr double GLIDESLOPE_ANTENNA_M = 300.0;  // past the threshold, along the runway
constexpr double OUTER_MARKER_M = 8334.0;       // 4.5 NM before the threshold
constexpr double MIDDLE_MARKER_M = 1067.0;      // 3 500 ft
constexpr double INNER_MARKER_M = 300.0;

}  // namespace sim
