// Conversions between UTF-8, the program's text form, and other encodings.
//
// "The ANSI code page" of the stored formats is UTF-8 here. Code pages are named
// by their Windows numbers, as files and settings name them; other code pages
// than UTF-8 go through iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Strict conversions between UTF-8 and UTF-16 or wide (UTF-32) text. Broken
// input (bad or overlong sequences, surrogate halves, code points above U+10FFFF)
// throws std::range_error with the text "bad conversion".
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);
std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);

// True when the bytes are well-formed UTF-8 (as the strict conversions read it).
bool is_valid_utf8(std::string_view text);

inline constexpr int kAnsiCodePage = 0;
inline constexpr int kUtf8CodePage = 65001;

// The iconv name of a code page; nothing for a code page this program does not
// know. 0 (the ANSI code page) is UTF-8.
std::optional<std::string> code_page_charset(int code_page);

// Converts bytes in one code page into another. An unknown code page counts as the
// ANSI one, and equal code pages leave the bytes as they are. A character the
// target lacks, or a broken sequence in the source, becomes "?" and sets `*lost`.
// UTF-16 and UTF-32 pages (1200, 1201, 12000, 12001) are byte strings in their
// byte order.
std::string convert_code_page(std::string_view bytes, int from, int to, bool* lost = nullptr);
