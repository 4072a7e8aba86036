/*
 * Parses XML text into an XMLNode tree, with pos_ as the reading position shared by the small read
 * and skip methods. parse skips the prolog and then loops without recursion: a start tag creates a
 * node and makes it current_, an end tag steps back to the parent, and a depth count ends the loop
 * when the root closes. skip_comment and skip_space leave pos_ alone when they do not match, so
 * one form can be tried after another. Malformed input ends in std::runtime_error.
 */
#include "lib_qv_protocol/query/xml_parser.h"

#include <cstdint>
#include <stdexcept>

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return is_letter(c) || c == '_' || c == ':'; }
bool is_name_char(char c) {
  return is_letter(c) || is_digit(c) || c == '.' || c == '-' || c == '_' || c == ':';
}

// Writes one to four bytes, each byte after the first holding six bits: 0x20AC becomes E2 82 AC.
// The caller must have limited cp to 0x10FFFF.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The character a reference body ("amp", "#38", "#x26") stands for, appended
// to `out`; false when the body is no reference we know.
bool decode_reference(std::string_view body, std::string& out) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [name, c] : kNamed) {
    if (body == name) {
      out += c;
      return true;
    }
  }
  if (body.size() < 2 || body[0] != '#') return false;
  const bool hex = body[1] == 'x' || body[1] == 'X';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  // Eight digits are the most that cannot overflow cp: FFFFFFFF just fits into 32 bits, so the
  // range check below sees the true value.
  if (digits.empty() || digits.size() > 8) return false;
  std::uint32_t cp = 0;
  for (char c : digits) {
    int d;
    if (is_digit(c)) {
      d = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    // For "#x26" cp goes from 2 to 2 * 16 + 6 = 38, which is "&".
    cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
  }
  // Zero, values above the Unicode range and surrogates are refused; the attribute decoder then
  // keeps the reference as literal text.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  append_utf8(out, cp);
  return true;
}

// Attribute values as the writer escapes them; an "&" that starts no known
// reference stays as it is, so values written before escaping read the same.
std::string decode_attribute_value(std::string_view raw) {
  if (raw.find('&') == std::string_view::npos) return std::string(raw);
  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    if (raw[i] == '&') {
      const auto semi = raw.find(';', i + 1);
      // Limits the body to nine characters, enough for "#x10FFFF" with eight, so a stray "&" does
      // not pair up with a distant semicolon.
      if (semi != std::string_view::npos && semi - i <= 10 &&
          decode_reference(raw.substr(i + 1, semi - i - 1), out)) {
        // Continues behind the semicolon, so decoded output is not decoded again: "&amp;lt;"
        // yields "&lt;".
        i = semi + 1;
        continue;
      }
    }
    out += raw[i++];
  }
  return out;
}

}  // namespace

void XMLParser::fail() { throw std::runtime_error("Incorrect XML Format."); }

bool XMLParser::at(std::string_view literal) const {
  // substr shortens near the end of the text, so a literal that would run past it compares
  // unequal. pos_ may equal the size but not exceed it, or substr would throw.
  return text_.substr(pos_, literal.size()) == literal;
}

bool XMLParser::skip_space() {
  const auto start = pos_;
  while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  return pos_ > start;
}

bool XMLParser::skip_comment() {
  if (!at("<!--")) return false;
  // The search starts behind the opening "<!--", so its own dashes cannot count as the end. An
  // unclosed comment returns false with pos_ unmoved.
  const auto end = text_.find("-->", pos_ + 4);
  if (end == std::string_view::npos) return false;
  pos_ = end + 3;
  return true;
}

void XMLParser::skip_misc() {
  // Terminates because both calls return true only after moving pos_ forward.
  while (skip_comment() || skip_space()) {
  }
}

void XMLParser::skip_prolog() {
  // "<?xml" and at least one character up to the first "?>".
  if (at("<?xml")) {
    const auto end = text_.find("?>", pos_ + 5);
    if (end != std::string_view::npos && end > pos_ + 5) pos_ = end + 2;
  }
  skip_misc();
  // One declaration ("<!DOCTYPE ...>" or any other "<!...>").
  if (at("<!")) {
    const auto end = text_.find('>', pos_ + 2);
    if (end != std::string_view::npos && end > pos_ + 2) {
      pos_ = end + 1;
      skip_misc();
    }
  }
}

bool XMLParser::at_element_start() const {
  return pos_ + 1 < text_.size() && text_[pos_] == '<' && is_name_start(text_[pos_ + 1]);
}

std::string XMLParser::read_name() {
  if (pos_ >= text_.size() || !is_name_start(text_[pos_])) fail();
  const auto start = pos_++;
  while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
  return std::string(text_.substr(start, pos_ - start));
}

std::string XMLParser::read_attribute_value() {
  const char quote = pos_ < text_.size() ? text_[pos_] : '\0';
  if (quote == '"' || quote == '\'') {
    // find_first_of reads this as a C string, so the last element only terminates the set. Meeting
    // "<" before the closing quote means no quoted value, and the unquoted reading below then
    // starts at the quote itself.
    const char stops[] = {quote, '<', '\0'};
    const auto end = text_.find_first_of(stops, pos_ + 1);
    if (end != std::string_view::npos && text_[end] == quote) {
      const auto value = text_.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      return decode_attribute_value(value);
    }
  }
  // Unquoted: up to a blank, tab, line feed or "<" (a carriage return and a
  // closing ">" are taken along, as the servers' reader does).
  const auto start = pos_;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == ' ' || c == '\t' || c == '\n' || c == '<') break;
    ++pos_;
  }
  return decode_attribute_value(text_.substr(start, pos_ - start));
}

