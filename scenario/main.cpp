// orvik-scenario — flies scenarios of the panel headless, writes their reports, replays
// recordings of the live page.
//
//   orvik-scenario run FILE… [--report DIR] [--plugins DIR] [--panel FILE] [--quiet]
//   orvik-scenario check FILE…
//   orvik-scenario controls [--panel FILE] [--plugins DIR]
//   orvik-scenario replay RECORDING [--plugins DIR] [--quiet]
//   orvik-scenario convert RECORDING -o SCENARIO
//
// Exit status: 0 when every expectation held (every file read, every replay matched), 1 when
// one did not (the message names the file, line, field and update), 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "scenario/report.h"
#include "scenario/runner.h"
#include "scenario/scenario.h"
#ifdef ORVIK_SCENARIO_REPLAY
#include "scenario/replay.h"
#endif

namespace {

namespace fs = std::filesystem;

// Prints the reason, if there is one, and the synopsis, both to standard error, and returns 2 so
// that a caller can write `return usage(...)` and end with the bad-command-line status. An empty
// reason gives the synopsis alone; --help uses that and returns 0 itself.
int usage(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "orvik-scenario: %s\n", why.c_str());
  std::fprintf(stderr,
               "usage: orvik-scenario run FILE... [--report DIR] [--plugins DIR] [--panel FILE] [--quiet]\n"
               "       orvik-scenario check FILE...\n"
               "       orvik-scenario controls [--panel FILE] [--plugins DIR]\n"
               "       orvik-scenario replay RECORDING [--plugins DIR] [--quiet]\n"
               "       orvik-scenario convert RECORDING -o SCENARIO\n");
  return 2;
}

