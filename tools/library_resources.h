// library_resources.h — the resources of a gauge library read from its file, as gauge-resources
// reads them: the ELF header, the program headers, the PT_NOTE segments as the loader maps them,
// and the resources note in one of them, with the platform's checks (platform/resources_note.h).
//
//   const gauge_resources::Library library = gauge_resources::read_library("Orvik_Instr.so");
//   for (uint32_t i = 0; i < library.directory.count; ++i) ... library.directory.entries()[i]
//
// A file that is no little-endian ELF file, or whose headers run past its end, throws ToolError
// naming the file (and the program header); a library without resources has a directory of
// count 0.
#pragma once

#include <elf.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/resources_note.h"

namespace gauge_resources {

// An error in a file or a resource; the message names it.
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Library {
  std::string file;
  std::vector<unsigned char> bytes;
  resource_note::Directory directory;  // count 0 when the library has no resources
};

inline std::vector<unsigned char> read_file(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ToolError("cannot open " + file + ": " + std::strerror(errno));
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  if (in.bad()) throw ToolError("cannot read " + file + ": " + std::strerror(errno));
  return bytes;
}

template <typename Ehdr, typename Phdr>
inline void find_resources(Library& library) {
  const std::vector<unsigned char>& bytes = library.bytes;
  if (bytes.size() < sizeof(Ehdr)) throw ToolError(library.file + ": the ELF header is cut short");
  Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  const uint64_t file_size = bytes.size();
  const uint64_t table_size = uint64_t{header.e_phnum} * header.e_phentsize;
  if (header.e_phnum > 0 && header.e_phentsize < sizeof(Phdr))
    throw ToolError(library.file + ": program header entries of " +
                    std::to_string(header.e_phentsize) + " bytes are too small");
  if (header.e_phoff > file_size || table_size > file_size - header.e_phoff)
    throw ToolError(library.file + ": the program header table runs past the end of the file");

  std::optional<std::string> fault;
  for (uint32_t i = 0; i < header.e_phnum; ++i) {
    Phdr segment;
    std::memcpy(&segment, bytes.data() + header.e_phoff + uint64_t{i} * header.e_phentsize,
                sizeof segment);
    if (segment.p_type != PT_NOTE) continue;
    const std::string where = library.file + ": program header " + std::to_string(i);
    if (segment.p_offset > file_size || segment.p_filesz > file_size - segment.p_offset)
      throw ToolError(where + ": the note segment runs past the end of the file");
    const resource_note::NoteFault found = resource_note::find_directory(
        bytes.data() + segment.p_offset, segment.p_filesz, segment.p_align, &library.directory);
    if (found == resource_note::NOTE_FOUND) return;
    if (found != resource_note::NOTE_ABSENT && !fault)
      fault = where + ": " + resource_note::NOTE_FAULT_TEXT[found];
  }
  if (fault) throw ToolError(*fault);
}

// The resources of a library file already read into memory; `file` names it in errors.
inline Library read_library_bytes(const std::string& file, std::vector<unsigned char> contents) {
  Library library{file, std::move(contents), {}};
  const std::vector<unsigned char>& bytes = library.bytes;
  if (bytes.size() < EI_NIDENT || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
    throw ToolError(file + ": not an ELF file");
  if (bytes[EI_DATA] != ELFDATA2LSB)
    throw ToolError(file + ": not a little-endian ELF file");
  if (bytes[EI_CLASS] == ELFCLASS32)
    find_resources<Elf32_Ehdr, Elf32_Phdr>(library);
  else if (bytes[EI_CLASS] == ELFCLASS64)
    find_resources<Elf64_Ehdr, Elf64_Phdr>(library);
  else
    throw ToolError(file + ": unknown ELF class " + std::to_string(bytes[EI_CLASS]));
  return library;
}

inline Library read_library(const std::string& file) {
  return read_library_bytes(file, read_file(file));
}

}  // namespace gauge_resources
