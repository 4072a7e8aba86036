/*
 * Turns markup text into a table of element records and moves a cursor over them. One scanner pass
 * fills the table: start tags append records, end tags complete them, and elements left open are
 * flattened into siblings. Records hold offsets into the stored text, so the readers cut names,
 * attributes and content from it on demand. Index 0 is the document itself and also stands for "no
 * element" in links and in the cursor. The cursor is a parent, a current element and a child, plus
 * a kind and text range when it rests on something other than an element. Each parse resets the
 * cursor and the saved positions.
 */
#include "qv_orbisk/common/xml_document.h"

#include "qv_orbisk/common/text_encoding.h"
#include "qv_orbisk/common/xml_entity_table.h"
#include "qv_orbisk/common/xml_markup_scanner.h"
#include "qv_orbisk/common/xml_result_report.h"

#include <unordered_map>
#include <vector>

using xml::MarkupScanner;
using xml::XmlToken;

namespace {
// Offsets are 32-bit; a longer text is not taken.
constexpr std::size_t max_text_length = 0xFFFFFF00u;

bool ends_find_step(char c) { return c == ' ' || c == '/' || c == '=' || c == '[' || c == ']'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A name of a find argument step: characters up to a step terminator.
std::size_t skip_step_name(std::string_view a, std::size_t p) {
  while (p < a.size() && !ends_find_step(a[p])) ++p;
  return p;
}

// Checks a relative find argument: steps "name" or "name[predicate]" joined by
// "/", optionally ended by "/@attribute".
bool valid_relative_argument(std::string_view a) {
  // `p` is the first character not yet checked. In "item[2]/@id" the name ends at 4, the predicate
  // at 7, and the attribute name runs from 9 to 11, the size of the argument, so it is accepted.
  std::size_t p = 0;
  while (true) {
    const std::size_t name_end = skip_step_name(a, p);
    // An empty step is refused, which also covers an empty argument, a doubled "/" and a "/" at
    // the end.
    if (name_end == p) return false;
    p = name_end;
    if (p < a.size() && a[p] == '[') {
      ++p;
      if (p < a.size() && a[p] >= '1' && a[p] <= '9') {
        while (p < a.size() && is_digit(a[p])) ++p;
      } else if (p < a.size() && a[p] == '@') {
        const std::size_t e = skip_step_name(a, p + 1);
        if (e == p + 1) return false;
        p = e;
        if (p < a.size() && a[p] == '=') {
          ++p;
          if (p < a.size() && (a[p] == '"' || a[p] == '\'')) {
            const char q = a[p];
            // The value runs to the same quote character, so a quoted value may hold "]" or "/";
            // an unquoted one stops at the first "]".
            const std::size_t close = a.find(q, p + 1);
            if (close == std::string_view::npos) return false;
            p = close + 1;
          } else {
            while (p < a.size() && a[p] != ']') ++p;
          }
        }
      } else {
        const std::size_t e = skip_step_name(a, p);
        if (e == p) return false;
        p = e;
      }
      if (p >= a.size() || a[p] != ']') return false;
      ++p;
    }
    if (p == a.size()) return true;
    if (a[p] != '/') return false;
    ++p;
    if (p < a.size() && a[p] == '@') {
      const std::size_t e = skip_step_name(a, p + 1);
      return e > p + 1 && e == a.size();
    }
  }
}

std::uint32_t parse_number(std::string_view digits, int base, bool& ok) {
  ok = !digits.empty();
  std::uint32_t v = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) {
      ok = false;
      return 0;
    }
    // This would wrap on long input, but `decode_text` passes at most nine characters including
    // the "#", so the largest values are 99999999 in decimal and seven hexadecimal digits, and
    // both fit in 32 bits.
    v = v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
  }
  return v;
}

