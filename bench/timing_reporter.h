// timing_reporter.h — the console reporter the benchmarks print their ratios from: Google
// Benchmark's own table, plus the real time per iteration of each benchmark, by name.
//
// A shared machine's speed drifts by tens of per cent within seconds, so a ratio of two single
// runs says little. The benchmarks therefore run several repetitions of each benchmark in a
// random interleaved order (timing_arguments), and ns() gives the median of a benchmark's
// repetitions: both sides of a ratio are then taken across the same stretch of time.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TimingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, as Google Benchmark's own console reporter does.
  TimingReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

  // Keeps every repetition's time; shows a single run, or a repeated benchmark's aggregates
  // (mean, median, spread), not each repetition.
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      const bool repetition = run.run_type == Run::RT_Iteration && run.repetitions > 1;
      if (!repetition) shown.push_back(run);
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      times_[run.run_name.function_name].push_back(
          run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations));
      iterations_[run.run_name.function_name] += static_cast<uint64_t>(run.iterations);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  // Iterations of the benchmark named `name` over all its reported repetitions.
  uint64_t iterations(std::string_view name) const {
    auto found = iterations_.find(std::string(name));
    return found == iterations_.end() ? 0 : found->second;
  }

  // Median nanoseconds per iteration over the repetitions of the benchmark named `name`; 0
  // when none ran (filtered out, or the run failed).
  double ns(std::string_view name) const {
    auto found = times_.find(std::string(name));
    if (found == times_.end() || found->second.empty()) return 0;
    std::vector<double> sorted = found->second;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }

 private:
  std::map<std::string, std::vector<double>, std::less<>> times_;
  std::map<std::string, uint64_t, std::less<>> iterations_;
};

// The benchmark's command line with the repetitions and their interleaving in front of what
// the caller gave: a caller's own --benchmark_repetitions or interleaving setting, coming
// later, wins.
inline std::vector<char*> timing_arguments(char* program) {
  static char repetitions[] = "--benchmark_repetitions=9";
  static char interleaved[] = "--benchmark_enable_random_interleaving=true";
  return {program, repetitions, interleaved};
}

// timing_arguments with the caller's command line behind, less `--plugins DIR`, which sets
// `plugin_dir` instead, and, when `panel_file` is given, less `--panel FILE`, which sets it.
inline std::vector<char*> plugin_and_timing_arguments(int argc, char** argv, std::string& plugin_dir,
                                                      std::string* panel_file = nullptr) {
  std::vector<char*> args = timing_arguments(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--plugins" && i + 1 < argc) {
      plugin_dir = argv[++i];
    } else if (panel_file != nullptr && arg == "--panel" && i + 1 < argc) {
      *panel_file = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
  }
  return args;
}
