// The scenario reader under any text. It never throws; a text it refuses gets errors that each
// name the file and a line of it; a text it reads has no errors, every step on a line of the
// text, and every count and time a finite number.
#include <cmath>
#include <cstdlib>
#include <string>

#include "scenario/scenario.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr const char* FILE_NAME = "fuzz.json";

int line_count(std::string_view text) {
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  return lines;
}

}  // namespace

FUZZ_TARGET(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const int lines = line_count(text);
  scenario::ReadResult read;
  try {
    read = scenario::parse_scenario(FILE_NAME, text);
  } catch (const std::exception& e) {
    FUZZ_CHECK(false, "the reader threw: %s", e.what());
  }
  FUZZ_CHECK(read.scenario.has_value() == read.errors.empty(), "%zu errors with%s a scenario",
             read.errors.size(), read.scenario ? "" : "out");
  const std::string prefix = std::string(FILE_NAME) + ":";
  for (const std::string& error : read.errors) {
    FUZZ_CHECK(error.rfind(prefix, 0) == 0, "error without the file: %s", error.c_str());
    const int line = std::atoi(error.c_str() + prefix.size());
    FUZZ_CHECK(line >= 1 && line <= lines, "error names line %d of %d: %s", line, lines,
               error.c_str());
  }
  if (!read.scenario) return 0;
  for (const scenario::Step& step : read.scenario->steps) {
    FUZZ_CHECK(step.where.line >= 1 && step.where.line <= lines, "step %s on line %d of %d",
               step.where.field.c_str(), step.where.line, lines);
    FUZZ_CHECK(std::isfinite(step.when_updates) && std::isfinite(step.limit_updates) &&
                   std::isfinite(step.fraction),
               "step %s: when %g, limit %g, fraction %g", step.where.field.c_str(),
               step.when_updates, step.limit_updates, step.fraction);
  }
  return 0;
}
