// navigation.cpp — the scenery's stations and what the receivers make of them.
#include "sim/navigation.h"

#include <algorithm>
#include <cmath>

#include "sim/aircraft.h"

namespace sim {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;
constexpr double M_PER_NM = 1852.0;
constexpr double FIELD_M = FIELD_ELEVATION_FT * 0.3048;

struct Station {
  const char* ident;
  double freq;          // MHz, or kHz for the NDB
  double east_m, north_m;
  double range_nm;
};

// The ILS of runway 27: the localizer beyond the far end, its DME at the glideslope.
constexpr Station LOCALIZER = {"IORV", 110.30, -RUNWAY_LENGTH_M - 300.0, 0.0, 25.0};
constexpr Station GLIDESLOPE = {"IORV", 110.30, -GLIDESLOPE_ANTENNA_M, 120.0, 10.0};
constexpr Station VOR = {"ORV", 113.90, -900.0, 3000.0, 60.0};
constexpr Station NDB = {"OR", 350.0, OUTER_MARKER_M, 0.0, 40.0};

constexpr double LOC_DOT_DEG = 1.25;   // full scale 2.5 dots: ±3.1°
constexpr double VOR_DOT_DEG = 5.0;    // ±12.5°
constexpr double GPS_DOT_NM = 0.3;
constexpr double GS_DOT_DEG = 0.35;
constexpr double FULL_SCALE_DOTS = 2.5;

// Bearing from (e0, n0) to (e1, n1), degrees clockwise from north.
double bearing_deg(double e0, double n0, double e1, double n1) {
  return wrap360(std::atan2(e1 - e0, n1 - n0) / DEG);
}
double distance_m(double e0, double n0, double e1, double n1) { return std::hypot(e1 - e0, n1 - n0); }
bool tuned(double freq, const Station& s) { return std::fabs(freq - s.freq) < 0.005; }
double clamp_dots(double d) { return std::clamp(d, -FULL_SCALE_DOTS, FULL_SCALE_DOTS); }

// Deviation from a VOR radial: positive while the course lies left; TO +1 or FROM −1.
void vor_deviation(double brg_from_station, double course, double& dots, double& to_from) {
  const double off = wrap180(brg_from_station - course);
  if (std::fabs(off) <= 90.0) {
    dots = clamp_dots(off / VOR_DOT_DEG);
    to_from = -1.0;
  } else {
    dots = clamp_dots(-wrap180(brg_from_station - course - 180.0) / VOR_DOT_DEG);
    to_from = 1.0;
  }
}

}  // namespace

