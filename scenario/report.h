// report.h — a scenario's flight report: one HTML page that opens offline.
//
// The page holds, for one run: whether it passed; plots over time of the plotted variables
// (the default set and the scenario's own), each with the steps that acted marked on the same
// time axis; a time line of the events sent, sounds played and windows opened and closed; the
// panel's picture at every marked step; and the table of expectations with what was found.
// The plots are gnuplot's SVG (Debian's gnuplot-nox), drawn at write time and embedded, as
// are the pictures, so the page needs nothing beside it.
#pragma once

#include <filesystem>
#include <string>

#include "scenario/runner.h"

namespace scenario {

// Writes the report; false with the reason (naming the file or gnuplot) in `why`.
bool write_report(const RunResult& result, const std::filesystem::path& page, std::string* why);

}  // namespace scenario