// The code point of the reference body between "&" and ";", 0 when it names none.
std::uint32_t reference_code_point(std::string_view body) {
  bool ok = false;
  std::uint32_t cp = 0;
  if (!body.empty() && body[0] == '#') {
    if (body.size() > 1 && (body[1] == 'x' || body[1] == 'X')) {
      cp = parse_number(body.substr(2), 16, ok);
    } else {
      cp = parse_number(body.substr(1), 10, ok);
    }
    if (!ok) return 0;
  } else {
    cp = xml::entity_code_point(body);
  }
  // UTF-8 cannot hold surrogates or code points past the Unicode range.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return cp;
}
}  // namespace

XmlDocument::XmlDocument() { parse(); }

bool XmlDocument::set_document(std::string_view text) {
  result_.clear();
  // A text over the limit is replaced by an empty one, so the old document is gone and the result
  // has no root and is not well formed.
  text_.assign(text.size() > max_text_length ? std::string_view{} : text);
  parse();
  return is_well_formed();
}

bool XmlDocument::clear_document() {
  result_.clear();
  text_.clear();
  parse();
  return is_well_formed();
}

bool XmlDocument::is_well_formed() const {
  // The capacity test must come first, as record 0 can be read only once the table has room for
  // it.
  if (table_.capacity() == 0 || (rec(0).state & state_ill_formed)) return false;
  const Pos root = rec(0).first_child;
  return root != 0 && rec(root).next == 0;
}

// Position 0 counts as live after a parse, so callers that need a real element test for 0
// themselves.
bool XmlDocument::live(Pos pos) const { return pos < used_ && !(rec(pos).state & state_free); }

const ElementRecord* XmlDocument::element(Pos pos) const { return live(pos) ? &rec(pos) : nullptr; }

void XmlDocument::set_node_to_element() {
  node_kind_ = current_ ? node_element : 0;
  node_offset_ = node_length_ = 0;
}

void XmlDocument::set_position(Pos parent, Pos current, Pos child) {
  // A position that is not live falls back to 0, which puts the parent at document level and
  // leaves the current element or child unset.
  parent_ = live(parent) ? parent : 0;
  current_ = live(current) && current != 0 ? current : 0;
  child_ = live(child) && child != 0 ? child : 0;
  set_node_to_element();
}

// ---------------------------------------------------------------- parsing

void XmlDocument::reserve_elements() {
  // Grows by half, but by at least eight records, so small tables do not grow at every element: 4
  // used records ask for 12, 100 ask for 150.
  table_.grow(std::max<std::uint32_t>(used_ + used_ / 2, used_ + 8));
}

XmlDocument::Pos XmlDocument::new_element() {
  if (used_ >= table_.capacity()) reserve_elements();
  const Pos pos = used_++;
  rec(pos) = ElementRecord{};
  return pos;
}

void XmlDocument::parse() {
  parent_ = current_ = child_ = 0;
  set_node_to_element();
  // Saved positions are indexes into the old table and would name unrelated elements after the
  // rebuild.
  maps_.clear();
  table_.clear();
  // Record 0 is taken by the document, so the first element gets position 1 and 0 stays free to
  // mean "none".
  used_ = 1;
  // The first size assumes one element per 64 bytes plus eight spare, so 6400 bytes reserve 108
  // records; `new_element` grows the table if that is too few.
  table_.grow(static_cast<std::uint32_t>(text_.size() / 64 + 8));
  rec(0) = ElementRecord{};
  if (text_.empty()) return;
  MarkupScanner scanner(text_);
  const Pos first = parse_elements(0, scanner);
  rec(0).length = static_cast<std::uint32_t>(text_.size());
  if (first == 0) {
    xml::add_result_entry(result_, "no_root_element");
  } else if (rec(first).next != 0) {
    xml::add_result_entry(result_, "root_has_sibling");
  }
}

void XmlDocument::report_scan_errors(MarkupScanner& scanner) {
  for (const xml::ScanError& e : scanner.take_errors()) {
    if (e.type.empty()) {
      xml::add_result_entry(result_, e.key, nullptr, 0, e.offset);
    } else {
      xml::add_result_entry(result_, e.key, e.type, xml::result_type, e.offset);
    }
  }
}

