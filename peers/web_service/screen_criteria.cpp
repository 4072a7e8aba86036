/*
 * Parses a screen's XML into a tree of conditions and tests counters against that tree. One
 * XmlReader cursor moves through the text; parse_element reads a comparison or a group and
 * recurses through parse_children for a group's parts. Text that breaks the grammar gives no tree,
 * while a well-formed criterion that cannot be computed becomes a kFalse node. screen_matches
 * looks at nothing but the counter's figures map, which screen_counter fills.
 */
#include "peers/web_service/screen_criteria.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "peers/market_model/daily_history.h"

namespace peers {
namespace {

// A figure from the code: `low` to `high` in steps of `step`.
double figure(std::uint32_t& state, double low, double high, double step) {
  // Moves the caller's state on one step, wrapping at 32 bits. Its top 24 bits become a fraction
  // from 0 to just under 1, and the + 1 makes `high` reachable: 4 to 32 in steps of 0.1 has 281
  // choices, and a fraction of 0.5 picks step 140, about 18.
  state = state * 1664525u + 1013904223u;
  const double unit = static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
  return low + std::floor(unit * ((high - low) / step + 1)) * step;
}

// A cursor over a view of the text, which has to outlive the reader. A tag's whole content counts
// as its name, so a self-closing EQ opens as "EQ/", which parse_element refuses.
class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : text_(text) {}

  // The next element's name, its tag consumed; none at a closing tag or the end.
  std::optional<std::string> open() {
    skip_blanks();
    if (at_ >= text_.size() || text_[at_] != '<' || peek_closing()) return std::nullopt;
    const std::size_t end = text_.find('>', at_);
    if (end == std::string_view::npos) return std::nullopt;
    std::string name(text_.substr(at_ + 1, end - at_ - 1));
    at_ = end + 1;
    return name;
  }
  // On another tag the cursor stays in front of it, so callers can try the closing tag first and
  // then open().
  bool close(const std::string& name) {
    skip_blanks();
    const std::string tag = "</" + name + ">";
    if (text_.substr(at_, tag.size()) != tag) return false;
    at_ += tag.size();
    return true;
  }
  // The text up to the next tag, entities decoded.
  std::string text() {
    const std::size_t end = text_.find('<', at_);
    std::string raw(text_.substr(at_, end == std::string_view::npos ? std::string_view::npos
                                                                    : end - at_));
    at_ = end == std::string_view::npos ? text_.size() : end;
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '&') {
        out += raw[i];
        continue;
      }
      // An ampersand that starts no known entity stays a plain character. On a match the index
      // jumps to the semicolon and the loop steps past it, so decoded text is not decoded twice.
      const std::size_t semi = raw.find(';', i);
      const std::string entity = raw.substr(i, semi == std::string::npos ? 1 : semi - i + 1);
      const char* plain = entity == "&amp;"    ? "&"
                          : entity == "&lt;"   ? "<"
                          : entity == "&gt;"   ? ">"
                          : entity == "&quot;" ? "\""
                          : entity == "&apos;" ? "'"
                                               : nullptr;
      if (!plain) {
        out += '&';
        continue;
      }
      out += plain;
      i = semi;
    }
    return out;
  }
  bool done() {
    skip_blanks();
    return at_ >= text_.size();
  }
  bool peek_closing() const { return text_.substr(at_, 2) == "</"; }

 private:
  void skip_blanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

// Bounds the recursion: the root has depth 0, so 33 nested elements parse and a 34th is refused.
constexpr int kMaxDepth = 32;

std::optional<ScreenCondition> parse_element(XmlReader& in, const std::string& name, int depth);

// The children of a group until its closing tag.
bool parse_children(XmlReader& in, const std::string& name, ScreenCondition& group, int depth) {
  // An empty group passes. A wrong closing tag, stray text or the end of the input makes open()
  // give none, which fails the parse.
  while (!in.close(name)) {
    const std::optional<std::string> child = in.open();
    if (!child) return false;
    std::optional<ScreenCondition> part = parse_element(in, *child, depth + 1);
    if (!part) return false;
    group.parts.push_back(std::move(*part));
  }
  return true;
}

// One leaf element's text: <Field>, <DblVal>, <StrVal>, <Portfolio>.
std::optional<std::pair<std::string, std::string>> leaf(XmlReader& in) {
  const std::optional<std::string> name = in.open();
  if (!name) return std::nullopt;
  std::string value = in.text();
  if (!in.close(*name)) return std::nullopt;
  return std::make_pair(*name, std::move(value));
}

