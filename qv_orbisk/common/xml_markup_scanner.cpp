/*
 * Cuts XML text into tokens that follow each other without gaps, and takes a tag's attributes
 * apart on request. next_token starts each token at pos_ and hands whatever begins with "<" to
 * scan_markup; every token except the end of text leaves through finish, which moves pos_ behind
 * it. Bad or unfinished markup does not stop the scan: it becomes a syntax-error token with an
 * entry in errors_, and the next call goes on after it. tag_end and scan_attributes walk the same
 * tags separately, so their rules for "=" and quotes must change together.
 */
#include "qv_orbisk/common/xml_markup_scanner.h"

#include <cstring>

namespace xml {

namespace {
constexpr std::size_t npos = std::string_view::npos;

bool is_quote(char c) { return c == '"' || c == '\''; }

// What ends an attribute name token.
bool ends_attribute_token(char c) {
  // Quotes are not in this set, so a quote in the middle of a name is part of the name.
  return is_space(c) || c == '/' || c == '=' || c == '>' || c == '?';
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool is_name_terminator(char c) {
  // strchr also finds the terminating null of its string, so without the test for '\0' a null byte
  // would count as a terminator.
  return is_space(c) || (c != '\0' && std::strchr("!\"'/;<=>?\\", c) != nullptr);
}

bool is_start_tag_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  // The comparison is unsigned so that bytes from 0x80 up, which begin non-ASCII UTF-8 names, are
  // accepted. Digits, "-" and "." are not.
  return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || u >= static_cast<unsigned char>('a');
}

// Both pointers must have n readable characters. Case is ignored only up to the first non-ASCII
// byte: "aB" equals "Ab", but after a shared "é" a "b" and a "B" differ.
bool compare_names(const char* a, const char* b, std::size_t n, bool ignore_case) {
  bool fold = ignore_case;
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i];
    char y = b[i];
    if (fold) {
      x = upper(x);
      y = upper(y);
    }
    if (x != y) return false;
    if (static_cast<unsigned char>(x) >= 0x80) fold = false;
  }
  return true;
}

bool same_name(std::string_view a, std::string_view b, bool ignore_case) {
  return a.size() == b.size() && compare_names(a.data(), b.data(), a.size(), ignore_case);
}

std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view p : parts) size += p.size();
  std::string out;
  out.reserve(size);
  for (std::string_view p : parts) out.append(p);
  return out;
}

// Folds case by the same rule as compare_names, including the stop at the first non-ASCII byte.
// Names that compare equal must hash equal, or a lookup in a hashed container would miss them.
std::size_t NameHash::operator()(std::string_view name) const {
  std::size_t h = 14695981039346656037ull;
  bool fold = ignore_case;
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) fold = false;
    h = (h ^ static_cast<unsigned char>(fold ? upper(c) : c)) * 1099511628211ull;
  }
  return h;
}

// Returns a bucket from 0 to buckets - 1; buckets must be positive. Bytes count as signed on every
// platform, so the sum can be negative: the single byte 0xFB is -5, and with 8 buckets the
// remainder -5 becomes 3.
int text_hash(std::string_view name, int buckets) {
  int sum = 0;
  for (char c : name) sum += static_cast<signed char>(c);
  const int h = sum % buckets;
  return h < 0 ? h + buckets : h;
}

std::string_view MarkupScanner::scan_word(std::size_t pos) const {
  const std::size_t n = text_.size();
  while (pos < n && is_space(text_[pos])) ++pos;
  // Even the empty word points into text_, because scan_attributes subtracts the start of the text
  // from it to get a position.
  if (pos >= n) return text_.substr(n, 0);
  if (is_name_terminator(text_[pos])) return text_.substr(pos, 1);
  std::size_t end = pos;
  while (end < n && !is_name_terminator(text_[end])) ++end;
  return text_.substr(pos, end - pos);
}