// Builds the tree below `parse_root` and returns the first element created, or 0 if there was
// none. `open` is the stack of elements whose end tag has not come yet, and `parent` follows its
// top, falling back to `parse_root` when the stack is empty. Syntax errors and stray end tags are
// flagged and reported, and the scan goes on to the end of the text.
XmlDocument::Pos XmlDocument::parse_elements(Pos parse_root, MarkupScanner& scanner) {
  std::vector<OpenElement> open;
  open.reserve(7);
  const bool fold = ignoring_case();
  // How many open elements carry each name, so that an end tag that matches
  // none is known at once, however deep the open elements go.
  std::unordered_map<std::string_view, int, xml::NameHash, xml::NameEqual> open_names(
      16, xml::NameHash{fold}, xml::NameEqual{fold});
  const std::string_view text = scanner.text();
  Pos first = 0;
  Pos parent = parse_root;
  XmlToken token;
  // Lowers the counts of the entries from `from` up, so it must run while they are still on the
  // stack.
  auto pop_names = [&](std::size_t from) {
    for (std::size_t i = from; i < open.size(); ++i) --open_names[open[i].name];
  };
  while (true) {
    switch (scanner.next_token(token)) {
      case xml::token_start_tag: {
        const Pos e = new_element();
        rec(e).start = token.start;
        rec(e).start_tag_length = token.length;
        link_element(parent, last_child(parent), e);
        if (first == 0) first = e;
        if (token.empty_element) {
          // An empty element is complete at once: its length is that of its tag, and it never goes
          // on the stack.
          rec(e).length = token.length;
        } else {
          open.push_back({e, scanner.scan_word(token.start + 1)});
          ++open_names[open.back().name];
          parent = e;
        }
        break;
      }
      case xml::token_end_tag: {
        const std::string_view name = scanner.scan_word(token.start + 2);
        const auto known = open_names.find(name);
        std::size_t k = 0;
        // A zero count leaves `k` at 0 without walking the stack, which keeps many stray end tags
        // cheap in a deep document.
        if (known != open_names.end() && known->second > 0) {
          k = open.size();
          while (k > 0 && !xml::same_name(open[k - 1].name, name, fold)) --k;
        }
        if (k == 0) {
          xml::add_result_entry(result_, "lone_end_tag", name, 0, token.start);
          rec(parse_root).state |= state_ill_formed;
          rec(parent).state |= state_content_error;
          break;
        }
        // `k` is one past the matching element. With a, b and c open and an end tag for a, `k` is
        // 1: all three names are uncounted, b and c are closed as unended, and a is then on top to
        // receive its length.
        pop_names(k - 1);
        close_unended(open, k, parse_root, token.start + 1);
        const Pos e = open.back().pos;
        open.pop_back();
        rec(e).length = token.start + token.length - rec(e).start;
        rec(e).end_tag_length = token.length;
        parent = rec(e).parent;
        break;
      }
      case xml::token_syntax_error:
        // The flag on `parse_root` makes the whole parse ill-formed, while the one on `parent`
        // marks which element holds the error.
        rec(parse_root).state |= state_ill_formed;
        rec(parent).state |= state_content_error;
        report_scan_errors(scanner);
        break;
      case xml::token_end_of_text:
        close_unended(open, 0, parse_root, static_cast<std::uint32_t>(text.size()));
        return first;
      default:
        break;
    }
  }
}