std::optional<ScreenCondition> parse_element(XmlReader& in, const std::string& name, int depth) {
  if (depth > kMaxDepth) return std::nullopt;
  ScreenCondition c;
  if (name == "AND" || name == "OR") {
    c.kind = name == "AND" ? ScreenCondition::Kind::kAll : ScreenCondition::Kind::kAny;
    if (!parse_children(in, name, c, depth)) return std::nullopt;
    return c;
  }
  const bool compare = name == "GTEQ" || name == "LTEQ" || name == "EQ" || name == "NEQ";
  if (!compare && name != "NA") return std::nullopt;
  std::vector<std::pair<std::string, std::string>> leaves;
  // Leaves may come in any order; a repeated name overrides the earlier one, and names not read
  // below are ignored.
  while (!in.close(name)) {
    auto one = leaf(in);
    if (!one) return std::nullopt;
    leaves.push_back(std::move(*one));
  }
  std::string field, value;
  bool numeric = false;
  for (const auto& [leaf_name, text] : leaves) {
    if (leaf_name == "Field") field = text;
    if (leaf_name == "DblVal") value = text, numeric = true;
    if (leaf_name == "StrVal") value = text;
  }
  if (field.empty()) return std::nullopt;
  // The market and the list's reach hold for every counter the stand-in has.
  if (field == "generalMarket" || field == "unlimitedStockList") return c;
  if (name == "NA") {
    c.kind = ScreenCondition::Kind::kFalse;
    return c;
  }
  // "years:value": the stand-in's figures are this year's.
  if (!numeric) {
    const std::size_t colon = value.find(':');
    if (colon != std::string::npos) value = value.substr(colon + 1);
  }
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  // strtod stops at the first character it cannot use, so "1O" leaves a rest and is refused. The
  // node turns kFalse instead of failing the parse, so an OR around it can still hold through
  // another part.
  if (value.empty() || end == value.c_str() || *end != '\0' || !std::isfinite(number)) {
    // A text criterion (a category, yes or no) the stand-in's figures cannot answer.
    c.kind = ScreenCondition::Kind::kFalse;
    return c;
  }
  c.kind = ScreenCondition::Kind::kCompare;
  c.op = name;
  c.field = field;
  c.value = number;
  return c;
}

}  // namespace

ScreenCounter screen_counter(const std::string& code, double price, bool index) {
  ScreenCounter c;
  c.code = code;
  c.index = index;
  c.figures["quoteLastDonePrice"] = price;
  if (index) return c;
  // The state runs through the calls below, so adding or moving one changes the figures drawn
  // after it.
  std::uint32_t state = history_seed(code);
  c.figures["faPE"] = figure(state, 4, 32, 0.1);
  c.figures["faDividendYield"] = figure(state, 0, 8, 0.05);
  c.figures["faPriceToNAV"] = figure(state, 0.4, 3.5, 0.01);
  c.figures["faMarketCap"] = figure(state, 50, 20000, 10);  // millions
  c.figures["faROE"] = figure(state, -5, 25, 0.1);
  return c;
}

std::optional<ScreenCondition> parse_screen_xml(std::string_view xml) {
  XmlReader in(xml);
  const std::optional<std::string> root = in.open();
  if (!root) return std::nullopt;
  std::optional<ScreenCondition> c = parse_element(in, *root, 0);
  // Anything but blanks after the root element, such as a second root, is refused.
  if (!c || !in.done()) return std::nullopt;
  return c;
}

bool screen_matches(const ScreenCondition& c, const ScreenCounter& counter) {
  switch (c.kind) {
    case ScreenCondition::Kind::kTrue:
      return true;
    case ScreenCondition::Kind::kFalse:
      return false;
    // With no parts kAll holds and kAny does not.
    case ScreenCondition::Kind::kAll:
      for (const ScreenCondition& part : c.parts)
        if (!screen_matches(part, counter)) return false;
      return true;
    case ScreenCondition::Kind::kAny:
      for (const ScreenCondition& part : c.parts)
        if (screen_matches(part, counter)) return true;
      return false;
    case ScreenCondition::Kind::kCompare: {
      // A missing figure fails before the operator is looked at, so an index does not meet even
      // faPE NEQ 10.
      const auto it = counter.figures.find(c.field);
      if (it == counter.figures.end()) return false;
      const double v = it->second;
      if (c.op == "GTEQ") return v >= c.value;
      if (c.op == "LTEQ") return v <= c.value;
      // Figures are built from multiples of a step and carry rounding error; 1e-9 absorbs it and
      // is far below the smallest step, 0.01.
      if (c.op == "EQ") return std::fabs(v - c.value) < 1e-9;
      return std::fabs(v - c.value) >= 1e-9;  // NEQ
    }
  }
  return false;
}

}  // namespace peers
