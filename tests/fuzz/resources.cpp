// The module resources under any bytes, as the platform reads them from a loaded library's note
// segment and as gauge-resources reads them from a library file. A directory found lies inside
// its segment and holds its entries; an entry that passes its check lies inside the note; a
// file that cannot be read is refused with its name.
//
// The first byte chooses: even, the rest is one note segment (aligned to 4 or 8 by the next
// bit); odd, the rest is a library file.
#include <cstring>
#include <string>
#include <vector>

#include "platform/resources_note.h"
#include "tests/fuzz/fuzz_check.h"
#include "tools/library_resources.h"

namespace {

constexpr const char* FILE_NAME = "fuzz.so";

void check_directory(const resource_note::Directory& directory, const unsigned char* begin,
                     uint64_t size) {
  FUZZ_CHECK(directory.descriptor >= begin &&
                 directory.descriptor + directory.size <= begin + size,
             "descriptor of %u bytes outside its %llu bytes", directory.size,
             static_cast<unsigned long long>(size));
  FUZZ_CHECK(RESOURCE_DESCRIPTOR_HEAD + uint64_t{directory.count} * sizeof(ResourceEntry) <=
                 directory.size,
             "%u entries in %u bytes", directory.count, directory.size);
  for (uint32_t i = 0; i < directory.count; ++i) {
    const ResourceEntry& entry = directory.entries()[i];
    if (resource_note::check_entry(directory, entry) != resource_note::ENTRY_OK) continue;
    FUZZ_CHECK(std::memchr(entry.type, '\0', sizeof entry.type) != nullptr, "type unterminated");
    FUZZ_CHECK(uint64_t{entry.offset} + entry.size <= directory.size,
               "entry %u: %u bytes at %u past the note's %u", i, entry.size, entry.offset,
               directory.size);
    // The type matches itself, in any case.
    std::string lower(entry.type);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    FUZZ_CHECK(resource_note::type_matches(entry, entry.type) &&
                   resource_note::type_matches(entry, lower.c_str()),
               "entry %u does not match its own type '%s'", i, entry.type);
  }
}

}  // namespace

FUZZ_TARGET(const uint8_t* data, size_t size) {
  const unsigned mode = fuzz::take_byte(data, size);
  if (mode % 2 == 0) {
    // Notes lie 4-byte aligned in a segment, as the loader maps them.
    std::vector<uint32_t> words((size + 3) / 4 + 1);
    if (size != 0) std::memcpy(words.data(), data, size);
    const auto* segment = reinterpret_cast<const unsigned char*>(words.data());
    resource_note::Directory directory;
    const resource_note::NoteFault fault =
        resource_note::find_directory(segment, size, mode & 2 ? 8 : 4, &directory);
    FUZZ_CHECK(fault < resource_note::NOTE_FAULT_COUNT, "fault %u", fault);
    if (fault == resource_note::NOTE_FOUND) check_directory(directory, segment, size);
    return 0;
  }
  try {
    const gauge_resources::Library library =
        gauge_resources::read_library_bytes(FILE_NAME, std::vector<unsigned char>(data, data + size));
    if (library.directory.count != 0)
      check_directory(library.directory, library.bytes.data(), library.bytes.size());
  } catch (const gauge_resources::ToolError& e) {
    FUZZ_CHECK(std::strncmp(e.what(), FILE_NAME, std::strlen(FILE_NAME)) == 0,
               "error without the file's name: %s", e.what());
  }
  return 0;
}