void XmlDocument::close_unended(std::vector<OpenElement>& open, std::size_t from, Pos parse_root,
                                std::uint32_t offset2) {
  if (from >= open.size()) return;
  rec(parse_root).state |= state_ill_formed;
  // Each element passes a content error on to its parent as it closes.
  std::uint32_t error = 0;
  // Goes from the innermost element outwards, so errors gathered inside reach the outer ones, and
  // the innermost missing end tag is reported first.
  for (std::size_t i = open.size(); i-- > from;) {
    ElementRecord& r = rec(open[i].pos);
    error |= r.state & state_content_error;
    r.state |= error;
    xml::add_result_entry(result_, "unended_start_tag", open[i].name, 0, r.start, offset2);
  }
  // The open elements and their children become, in document order, the
  // following siblings of the outermost one: e1, its children, e2, ... Each
  // inner open element is the last child of the one around it.
  const Pos outer = open[from].pos;
  const Pos parent = rec(outer).parent;
  rec(parent).state |= error;
  Pos last = outer;
  // `last` is the tail of the growing sibling chain. If a holds an open b with child x, and b
  // holds an open c with child y, then closing from b leaves a with the children b, x, c and y.
  for (std::size_t i = from; i < open.size(); ++i) {
    const Pos e = open[i].pos;
    const Pos inner = i + 1 < open.size() ? open[i + 1].pos : 0;
    if (e != outer) {
      rec(e).parent = parent;
      rec(e).state &= ~state_first_child;
      rec(last).next = e;
      rec(e).prev = last;
      last = e;
    }
    // Stops at the inner open element, because the next pass of the outer loop links that one and
    // then its children.
    for (Pos c = rec(e).first_child; c != 0 && c != inner;) {
      const Pos next = rec(c).next;
      rec(c).parent = parent;
      rec(c).state &= ~state_first_child;
      rec(last).next = c;
      rec(c).prev = last;
      last = c;
      c = next;
    }
    ElementRecord& r = rec(e);
    r.state |= state_no_end_tag;
    r.end_tag_length = 0;
    // With its children moved out the element covers only its start tag, so `has_content` is false
    // for it and its former content belongs to the parent.
    r.length = r.start_tag_length;
    r.first_child = 0;
  }
  rec(last).next = 0;
  // The first child's `prev` must name the new last child, or the next `last_child` call would
  // append in the wrong place.
  rec(rec(parent).first_child).prev = last;
  open.resize(from);
}

// ---------------------------------------------------------------- tree

XmlDocument::Pos XmlDocument::last_child(Pos pos) const {
  // The `prev` of a first child points to the last child, so the end of the list is found without
  // walking it. The `next` chain, in contrast, ends with 0.
  const Pos first = rec(pos).first_child;
  return first ? rec(first).prev : 0;
}

// Puts `e` after `previous`, or in front of all children when `previous` is 0. Both ways keep
// `prev` of the first child on the last one and `state_first_child` on the first child alone.
void XmlDocument::link_element(Pos parent, Pos previous, Pos e) {
  rec(e).parent = parent;
  if (previous != 0) {
    const Pos next = rec(previous).next;
    rec(e).next = next;
    rec(e).prev = previous;
    rec(e).state &= ~state_first_child;
    rec(previous).next = e;
    if (next != 0) {
      rec(next).prev = e;
    } else {
      // With nothing after it `e` is the new last child, which the first child has to point to.
      rec(rec(parent).first_child).prev = e;
    }
    return;
  }
  const Pos old = rec(parent).first_child;
  rec(e).state |= state_first_child;
  rec(e).next = old;
  if (old != 0) {
    // The old first child hands over its pointer to the last child before its own `prev` becomes
    // an ordinary back link.
    rec(e).prev = rec(old).prev;
    rec(old).prev = e;
    rec(old).state &= ~state_first_child;
  } else {
    // An only child is both first and last, so it points to itself.
    rec(e).prev = e;
  }
  rec(parent).first_child = e;
}

// ---------------------------------------------------------------- reading helpers

std::string_view XmlDocument::tag_name_view(Pos pos) const {
  if (pos == 0 || !live(pos)) return {};
  return MarkupScanner(text_).scan_word(rec(pos).start + 1);
}

std::uint32_t XmlDocument::content_start(Pos pos) const {
  return rec(pos).start + rec(pos).start_tag_length;
}

std::uint32_t XmlDocument::content_end(Pos pos) const {
  // For an element at offset 10 with a 3-byte start tag, 2 bytes of text and a 4-byte end tag, the
  // length is 9 and the content runs from 13 to 15.
  return rec(pos).start + rec(pos).length - rec(pos).end_tag_length;
}