XMLParser::Tag XMLParser::read_tag() {
  Tag tag;
  ++pos_;  // "<"
  tag.name = read_name();
  for (;;) {
    // Remembered so that a failed attempt at an attribute can be undone. A name without "=" is
    // given back as well, and the check for the tag's end below then fails on it.
    const auto before = pos_;
    if (!skip_space() || pos_ >= text_.size() || !is_name_start(text_[pos_])) {
      pos_ = before;
      break;
    }
    std::string name = read_name();
    skip_space();
    if (!at("=")) {
      pos_ = before;
      break;
    }
    ++pos_;
    skip_space();
    std::string value = read_attribute_value();
    tag.attributes.emplace(std::move(name), std::move(value));  // the first one wins
  }
  skip_space();
  if (at("/>")) {
    pos_ += 2;
    tag.empty_element = true;
  } else if (at(">")) {
    ++pos_;
  } else {
    fail();
  }
  return tag;
}

void XMLParser::create_node(Tag tag) {
  // The first element fills the caller's root object; later ones are allocated as children of
  // current_.
  XMLNode* node = root_;
  if (root_taken_) {
    node = &current_->add_child(std::make_unique<XMLNode>());
  }
  root_taken_ = true;
  // For the root, current_ is still the root itself, so it becomes its own parent for the time
  // being. Closing it therefore leaves current_ valid instead of null, and parse clears the link
  // at the end.
  node->parent = current_;
  node->name = std::move(tag.name);
  node->attributes = std::move(tag.attributes);
  current_ = node;
}

void XMLParser::read_character_data() {
  if (pos_ < text_.size() && text_[pos_] == '"') {
    // A quoted run counts only if it closes before the next "<"; its quotes are then dropped.
    // Otherwise the opening quote is kept as part of the plain text.
    const auto end = text_.find_first_of("\"<", pos_ + 1);
    if (end != std::string_view::npos && text_[end] == '"') {
      current_->text = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      return;
    }
  }
  static constexpr std::string_view kOpen = "<![CDATA[";
  if (at(kOpen)) {
    auto end = text_.find("]]>", pos_ + kOpen.size());
    if (end != std::string_view::npos) {
      // Adjacent sections are one text: the writer splits a text around each
      // "]]>" it holds.
      std::string data;
      // The writer turns "a]]>b" into sections holding "a]]" and ">b"; joining them here restores
      // the text.
      do {
        data.append(text_.substr(pos_ + kOpen.size(), end - pos_ - kOpen.size()));
        pos_ = end + 3;
      } while (at(kOpen) &&
               (end = text_.find("]]>", pos_ + kOpen.size())) != std::string_view::npos);
      current_->text = std::move(data);
      return;
    }
  }
  // Without a further "<" the rest of the input becomes the text, and the loop in parse then fails
  // for want of an end tag. References such as "&amp;" are not decoded here, only in attribute
  // values.
  const auto end = std::min(text_.find('<', pos_), text_.size());
  current_->text = std::string(text_.substr(pos_, end - pos_));
  pos_ = end;
}

void XMLParser::read_end_tag() {
  if (!at("</")) fail();
  pos_ += 2;
  const std::string name = read_name();
  if (name != current_->name) {
    throw std::runtime_error("Wrong Format. The end tag <" + name +
                             "/> is not match its start tag <" + current_->name + ">");
  }
  skip_space();
  if (!at(">")) fail();
  ++pos_;
}

// Expects a fresh root: its name and attributes are replaced, but children already present are not
// cleared.
void XMLParser::parse(XMLNode& root) {
  root_ = &root;
  current_ = &root;
  root_taken_ = false;
  pos_ = 0;
  try {
    skip_prolog();
    if (!at_element_start()) fail();
    std::size_t depth = 0;
    // The body has to run once before the test, since depth is still 0 then; a lone "<a/>" leaves
    // it at 0 and ends the loop.
    do {
      if (at_element_start()) {
        Tag tag = read_tag();
        const bool empty = tag.empty_element;
        create_node(std::move(tag));
        if (empty) {
          current_ = current_->parent;
        } else {
          ++depth;
          // Leading white space is dropped before the text is read, which is why the writer puts
          // texts starting with it into CDATA.
          skip_space();
          read_character_data();
        }
      } else if (skip_comment() || skip_space()) {
        // Comments and white space between child elements.
      } else {
        // Anything else must be an end tag, so text after a child element, as in "<a><b/>x</a>",
        // is an error.
        read_end_tag();
        current_ = current_->parent;
        --depth;
      }
    } while (depth > 0);
    // Comments, white space and whatever else follows the root are ignored.
  } catch (...) {
    // Removes the temporary self-link on failure too; the elements read so far stay in root.
    root.parent = nullptr;
    throw;
  }
  root.parent = nullptr;
}

namespace qv {

void parse_xml(XMLNode& root, std::string_view text) { XMLParser(text).parse(root); }

}  // namespace qv
