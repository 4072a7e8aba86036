/*
 * Reads caption text blocks and writes Pango markup, and builds the simplest such block. The
 * conversion strips the outer TextBlock tags, then consumes a view of the remaining text from the
 * front: each turn emits the text before the next run, then the run itself. Attribute values are
 * looked up in the raw tag and reach the output only after a check against known values, while all
 * displayed text goes through one escaping routine. The views point into the caller's text, so
 * nothing but the output string and a few small strings is allocated.
 */
#include "qv_orbisk/trading/text_block_markup.h"

#include <cctype>
#include <optional>

#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/common/text_encoding.h"

namespace trading {
namespace {

constexpr std::string_view kRunOpen = "<Run";
constexpr std::string_view kRunClose = "</Run>";

// Copies text by whole characters. The decoder moves pos past what it read, so pos - start is the
// character's length: the two bytes C3 A9 are copied as they are, and only one-byte characters
// reach the switch. The loop ends only because pos also moves on after a broken sequence.
void append_escaped(std::string_view text, std::string& out) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    if (::decode_utf8_char(text, pos) < 0) {
      out += "\xEF\xBF\xBD";
      continue;
    }
    if (pos - start != 1) {
      out.append(text.substr(start, pos - start));
      continue;
    }
    switch (text[start]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out += text[start];
    }
  }
}

// Gives only a "#RRGGBB" form or nothing, which is why the caller can put the result between
// quotes without escaping it. "Red" becomes "#FF0000" and "#1a2B3c" stays as written, while
// "#12345G" fails at its last digit.
std::optional<std::string> pango_colour(std::string_view value) {
  struct Named {
    std::string_view name;
    std::string_view hex;
  };
  static constexpr Named kNames[] = {
      {"red", "#FF0000"},   {"green", "#008000"},     {"blue", "#0000FF"},
      {"black", "#000000"}, {"white", "#FFFFFF"},     {"gray", "#808080"},
      {"orange", "#FFA500"}, {"darkred", "#8B0000"},  {"darkgreen", "#006400"},
  };
  for (const auto& named : kNames) {
    if (qv2::equal_ignoring_case(named.name, value)) return std::string(named.hex);
  }
  if (value.size() == 7 && value[0] == '#') {
    for (char c : value.substr(1)) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return std::string(value);
  }
  return std::nullopt;
}

// The value of `name='...'` or `name="..."` among a tag's attributes.
std::optional<std::string_view> attribute(std::string_view attributes, std::string_view name) {
  std::size_t pos = 0;
  while ((pos = attributes.find(name, pos)) != std::string_view::npos) {
    std::size_t at = pos + name.size();
    // A match inside a longer word does not count: in "XForeground='Red'" the character before the
    // match is no space, so the search goes on behind it.
    const bool starts_word = pos == 0 || std::isspace(static_cast<unsigned char>(attributes[pos - 1]));
    pos = at;
    if (!starts_word) continue;
    while (at < attributes.size() && attributes[at] == ' ') ++at;
    if (at >= attributes.size() || attributes[at] != '=') continue;
    ++at;
    while (at < attributes.size() && attributes[at] == ' ') ++at;
    if (at >= attributes.size() || (attributes[at] != '\'' && attributes[at] != '"')) continue;
    const char quote = attributes[at];
    const std::size_t end = attributes.find(quote, at + 1);
    // An opening quote without a partner ends the search, since everything behind it belongs to
    // the unfinished value.
    if (end == std::string_view::npos) return std::nullopt;
    return attributes.substr(at + 1, end - at - 1);
  }
  return std::nullopt;
}

std::string_view strip_text_block(std::string_view text) {
  constexpr std::string_view kOpen = "<TextBlock";
  constexpr std::string_view kClose = "</TextBlock>";
  if (text.starts_with(kOpen) && text.size() > kOpen.size() &&
      (text[kOpen.size()] == '>' || text[kOpen.size()] == ' ')) {
    // A block that starts with "<TextBlock " but has no '>' gives npos here, and npos + 1 wraps to
    // 0, so nothing is removed and the whole text is shown.
    const std::size_t end = text.find('>');
    text.remove_prefix(end + 1);
    if (text.ends_with(kClose)) text.remove_suffix(kClose.size());
  }
  return text;
}

}  // namespace

// Puts both arguments in as they are. Escaping is left to text_block_to_pango; doing it here as
// well would show "&" as "&amp;" in the label.
std::string text_block_run(std::string_view colour, std::string_view text) {
  std::string out = "<TextBlock><Run Foreground='";
  out.append(colour).append("'>").append(text).append("</Run></TextBlock>");
  return out;
}

std::string text_block_to_pango(std::string_view text_block) {
  std::string_view rest = strip_text_block(text_block);
  std::string out;
  out.reserve(rest.size() + 32);
  while (!rest.empty()) {
    std::size_t open = rest.find(kRunOpen);
    // Only "<Run>" and "<Run ...>" open a run; "<Runway" is text.
    while (open != std::string_view::npos && open + kRunOpen.size() < rest.size() &&
           rest[open + kRunOpen.size()] != '>' && rest[open + kRunOpen.size()] != ' ') {
      open = rest.find(kRunOpen, open + 1);
    }
    const std::size_t tag_end =
        open == std::string_view::npos ? std::string_view::npos : rest.find('>', open);
    // Without a complete run tag ahead, the rest is plain text and the loop is done. This also
    // takes in a "<Run" that ends the text.
    if (tag_end == std::string_view::npos) {
      append_escaped(rest, out);
      break;
    }
    append_escaped(rest.substr(0, open), out);
    // These views keep pointing at the tag after the next line shortens rest, because
    // remove_prefix moves only the view and not the characters.
    const std::string_view attributes =
        rest.substr(open + kRunOpen.size(), tag_end - open - kRunOpen.size());
    rest.remove_prefix(tag_end + 1);
    // A run without its end tag runs to the end of the text.
    const std::size_t close = rest.find(kRunClose);
    const std::string_view text = rest.substr(0, close);
    rest.remove_prefix(close == std::string_view::npos ? rest.size() : close + kRunClose.size());

    std::string span;
    if (const auto colour = attribute(attributes, "Foreground")) {
      if (const auto pango = pango_colour(*colour)) span += " foreground=\"" + *pango + "\"";
    }
    if (const auto weight = attribute(attributes, "FontWeight");
        weight && qv2::equal_ignoring_case(*weight, "bold")) {
      span += " weight=\"bold\"";
    }
    // A run with neither a known colour nor bold gets no span element, only its escaped text.
    if (span.empty()) {
      append_escaped(text, out);
    } else {
      out.append("<span").append(span).append(">");
      append_escaped(text, out);
      out.append("</span>");
    }
  }
  return out;
}

}  // namespace trading
