// The token scanner shared by the XML parser, node navigation, encoding
// detection and editing. It never stops at an error: unreadable markup is
// reported and handed out as a syntax-error token, so every caller can step
// over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

// Token kinds handed out by MarkupScanner::next_token.
inline constexpr int token_end_tag = 0;
inline constexpr int token_start_tag = 1;
inline constexpr int token_text = 2;
inline constexpr int token_whitespace = 4;
inline constexpr int token_cdata = 8;
inline constexpr int token_processing_instruction = 16;
inline constexpr int token_comment = 32;
inline constexpr int token_document_type = 64;
inline constexpr int token_syntax_error = -1;
inline constexpr int token_end_of_text = -2;

inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that end a name read by MarkupScanner::scan_word.
bool is_name_terminator(char c);

// Characters that may follow "<" to open a start tag.
bool is_start_tag_char(char c);

// Byte-wise name comparison of n characters. With ignore_case ASCII letters
// fold to upper case until an equal byte of 0x80 or above has been passed:
// after that, bytes belong to multi-byte characters and compare exactly.
bool compare_names(const char* a, const char* b, std::size_t n, bool ignore_case);

// True when `wanted` starts with `name` (compared as above) and the character
// after it in `wanted` is the end or one that `ends_name` accepts.
template <typename Ends>
bool name_matches(std::string_view name, std::string_view wanted, bool ignore_case,
                  Ends ends_name) {
  if (wanted.size() < name.size()) return false;
  if (!compare_names(name.data(), wanted.data(), name.size(), ignore_case)) return false;
  return wanted.size() == name.size() || ends_name(wanted[name.size()]);
}

// Both words equal in full.
bool same_name(std::string_view a, std::string_view b, bool ignore_case);

// The parts joined into one string (one allocation).
std::string concat(std::initializer_list<std::string_view> parts);

// Hash and equality of names as compare_names sees them, for maps of names.
struct NameHash {
  bool ignore_case = false;
  std::size_t operator()(std::string_view name) const;
};
struct NameEqual {
  bool ignore_case = false;
  bool operator()(std::string_view a, std::string_view b) const {
    return same_name(a, b, ignore_case);
  }
};

// Sum of the bytes (as signed characters) modulo the bucket count, kept
// non-negative so that it can index a bucket array.
int text_hash(std::string_view name, int buckets);

struct XmlToken {
  int kind = token_end_of_text;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  bool empty_element = false;  // a start tag that ends with "/>"
};

// A scanner error waiting to be written into a result text.
struct ScanError {
  std::string key;
  std::string type;  // only for "unterminated_tag_syntax"
  std::uint32_t offset = 0;
};

// One attribute found in a tag; offsets are into the scanned text.
struct AttributeSpan {
  std::size_t name_start = 0, name_end = 0;
  std::size_t value_start = 0, value_end = 0;  // the value without its quotes
  std::size_t token_start = 0, token_end = 0;  // the value token with its quotes
  bool has_value = false;                      // false: a bare name, its value is the name
};

// Everything the attribute scan of one tag found.
struct AttributeScan {
  std::vector<AttributeSpan> attributes;
  std::size_t stop = 0;  // right after the tag name or the last attribute
};

class MarkupScanner {
 public:
  explicit MarkupScanner(std::string_view text, std::size_t pos = 0) : text_(text), pos_(pos) {}

  // Reads one token from the scan position and moves past it. Returns its kind.
  int next_token(XmlToken& token);

  // Skips whitespace from `pos`, then returns the word up to a name
  // terminator; a terminator standing first is a one-character word.
  std::string_view scan_word(std::size_t pos) const;

  // The attributes of the tag whose name starts at `from` (right after "<" or
  // "<?"), scanning no further than `limit`.
  AttributeScan scan_attributes(std::size_t from, std::size_t limit) const;

  std::string_view text() const { return text_; }
  std::size_t pos() const { return pos_; }
  void set_pos(std::size_t pos) { pos_ = pos; }

  // Errors met since the last take_errors.
  std::vector<ScanError> take_errors() { return std::move(errors_); }
  bool has_errors() const { return !errors_.empty(); }

 private:
  int scan_markup(XmlToken& token);
  int syntax_error(XmlToken& token, const char* key, std::size_t resume);
  int unterminated(XmlToken& token, const char* type);
  int finish(XmlToken& token, int kind, std::size_t end);
  // Offset of the ">" that ends a start or end tag whose name starts at from,
  // or npos; sets empty when it is preceded by a "/" that is not part of an
  // unquoted value.
  std::size_t tag_end(std::size_t from, bool& empty) const;
  // Offset of the first ">" at or after from that follows the two characters c.
  std::size_t closing(std::size_t from, char c1, char c2) const;
  std::size_t doctype_end(std::size_t from, bool& bad, std::size_t& bad_at) const;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<ScanError> errors_;
};

}  // namespace xml
