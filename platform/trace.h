// trace.h — the record of everything the sound device was asked to do.
//
// Each operation on a sound device or buffer — create, bind, play, stop, volume, release, a
// buffer reaching the end of its samples, and every call that failed and why — adds one entry
// stamped with the host's update number and the sound clock. The host, the tools and the tests
// read the list to see what the panel did and when:
//
//   for (const TraceEntry& e : trace_entries())
//     if (e.op == TRACE_PLAY && e.resource == 100) first_play_update = e.update;
//
// The list keeps the newest entries only, so that a panel running for hours holds its memory:
// at least the newest trace_capacity() (4096 unless set), never more than twice that; older
// ones are dropped (platform/recent_log.h). A test that reads a long history sets a larger
// capacity first. The file below keeps everything.
//
// With ORVIK_TRACE=<path> in the environment every entry is also written to that file as one
// line of text (trace_line), flushed at once, so the record survives a crash of the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/api.h"

enum TraceOp : uint32_t {
  TRACE_DEVICE_CREATE = 0,  // a device made on the default output
  TRACE_DEVICE_BIND,        // bound to a window; value = cooperative level
  TRACE_DEVICE_RELEASE,     // released, with every buffer it still had
  TRACE_BUFFER_CREATE,      // value = buffer bytes; detail = the wave format
  TRACE_BUFFER_NAME,        // the resource the buffer holds; resource = its id
  TRACE_PLAY,               // value = play flags (1 = looping)
  TRACE_STOP,               // stopped by its owner
  TRACE_END,                // reached the end of its samples and stopped by itself
  TRACE_VOLUME,             // value = volume in hundredths of a decibel
  TRACE_POSITION,           // value = new play position in bytes
  TRACE_BUFFER_RELEASE,     // released
  TRACE_FAILURE,            // a call that failed; value = its result code, detail = why
  TRACE_SINK,               // the mixed output goes somewhere new; detail = the sink
  TRACE_OP_COUNT
};

struct TraceEntry {
  uint64_t update = 0;  // the host's panel update it happened in (from 1), or the next one
                        // when it happened between updates
  double time_s = 0;    // sound clock, seconds since the platform started
  TraceOp op = TRACE_FAILURE;
  std::string module;     // library that made the object: file name without directory and
                          // extension ("Orvik_Instr"); empty when not known
  uint32_t resource = 0;  // WAVE resource id the buffer holds, 0 when not named
  uint32_t device = 0;    // device serial number, 0 for none
  uint32_t buffer = 0;    // buffer serial number, 0 for device operations
  int64_t value = 0;      // see TraceOp
  std::string detail;     // see TraceOp
};

// The kept entries since the start or the last trace_clear, oldest first.
PLATFORM_API const std::vector<TraceEntry>& trace_entries();
PLATFORM_API void trace_clear();
// Entries added since the platform started, dropped and cleared ones included.
PLATFORM_API uint64_t trace_total();
PLATFORM_API std::size_t trace_capacity();
// A smaller capacity drops the oldest kept entries beyond it at once.
PLATFORM_API void trace_set_capacity(std::size_t entries);

// Adds an entry (and writes its line to the ORVIK_TRACE file, when there is one).
PLATFORM_API void trace_add(TraceEntry entry);

// The name of an operation ("play", "buffer-release").
PLATFORM_API const char* trace_op_name(TraceOp op);

// One line of text for an entry, e.g.
//   "update 412 t=22.888889 Orvik_Instr play device 3 buffer 7 resource 100 value 0"
PLATFORM_API std::string trace_line(const TraceEntry& entry);

// Also writes every later entry to `path` (truncating it); null or "" stops writing. Returns
// false, with the reason on stderr, when the file cannot be opened. ORVIK_TRACE calls this once
// before the first entry.
PLATFORM_API bool trace_to_file(const char* path);
