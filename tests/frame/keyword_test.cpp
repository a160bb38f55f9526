// keyword_test.cpp — find_keyword on parameter strings: where a keyword counts and where a
// comment character ("/", "#", "'") hides it.
#include "frame/keyword.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int NONE = -1;

struct KeywordCase {
  const char* name;
  const char* text;
  const char* keyword;
  int position;  // offset of the hit in text, or NONE
};

// gtest names each case by its row name.
void PrintTo(const KeywordCase& c, std::ostream* out) { *out << c.name; }

int position_of(const char* text, const char* keyword) {
  const char* hit = find_keyword(text, keyword);
  return hit == nullptr ? NONE : static_cast<int>(hit - text);
}

const KeywordCase keyword_cases[] = {
    // name, text, keyword, position
    {"alone", "s", "s", 0},
    {"first_of_several", "1 2 1", "1", 0},
    {"inside_longer_word", "ras", "s", 2},
    {"several_bytes", "eng 12", "12", 4},
    {"case_sensitive", "S", "s", NONE},
    {"absent", "abc", "x", NONE},
    {"empty_text", "", "s", NONE},
    {"slash_before_only_o", "c/o", "o", NONE},
    {"t_before_every_comment", "t /x #y 'z", "t", 0},
    {"slash_before", "a/t", "t", NONE},
    {"slash_after", "t/a", "t", 0},
    {"hash_before", "a#t", "t", NONE},
    {"hash_after", "t#a", "t", 0},
    {"apostrophe_before", "a't", "t", NONE},
    {"apostrophe_after", "t'a", "t", 0},
    {"after_hash_no_other_comment", "engine #2", "2", NONE},
    {"comment_char_inside_keyword", "a/b", "a/b", 0},
};

class FindKeyword : public testing::TestWithParam<KeywordCase> {};

TEST_P(FindKeyword, GivesPositionOrNone) {
  const KeywordCase& c = GetParam();
  EXPECT_EQ(position_of(c.text, c.keyword), c.position) << '"' << c.text << "\" / " << c.keyword;
}

INSTANTIATE_TEST_SUITE_P(Cases, FindKeyword, testing::ValuesIn(keyword_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindKeywordAbsentText, NullTextOrKeywordIsNone) {
  EXPECT_EQ(find_keyword(nullptr, "s"), nullptr);
  EXPECT_EQ(find_keyword("s", nullptr), nullptr);
}

// A caller that looks for every occurrence starts again just after each hit; the comment test
// then sees only that remainder.
struct ScanCase {
  const char* name;
  const char* text;
  const char* keyword;
  std::vector<int> positions;
};

void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

std::vector<int> scan_all(const char* text, const char* keyword) {
  std::vector<int> positions;
  for (const char* hit = find_keyword(text, keyword); hit != nullptr;
       hit = find_keyword(hit + 1, keyword)) {
    positions.push_back(static_cast<int>(hit - text));
  }
  return positions;
}

const ScanCase scan_cases[] = {
    {"all_before_comment", "o1 o2 o3", "o", {0, 3, 6}},
    {"stops_at_slash", "o1 o2 / o3", "o", {0, 3}},
    {"stops_at_apostrophe", "tt't", "t", {0, 1}},
    {"hidden_from_start", "#o o", "o", {}},
    {"adjacent_hits", "11", "1", {0, 1}},
};

class ScanKeyword : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanKeyword, FindsEveryOccurrenceBeforeTheComment) {
  const ScanCase& c = GetParam();
  EXPECT_EQ(scan_all(c.text, c.keyword), c.positions) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanKeyword, testing::ValuesIn(scan_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScanKeywordRemainder, CommentBeforeTheRemainderIsNotSeen) {
  // Scanning resumes past the "#": the remainder holds no comment character.
  const char text[] = "a#b";
  EXPECT_EQ(find_keyword(text, "b"), nullptr);
  EXPECT_EQ(find_keyword(text + 2, "b"), text + 2);
}

}  // namespace