bool XmlDocument::has_content(Pos pos) const {
  return rec(pos).length != rec(pos).start_tag_length && content_end(pos) > content_start(pos);
}

bool XmlDocument::matches_argument(Pos pos, std::string_view argument) const {
  if (argument.empty()) return true;
  return xml::name_matches(tag_name_view(pos), argument, ignoring_case(), ends_find_step);
}

bool XmlDocument::tag_range(Pos pos, std::size_t& from, std::size_t& limit) const {
  // While the cursor is on a processing instruction, `current_` names the element before it, so
  // this test comes first and the attributes are read from the instruction. The range leaves out
  // two characters at each end, the closing two only when the node has at least four.
  if (node_kind_ == node_processing_instruction && pos == current_) {
    from = node_offset_ + 2;
    limit = node_offset_ + node_length_ - (node_length_ >= 4 ? 2 : 0);
    return true;
  }
  // On any other non-element node no attributes can be read, whichever position is asked for.
  if (pos == 0 || node_kind_ != node_element || !live(pos)) return false;
  from = rec(pos).start + 1;
  limit = rec(pos).start + rec(pos).start_tag_length - 1;
  return true;
}

std::string XmlDocument::attribute_value(std::string_view text, std::size_t from, std::size_t limit,
                                         std::string_view name, bool& found) const {
  // `found` tells a missing attribute from one with an empty value, as both return an empty
  // string. If a name occurs twice, the first one wins.
  found = false;
  const MarkupScanner scanner(text);
  for (const xml::AttributeSpan& a : scanner.scan_attributes(from, limit).attributes) {
    const std::string_view attr = text.substr(a.name_start, a.name_end - a.name_start);
    if (xml::name_matches(attr, name, ignoring_case(), xml::is_name_terminator)) {
      found = true;
      return decode_text(text.substr(a.value_start, a.value_end - a.value_start), flags_);
    }
  }
  return {};
}

// ---------------------------------------------------------------- navigation

bool XmlDocument::find_element(std::string_view name) {
  if (!name.empty() && (name[0] == '/' || !valid_relative_argument(name))) return false;
  // Starts after the current element, so repeated calls step through the matches; without a
  // current element it starts at the first child of the parent. A failed search leaves the cursor
  // where it was.
  for (Pos e = current_ ? rec(current_).next : rec(parent_).first_child; e; e = rec(e).next) {
    if (matches_argument(e, name)) {
      current_ = e;
      child_ = 0;
      set_node_to_element();
      return true;
    }
  }
  return false;
}

bool XmlDocument::find_child_element(std::string_view name) {
  // The call to `find_element` below may move the cursor before the child search fails, so all of
  // its state except `parent_`, which does not change here, is kept for putting back.
  const Pos saved_current = current_, saved_child = child_;
  const int saved_kind = node_kind_;
  const std::uint32_t saved_offset = node_offset_, saved_length = node_length_;
  if (current_ == 0 && !find_element()) return false;
  if (name.empty() || (name[0] != '/' && valid_relative_argument(name))) {
    for (Pos e = child_ ? rec(child_).next : rec(current_).first_child; e; e = rec(e).next) {
      if (matches_argument(e, name)) {
        child_ = e;
        set_node_to_element();
        return true;
      }
    }
  }
  current_ = saved_current;
  child_ = saved_child;
  node_kind_ = saved_kind;
  node_offset_ = saved_offset;
  node_length_ = saved_length;
  return false;
}

bool XmlDocument::enter_element() {
  if (node_kind_ != node_element || current_ == 0) return false;
  parent_ = current_;
  // The child becomes the current element, which `leave_element` reverses, so entering and leaving
  // again restores the same three positions.
  current_ = child_;
  child_ = 0;
  set_node_to_element();
  return true;
}

bool XmlDocument::leave_element() {
  if (parent_ == 0) return false;
  child_ = current_;
  current_ = parent_;
  parent_ = rec(parent_).parent;
  set_node_to_element();
  return true;
}

