// token_file.h — the page's token, kept across restarts of one user's orvik-serve.
//
//   const fs::path file = serve::token_file_path();      // ~/.local/state/orvik/serve-token
//   const std::string token = serve::kept_token(file, /*fresh=*/false, note);
//
// Whoever holds the token can operate the panel, so it is kept like a key: in a file only its
// owner can read or write (mode 0600) in a folder only its owner can enter (0700), under the
// user's state directory. An open page then keeps a good address when the server restarts.
// The token itself is never written to `note`, nor anywhere but the file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace serve {

// $XDG_STATE_HOME/orvik/serve-token, or $HOME/.local/state/orvik/serve-token when
// XDG_STATE_HOME is unset, empty or not an absolute path. Throws std::runtime_error when
// neither gives a folder.
std::filesystem::path token_file_path();

// The token kept in `file`; a fresh one, written there, when there is none or `fresh` is set.
// A file that others may read (its token may have been seen), that holds no token, or that is
// not a plain file is replaced by a fresh token, and `note` says which and why. Throws
// std::runtime_error naming the file when it belongs to another user or cannot be read or
// written.
std::string kept_token(const std::filesystem::path& file, bool fresh,
                       const std::function<void(const std::string&)>& note);

}  // namespace serve