NavReadings receive(double east_m, double north_m, double alt_m, double heading_deg,
                    double course_deg, bool gps, const Radios& radios, bool powered) {
  NavReadings r;
  r.radio_height_m = std::max(0.0, alt_m - FIELD_M);
  if (!powered) return r;
  const double height_m = alt_m - FIELD_M;

  // ---- Nav 1: the ILS, or the VOR if tuned to it --------------------------------------------
  const double loc_dist_m = distance_m(LOCALIZER.east_m, LOCALIZER.north_m, east_m, north_m);
  // Angle off the localizer's centreline as seen from its antenna (the approach lies east).
  const double loc_angle_deg = std::atan2(north_m - LOCALIZER.north_m, east_m - LOCALIZER.east_m) / DEG;
  const double vor_dist_m = distance_m(VOR.east_m, VOR.north_m, east_m, north_m);
  const double vor_from = bearing_deg(VOR.east_m, VOR.north_m, east_m, north_m);
  double nav1_dots = 0, nav1_to_from = 0;
  if (tuned(radios.nav1_mhz, LOCALIZER) && loc_dist_m < LOCALIZER.range_nm * M_PER_NM &&
      std::fabs(loc_angle_deg) < 35.0) {
    r.localizer = true;
    r.nav1_usable = true;
    // North of the centreline, flying the inbound course 270°, the course lies left.
    nav1_dots = clamp_dots(loc_angle_deg / LOC_DOT_DEG);
    r.localizer_needle = nav1_dots / FULL_SCALE_DOTS * 127.0;
    const double gs_dist_m = distance_m(GLIDESLOPE.east_m, 0.0, east_m, north_m);
    if (east_m > GLIDESLOPE.east_m && gs_dist_m < GLIDESLOPE.range_nm * M_PER_NM &&
        std::fabs(loc_angle_deg) < 8.0) {
      const double elevation_deg = std::atan2(height_m, gs_dist_m) / DEG;
      r.glideslope_valid = true;
      r.glideslope_dots = clamp_dots((elevation_deg - GLIDESLOPE_DEG) / GS_DOT_DEG);
    }
    r.dme_nm[0] = std::hypot(gs_dist_m, height_m) / M_PER_NM;
  } else if (tuned(radios.nav1_mhz, VOR) && vor_dist_m < VOR.range_nm * M_PER_NM) {
    r.nav1_usable = true;
    vor_deviation(vor_from, course_deg, nav1_dots, nav1_to_from);
    r.vor1_bearing = true;
    r.vor1_rel_deg = wrap360(wrap360(vor_from + 180.0) - heading_deg);
    r.dme_nm[0] = std::hypot(vor_dist_m, alt_m - FIELD_M) / M_PER_NM;
  }

  // ---- Nav 2: the VOR ------------------------------------------------------------------------
  if (tuned(radios.nav2_mhz, VOR) && vor_dist_m < VOR.range_nm * M_PER_NM) {
    r.vor2_bearing = true;
    r.vor2_rel_deg = wrap360(wrap360(vor_from + 180.0) - heading_deg);
    r.dme_nm[1] = std::hypot(vor_dist_m, alt_m - FIELD_M) / M_PER_NM;
  } else if (tuned(radios.nav2_mhz, LOCALIZER) && r.localizer) {
    r.dme_nm[1] = r.dme_nm[0];
  }

  // ---- ADF: the NDB --------------------------------------------------------------------------
  if (std::fabs(radios.adf_khz - NDB.freq) < 0.5 &&
      distance_m(NDB.east_m, NDB.north_m, east_m, north_m) < NDB.range_nm * M_PER_NM) {
    r.adf_bearing = true;
    r.adf_rel_deg = wrap360(bearing_deg(east_m, north_m, NDB.east_m, NDB.north_m) - heading_deg);
  }

  // ---- The selected source: nav 1 or the GPS (a track through the threshold on the course) --
  if (gps) {
    const double c = course_deg * DEG;
    // Right of the line facing the course is positive cross-track; the course then lies left.
    const double cross_m = east_m * std::cos(c) - north_m * std::sin(c);
    const double along_m = east_m * std::sin(c) + north_m * std::cos(c);
    r.deviation_dots = clamp_dots(cross_m / M_PER_NM / GPS_DOT_NM);
    r.to_from = along_m < 0 ? 1.0 : -1.0;
    r.lateral_valid = true;
    r.desired_track_deg = course_deg;
  } else {
    r.deviation_dots = nav1_dots;
    r.to_from = nav1_to_from;
    r.lateral_valid = r.nav1_usable;
    r.desired_track_deg = r.localizer ? RUNWAY_COURSE_DEG : course_deg;
  }

  // ---- Marker beacons: a cone over each, widening with height -------------------------------
  const double cone_m = std::max(150.0, 0.6 * height_m);
  if (std::fabs(north_m) < cone_m) {
    if (std::fabs(east_m - OUTER_MARKER_M) < cone_m) r.marker = 1;
    else if (std::fabs(east_m - MIDDLE_MARKER_M) < cone_m) r.marker = 2;
    else if (std::fabs(east_m - INNER_MARKER_M) < cone_m) r.marker = 3;
  }
  return r;
}

}  // namespace sim
