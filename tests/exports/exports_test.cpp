// exports_test.cpp — every gauge library in the plugins directory defines exactly two dynamic
// symbols, the data records `Linkage` and `ImportTable`, and its file name has no "lib" prefix.
//
// The dynamic symbol table is read straight from the ELF file (ELF32 in the i386 build, ELF64
// in the x86-64 build), so the check needs no outside tool.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ================================================================================================
// Reading .dynsym
// ================================================================================================

struct DynamicSymbol {
  std::string name;
  unsigned type;  // STT_*
  unsigned bind;  // STB_*
};

// A read that fails part way keeps what was stored before the failure, so `defined` can hold a
// partial list; check `error` before trusting the other fields.
struct SymbolTable {
  std::string error;  // empty when the file was read
  unsigned elf_class = ELFCLASSNONE;
  unsigned machine = EM_NONE;
  std::vector<DynamicSymbol> defined;  // symbols with a section, table order
};

// A T read at `offset`, or nothing when it would run past the file.
template <typename T>
std::optional<T> read_at(const std::vector<char>& bytes, uint64_t offset) {
  // Comparing the room left, rather than `offset + sizeof(T)`, keeps a huge offset from wrapping
  // round. In a 100-byte file, a 4-byte T at offset 98 has 2 bytes left and gives nothing.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  T value;
  // Copied rather than cast, because an offset taken from the file need not be aligned for T.
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// The 32-bit and 64-bit ELF structs share field names but differ in widths and layout, so one body
// serves both classes. The caller must pass three structs of the same class.
template <typename Ehdr, typename Shdr, typename Sym>
void read_dynsym(const std::vector<char>& bytes, SymbolTable& table) {
  const auto ehdr = read_at<Ehdr>(bytes, 0);
  if (!ehdr) {
    table.error = "ELF header cut short";
    return;
  }
  table.machine = ehdr->e_machine;
  // `section` steps through the headers by sizeof(Shdr), which is right only when the file uses
  // that same size.
  if (ehdr->e_shentsize != sizeof(Shdr)) {
    table.error = "section header size " + std::to_string(ehdr->e_shentsize);
    return;
  }
  // An index outside the header table gives nothing, so a bad `sh_link` ends up in the string
  // table check below.
  auto section = [&](uint64_t index) {
    return index < ehdr->e_shnum ? read_at<Shdr>(bytes, ehdr->e_shoff + index * sizeof(Shdr))
                                 : std::nullopt;
  };
  for (uint64_t i = 0; i < ehdr->e_shnum; ++i) {
    const auto dynsym = section(i);
    if (!dynsym) {
      table.error = "section header " + std::to_string(i) + " past the end of the file";
      return;
    }
    if (dynsym->sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol section, `sh_link` is the index of the section that holds its names.
    const auto strtab = section(dynsym->sh_link);
    if (!strtab || dynsym->sh_entsize != sizeof(Sym)) {
      table.error = ".dynsym has no string table or a bad entry size";
      return;
    }
    // Entry 0 is the reserved null symbol.
    for (uint64_t s = 1; s < dynsym->sh_size / sizeof(Sym); ++s) {
      const auto sym = read_at<Sym>(bytes, dynsym->sh_offset + s * sizeof(Sym));
      // The name offset must lie inside the string table, or the subtraction for `name_room` would
      // wrap round.
      if (!sym || sym->st_name >= strtab->sh_size) {
        table.error = "dynamic symbol " + std::to_string(s) + " past the end of its table";
        return;
      }
      // An undefined symbol is one the library imports, not one it exports.
      if (sym->st_shndx == SHN_UNDEF) continue;
      const uint64_t name_at = strtab->sh_offset + sym->st_name;
      const uint64_t name_room = strtab->sh_size - sym->st_name;
      // The rest of the string table, from this name on, must lie in the file. With 1000 bytes, a
      // table at 900 of size 80 and a name offset of 30, `name_at` is 930 and `name_room` 50,
      // which fits in the 70 bytes left.
      if (name_at > bytes.size() || name_room > bytes.size() - name_at) {
        table.error = "string table past the end of the file";
        return;
      }
      const char* name = bytes.data() + name_at;
      // `strnlen` stops at the table's end even if the last name lacks its terminator. `st_info`
      // packs two values: 0x11 splits into type 1 (STT_OBJECT) and binding 1 (STB_GLOBAL).
      table.defined.push_back({std::string(name, strnlen(name, name_room)),
                               static_cast<unsigned>(sym->st_info & 0xf),
                               static_cast<unsigned>(sym->st_info >> 4)});
    }
    // Only the first .dynsym is read; returning here with `error` still empty is what marks
    // success.
    return;
  }
  table.error = "no .dynsym section";
}

SymbolTable defined_dynamic_symbols(const fs::path& file) {
  SymbolTable table;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    table.error = "cannot open";
    return table;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  // The size test comes first, since the comparison and the identification bytes read below all
  // need those EI_NIDENT bytes.
  if (bytes.size() < EI_NIDENT || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
    table.error = "not an ELF file";
    return table;
  }
  // `read_at` copies fields without swapping bytes, so the file must have the byte order of the
  // x86 machine running the test.
  if (bytes[EI_DATA] != ELFDATA2LSB) {
    table.error = "not little-endian";
    return table;
  }
  // Through unsigned char, a byte of 0xFF is reported as 255 instead of a sign-extended value.
  table.elf_class = static_cast<unsigned char>(bytes[EI_CLASS]);
  if (table.elf_class == ELFCLASS32) {
    read_dynsym<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(bytes, table);
  } else if (table.elf_class == ELFCLASS64) {
    read_dynsym<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(bytes, table);
  } else {
    table.error = "unknown ELF class " + std::to_string(table.elf_class);
  }
  return table;
}

// ================================================================================================
// The rule
// ================================================================================================

std::vector<std::string> names_of(const SymbolTable& table) {
  std::vector<std::string> names;
  for (const DynamicSymbol& s : table.defined) names.push_back(s.name);
  // Sorting makes the comparison independent of table order; duplicates stay, so a name listed
  // twice still shows up.
  std::sort(names.begin(), names.end());
  return names;
}

// This build's libraries are of the test's own machine.
constexpr unsigned build_class = sizeof(void*) == 4 ? ELFCLASS32 : ELFCLASS64;
constexpr unsigned build_machine = sizeof(void*) == 4 ? EM_386 : EM_X86_64;

// A failed ASSERT leaves only this function, so a caller looping over files goes on to the next
// one; the trace puts the file's path in each failure message.
void expect_only_the_two_records(const fs::path& file) {
  SCOPED_TRACE(file.string());
  const SymbolTable table = defined_dynamic_symbols(file);
  ASSERT_EQ(table.error, "");
  EXPECT_EQ(table.elf_class, build_class);
  EXPECT_EQ(table.machine, build_machine);
  // The expected names are in sorted order to match `names_of`; a missing, extra or repeated
  // symbol breaks the equality.
  EXPECT_EQ(names_of(table), (std::vector<std::string>{"ImportTable", "Linkage"}));
  for (const DynamicSymbol& s : table.defined) {
    EXPECT_EQ(s.type, unsigned{STT_OBJECT}) << s.name << " is not a data record";
    EXPECT_EQ(s.bind, unsigned{STB_GLOBAL}) << s.name;
  }
}

const fs::path plugin_dir = ORVIK_PLUGIN_DIR;

// ================================================================================================
// The three gauge libraries
// ================================================================================================

struct GaugeLibrary {
  const char* name;    // file name without ".so"
  const char* folder;  // source folder whose CMakeLists.txt builds it
};

// googletest finds this by argument-dependent lookup and prints the library's name in place of the
// struct's raw bytes.
void PrintTo(const GaugeLibrary& library, std::ostream* out) { *out << library.name; }

const GaugeLibrary gauge_libraries[] = {
    {"Orvik_Instr", "instr"},
    {"Orvik_Engine", "engine"},
    {"Window_Buttons", "buttons"},
};

// Whether the folder's build file declares the library yet.
bool declared(const GaugeLibrary& library) {
  // A build file that can't be opened leaves the text empty, which counts as not declared.
  std::ifstream in(fs::path(ORVIK_SOURCE_DIR) / library.folder / "CMakeLists.txt");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return text.find(std::string("orvik_plugin(") + library.name) != std::string::npos;
}

class GaugeLibraryExports : public testing::TestWithParam<GaugeLibrary> {};

TEST_P(GaugeLibraryExports, OnlyLinkageAndImportTableUnderItsOwnName) {
  const GaugeLibrary& library = GetParam();
  const fs::path file = plugin_dir / (std::string(library.name) + ".so");
  // Skipped only when the library is both absent and undeclared: a declared one that is missing
  // fails below, and one that exists is checked either way.
  if (!fs::exists(file) && !declared(library)) {
    GTEST_SKIP() << library.folder << "/CMakeLists.txt does not build " << library.name << " yet";
  }
  ASSERT_TRUE(fs::exists(file)) << file << " was not built";
  EXPECT_FALSE(fs::exists(plugin_dir / ("lib" + std::string(library.name) + ".so")))
      << "the host loads the library by its plain name";
  expect_only_the_two_records(file);
}

INSTANTIATE_TEST_SUITE_P(Libraries, GaugeLibraryExports, testing::ValuesIn(gauge_libraries),
                         [](const auto& info) { return std::string(info.param.name); });

// Every other gauge library in the directory (test fixtures included) keeps the same rule;
// files named lib*.so are support libraries, not gauge libraries.
TEST(PluginDirectoryExports, EveryGaugeLibraryFollowsTheRule) {
  int checked = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(plugin_dir)) {
    const std::string name = entry.path().filename().string();
    // `extension` gives only the last suffix, so a name ending in ".so.1" is passed over too.
    if (entry.path().extension() != ".so" || name.starts_with("lib")) continue;
    expect_only_the_two_records(entry.path());
    ++checked;
  }
  // Without this count, a directory holding no gauge library would pass with nothing checked.
  EXPECT_GT(checked, 0) << "no gauge library in " << plugin_dir;
}

// ================================================================================================
// The check itself
// ================================================================================================

TEST(ExportCheck, SeesALeakedFunction) {
  const SymbolTable table = defined_dynamic_symbols(LEAKY_FIXTURE);
  ASSERT_EQ(table.error, "");
  const std::vector<std::string> names = names_of(table);
  // Looks for single names instead of comparing the whole list, so other symbols the fixture may
  // export don't matter.
  EXPECT_NE(std::find(names.begin(), names.end(), "leaked_helper"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Linkage"), names.end());
}

TEST(ExportCheck, RefusesWhatIsNotAnElfFile) {
  // A readable text file fails at the magic bytes and a missing one at opening, so the two
  // messages tell these failures apart.
  EXPECT_EQ(defined_dynamic_symbols(ORVIK_SOURCE_DIR "/tests/exports/CMakeLists.txt").error,
            "not an ELF file");
  EXPECT_EQ(defined_dynamic_symbols(plugin_dir / "no_such_library.so").error, "cannot open");
}

}  // namespace