// Scans on from the end of the current node for the next sibling node whose kind is in `mask`,
// where 0 accepts every kind. Among text x, element b and text y, three calls return x with no
// current element, then b, then y with b still current. Returns 0 at the end of the parent and
// then leaves the cursor unchanged.
int XmlDocument::find_node(int mask) {
  std::uint32_t offset = 0;
  if (non_element_node()) {
    offset = node_offset_ + node_length_;
  } else if (current_ != 0) {
    offset = rec(current_).start + rec(current_).length;
  } else {
    if (!has_content(parent_)) return 0;
    offset = content_start(parent_);
  }
  const bool has_end_tag = parent_ != 0 && rec(parent_).end_tag_length != 0;
  const std::uint32_t parent_end = content_end(parent_);
  Pos passed = current_;
  Pos next = current_ ? rec(current_).next : rec(parent_).first_child;
  MarkupScanner scanner(text_, offset);
  XmlToken token;
  while (true) {
    int kind = scanner.next_token(token);
    if (kind == xml::token_end_of_text) return 0;
    if (kind == xml::token_end_tag) {
      // An end tag at the end of the parent's content is the parent's own and ends the search; one
      // found earlier matches nothing.
      if (has_end_tag && token.start == parent_end) return 0;
      kind = node_lone_end_tag;
    } else if (kind == xml::token_syntax_error) {
      kind = node_error;
    } else if (kind == xml::token_start_tag) {
      // A start tag with no child left to pair it with lies outside the parent.
      if (next == 0) return 0;
      if (mask == 0 || (mask & node_element)) {
        current_ = next;
        child_ = 0;
        set_node_to_element();
        return node_element;
      }
      // Jumps over the whole element, so nodes nested in it are not taken for siblings.
      scanner.set_pos(rec(next).start + rec(next).length);
      passed = next;
      next = rec(next).next;
      continue;
    }
    if (mask == 0 || (mask & kind)) {
      // Keeps the last element before the node as current, so a later search goes on from the
      // right sibling.
      current_ = passed;
      child_ = 0;
      node_kind_ = kind;
      node_offset_ = token.start;
      node_length_ = token.length;
      return kind;
    }
  }
}

// ---------------------------------------------------------------- reading

std::string XmlDocument::get_tag_name(Pos pos) const { return std::string(tag_name_view(pos)); }

std::string XmlDocument::get_node_name() const {
  const MarkupScanner scanner(text_);
  switch (node_kind_) {
    case node_element:
      return get_tag_name(current_);
    case node_text:
    case node_whitespace:
      return "#text";
    case node_cdata:
      return "#cdata-section";
    case node_processing_instruction:
    case node_lone_end_tag:
      return std::string(scanner.scan_word(node_offset_ + 2));
    case node_comment:
      return "#comment";
    case node_document_type: {
      // The first word is the declaration keyword, so the name is the word after it.
      const std::string_view first = scanner.scan_word(node_offset_ + 2);
      const std::size_t after =
          static_cast<std::size_t>(first.data() - text_.data()) + first.size();
      return std::string(scanner.scan_word(after));
    }
    default:
      return {};
  }
}

std::string XmlDocument::get_attribute(Pos pos, std::string_view name) const {
  std::size_t from = 0, limit = 0;
  if (!tag_range(pos, from, limit)) return {};
  bool found = false;
  return attribute_value(text_, from, limit, name, found);
}

bool XmlDocument::get_attribute_at(int n, std::string& name, std::string& value) const {
  std::size_t from = 0, limit = 0;
  if (n < 0 || !tag_range(current_, from, limit)) return false;
  const auto scan = MarkupScanner(text_).scan_attributes(from, limit);
  // `n` counts from 0, so a caller can list all attributes by counting up until this returns
  // false.
  if (static_cast<std::size_t>(n) >= scan.attributes.size()) return false;
  const xml::AttributeSpan& a = scan.attributes[static_cast<std::size_t>(n)];
  name.assign(text_, a.name_start, a.name_end - a.name_start);
  value = decode_text(std::string_view(text_).substr(a.value_start, a.value_end - a.value_start),
                      flags_);
  return true;
}

