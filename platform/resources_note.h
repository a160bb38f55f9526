// resources_note.h — the packed form of a gauge library's resources, and its reader.
//
// Each gauge library carries its bitmaps and WAVE sounds inside its own file, the way a native
// plug-in carries its resources. The build packs them (cmake/Resources.cmake) into one ELF note
// in an allocated section, `.note.orvik.resources`; the linker places that section in a PT_NOTE
// segment, so the bytes are in the library's loaded memory and are found from its program
// headers, with no relocation and the same way in ELF32 and ELF64 files. The platform reads the
// note from memory (platform/resources.cpp); the gauge-resources tool reads it from the file.
//
// Nothing in the note is trusted: every count, offset and size is checked against the size the
// note declares, and the note against the segment that holds it. A note that fails its checks
// holds nothing; a directory entry that fails its checks is skipped.
//
// Contents
//   1. Layout: the note, the descriptor, the directory entry
//   2. Finding the note in a PT_NOTE segment
//   3. Checking a directory entry
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// ================================================================================================
// 1. Layout
// ================================================================================================
//
// The note (standard ELF note; words are little-endian 32-bit in both ELF classes)
//   OFFSET  SIZE  FIELD
//   0       4     name size, 6 ("Orvik" and its NUL)
//   4       4     descriptor size in bytes (a multiple of 4)
//   8       4     note type, RESOURCE_NOTE_TYPE
//   12      8     "Orvik\0", padded to 4 bytes
//   20      ...   the descriptor
//
// The descriptor
//   OFFSET  SIZE    FIELD
//   0       4       magic, "ORES"
//   4       4       format version, RESOURCE_NOTE_VERSION
//   8       4       N, the number of directory entries
//   12      4       reserved, 0
//   16      20 × N  the directory, ResourceEntry records in id order
//   ...     ...     the resource bytes, each resource starting on a 4-byte boundary
//
// The directory entry (ResourceEntry)
//   OFFSET  SIZE  FIELD
//   0       4     resource id
//   4       8     type name, ASCII padded with NULs, at most 7 characters ("WAVE", "BITMAP")
//   12      4     offset of the resource bytes from the start of the descriptor
//   16      4     size of the resource in bytes

inline constexpr char RESOURCE_NOTE_NAME[] = "Orvik";
inline constexpr uint32_t RESOURCE_NOTE_TYPE = 0x5345524f;     // "ORES"
inline constexpr uint32_t RESOURCE_NOTE_MAGIC = 0x5345524f;    // "ORES"
inline constexpr uint32_t RESOURCE_NOTE_VERSION = 1;
inline constexpr uint32_t RESOURCE_DESCRIPTOR_HEAD = 16;       // bytes before the directory
inline constexpr uint32_t RESOURCE_TYPE_CHARS = 8;             // the type field, NUL included

struct ResourceEntry {
  uint32_t id;                     // resource id
  char type[RESOURCE_TYPE_CHARS];  // type name, NUL-padded
  uint32_t offset;                 // from the start of the descriptor
  uint32_t size;                   // bytes
};
static_assert(sizeof(ResourceEntry) == 20 && alignof(ResourceEntry) == 4);
static_assert(offsetof(ResourceEntry, offset) == 12 && offsetof(ResourceEntry, size) == 16);

