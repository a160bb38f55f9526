// gauge-resources — lists and extracts the module resources packed into a gauge library.
//
//   gauge-resources list Orvik_Instr.so
//       one line per resource: id, type, size in bytes, in directory order
//   gauge-resources extract Orvik_Instr.so 2450 parking_brake.wav [--type WAVE]
//       writes the bytes of one resource to a file; --type chooses between resources that
//       share the id (a bitmap and a sound)
//
// The tool reads the library file itself rather than loading it, so it runs no code of the
// library and lists a library whose own dependencies are missing. It walks the file's program
// headers to the PT_NOTE segments, as the loader maps them, and reads the resources note with
// the same checks as the platform (platform/resources_note.h).
//
// Exit status: 0 done, 1 an error in a file or resource (the message names it), 2 a wrong
// command line.
#include <elf.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources_note.h"
#include "tools/library_resources.h"

namespace {

using gauge_resources::Library;
using gauge_resources::ToolError;
using gauge_resources::read_library;

constexpr const char* USAGE =
    "usage: gauge-resources list <library>\n"
    "       gauge-resources extract <library> <id> <output> [--type TYPE]\n";

// A wrong command line.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "resource directory entry 3 (id 80)": names a directory entry in messages.
std::string entry_name(uint32_t index, const ResourceEntry& entry) {
  return "resource directory entry " + std::to_string(index) + " (id " +
         std::to_string(entry.id) + ")";
}

// ------------------------------------------------------------------------------------------------
// Commands
// ------------------------------------------------------------------------------------------------
int list(const std::string& file) {
  const Library library = read_library(file);
  const resource_note::Directory& directory = library.directory;
  if (directory.count == 0) {
    std::printf("%s: no resources\n", file.c_str());
    return 0;
  }
  std::printf("%-6s %-8s %10s\n", "id", "type", "bytes");
  int status = 0;
  for (uint32_t i = 0; i < directory.count; ++i) {
    const ResourceEntry& entry = directory.entries()[i];
    const resource_note::EntryFault fault = resource_note::check_entry(directory, entry);
    if (fault != resource_note::ENTRY_OK) {
      std::fprintf(stderr, "gauge-resources: %s: %s: %s\n", file.c_str(),
                   entry_name(i, entry).c_str(), resource_note::ENTRY_FAULT_TEXT[fault]);
      status = 1;
      continue;
    }
    std::printf("%-6u %-8s %10u\n", entry.id, entry.type, entry.size);
  }
  return status;
}

uint32_t parse_id(const std::string& text) {
  uint32_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw UsageError("resource id '" + text + "' is not a number from 0 to 4294967295");
  return id;
}

int extract(const std::string& file, const std::string& id_text, const std::string& output,
            const std::optional<std::string>& type) {
  const uint32_t id = parse_id(id_text);
  const Library library = read_library(file);
  const resource_note::Directory& directory = library.directory;

  const ResourceEntry* chosen = nullptr;
  std::string types_found;
  for (uint32_t i = 0; i < directory.count; ++i) {
    const ResourceEntry& entry = directory.entries()[i];
    if (entry.id != id) continue;
    const resource_note::EntryFault fault = resource_note::check_entry(directory, entry);
    if (fault != resource_note::ENTRY_OK)
      throw ToolError(file + ": " + entry_name(i, entry) + ": " +
                      resource_note::ENTRY_FAULT_TEXT[fault]);
    if (type && !resource_note::type_matches(entry, type->c_str())) continue;
    types_found += (types_found.empty() ? "" : " and ") + std::string(entry.type);
    if (chosen != nullptr)
      throw ToolError(file + ": resource " + std::to_string(id) + " is both " + types_found +
                      "; choose one with --type");
    chosen = &entry;
  }
  if (chosen == nullptr)
    throw ToolError(file + ": no resource " + std::to_string(id) +
                    (type ? " of type " + *type : std::string()));

  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  if (!out) throw ToolError("cannot create " + output + ": " + std::strerror(errno));
  out.write(reinterpret_cast<const char*>(directory.descriptor + chosen->offset), chosen->size);
  out.close();
  if (!out) throw ToolError("cannot write " + output + ": " + std::strerror(errno));
  return 0;
}

int run(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::optional<std::string> type;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (arg == "--type") {
      if (i + 1 == args.size()) throw UsageError("--type needs a type name, such as WAVE");
      type = args[++i];
    } else if (arg.starts_with("--type=")) {
      type = std::string(arg.substr(7));
    } else if (arg.starts_with("-") && arg.size() > 1) {
      throw UsageError("unknown option " + std::string(arg));
    } else {
      positional.push_back(args[i]);
    }
  }
  if (type && type->empty()) throw UsageError("--type needs a type name, such as WAVE");
  if (positional.empty()) throw UsageError("no command given");
  const std::string& command = positional[0];
  if (command == "list") {
    if (positional.size() != 2 || type) throw UsageError("list takes one library and no --type");
    return list(positional[1]);
  }
  if (command == "extract") {
    if (positional.size() != 4) throw UsageError("extract takes a library, an id and an output file");
    return extract(positional[1], positional[2], positional[3], type);
  }
  throw UsageError("unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "gauge-resources: %s\n%s", error.what(), USAGE);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gauge-resources: %s\n", error.what());
    return 1;
  }
}
