// trace.cpp — the in-memory trace list and its optional text file.
#include "platform/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/recent_log.h"

namespace {

// Turns each recorded sound operation into an entry in a bounded in-memory list and, when a file
// is open, a line of text. The list, the file and a flag for the environment check share one state
// object. Adding an entry first settles whether the environment names a file, then writes the
// line, then stores the entry. Opening a file explicitly goes through the same state and settles
// that question too.
constexpr const char* OP_NAMES[] = {
    "device-create", "device-bind", "device-release", "buffer-create", "buffer-name",    "play",
    "stop",          "end",         "volume",         "position",      "buffer-release", "failure",
    "sink",
};
// Names are looked up by TraceOp value, so their order must match the enum: TRACE_PLAY is 5 and
// finds "play". This checks the count only, not the order.
static_assert(std::size(OP_NAMES) == TRACE_OP_COUNT);

// Made on first use and never destroyed, so that sounds released while the process ends are
// still traced; every line is flushed as it is written, so nothing is lost at exit.
struct TraceState {
  RecentLog<TraceEntry> entries;
  std::FILE* file = nullptr;
  bool environment_read = false;  // ORVIK_TRACE has been looked at
};

TraceState& trace_state() {
  static auto* const made = new TraceState;
  return *made;
}

void read_environment() {
  TraceState& trace_file = trace_state();
  if (trace_file.environment_read) return;
  trace_file.environment_read = true;
  const char* path = std::getenv("ORVIK_TRACE");
  if (path != nullptr && *path != '\0') trace_to_file(path);
}

}  // namespace

const std::vector<TraceEntry>& trace_entries() { return trace_state().entries.entries(); }
uint64_t trace_total() { return trace_state().entries.total(); }
std::size_t trace_capacity() { return trace_state().entries.capacity(); }
void trace_set_capacity(std::size_t entries) { trace_state().entries.set_capacity(entries); }

void trace_clear() { trace_state().entries.clear(); }

void trace_add(TraceEntry entry) {
  read_environment();
  TraceState& trace_file = trace_state();
  if (trace_file.file != nullptr) {
    const std::string line = trace_line(entry);
    std::fprintf(trace_file.file, "%s\n", line.c_str());
    std::fflush(trace_file.file);
  }
  // Moved last, because the line above is built from the entry's strings.
  trace_file.entries.add(std::move(entry));
}

// TRACE_OP_COUNT itself and anything above it give "unknown" instead of reading past the table.
const char* trace_op_name(TraceOp op) { return op < TRACE_OP_COUNT ? OP_NAMES[op] : "unknown"; }

// Zero ids and empty strings are left out, but the value is written even when 0: "update 3
// t=0.500000 play device 1 buffer 2 value 0".
std::string trace_line(const TraceEntry& entry) {
  char head[96];
  std::snprintf(head, sizeof head, "update %llu t=%.6f ",
                static_cast<unsigned long long>(entry.update), entry.time_s);
  std::string line = head;
  if (!entry.module.empty()) line += entry.module + " ";
  line += trace_op_name(entry.op);
  if (entry.device != 0) line += " device " + std::to_string(entry.device);
  if (entry.buffer != 0) line += " buffer " + std::to_string(entry.buffer);
  if (entry.resource != 0) line += " resource " + std::to_string(entry.resource);
  line += " value " + std::to_string(entry.value);
  if (!entry.detail.empty()) line += ": " + entry.detail;
  return line;
}

bool trace_to_file(const char* path) {
  TraceState& trace_file = trace_state();
  // An explicit call before the first entry, even with null, thus takes precedence over
  // ORVIK_TRACE.
  trace_file.environment_read = true;
  // The old file is closed first, so a failed open leaves no file being written.
  if (trace_file.file != nullptr) {
    std::fclose(trace_file.file);
    trace_file.file = nullptr;
  }
  if (path == nullptr || *path == '\0') return true;
  trace_file.file = std::fopen(path, "w");
  if (trace_file.file == nullptr) {
    std::fprintf(stderr, "orvik sound trace: cannot write %s: %s\n", path, std::strerror(errno));
    return false;
  }
  return true;
}