// Skips the tag name at from, then collects name and value positions up to limit. stop ends up
// just behind the last token taken, before any closing "/" or ">". For a tag with b="1" c, it
// records b with the value 1, and then c as a bare name whose value span is the name itself.
AttributeScan MarkupScanner::scan_attributes(std::size_t from, std::size_t limit) const {
  AttributeScan scan;
  const std::size_t n = std::min(limit, text_.size());
  const std::string_view tag = scan_word(from);
  std::size_t p = static_cast<std::size_t>(tag.data() - text_.data()) + tag.size();
  if (p > n) p = n;
  scan.stop = p;
  bool pending = false;  // a name waiting for "=" or for its end as a bare name
  bool expect_value = false;
  bool orphan = false;  // the value being read has no name
  AttributeSpan current;
  auto flush_bare = [&] {
    if (pending) {
      current.has_value = false;
      current.value_start = current.token_start = current.name_start;
      current.value_end = current.token_end = current.name_end;
      scan.attributes.push_back(current);
    }
    pending = false;
    expect_value = false;
  };
  while (true) {
    while (p < n && is_space(text_[p])) ++p;
    if (p >= n) break;
    const std::size_t start = p;
    const char c = text_[p];
    if (is_quote(c)) {
      std::size_t q = p + 1;
      while (q < n && text_[q] != c) ++q;
      // An expected value takes the whole quoted token, whatever is in it; this test is only for
      // quotes in other places.
      if (!expect_value && text_.substr(p, q - p).find('=') != npos) {
        // Where a name is expected the tag-end scan sees no quoted token, and
        // an "=" inside starts a value there: a quote is one stray character
        // here too, so that an insertion never lands inside that value.
        ++p;
        scan.stop = p;
        continue;
      }
      p = q < n ? q + 1 : n;
      if (expect_value) {
        current.has_value = true;
        current.token_start = start;
        current.token_end = p;
        current.value_start = start + 1;
        // Without a closing quote the value runs to the end of the scanned range.
        current.value_end = q < n ? q : n;
        if (!orphan) scan.attributes.push_back(current);
        pending = expect_value = orphan = false;
      }
      // A quoted token where a name is expected is skipped.
      scan.stop = p;
      continue;
    }
    // Takes "/" and "?" into the value, as tag_end does, so this has to come before the test that
    // ends the list on them.
    if (expect_value && c != '>') {
      while (p < n && !is_space(text_[p]) && text_[p] != '>') ++p;
      current.has_value = true;
      current.token_start = current.value_start = start;
      current.token_end = current.value_end = p;
      if (!orphan) scan.attributes.push_back(current);
      pending = expect_value = orphan = false;
      scan.stop = p;
      continue;
    }
    // Where a name could start, one of these ends the list, even if more text follows before
    // limit.
    if (c == '/' || c == '>' || c == '?') break;
    if (c == '=') {
      ++p;
      // Whatever follows an "=" is a value, as the tag's end is found; one
      // after no name belongs to no attribute.
      if (!pending) {
        current = AttributeSpan{};
        orphan = true;
      }
      expect_value = true;
      // An "=" without a value gives an empty value right after it.
      current.value_start = current.value_end = current.token_start = current.token_end = p;
      scan.stop = p;
      continue;
    }
    do {
      ++p;
    } while (p < n && !ends_attribute_token(text_[p]));
    // A new name shows that the one before it had no "=", so that one is recorded first, while
    // current still holds it.
    flush_bare();
    pending = true;
    current = AttributeSpan{};
    current.name_start = start;
    current.name_end = p;
    scan.stop = p;
  }
  // The tag ended right after an "=". The attribute is kept with the empty span set there, just
  // behind the sign.
  if (expect_value && !orphan) {
    current.has_value = true;
    scan.attributes.push_back(current);
    pending = expect_value = false;
  }
  if (orphan) pending = false;
  flush_bare();
  return scan;
}

// end is the position after the token's last character, and the next token starts there.
int MarkupScanner::finish(XmlToken& token, int kind, std::size_t end) {
  token.kind = kind;
  token.length = static_cast<std::uint32_t>(end - token.start);
  pos_ = end;
  return kind;
}

