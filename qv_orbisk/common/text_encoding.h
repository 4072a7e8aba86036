// The program's one text codec: UTF-8 (the program's text form), UTF-16 and
// UTF-32 coders, the code-page table and conversions between encodings.
//
// "The ANSI code page" of the stored formats is UTF-8 here. Code pages are named
// by their Windows numbers, as files and settings name them, or by the encoding
// names that XML declarations and HTML pages use; code pages other than the
// UTF forms go through iconv.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kAnsiCodePage = 0;  // stands for UTF-8
inline constexpr int kUtf8CodePage = 65001;
// 32-bit units in native (little-endian) byte order, whatever UTF-32 name a
// document declares.
inline constexpr int kUtf32NativeCodePage = 65005;

// --- single characters

// How much of a UTF-8 sequence is checked. `strict` accepts well-formed UTF-8
// only (no overlong forms, surrogate halves or code points above U+10FFFF);
// `shape_only` checks the lead byte's length bits and that each following
// byte is 0x80 or above, as tolerant readers of old files do.
enum class Utf8Check { strict, shape_only };

// Decodes the sequence at `pos` and moves past it; -1 for a broken one. After
// a broken sequence `pos` stands on the byte after the lead byte (strict), or
// past the bytes the shape check took (shape_only).
std::int32_t decode_utf8_char(std::string_view text, std::size_t& pos,
                              Utf8Check check = Utf8Check::strict);

// Appends the 1 to 4 bytes of a code point as the shape gives them (nothing is
// checked: callers that must reject surrogates or values above U+10FFFF do so
// first); returns the count.
int encode_utf8_char(std::uint32_t cp, std::string* out);

// Decodes the unit or surrogate pair at `pos` and moves past it, combining a
// surrogate with whatever nonzero unit follows; -1 when none follows.
std::int32_t decode_utf16_char(std::u16string_view text, std::size_t& pos);

// Appends one unit or a surrogate pair; returns the count of units.
int encode_utf16_char(std::uint32_t cp, std::u16string* out);

inline bool is_surrogate(std::uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// True when the bytes are UTF-8 as `check` reads it; counts the bytes of 0x80
// and up in the sequences read before the first broken one.
bool is_valid_utf8(std::string_view text, Utf8Check check = Utf8Check::strict,
                   std::size_t* high_bytes = nullptr);

// --- whole texts, strict

// Strict conversions between UTF-8 and UTF-16 or wide (UTF-32) text. Broken
// input (bad or overlong sequences, surrogate halves, code points above U+10FFFF)
// throws std::range_error with the text "bad conversion".
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);
std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);

// --- the code-page table

// The iconv name of a code page; nothing for a code page without a converter
// here. 0 (the ANSI code page) is UTF-8.
std::optional<std::string> code_page_charset(int code_page);

// The code page of an encoding name: 0 for the empty name, kUtf32NativeCodePage
// for names starting with "UTF-32", the table entry (letters lowered)
// otherwise, -1 when unknown.
int encoding_code_page(std::string_view name);

// False when either name is unknown; the empty name counts as UTF-8.
bool encodings_differ(std::string_view a, std::string_view b);

// Code pages whose converters cannot tell that characters were replaced.
bool cannot_report_loss(int code_page);

// --- conversions

// Converts bytes in one code page into another. An unknown code page counts as the
// ANSI one, and equal code pages leave the bytes as they are. A character the
// target lacks, or a broken sequence in the source, becomes "?" and sets `*lost`.
// UTF-16 and UTF-32 pages (1200, 1201, 12000, 12001) are byte strings in their
// byte order.
std::string convert_code_page(std::string_view bytes, int from, int to, bool* lost = nullptr);

// The XML document's converter, between encodings named as documents name
// them; the empty or an unknown name is the document's own encoding, UTF-8.
// UTF-16 and UTF-32 text is given and returned as bytes in little-endian
// (native) unit order. Characters the target cannot hold, and broken input,
// become one "?" each (a broken UTF-8 sequence is stepped over as far as its
// shape reaches); a code-page pair without a converter leaves the bytes as
// they are.
class TextConverter {
 public:
  TextConverter(std::string_view target, std::string_view source);

  std::string convert(std::string_view source) const;

  // Set by convert when it had to replace characters and the target's code
  // page can tell so, or when it found no converter.
  bool loss() const { return loss_; }

 private:
  int target_ = 0;
  int source_ = 0;
  mutable bool loss_ = false;
};
