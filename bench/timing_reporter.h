// timing_reporter.h — the console reporter the benchmarks print their ratios from: Google
// Benchmark's own table, plus the real time per iteration of each benchmark, by name.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TimingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, as Google Benchmark's own console reporter does.
  TimingReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      times_.emplace_back(run.benchmark_name(),
                          run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations));
    }
  }

  // Nanoseconds per iteration of the last benchmark run whose name starts with `name`; 0 when
  // none ran (filtered out, or the run failed).
  double ns(std::string_view name) const {
    double found = 0;
    for (const auto& [run_name, ns] : times_)
      if (std::string_view(run_name).starts_with(name)) found = ns;
    return found;
  }

 private:
  std::vector<std::pair<std::string, double>> times_;
};