// resume must lie beyond the token's own "<", or the search would stop on it at once and the token
// would be empty, which would keep the scan from moving on.
int MarkupScanner::syntax_error(XmlToken& token, const char* key, std::size_t resume) {
  errors_.push_back({key, {}, token.start});
  // The bad markup runs to the next ">" (included) or to the next "<" (excluded).
  std::size_t p = resume;
  while (p < text_.size() && text_[p] != '>' && text_[p] != '<') ++p;
  if (p < text_.size() && text_[p] == '>') ++p;
  return finish(token, token_syntax_error, p);
}

// Searches again from just after the "<" instead of giving up the rest of the text. An attribute
// value whose quote is never closed costs only the part up to the next "<" or ">", and the element
// after it still gets its own token.
int MarkupScanner::unterminated(XmlToken& token, const char* type) {
  errors_.push_back({"unterminated_tag_syntax", type, token.start});
  std::size_t p = token.start + 1;
  while (p < text_.size() && text_[p] != '>' && text_[p] != '<') ++p;
  if (p < text_.size() && text_[p] == '>') ++p;
  return finish(token, token_syntax_error, p);
}

// Returns the position of the ">" that closes the tag, or npos. Quotes protect a ">" only directly
// after an "=", with whitespace allowed between; elsewhere they are ordinary characters.
std::size_t MarkupScanner::tag_end(std::size_t from, bool& empty) const {
  const std::size_t n = text_.size();
  std::size_t p = from;
  bool after_eq = false;
  empty = false;
  while (p < n) {
    const char c = text_[p];
    if (after_eq) {
      if (is_space(c)) {
        ++p;
        continue;
      }
      after_eq = false;
      if (is_quote(c)) {
        std::size_t q = p + 1;
        while (q < n && text_[q] != c) ++q;
        if (q >= n) return npos;
        p = q + 1;
        continue;
      }
      // An unquoted value runs to whitespace or to the ">" of the tag; a "/"
      // at its end belongs to the value.
      while (p < n && !is_space(text_[p]) && text_[p] != '>') ++p;
      // empty stays false here: in <a b=x/> the slash belongs to the value x/, so the tag is not
      // an empty element.
      if (p < n && text_[p] == '>') return p;
      continue;
    }
    if (c == '=') {
      after_eq = true;
    } else if (c == '>') {
      empty = p > from && text_[p - 1] == '/';
      return p;
    }
    ++p;
  }
  return npos;
}

// Finds the ">" preceded by c1 and c2, or by c2 alone when c1 is '\0'. It looks back up to two
// characters, so from must be at least that far into the text, and the characters before from can
// take part in the match.
std::size_t MarkupScanner::closing(std::size_t from, char c1, char c2) const {
  for (std::size_t p = from; p < text_.size(); ++p) {
    if (text_[p] == '>' && text_[p - 1] == c2 && (c1 == '\0' || text_[p - 2] == c1)) return p;
  }
  return npos;
}

// There are three outcomes: the position of the closing ">", npos with bad set and bad_at at the
// wrong character, or npos alone when the text runs out. Brackets are not tracked. Nested
// declarations, comments and processing instructions are skipped as units, so the ">" that ends an
// ENTITY declaration does not end the document type.
std::size_t MarkupScanner::doctype_end(std::size_t from, bool& bad, std::size_t& bad_at) const {
  const std::size_t n = text_.size();
  bad = false;
  std::size_t p = from;
  while (p < n) {
    const char c = text_[p];
    if (c == '>') return p;
    if (c == '<' && p + 1 < n && (text_[p + 1] == '!' || text_[p + 1] == '?')) {
      std::size_t end = npos;
      if (text_[p + 1] == '?') {
        end = closing(p + 2, '\0', '?');
      } else {
        // Text that stops here is unfinished, not wrong, so bad stays false and the caller reports
        // it as unterminated.
        if (p + 2 >= n) return npos;
        const char d = text_[p + 2];
        if (d == 'A' || d == 'E' || d == 'N') {
          // A markup declaration ends at a ">" outside quotes.
          char quote = '\0';
          for (std::size_t q = p + 3; q < n; ++q) {
            if (quote) {
              if (text_[q] == quote) quote = '\0';
            } else if (is_quote(text_[q])) {
              quote = text_[q];
            } else if (text_[q] == '>') {
              end = q;
              break;
            }
          }
        } else if (d == '-' && p + 3 < n && text_[p + 3] == '-') {
          end = closing(p + 4, '-', '-');
        } else if (d == '-' && p + 3 >= n) {
          return npos;
        } else {
          bad = true;
          bad_at = p + 2;
          return npos;
        }
      }
      if (end == npos) return npos;
      p = end + 1;
      continue;
    }
    ++p;
  }
  return npos;
}

