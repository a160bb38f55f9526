// raw_host.h — a host service table of the test's own for the byte-offset tests: host_read_var
// answers from the test's variables, host_send_event is recorded, and both go into one log so a
// case can state the order of reads and events. Installed into the library's ImportTable as
// the simulator does before any other call.
#pragma once

#include "tests/support/raw_record.h"

#if defined(__i386__)

#include <map>
#include <ostream>
#include <utility>

namespace raw::host {

// One call of the services: a read of a variable by token, or an event with its parameter.
struct Op {
  bool read;
  uint32_t id;
  int32_t parameter = 0;
  bool operator==(const Op&) const = default;
};

inline void PrintTo(const Op& op, std::ostream* out) {
  if (op.read) {
    *out << "read " << op.id;
  } else {
    *out << "event 0x" << std::hex << op.id << std::dec << "(" << op.parameter << ")";
  }
}

inline std::map<uint32_t, uint64_t> values;  // token → the 8 bytes the host writes
inline std::vector<Op> log;
inline int unclean_reads = 0;  // reads of a variable whose host words were not all 0

inline void set_real(uint32_t token, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  values[token] = bits;
}
inline void set_int(uint32_t token, int32_t v) { values[token] = static_cast<uint32_t>(v); }

// A SimVar is 28 bytes: token, two host words, value at 0x0c, previous value at 0x14. An unknown
// token reads as 0 and reports failure.
inline uint32_t RAW_HOST_CALL read_var(unsigned char* var) {
  const uint32_t token = u32(var, 0);
  for (uint32_t offset = 4; offset < 28; offset += 4) {
    if (u32(var, offset) != 0) ++unclean_reads;
  }
  log.push_back({true, token});
  const auto it = values.find(token);
  const uint64_t value = it == values.end() ? 0 : it->second;
  std::memcpy(var + VAR_VALUE, &value, 8);
  return it != values.end();
}

inline uint32_t RAW_HOST_CALL send_event(uint32_t id, uint32_t parameter) {
  log.push_back({false, id, static_cast<int32_t>(parameter)});
  return 1;
}

inline uint32_t services[SERVICE_TABLE_SIZE / 4] = {};

// Fills the table's read and event slots and hands it to the library.
inline void install(unsigned char* import_table) {
  services[SERVICE_SEND_EVENT / 4] = address_of(reinterpret_cast<Bytes>(&send_event));
  services[SERVICE_READ_VAR / 4] = address_of(reinterpret_cast<Bytes>(&read_var));
  install_services(import_table, services);
}

inline void reset() {
  values.clear();
  log.clear();
  unclean_reads = 0;
}

// The events of the log, in order, without the reads.
inline std::vector<Op> events() {
  std::vector<Op> out;
  for (const Op& op : log) {
    if (!op.read) out.push_back(op);
  }
  return out;
}

// The events as (id, parameter) pairs.
inline std::vector<std::pair<uint32_t, uint32_t>> sent() {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (const Op& op : events()) out.emplace_back(op.id, static_cast<uint32_t>(op.parameter));
  return out;
}

}  // namespace raw::host

#endif