// Finds the plugins beside the program's own directory: /opt/orvik/bin/orvik-scenario gives
// /opt/orvik/plugins, the two parent_path() calls taking off the file name and then bin.
// /proc/self/exe names the running binary whatever the working directory or PATH; argv[0] serves
// only when that link cannot be resolved.
fs::path default_plugins(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::canonical("/proc/self/exe", ec);
  if (ec) self = argv0;
  return self.parent_path().parent_path() / "plugins";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("name a command: run, check, controls, replay or convert");
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    usage("");
    return 0;
  }
  std::vector<fs::path> files;
  fs::path report_dir, out;
  scenario::RunOptions options;
  // The defaults are set before the arguments are read, so --plugins and --panel simply overwrite
  // them.
  options.plugins = default_plugins(argv[0]);
  options.default_panel = ORVIK_PANEL_FILE;
  bool quiet = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the option and moves the loop's own i onto it, so that the next
    // turn does not read the value as a file. At the end of the line it returns nullptr and leaves
    // i alone.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    // These options are accepted with any command, whether or not it uses them, and when one is
    // repeated the last value stands.
    if (a == "--report" || a == "--plugins" || a == "--panel" || a == "-o") {
      const char* v = value(a.c_str());
      if (v == nullptr) return usage(a + " needs a value");
      if (a == "--report") report_dir = v;
      if (a == "--plugins") options.plugins = v;
      if (a == "--panel") options.default_panel = v;
      if (a == "-o") out = v;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a.starts_with("-")) {
      // A file whose name starts with a dash has to be given with a directory, as ./-name, or it
      // ends here.
      return usage("unknown option " + a);
    } else {
      files.emplace_back(a);
    }
  }
  if (command != "controls" && files.empty()) return usage(command + " needs a file");
  // Tested ahead of the commands, so check and convert need the directory as well. The status is
  // 1, not 2: the command line was well formed.
  if (!fs::is_directory(options.plugins)) {
    std::fprintf(stderr, "orvik-scenario: plugins directory '%s' does not exist\n",
                 options.plugins.string().c_str());
    return 1;
  }
  // Notes go to standard error, which keeps standard output for results; --quiet does not silence
  // them.
  options.note = [](const std::string& line) { std::fprintf(stderr, "note: %s\n", line.c_str()); };

  if (command == "check") {
    int bad = 0;
    // Reading goes on after a bad file, so one call shows the errors of all of them; a single bad
    // file is enough for status 1.
    for (const fs::path& f : files) {
      const scenario::ReadResult r = scenario::read_scenario(f);
      for (const std::string& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
      if (r.scenario) std::printf("%s: %zu steps, well formed\n", f.string().c_str(), r.scenario->steps.size());
      bad += r.scenario ? 0 : 1;
    }
    return bad == 0 ? 0 : 1;
  }

  if (command == "controls") {
    try {
      for (const std::string& line : scenario::list_controls(options.default_panel, options)) {
        std::printf("%s\n", line.c_str());
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "orvik-scenario: %s\n", e.what());
      return 1;
    }
    return 0;
  }

  if (command == "run") {
    // The report directory is made before the first flight, so that a path that cannot be made
    // fails at once and not after the flying. A directory that already exists is no error.
    // Pictures are asked for only when there is a report to put them in.
    if (!report_dir.empty()) {
      std::error_code ec;
      fs::create_directories(report_dir, ec);
      if (ec) {
        std::fprintf(stderr, "orvik-scenario: --report: cannot make '%s': %s\n",
                     report_dir.string().c_str(), ec.message().c_str());
        return 1;
      }
      options.pictures = true;
    }
    // Standard output is buffered in blocks when it goes to a pipe or file; the flush lets each
    // line appear as it happens and keeps it in order with the failures on standard error.
    if (!quiet) options.progress = [](const std::string& line) { std::printf("%s\n", line.c_str()); std::fflush(stdout); };
    int failed = 0, passed = 0;
    for (const fs::path& f : files) {
      const scenario::ReadResult r = scenario::read_scenario(f);
      // An unreadable scenario counts as failed, and the files after it are still flown.
      if (!r.scenario) {
        for (const std::string& e : r.errors) std::fprintf(stderr, "%s\n", e.c_str());
        std::printf("FAILED %s: the scenario cannot be read\n", f.string().c_str());
        ++failed;
        continue;
      }
      std::printf("%s: %s\n", f.string().c_str(), r.scenario->title.c_str());
      std::fflush(stdout);
      const scenario::RunResult result = scenario::run(*r.scenario, options);
      for (const scenario::Outcome& o : result.outcomes) {
        if (!o.held) std::fprintf(stderr, "%s\n", scenario::failure_text(result, o).c_str());
      }
      if (!report_dir.empty()) {
        // The page takes the scenario's stem: flights/climb.json with --report out gives
        // out/climb.html. Two files with the same stem get the same page path, so stems should
        // differ within one call.
        const fs::path page = report_dir / (f.stem().string() + ".html");
        std::string why;
        // A report that cannot be written fails the file even when its expectations held. The
        // continue skips the tally below, so the file is counted once.
        if (!scenario::write_report(result, page, &why)) {
          std::fprintf(stderr, "orvik-scenario: %s\n", why.c_str());
          ++failed;
          continue;
        }
        std::printf("  report: %s\n", page.string().c_str());
      }
      // Converted to double first, so that part of a second is not lost to integer division.
      const double simulated = static_cast<double>(result.updates) / scenario::UPDATES_PER_SECOND;
      std::printf("%s %s: %zu expectations, %llu updates (%.1f s simulated in %.2f s)\n",
                  result.passed ? "passed" : "FAILED", f.string().c_str(), result.outcomes.size(),
                  static_cast<unsigned long long>(result.updates), simulated, result.wall_s);
      std::fflush(stdout);
      (result.passed ? passed : failed) += 1;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
  }

#ifdef ORVIK_SCENARIO_REPLAY
  if (command == "replay" || command == "convert") {
    if (files.size() != 1) return usage(command + " takes one recording");
    if (command == "convert" && out.empty()) return usage("convert needs -o SCENARIO");
    std::string why;
    auto recording = scenario::read_recording(files.front(), &why);
    if (!recording) {
      std::fprintf(stderr, "orvik-scenario: %s\n", why.c_str());
      return 1;
    }
    if (command == "convert") {
      if (!scenario::write_scenario_of(*recording, files.front(), out, &why)) {
        std::fprintf(stderr, "orvik-scenario: %s\n", why.c_str());
        return 1;
      }
      std::printf("%s: the recording as a scenario, %zu inputs, %zu observations\n",
                  out.string().c_str(), recording->inputs.size(), recording->observations.size());
      return 0;
    }
    // The empty std::function gives both branches one type, to which the lambda converts. replay()
    // tests it before each call, so empty means silent.
    auto progress = quiet ? std::function<void(const std::string&)>()
                          : [](const std::string& line) { std::printf("%s\n", line.c_str()); std::fflush(stdout); };
    const scenario::ReplayResult r = scenario::replay(*recording, options.plugins, progress);
    // Printed ahead of the error test, since a replay that broke off may already have found
    // differences that help to explain it.
    for (const std::string& d : r.differences) std::fprintf(stderr, "%s: %s\n", files.front().string().c_str(), d.c_str());
    if (!r.error.empty()) {
      std::fprintf(stderr, "%s: %s\n", files.front().string().c_str(), r.error.c_str());
      return 1;
    }
    std::printf("%s %s: %zu inputs, %zu observations compared over %llu updates\n",
                r.differences.empty() ? "replayed" : "FAILED", files.front().string().c_str(),
                r.inputs, r.observations, static_cast<unsigned long long>(r.updates));
    return r.differences.empty() ? 0 : 1;
  }
#else
  // Without the live panel both commands are still recognised, so they end with this reason and
  // status 1 and not as unknown commands with 2.
  if (command == "replay" || command == "convert") {
    std::fprintf(stderr, "orvik-scenario: this build has no live panel to replay with (the x86-64 build does)\n");
    return 1;
  }
#endif
  return usage("unknown command " + command);
}