// Expects "<" at token.start and decides the kind from the next one to three characters. Each
// length check comes before the character it protects, and running out of text is reported as
// unterminated, while a wrong character is a syntax error.
int MarkupScanner::scan_markup(XmlToken& token) {
  const std::size_t s = token.start;
  const std::size_t n = text_.size();
  if (s + 1 >= n) return unterminated(token, "tag");
  const char d = text_[s + 1];
  if (d == '/') {
    bool empty = false;
    const std::size_t end = tag_end(s + 2, empty);
    if (end == npos) return unterminated(token, "end_tag");
    return finish(token, token_end_tag, end + 1);
  }
  if (is_start_tag_char(d)) {
    bool empty = false;
    const std::size_t end = tag_end(s + 1, empty);
    if (end == npos) return unterminated(token, "start_tag");
    token.empty_element = empty;
    return finish(token, token_start_tag, end + 1);
  }
  if (d == '?') {
    std::size_t end = npos;
    for (std::size_t p = s + 2; p < n; ++p) {
      // "<?>" counts as complete, except at the very start of the text.
      if (text_[p] == '>' && text_[p - 1] == '?' && !(s == 0 && p == 2)) {
        end = p;
        break;
      }
    }
    if (end == npos) return unterminated(token, "processing_instruction");
    return finish(token, token_processing_instruction, end + 1);
  }
  if (d != '!') return syntax_error(token, "first_tag_syntax", s + 1);
  if (s + 2 >= n) return unterminated(token, "tag");
  const char e = text_[s + 2];
  if (e == '-') {
    if (s + 3 >= n) return unterminated(token, "tag");
    if (text_[s + 3] != '-') return syntax_error(token, "comment_tag_syntax", s + 1);
    const std::size_t end = closing(s + 4, '-', '-');
    if (end == npos) return unterminated(token, "comment");
    return finish(token, token_comment, end + 1);
  }
  if (e == '[') {
    if (s + 3 >= n) return unterminated(token, "tag");
    // Only the "C" is checked, not the whole keyword; the same goes for the "D" of a document
    // type, which must be a capital.
    if (text_[s + 3] != 'C') return syntax_error(token, "cdata_section_syntax", s + 1);
    const std::size_t end = closing(s + 4, ']', ']');
    if (end == npos) return unterminated(token, "cdata_section");
    return finish(token, token_cdata, end + 1);
  }
  if (e == 'D') {
    bool bad = false;
    std::size_t bad_at = 0;
    const std::size_t end = doctype_end(s + 3, bad, bad_at);
    if (bad) return syntax_error(token, "doctype_tag_syntax", bad_at);
    if (end == npos) return unterminated(token, "document_type");
    return finish(token, token_document_type, end + 1);
  }
  return syntax_error(token, "exclamation_tag_syntax", s + 1);
}

int MarkupScanner::next_token(XmlToken& token) {
  token = XmlToken{};
  token.start = static_cast<std::uint32_t>(pos_);
  const std::size_t n = text_.size();
  // pos_ does not move, so further calls keep returning the end of text.
  if (pos_ >= n) return token.kind = token_end_of_text;
  if (text_[pos_] == '<') return scan_markup(token);
  // Text runs to the next "<" or just past the next ">"; it stays whitespace
  // while it holds nothing else.
  bool blank = true;
  std::size_t p = pos_;
  // The first character is not "<", so at least one is taken and the scan moves forward. The text
  // "a>b" before a tag gives two tokens, "a>" and "b".
  while (p < n && text_[p] != '<') {
    const char c = text_[p++];
    if (!is_space(c)) blank = false;
    if (c == '>') break;
  }
  return finish(token, blank ? token_whitespace : token_text, p);
}

}  // namespace xml
