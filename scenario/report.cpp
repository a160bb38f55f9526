// report.cpp — the flight report: the run's samples plotted by gnuplot into SVG, the pictures
// and the tables, all in one HTML page.
//
// Contents
//   1. Text helpers (HTML escaping, base64)
//   2. The plots
//   3. The page
#include "scenario/report.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace scenario {
namespace {

namespace fs = std::filesystem;

// ================================================================================================
// 1. Text helpers
// ================================================================================================

std::string html(const std::string& s) {
  // Escapes character by character, so an ampersand in the input is escaped once and the entities
  // added here are not escaped again. The double quote is covered because results also go into
  // attributes such as alt="…"; a single quote passes unchanged, so those attributes must stay in
  // double quotes.
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Packs three bytes into the 24 bits of n and cuts them into four 6-bit indexes into DIGITS. A
// last group of one or two bytes is filled up with "=": the single byte "M" (0x4D) gives n =
// 0x4D0000, indexes 19 and 16, and so "TQ==".
std::string base64(const std::string& bytes) {
  static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each group of three bytes, a begun group included: 4 bytes give (4 + 2) /
  // 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to uint8_t matters where char is signed: a byte above 0x7F would otherwise widen to
    // a negative number and set bits that belong to its neighbours.
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
    out += DIGITS[(n >> 18) & 63];
    out += DIGITS[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? DIGITS[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? DIGITS[n & 63] : '=';
  }
  return out;
}

// A text as a gnuplot string literal (single quotes, which gnuplot doubles to escape).
std::string gp_text(const std::string& s) {
  // A line break becomes a space because the literal must stay on one line of the script. "it's"
  // comes out as 'it''s'.
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "''";
    else if (c == '\n') out += ' ';
    else out += c;
  }
  return out + "'";
}

// A file that cannot be opened gives an empty string, not an error, so callers that care must
// check before they read.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string seconds(uint64_t update) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(update) / UPDATES_PER_SECOND);
  return buf;
}

// ================================================================================================
// 2. The plots
// ================================================================================================

// A tick step of 1, 2 or 5 times a power of ten near `raw`.
double nice_step(double raw) {
  // Written as a negated comparison so that NaN also takes this way out; log10 below then sees
  // positive numbers only.
  if (!(raw > 0)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  // f is raw's leading part, from 1 up to 10, rounded to 1, 2, 5 or 10. For raw = 37, power is 10
  // and f is 3.7, so the step is 50; for raw = 0.3, f is 3 and the step is 0.2.
  const double f = raw / power;
  return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * power;
}

// Variables shown on one plot: an engine's pair (torque_1, torque_2), the two tanks, or one.
struct PlotGroup {
  std::string title;
  // Indexes into RunResult::series, which are also the indexes of the matching rows in
  // RunResult::samples.
  std::vector<std::size_t> series;
};

// Strips a side or engine suffix from each name and gathers the series whose remaining key is
// equal. keys and groups grow together, so a position in one is valid in the other. Plots come out
// in the order in which their keys first appear, and the first member supplies the unit in the
// title.
std::vector<PlotGroup> plot_groups(const std::vector<VarRef>& series) {
  std::vector<PlotGroup> groups;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < series.size(); ++i) {
    std::string key = series[i].name;
    for (const char* end : {"_1", "_2", "_left", "_right"}) {
      // The strict comparison leaves a name that is nothing but a suffix as it is, so no key
      // becomes empty. The break stops after one suffix.
      if (key.size() > std::strlen(end) && key.ends_with(end)) {
        key.resize(key.size() - std::strlen(end));
        break;
      }
    }
    const auto at = std::find(keys.begin(), keys.end(), key);
    if (at != keys.end()) {
      groups[static_cast<std::size_t>(at - keys.begin())].series.push_back(i);
      continue;
    }
    keys.push_back(key);
    const std::string unit = series[i].unit.empty() ? "" : " (" + series[i].unit + ")";
    // When nothing was stripped the title carries the token. Otherwise it names just the shared
    // part, and draw_plots puts each member's token in the legend once the group has more than
    // one.
    groups.push_back({key == series[i].name ? key + unit + " — token " + std::to_string(series[i].token)
                                            : key + unit,
                      {i}});
  }
  return groups;
}

// One SVG per plot group, then one of the time line, drawn by gnuplot in `dir`.
bool draw_plots(const RunResult& r, const std::vector<PlotGroup>& groups, const fs::path& dir,
                std::vector<std::string>* svgs, std::string* why) {
  // At least one second, so that a run without updates still gives gnuplot a time axis with two
  // different ends.
  const double end_s = std::max(1.0, static_cast<double>(r.updates) / UPDATES_PER_SECOND);
  // At most about 1 500 points a line: a long flight stays a small page.
  const std::size_t n = r.samples.empty() ? 0 : r.samples.front().size();
  // Integer division rounds down: 9000 samples give a stride of 6 and 1500 rows, and below 3000
  // samples each one is written.
  const std::size_t stride = std::max<std::size_t>(1, n / 1500);
  {
    // The stream lives in its own block so that it is flushed and closed before gnuplot reads the
    // file; the other data file and the script do the same.
    std::ofstream data(dir / "samples.dat");
    data.precision(10);
    for (std::size_t i = 0; i < n; i += stride) {
      // Column 1 is the time and series k stands in column k + 2. Each series must have as many
      // samples as the first, which sets n; the runner keeps to this by adding one sample to each
      // series per update.
      data << static_cast<double>(i) / UPDATES_PER_SECOND;
      for (const auto& s : r.samples) data << ' ' << s[i];
      data << '\n';
    }
  }
  {
    // Time line rows: 1 events, 2 sounds, 3 windows, 4 pilot's actions.
    std::ofstream data(dir / "happenings.dat");
    // The row numbers are used again further down, in the time line's tick labels and its colour
    // expression, and must agree with both.
    for (const Happening& h : r.happenings) {
      const int row = h.kind == Happening::Kind::event ? 1 : h.kind == Happening::Kind::sound ? 2
                      : h.kind == Happening::Kind::window ? 3 : 4;
      data << static_cast<double>(h.update) / UPDATES_PER_SECOND << ' ' << row << '\n';
    }
    data << "-1 0\n";  // a row gnuplot can always read, off the plot
  }
  // One script draws the lot, and settings last from plot to plot until they are changed.
  // noenhanced keeps gnuplot from reading the underscore in a name like torque_1 as a subscript.
  std::ostringstream gp;
  gp << "set terminal svg size 960,150 noenhanced font 'B612,11' background rgb '#ffffff'\n"
     << "set border lc rgb '#555555'\nset grid lc rgb '#dddddd'\n"
     << "set key top right horizontal samplen 2 opaque\n"
     << "set lmargin 11\nset rmargin 3\nset xrange [0:" << end_s << "]\n"
     << "set xlabel 'time, s' offset 0,0.6\n";
  for (const Happening& h : r.happenings) {
    if (h.kind != Happening::Kind::action) continue;
    // x is in seconds, while y runs from 0 to 1 of the graph's height, so the same arrows fit each
    // plot whatever its yrange.
    gp << "set arrow from " << static_cast<double>(h.update) / UPDATES_PER_SECOND
       << ", graph 0 to " << static_cast<double>(h.update) / UPDATES_PER_SECOND
       << ", graph 1 nohead lc rgb '#e0a040' dt 2\n";
  }
  for (std::size_t p = 0; p < groups.size(); ++p) {
    const PlotGroup& g = groups[p];
    // The limits start crossed. If the group has no finite value they stay crossed, and the test
    // after the loop replaces both with 0.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (std::size_t i : g.series) {
      for (double v : r.samples[i]) {
        if (std::isfinite(v)) {
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      }
    }
    if (!(lo <= hi)) lo = hi = 0;
    const double span = hi - lo;
    // A flat line has no span to take 8 percent of, so it gets 5 percent of its value or at least
    // 1. A constant 400 is drawn from 380 to 420 with ticks every 10, and the range never has two
    // equal ends.
    const double pad = span > 0 ? span * 0.08 : std::max(1.0, std::fabs(lo) * 0.05);
    gp << "set yrange [" << lo - pad << ":" << hi + pad << "]\n"
       << "set ytics " << nice_step((hi - lo + 2 * pad) / 4) << "\n"
       << "set output " << gp_text((dir / ("plot" + std::to_string(p) + ".svg")).string()) << "\n"
       << "set title " << gp_text(g.title) << " offset 0,-0.6\nplot ";
    static constexpr const char* COLOURS[] = {"#1f5fa8", "#c0392b", "#2f8f2f", "#7040a0"};
    for (std::size_t k = 0; k < g.series.size(); ++k) {
      const VarRef& v = r.series[g.series[k]];
      // gnuplot counts columns from 1 and the time takes the first, hence series index + 2. A lone
      // series gets an empty legend, as the plot's title already names it.
      gp << (k ? ", " : "") << gp_text((dir / "samples.dat").string()) << " using 1:"
         << (g.series[k] + 2) << " with lines lw 2 lc rgb '" << COLOURS[k % 4] << "' title "
         << gp_text(g.series.size() > 1 ? v.name + " (" + std::to_string(v.token) + ")" : "");
    }
    gp << "\n";
  }
  // Without "unset arrow" the action lines would be drawn here as well. The third part of "using"
  // turns the row number into the colour that "rgb variable" reads, and the empty file name
  // repeats the same data for the points.
  gp << "unset arrow\nset output " << gp_text((dir / "timeline.svg").string()) << "\n"
     << "set terminal svg size 960,170 noenhanced font 'B612,11' background rgb '#ffffff'\n"
     << "set key off\nset title 'what the panel did' offset 0,-0.6\nset yrange [0.5:4.5]\n"
     << "set ytics ('events' 1, 'sounds' 2, 'windows' 3, 'pilot' 4)\n"
     << "plot " << gp_text((dir / "happenings.dat").string())
     << " using 1:2:($2==1?0xc03030:$2==2?0x2f8f2f:$2==3?0x7040a0:0xe0a040) "
        "with impulses lw 2 lc rgb variable, '' using 1:2:($2==1?0xc03030:$2==2?0x2f8f2f:"
        "$2==3?0x7040a0:0xe0a040) with points pt 7 ps 0.6 lc rgb variable\n";
  {
    std::ofstream script(dir / "plots.gp");
    script << gp.str();
  }

  // gnuplot runs as a child with the script as its only argument; no shell is involved.
  const std::string script = (dir / "plots.gp").string();
  const std::string log = (dir / "gnuplot.log").string();
  const pid_t pid = fork();
  if (pid < 0) {
    *why = "cannot start gnuplot";
    return false;
  }
  // In the child, stderr goes to the log file so that the parent can quote gnuplot's message when
  // it fails.
  if (pid == 0) {
    std::FILE* err = std::freopen(log.c_str(), "w", stderr);
    (void)err;
    execlp("gnuplot", "gnuplot", script.c_str(), static_cast<char*>(nullptr));
    // Reached only if execlp failed. _exit skips the parent's exit handlers and its copied stdio
    // buffers, and 127 is the code the parent turns into the message that gnuplot is needed.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // The exit code has a meaning only after a normal exit, so WIFEXITED is tested first. A gnuplot
  // ended by a signal is reported as failed, with whatever it logged.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *why = WIFEXITED(status) && WEXITSTATUS(status) == 127
               ? "the report's plots need gnuplot (Debian's gnuplot-nox; tools/deps.sh installs it)"
               : "gnuplot failed: " + read_file(log);
    return false;
  }
  // The order is a contract with write_report: one picture per group in the order of groups, then
  // the time line last.
  for (std::size_t p = 0; p < groups.size(); ++p) {
    svgs->push_back(read_file(dir / ("plot" + std::to_string(p) + ".svg")));
  }
  svgs->push_back(read_file(dir / "timeline.svg"));
  return true;
}

// ================================================================================================
// 3. The page
// ================================================================================================

constexpr const char* STYLE = R"(
body { font-family: B612, 'DejaVu Sans', sans-serif; margin: 24px auto; max-width: 1000px;
       color: #1c1c1c; background: #f4f3ef; padding: 0 16px; }
h1 { font-size: 1.5em; margin-bottom: 4px; }
h2 { font-size: 1.15em; margin-top: 28px; border-bottom: 1px solid #ccc; padding-bottom: 4px; }
.verdict { display: inline-block; padding: 4px 12px; border-radius: 4px; font-weight: bold;
           color: #fff; }
.passed { background: #2f7d32; } .failed { background: #b3261e; }
.facts { color: #555; }
img.plot { display: block; width: 100%; max-width: 960px; margin: 4px 0; }
table { border-collapse: collapse; width: 100%; font-size: 0.9em; background: #fff; }
th, td { border: 1px solid #ddd; padding: 4px 8px; text-align: left; vertical-align: top; }
th { background: #ebe9e3; }
tr.bad td { background: #fbe4e2; }
td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
figure { margin: 12px 0 24px; background: #fff; padding: 8px; border: 1px solid #ddd; }
figure img { width: 100%; height: auto; display: block; }
figcaption { margin-top: 6px; font-weight: bold; }
details { margin-top: 8px; }
.scroll { overflow-x: auto; }
@media (max-width: 600px) { body { padding: 0 6px; } th, td { padding: 3px 4px; } }
)";

}  // namespace

bool write_report(const RunResult& r, const fs::path& page, std::string* why) {
  // mkdtemp writes the folder's final name over the X's, so this must be a writable array and not
  // a pointer to a literal.
  char tmpl[] = "/tmp/orvik-report-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    *why = "cannot make a folder for the plots in /tmp";
    return false;
  }
  const fs::path dir = tmpl;
  std::vector<std::string> svgs;
  const std::vector<PlotGroup> groups = plot_groups(r.series);
  const bool plotted = draw_plots(r, groups, dir, &svgs, why);
  std::error_code ec;
  // The folder goes before the result is looked at, so a failed plot leaves nothing behind either.
  // By then the pictures are in svgs and the log's text is in why. The error_code form keeps a
  // failed removal from throwing.
  fs::remove_all(dir, ec);
  if (!plotted) return false;

  std::ostringstream o;
  std::size_t failed = 0;
  for (const Outcome& x : r.outcomes) failed += x.held ? 0 : 1;
  o << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
    << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    << "<title>" << html(r.title) << " — flight report</title>\n<style>" << STYLE << "</style></head>\n<body>\n"
    << "<h1>" << html(r.title) << "</h1>\n"
    << "<p><span class=\"verdict " << (r.passed ? "passed\">passed" : "failed\">FAILED") << "</span> "
    << "<span class=\"facts\">" << html(r.file.string()) << " — " << r.outcomes.size()
    << " expectations, " << failed << " failed; " << r.updates << " updates, " << seconds(r.updates)
    << " s simulated in " << std::fixed;
  // std::fixed and this precision stay set on the stream, so a double written to it later would
  // also get two decimals. seconds() formats its own text and does not depend on them.
  o.precision(2);
  o << r.wall_s << " s</span></p>\n";

  o << "<h2>Expectations</h2>\n<div class=\"scroll\"><table><tr><th>step</th><th>line</th><th>update</th><th>time, s</th>"
       "<th>expected</th><th>result</th><th>found</th></tr>\n";
  for (const Outcome& x : r.outcomes) {
    // Steps count from 0 inside and from 1 on the page. A failure while the flight was being set
    // up has step -1 and therefore shows as 0.
    o << "<tr" << (x.held ? "" : " class=\"bad\"") << "><td class=\"num\">" << (x.step + 1)
      << "</td><td class=\"num\">" << x.where.line << "</td><td class=\"num\">" << x.update
      << "</td><td class=\"num\">" << seconds(x.update) << "</td><td>" << html(x.what)
      << "</td><td>" << (x.held ? "held" : "<b>FAILED</b>") << "</td><td>" << html(x.detail)
      << "</td></tr>\n";
  }
  if (r.outcomes.empty()) o << "<tr><td colspan=\"7\">no expectations</td></tr>\n";
  o << "</table></div>\n";

  o << "<h2>Over time</h2>\n<p class=\"facts\">Dashed lines: the steps that acted.</p>\n";
  for (std::size_t i = 0; i < svgs.size(); ++i) {
    // The last picture has no group: it is the time line, which draw_plots appends after the
    // others.
    const std::string alt = i < groups.size() ? groups[i].title : "what the panel did";
    o << "<img class=\"plot\" alt=\"" << html(alt) << "\" src=\"data:image/svg+xml;base64,"
      << base64(svgs[i]) << "\">\n";
  }

  if (!r.marks.empty()) {
    o << "<h2>The panel at the marked steps</h2>\n";
    for (const MarkPicture& m : r.marks) {
      o << "<figure><img alt=\"" << html(m.title) << "\" src=\"data:image/png;base64," << base64(m.png)
        << "\"><figcaption>step " << (m.step + 1) << ": " << html(m.title) << " — update "
        << m.update << ", " << seconds(m.update) << " s</figcaption></figure>\n";
    }
  }

  // A long flight's list (the autopilot sends control events at every update) starts folded.
  o << "<h2>Events, sounds, windows and the pilot's actions</h2>\n<details"
    << (r.happenings.size() <= 200 ? " open" : "") << "><summary>" << r.happenings.size()
    << " entries</summary>\n<div class=\"scroll\"><table><tr><th>update</th><th>time, s</th><th>what</th></tr>\n";
  for (const Happening& h : r.happenings) {
    o << "<tr><td class=\"num\">" << h.update << "</td><td class=\"num\">" << seconds(h.update)
      << "</td><td>" << html(h.text) << "</td></tr>\n";
  }
  o << "</table></div></details>\n</body></html>\n";

  std::ofstream out(page, std::ios::binary);
  out << o.str();
  // Closed before the test, because an error such as a full disk may show only when the buffered
  // text is flushed.
  out.close();
  if (!out) {
    *why = "cannot write the report " + page.string();
    return false;
  }
  return true;
}

}  // namespace scenario
