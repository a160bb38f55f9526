// keyword.h — keyword search in a gauge's parameter string.
#pragma once

// The first occurrence of `keyword` in `text` (exact bytes, case-sensitive, possibly inside a
// longer word), or null when there is none or when a comment character stands before it:
// each of "/", "#" and "'" starts a comment that runs to the end of the text. A null text
// holds no keyword. Callers that scan for several occurrences call again on the text after
// the last hit, so the comment test looks only at that remainder.
const char* find_keyword(const char* text, const char* keyword);
