// Case folding of UTF-8 text, the one place the program lowers letters for
// comparisons that ignore case (the instrument searches, the grids' find).
// ASCII letters are lowered in place; other characters by the Unicode simple
// lower-case mapping of the C library's UTF-8 locale. Broken sequences are
// kept byte for byte, so folding never loses or invents text.
#pragma once

#include <string>
#include <string_view>

namespace qv2 {

// Appends the folded form of `text` to `out` (which keeps its storage, so a
// warm buffer folds without allocating).
void fold_case_utf8_append(std::string_view text, std::string& out);

// The folded form of `text`.
std::string fold_case_utf8(std::string_view text);

// True when the two texts are equal once folded.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The text without white space (blanks, tabs, line ends) at either end.
std::string_view trim_blanks(std::string_view text);

}  // namespace qv2
