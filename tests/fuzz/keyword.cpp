// The keyword search of the gauges' parameter strings under any text and keyword, against a
// plain reading of its rule: the first occurrence counts unless a comment character ("/", "#"
// or "'") stands before it. The input is the keyword, a NUL, then the text.
#include <cstring>
#include <string>

#include "frame/keyword.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool is_comment(char c) { return c == '/' || c == '#' || c == '\''; }

// Walks the text once: a match here counts, a comment character here ends the search.
const char* expected_hit(const char* text, const std::string& keyword) {
  for (const char* at = text;; ++at) {
    if (std::strncmp(at, keyword.c_str(), keyword.size()) == 0) return at;
    if (*at == '\0' || is_comment(*at)) return nullptr;
  }
}

}  // namespace

FUZZ_TARGET(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  const std::size_t split = input.find('\0');
  const std::string keyword(input.substr(0, split));
  const std::string text(split == std::string_view::npos ? "" : input.substr(split + 1));
  // The search sees C strings: the text ends at its first NUL.
  const char* c_text = text.c_str();

  const char* hit = find_keyword(c_text, keyword.c_str());
  const char* expected = expected_hit(c_text, keyword);
  FUZZ_CHECK(hit == expected, "keyword \"%s\" in \"%s\": found at %td, expected %td",
             keyword.c_str(), c_text, hit ? hit - c_text : -1, expected ? expected - c_text : -1);
  FUZZ_CHECK(find_keyword(nullptr, keyword.c_str()) == nullptr, "a null text holds a keyword");

  // Scanning for every occurrence, as the buttons do for their window keys, ends and moves on.
  if (!keyword.empty()) {
    int hits = 0;
    for (const char* at = find_keyword(c_text, keyword.c_str()); at != nullptr;
         at = find_keyword(at + 1, keyword.c_str())) {
      FUZZ_CHECK(at >= c_text && at + keyword.size() <= c_text + std::strlen(c_text),
                 "hit outside the text");
      FUZZ_CHECK(++hits <= static_cast<int>(std::strlen(c_text)), "the scan does not end");
    }
  }
  return 0;
}
