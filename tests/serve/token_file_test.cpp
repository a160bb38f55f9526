// token_file_test.cpp — the page's token kept across restarts: private to its owner, the same
// token until --new-token, and any file that may have shown it to others replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serve/token_file.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, deleted afterwards with all it holds. The token file lies
// two folders below it that SetUp leaves unmade, so the first kept() must create them.
class TokenFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char pattern[] = "/tmp/orvik-token-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    file = dir / "state" / "orvik" / "serve-token";
  }
  void TearDown() override { fs::remove_all(dir); }

  // One call stands for one start of the server. Notes from successive calls pile up, so a test
  // that counts one call's notes must clear the list first.
  std::string kept(bool fresh = false) {
    return serve::kept_token(file, fresh,
                             [this](const std::string& line) { notes.push_back(line); });
  }
  static unsigned mode_of(const fs::path& path) {
    // Zeroed first, so a path that lstat cannot read gives mode 0 and fails the comparisons with
    // 0600 and 0700.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
  }
  void write(const std::string& text, unsigned mode) {
    fs::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // chmod, which sets the exact mode whatever the umask.
    std::ofstream(file) << text;
    ::chmod(file.c_str(), mode);
  }

  fs::path dir, file;
  std::vector<std::string> notes;
};

TEST_F(TokenFileTest, TheTokenIsMadeOnceKeptPrivateAndReplacedOnlyOnRequest) {
  const std::string first = kept();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(mode_of(file), 0600u) << "only its owner may read the token";
  EXPECT_EQ(mode_of(file.parent_path()), 0700u);
  EXPECT_EQ(kept(), first) << "a restart finds the same token";
  const std::string fresh = kept(true);
  EXPECT_NE(fresh, first);
  EXPECT_EQ(kept(), fresh) << "the fresh token is the one kept";
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_TRUE(notes.empty());
  EXPECT_FALSE(fs::exists(file.string() + ".new"));
}

TEST_F(TokenFileTest, AFileThatMayHaveShownTheTokenOrHoldsNoneIsReplaced) {
  // Well formed, so in the first two cases the mode alone is the reason to refuse it, and the
  // upper-case row differs by its letters alone.
  const std::string seen = "0123456789abcdef0123456789abcdef";
  const struct {
    const char* name;
    std::string text;
    unsigned mode;
    const char* said;
  } CASES[] = {
      {"readable by others", seen + "\n", 0644, "could be read by other users"},
      {"readable by the group", seen, 0640, "could be read by other users"},
      {"not a token", "hello\n", 0600, "holds no token"},
      {"upper-case digits", "0123456789ABCDEF0123456789ABCDEF", 0600, "holds no token"},
      {"empty", "", 0600, "holds no token"},
  };
  for (const auto& c : CASES) {
    notes.clear();
    write(c.text, c.mode);
    const std::string token = kept();
    EXPECT_EQ(token.size(), 32u) << c.name;
    EXPECT_NE(token, seen) << c.name;
    EXPECT_EQ(mode_of(file), 0600u) << c.name;
    ASSERT_EQ(notes.size(), 1u) << c.name;
    EXPECT_NE(notes[0].find(c.said), std::string::npos) << c.name << ": " << notes[0];
    EXPECT_NE(notes[0].find(file.string()), std::string::npos) << "the note names the file";
    EXPECT_EQ(notes[0].find(token), std::string::npos) << "the token is never printed";
    // The replacement must itself pass the checks its predecessor failed, or this call would make
    // yet another token.
    EXPECT_EQ(kept(), token) << c.name;
  }

  // A link could point the token at a file another user reads: it is replaced, not followed.
  fs::remove(file);
  const fs::path elsewhere = dir / "elsewhere";
  // A good token, given mode 0600 below, so that the link is the sole ground for refusal.
  std::ofstream(elsewhere) << seen;
  ::chmod(elsewhere.c_str(), 0600);
  fs::create_symlink(elsewhere, file);
  notes.clear();
  EXPECT_NE(kept(), seen);
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(notes.size(), 1u);
}

TEST_F(TokenFileTest, AFolderInPlaceOfTheFileIsAnErrorNamingIt) {
  fs::create_directories(file);
  try {
    kept();
    FAIL() << "a folder gave a token";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
}

TEST(TokenFilePath, IsUnderTheUsersStateFolder) {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Copied because setenv may invalidate the pointer from getenv; after this, state serves just to
  // tell a set variable from an unset one.
  const std::string saved = state != nullptr ? state : "";
  ::setenv("XDG_STATE_HOME", "/var/tmp/somebody", 1);
  EXPECT_EQ(serve::token_file_path(), fs::path("/var/tmp/somebody/orvik/serve-token"));
  ::setenv("XDG_STATE_HOME", "relative/path", 1);  // not absolute: ignored, as the rule says
  EXPECT_EQ(serve::token_file_path(),
            fs::path(std::getenv("HOME")) / ".local/state/orvik/serve-token");
  if (state != nullptr) {
    ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_STATE_HOME");
  }
}

}  // namespace
