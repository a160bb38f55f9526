// The gauge-resources tool, run as a program on built libraries and on files that are not
// gauge libraries.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the command-line tool through the shell and checks its exit status, its output streams and
// the files it writes. Each test gets its own scratch folder; run sends the tool's stdout and
// stderr into files there and reads them back into a ToolRun. Good libraries are listed and
// extracted, then bad arguments and broken files must give the right status and message. A library
// with some damaged entries must give both a listing and errors.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ToolRun {
  int status;
  std::string out, err;
};

class Tool : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time in separate folders.
    // Process ids are reused, so a folder left from an earlier run is removed first.
    scratch = fs::path(testing::TempDir()) /
              ("gauge_resources_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(scratch);
    fs::create_directories(scratch);
  }
  void TearDown() override { fs::remove_all(scratch); }

  // Runs the tool with `arguments` (already quoted for the shell).
  ToolRun run(const std::string& arguments) {
    const std::string command = std::string("'") + GAUGE_RESOURCES_TOOL + "' " + arguments +
                                " >'" + (scratch / "stdout").string() + "' 2>'" +
                                (scratch / "stderr").string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, from which the exit code has to be unpacked. If the shell
    // did not exit normally or could not be started, status is -1, which no exit code can equal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(scratch / "stdout"),
            read_file(scratch / "stderr")};
  }

  // Single quotes keep a path with blanks together as one shell argument.
  static std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

  fs::path scratch;
};

TEST_F(Tool, ListsIdTypeAndSizeOfEachResource) {
  const ToolRun listed = run("list " + quoted(FIXTURE_LIBRARY));
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "id     type          bytes\n"
            "7      BITMAP            6\n"
            "7      WAVE             13\n"
            "300    WAVE              1\n"
            "65535  BITMAP            8\n");

  // A library without resources is not an error: the tool says so on stdout and exits with 0.
  const ToolRun none = run("list " + quoted(PLATFORM_LIBRARY));
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.out.find("no resources"), std::string::npos) << none.out;
}

TEST_F(Tool, ExtractWritesTheResourceBytes) {
  struct Case {
    const char* id;       // and options before the output file
    const char* options;  // after it
    const char* file;
  };
  const Case cases[] = {
      {"7", "--type WAVE", "7.wav"},
      {"--type=bitmap 7", "", "7.bmp"},  // the option anywhere, any case
      {"300", "", "0300.wav"},           // one resource with the id: no type needed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.options);
    // All cases write to the same path, so the later ones also show that an existing file is
    // replaced: 13 bytes, then 6, then 1, where leftover bytes of a longer file would fail the
    // comparison.
    const fs::path output = scratch / "extracted";
    const ToolRun extracted = run("extract " + quoted(FIXTURE_LIBRARY) + " " + c.id + " " +
                                  quoted(output) + " " + c.options);
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(read_file(output), read_file(fs::path(FIXTURE_FOLDER) / c.file));
  }
}

// Every error names the file or the resource and what was wrong; nothing is written.
TEST_F(Tool, ErrorsNameTheFileOrResource) {
  // In a 64-bit ELF file the header takes 64 bytes and each program header 56. With the table
  // right behind the header, 200 bytes hold two program headers (up to 176) and cut the third, so
  // the file still passes as ELF but its table is incomplete.
  const fs::path cut_short = scratch / "cut_short.so";
  {
    const std::string library = read_file(FIXTURE_LIBRARY);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool opens it.
    std::ofstream(cut_short, std::ios::binary) << library.substr(0, 200);
  }
  const std::string fixture = quoted(FIXTURE_LIBRARY);
  const std::string output = quoted(scratch / "never");
  struct Case {
    const char* name;
    std::string arguments;
    int status;
    std::string message;
  };
  // Status 1 stands for a library or resource that cannot be used, status 2 for a command line
  // that is itself wrong.
  const Case cases[] = {
      {"id with two types", "extract " + fixture + " 7 " + output,
       1, "resource 7 is both BITMAP and WAVE; choose one with --type"},
      {"absent id", "extract " + fixture + " 8 " + output, 1,
       std::string(FIXTURE_LIBRARY) + ": no resource 8"},
      {"absent type", "extract " + fixture + " 300 " + output + " --type BITMAP", 1,
       "no resource 300 of type BITMAP"},
      {"id not a number", "extract " + fixture + " 7x " + output, 2,
       "resource id '7x' is not a number"},
      {"missing file", "list " + quoted(scratch / "absent.so"), 1,
       "cannot open " + (scratch / "absent.so").string()},
      {"not an ELF file", "list " + quoted(fs::path(FIXTURE_FOLDER) / "7.wav"), 1,
       "7.wav: not an ELF file"},
      {"ELF file cut short", "list " + quoted(cut_short), 1,
       "cut_short.so: the program header table runs past the end of the file"},
      {"directory too long", "list " + quoted(OVERLONG_LIBRARY), 1,
       "the resource directory is longer than the resources note"},
      {"unknown command", "show " + fixture, 2, "unknown command 'show'"},
      {"list with a type", "list " + fixture + " --type WAVE", 2, "list takes one library"},
      {"type without a name", "extract " + fixture + " 7 " + output + " --type", 2,
       "--type needs a type name"},
  };
  for (const Case& c : cases) {
    const ToolRun failed = run(c.arguments);
    EXPECT_EQ(failed.status, c.status) << c.name;
    // The message is searched for within stderr, so the tool may print more around it.
    EXPECT_NE(failed.err.find(c.message), std::string::npos) << c.name << ": " << failed.err;
    EXPECT_FALSE(fs::exists(scratch / "never")) << c.name;
  }
}

// Damage makes the status 1 even though the intact entry is still printed. Messages count entries
// from 0, so entry 1 is the one with id 2.
TEST_F(Tool, ListReportsEachDamagedEntryAndStillListsTheRest) {
  const ToolRun listed = run("list " + quoted(DAMAGED_LIBRARY));
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.out,
            "id     type          bytes\n"
            "1      WAVE              4\n");
  for (const char* fault :
       {"entry 1 (id 2): its bytes run past the end of the resources note",
        "entry 2 (id 3): its bytes run past the end of the resources note",
        "entry 3 (id 4): its type name is not terminated"})
    EXPECT_NE(listed.err.find(fault), std::string::npos) << fault << "\n" << listed.err;

  // Asking for a damaged resource has to report the damage, not claim that the id is absent.
  const ToolRun extracted =
      run("extract " + quoted(DAMAGED_LIBRARY) + " 2 " + quoted(scratch / "never"));
  EXPECT_EQ(extracted.status, 1);
  EXPECT_NE(extracted.err.find("entry 1 (id 2): its bytes run past"), std::string::npos)
      << extracted.err;
}

}  // namespace