std::string XmlDocument::get_attribute_name(int n) const {
  std::string name, value;
  return get_attribute_at(n, name, value) ? name : std::string{};
}

std::string XmlDocument::get_text(Pos pos) const {
  const std::string_view text(text_);
  if (pos == current_ && non_element_node()) {
    const std::string_view node = text.substr(node_offset_, node_length_);
    // Strips the delimiters by length, such as nine characters in front of a CDATA section and
    // three after it; a node too short to hold both gives an empty string.
    auto inner = [&](std::size_t open, std::size_t close) {
      return node.size() >= open + close
                 ? std::string(node.substr(open, node.size() - open - close))
                 : std::string{};
    };
    switch (node_kind_) {
      case node_text:
        return decode_text(node, flags_);
      case node_cdata:
        return inner(9, 3);
      case node_processing_instruction:
        return inner(2, 2);
      case node_comment:
        return inner(4, 3);
      case node_lone_end_tag:
        return inner(2, 1);
      default:
        return std::string(node);
    }
  }
  // An element with child elements gives an empty string; its text is not gathered from between
  // them.
  if (!live(pos) || rec(pos).first_child != 0 || !has_content(pos)) return {};
  const std::uint32_t begin = content_start(pos), end = content_end(pos);
  const std::string_view content = text.substr(begin, end - begin);
  if (content.find('<') == std::string_view::npos) return decode_text(content, flags_);
  std::string out;
  // Scans the content alone, so token offsets count from its start and not from the start of the
  // document. Text runs are decoded one by one, CDATA is copied as it is, and comments and
  // instructions are left out.
  MarkupScanner scanner(content);
  XmlToken token;
  while (scanner.next_token(token) != xml::token_end_of_text) {
    const std::string_view t = content.substr(token.start, token.length);
    if (token.kind == xml::token_text) {
      out += decode_text(t, flags_);
    } else if (token.kind == xml::token_cdata && t.size() >= 12) {
      out += t.substr(9, t.size() - 12);
    }
  }
  return out;
}

std::string XmlDocument::get_content(Pos pos) const {
  if (!live(pos) || !has_content(pos)) return {};
  return text_.substr(content_start(pos), content_end(pos) - content_start(pos));
}

std::string XmlDocument::get_subdocument(Pos pos) const {
  if (pos == 0 || !live(pos)) return {};
  const std::size_t start = rec(pos).start;
  std::size_t end = start + rec(pos).length;
  std::size_t q = end;
  while (q < text_.size() && xml::is_space(text_[q])) ++q;
  // Whitespace after the element is included only when markup or the end of the text follows;
  // before other text it belongs to that text.
  if (q == text_.size() || text_[q] == '<') end = q;
  return text_.substr(start, end - start);
}

std::string XmlDocument::get_path(Pos pos) const {
  std::string path;
  for (Pos e = pos; e != 0 && live(e); e = rec(e).parent) {
    const std::string_view name = tag_name_view(e);
    int index = 1;
    // Counts earlier siblings of the same name, so a second b inside a gives "/a/b[2]", while a
    // first one gets no index. Steps are found from the inside out and therefore put in front.
    for (Pos s = rec(rec(e).parent).first_child; s != 0 && s != e; s = rec(s).next) {
      if (xml::same_name(tag_name_view(s), name, ignoring_case())) ++index;
    }
    std::string step = xml::concat({"/", name});
    if (index > 1) step += xml::concat({"[", std::to_string(index), "]"});
    path.insert(0, step);
  }
  return path;
}

XmlDocument::Pos XmlDocument::get_parent(Pos pos) const { return live(pos) ? rec(pos).parent : 0; }

// ---------------------------------------------------------------- saved positions

