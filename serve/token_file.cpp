// token_file.cpp — the kept token: read with its owner and mode checked, written through a
// private temporary file renamed into place, so that no other user ever sees a byte of it.
#include "serve/token_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "serve/server.h"

namespace serve {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t TOKEN_DIGITS = 32;

[[noreturn]] void fail(const fs::path& file, const std::string& what) {
  throw std::runtime_error("token file " + file.string() + ": " + what);
}

std::string error_text() { return std::strerror(errno); }

bool is_token(const std::string& text) {
  return text.size() == TOKEN_DIGITS && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
         });
}

// Makes `folder` and any missing parent, each new one private to this user.
void make_private_folders(const fs::path& folder) {
  if (folder.empty() || fs::exists(folder)) return;
  make_private_folders(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot make folder " + folder.string() + ": " + error_text());
  }
}

// Writes `token` as the whole of `file`: into a new file of mode 0600 beside it, then renamed
// over it, so a reader sees the old token or the new one and never a part.
void write_token(const fs::path& file, const std::string& token) {
  make_private_folders(file.parent_path());
  ::chmod(file.parent_path().c_str(), 0700);  // the orvik folder is ours alone
  const fs::path temporary = file.string() + ".new";
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
  if (fd < 0) fail(file, "cannot be written: " + error_text());
  const std::string text = token + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!written || !synced || ::rename(temporary.c_str(), file.c_str()) != 0) {
    const std::string why = error_text();
    ::unlink(temporary.c_str());
    fail(file, "cannot be written: " + why);
  }
}

}  // namespace

fs::path token_file_path() {
  const char* state = std::getenv("XDG_STATE_HOME");
  fs::path base;
  if (state != nullptr && state[0] == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      throw std::runtime_error(
          "neither XDG_STATE_HOME nor HOME names a folder to keep the page's token in");
    }
    base = fs::path(home) / ".local" / "state";
  }
  return base / "orvik" / "serve-token";
}

std::string kept_token(const fs::path& file, bool fresh,
                       const std::function<void(const std::string&)>& note) {
  auto replace = [&](const std::string& why) {
    if (note && !why.empty()) note(why);
    const std::string token = random_token();
    write_token(file, token);
    return token;
  };
  if (fresh) return replace("");

  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return replace("");
    if (errno == ELOOP) return replace("token file " + file.string() +
                                       " is a symbolic link; a fresh token replaces it");
    fail(file, "cannot be read: " + error_text());
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const std::string why = error_text();
    ::close(fd);
    fail(file, "cannot be read: " + why);
  }
  if (info.st_uid != ::geteuid()) {
    ::close(fd);
    fail(file, "belongs to another user; remove it, and orvik-serve makes a fresh one");
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    fail(file, "is not a plain file; remove it, and orvik-serve makes a fresh one");
  }
  if ((info.st_mode & 077) != 0) {
    ::close(fd);
    return replace("token file " + file.string() +
                   " could be read by other users; a fresh token replaces it (mode 0600)");
  }
  char text[TOKEN_DIGITS + 2] = {};
  const ssize_t got = ::read(fd, text, sizeof text);
  ::close(fd);
  std::string token(text, got > 0 ? static_cast<std::size_t>(got) : 0);
  while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
  if (!is_token(token)) {
    return replace("token file " + file.string() +
                   " holds no token (32 hexadecimal digits); a fresh one replaces it");
  }
  return token;
}

}  // namespace serve
