// keyword.cpp — find_keyword.
#include "frame/keyword.h"

#include <cstring>

const char* find_keyword(const char* text, const char* keyword) {
  if (text == nullptr || keyword == nullptr) return nullptr;
  const char* hit = std::strstr(text, keyword);
  if (hit == nullptr) return nullptr;
  // Testing the first hit is enough, as later ones lie behind the same comment. In "A#GAIN", # at
  // 1 precedes GAIN at 2: null.
  for (const char* comment = "/#'"; *comment != 0; ++comment) {
    const char* start = std::strchr(text, *comment);
    if (start != nullptr && start < hit) return nullptr;
  }
  return hit;
}