bool XmlDocument::save_position(std::string_view name, int map) {
  PositionMaps::Entry entry;
  // Saves the innermost position that is set, with a bit telling which one it was;
  // `restore_position` derives the others from the parent links.
  if (child_ != 0) {
    entry = {child_, PositionMaps::slot_child};
  } else if (current_ != 0) {
    entry = {current_, PositionMaps::slot_current};
  } else {
    entry = {parent_, 0};
  }
  return maps_.save(name, map, entry);
}

bool XmlDocument::restore_position(std::string_view name, int map) {
  PositionMaps::Entry entry;
  // An unknown name or a position that is no longer live fails before the cursor is touched.
  if (!maps_.find(name, map, entry) || !live(entry.position)) return false;
  const Pos e = entry.position;
  if (entry.bits & PositionMaps::slot_child) {
    parent_ = rec(rec(e).parent).parent;
    current_ = rec(e).parent;
    child_ = e;
  } else if (entry.bits & PositionMaps::slot_current) {
    parent_ = rec(e).parent;
    current_ = e;
    child_ = 0;
  } else {
    parent_ = e;
    current_ = child_ = 0;
  }
  set_node_to_element();
  return true;
}

bool XmlDocument::set_position_map_size(int map, int buckets) {
  return maps_.set_size(map, buckets);
}

void XmlDocument::purge_positions() {
  maps_.purge([this](std::uint32_t pos) { return !live(pos); });
}

// ---------------------------------------------------------------- text coding

std::string XmlDocument::decode_text(std::string_view text, int flags) {
  // Collapsing implies trimming. With it, two spaces, "a", a space, a line break, "b" and a space
  // become "a b"; with trimming alone the inner space and line break stay as they are.
  const bool trim = (flags & (trim_whitespace | collapse_whitespace)) != 0;
  const bool collapse = (flags & collapse_whitespace) != 0;
  std::string out;
  out.reserve(text.size());
  std::string pending;  // whitespace not yet known to be inner
  bool started = false;
  auto put_other = [&](std::string_view chars) {
    if (!pending.empty()) {
      if (collapse) {
        out += ' ';
      } else {
        out += pending;
      }
      pending.clear();
    }
    out += chars;
    started = true;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '&') {
      std::size_t j = i + 1;
      // The search for ";" gives up after nine characters or at a non-ASCII byte, so a stray "&"
      // costs little.
      while (j < text.size() && j - i - 1 < 9 && static_cast<unsigned char>(text[j]) < 0x80 &&
             text[j] != ';') {
        ++j;
      }
      if (j < text.size() && text[j] == ';') {
        const std::uint32_t cp = reference_code_point(text.substr(i + 1, j - i - 1));
        // A reference that names no character falls through, and its "&" is copied like any other
        // character.
        if (cp != 0) {
          std::string bytes;
          encode_utf8_char(cp, &bytes);
          // Decoded characters count as content even when they are blanks, so "&#32;" survives
          // trimming.
          put_other(bytes);
          i = j + 1;
          continue;
        }
      }
    }
    if (trim && xml::is_space(c)) {
      // Leading whitespace is dropped here, and trailing whitespace stays in `pending` and is
      // never written.
      if (started) pending += c;
      ++i;
      continue;
    }
    if (!trim) {
      out += c;
    } else {
      put_other(text.substr(i, 1));
    }
    ++i;
  }
  return out;
}

std::string XmlDocument::escape_text(std::string_view text, int flags) {
  return xml::escape_markup(text, (flags & attribute_mode) != 0, (flags & keep_references) != 0);
}

std::string XmlDocument::encode_cdata(std::string_view text) {
  std::string out = "<![CDATA[";
  std::size_t from = 0;
  while (true) {
    const std::size_t at = text.find("]]>", from);
    if (at == std::string_view::npos) break;
    out.append(text.substr(from, at - from));
    // A CDATA section cannot contain its own terminator, so the section is closed after "]]" and a
    // new one opens with the ">". `get_text` on an element joins the two parts again.
    out += "]]]]><![CDATA[>";
    from = at + 3;
  }
  out.append(text.substr(from));
  out += "]]>";
  return out;
}