namespace resource_note {

// A resources note whose header passed its checks.
struct Directory {
  const unsigned char* descriptor = nullptr;  // 4-byte aligned
  uint32_t size = 0;                          // descriptor bytes
  uint32_t count = 0;                         // directory entries, all inside `size`
  const ResourceEntry* entries() const {
    return reinterpret_cast<const ResourceEntry*>(descriptor + RESOURCE_DESCRIPTOR_HEAD);
  }
};

enum NoteFault : uint32_t {
  NOTE_FOUND = 0,           // the directory is usable
  NOTE_ABSENT,              // no resources note in the segment
  NOTE_BAD_SEGMENT,         // a note header runs past its segment: the walk stops there
  NOTE_BAD_HEADER,          // resources note with a wrong magic or version, or misaligned
  NOTE_DIRECTORY_TOO_LONG,  // N entries do not fit in the descriptor
  NOTE_FAULT_COUNT
};

inline constexpr const char* NOTE_FAULT_TEXT[] = {
    "resources found",
    "no resources",
    "a note runs past the end of its segment",
    "the resources note has a wrong magic, version or alignment",
    "the resource directory is longer than the resources note",
};
static_assert(sizeof(NOTE_FAULT_TEXT) / sizeof(NOTE_FAULT_TEXT[0]) == NOTE_FAULT_COUNT);

enum EntryFault : uint32_t {
  ENTRY_OK = 0,
  ENTRY_TYPE_UNTERMINATED,  // the type field holds no NUL
  ENTRY_OUTSIDE_NOTE,       // offset + size runs past the descriptor
  ENTRY_FAULT_COUNT
};

inline constexpr const char* ENTRY_FAULT_TEXT[] = {
    "ok",
    "its type name is not terminated",
    "its bytes run past the end of the resources note",
};
static_assert(sizeof(ENTRY_FAULT_TEXT) / sizeof(ENTRY_FAULT_TEXT[0]) == ENTRY_FAULT_COUNT);

inline uint32_t read_word(const unsigned char* at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// ================================================================================================
// 2. Finding the note
// ================================================================================================

// Looks for the resources note among the notes of one PT_NOTE segment: `segment` is its first
// byte, `size` its length and `align` its p_align (notes are padded to 8 bytes in a segment
// aligned to 8, else to 4). NOTE_FOUND fills `found`; every other result leaves it alone.
inline NoteFault find_directory(const unsigned char* segment, uint64_t size, uint64_t align,
                                Directory* found) {
  const uint64_t pad = align == 8 ? 8 : 4;
  auto padded = [pad](uint64_t n) { return (n + pad - 1) / pad * pad; };
  uint64_t at = 0;
  while (size - at >= 12) {
    const uint64_t name_size = read_word(segment + at);
    const uint64_t desc_size = read_word(segment + at + 4);
    const uint32_t type = read_word(segment + at + 8);
    const uint64_t name_at = at + 12;
    const uint64_t desc_at = name_at + padded(name_size);
    if (desc_at > size || padded(desc_size) > size - desc_at) return NOTE_BAD_SEGMENT;

    if (type == RESOURCE_NOTE_TYPE && name_size == sizeof RESOURCE_NOTE_NAME &&
        std::memcmp(segment + name_at, RESOURCE_NOTE_NAME, sizeof RESOURCE_NOTE_NAME) == 0) {
      const unsigned char* descriptor = segment + desc_at;
      if (desc_size < RESOURCE_DESCRIPTOR_HEAD ||
          reinterpret_cast<uintptr_t>(descriptor) % alignof(ResourceEntry) != 0 ||
          read_word(descriptor) != RESOURCE_NOTE_MAGIC ||
          read_word(descriptor + 4) != RESOURCE_NOTE_VERSION)
        return NOTE_BAD_HEADER;
      const uint64_t count = read_word(descriptor + 8);
      if (count > (desc_size - RESOURCE_DESCRIPTOR_HEAD) / sizeof(ResourceEntry))
        return NOTE_DIRECTORY_TOO_LONG;
      *found = {descriptor, static_cast<uint32_t>(desc_size), static_cast<uint32_t>(count)};
      return NOTE_FOUND;
    }
    at = desc_at + padded(desc_size);
  }
  return NOTE_ABSENT;
}

// ================================================================================================
// 3. Checking a directory entry
// ================================================================================================

inline EntryFault check_entry(const Directory& directory, const ResourceEntry& entry) {
  if (std::memchr(entry.type, '\0', sizeof entry.type) == nullptr) return ENTRY_TYPE_UNTERMINATED;
  if (entry.offset > directory.size || entry.size > directory.size - entry.offset)
    return ENTRY_OUTSIDE_NOTE;
  return ENTRY_OK;
}

// Resource type names compare without regard to ASCII case, as the host's resource services do.
inline bool type_matches(const ResourceEntry& entry, const char* type) {
  for (uint32_t i = 0; i < sizeof entry.type; ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(entry.type[i]) != lower(type[i])) return false;
    if (type[i] == '\0') return true;
  }
  return false;
}

}  // namespace resource_note
