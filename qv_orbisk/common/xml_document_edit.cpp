// Editing of an XmlDocument: new markup is spliced into the text and the
// element table is updated in place, so that it always says what a fresh
// parse of the text would say.
#include "qv_orbisk/common/xml_document.h"

#include "qv_orbisk/common/xml_markup_scanner.h"

using xml::MarkupScanner;
using xml::XmlToken;

namespace {
// Follows inserted markup, and also precedes it where an empty element receives its first content,
// unless no_line_break is set.
constexpr std::string_view line_break = "\r\n";

// A tag or attribute name that reads back as one word.
bool valid_name(std::string_view name) {
  // Emptiness is tested first because name[0] may not be read on an empty view. The NUL test
  // stands beside the terminator test so that neither can split or end the name.
  if (name.empty() || !xml::is_start_tag_char(name[0])) return false;
  for (char c : name) {
    if (xml::is_name_terminator(c) || c == '\0') return false;
  }
  return true;
}

// Goes through 64-bit signed arithmetic so that a negative delta can shrink an unsigned offset:
// 100 with -30 gives 70. The result is not range-checked, so callers must pass a delta that keeps
// it at zero or above.
std::uint32_t add(std::uint32_t value, std::int64_t delta) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(value) + delta);
}

// True when markup scans as exactly one token of the kind.
bool single_token(std::string_view markup, int kind) {
  // Scanned behind a blank, so that it is judged as it would be inside a document.
  const std::string text = xml::concat({" ", markup});
  MarkupScanner scanner(text, 1);
  XmlToken token;
  // The length test refuses markup whose first token ends early. A comment text of "a--> b" gives
  // the 13 characters "<!--a--> b-->", but the token closes after 8.
  return scanner.next_token(token) == kind && token.length == markup.size();
}
}  // namespace

// ---------------------------------------------------------------- tree maintenance

template <typename F>
void XmlDocument::for_each_descendant(Pos root, F f) {
  // Walks in document order without recursion and does not call f for root itself. The links of x
  // are read after f(x) returns, so f may change offsets or state but must leave the links alone.
  Pos x = rec(root).first_child;
  while (x != 0) {
    f(x);
    if (rec(x).first_child != 0) {
      x = rec(x).first_child;
      continue;
    }
    while (x != root && rec(x).next == 0) x = rec(x).parent;
    // Climbing back to root ends the walk before root's own next link is followed; otherwise it
    // would run on into root's siblings.
    if (x == root) break;
    x = rec(x).next;
  }
}

// Updates the records for a change in length at or inside element: everything behind it moves, and
// every ancestor up to record 0 changes length. The start and length of element itself are left to
// the caller. Pass skip_children as true when its descendants lie before the change or already
// have final offsets. In "<a><b/><c/></a>", adding 4 characters behind b moves c from 7 to 11 and
// lengthens a from 15 to 19.
void XmlDocument::shift_offsets(Pos element, std::int64_t delta, bool skip_children) {
  auto move = [&](Pos x) { rec(x).start = add(rec(x).start, delta); };
  if (!skip_children) for_each_descendant(element, move);
  for (Pos x = element; x != 0;) {
    for (Pos s = rec(x).next; s != 0; s = rec(s).next) {
      move(s);
      for_each_descendant(s, move);
    }
    const Pos parent = rec(x).parent;
    rec(parent).length = add(rec(parent).length, delta);
    x = parent;
  }
}

// For changes to content that leave the set of elements as it is, such as text or a comment. A
// child of 0 means that the change lies before the first child of parent, or that parent has no
// children.
void XmlDocument::shift_after(Pos parent, Pos child, std::int64_t delta) {
  if (child != 0) {
    shift_offsets(child, delta, true);
    return;
  }
  const Pos first = rec(parent).first_child;
  if (first != 0) {
    // shift_offsets does not move the element it is given, so the first child's own start is moved
    // here. The climb inside that call then corrects the length of parent, which the branch
    // without children must do itself.
    rec(first).start = add(rec(first).start, delta);
    shift_offsets(first, delta, false);
  } else {
    rec(parent).length = add(rec(parent).length, delta);
    shift_offsets(parent, delta, true);
  }
}

// Only the state is overwritten. The links stay readable, which lets the walk finish and lets
// set_content free a row of siblings by following the returned next. The parent's links are not
// repaired here; unlink_element or the caller does that.
XmlDocument::Pos XmlDocument::free_subtree(Pos element) {
  const Pos next = rec(element).next;
  for_each_descendant(element, [&](Pos x) { rec(x).state = state_free; });
  rec(element).state = state_free;
  return next;
}

// Keeps the sibling rules: next is 0 at the last child, while prev of the first child names the
// last one, so the end of the row is found in one step. Returns the sibling before e, or 0 when e
// was the first child.
XmlDocument::Pos XmlDocument::unlink_element(Pos e) {
  const Pos parent = rec(e).parent;
  const Pos next = rec(e).next;
  Pos previous = 0;
  if (is_first_child(e)) {
    rec(parent).first_child = next;
    if (next != 0) {
      // The new first child inherits the link to the last sibling. If it is now the only child,
      // that link names the child itself.
      rec(next).prev = rec(e).prev;
      rec(next).state |= state_first_child;
    }
  } else {
    previous = rec(e).prev;
    rec(previous).next = next;
    if (next != 0) {
      rec(next).prev = previous;
    } else {
      // e was the last child, so the first child must now name the new last one. With a, b and c,
      // removing c makes a.prev point to b.
      rec(rec(parent).first_child).prev = previous;
    }
  }
  free_subtree(e);
  return previous;
}

// ---------------------------------------------------------------- splicing

void XmlDocument::splice(std::uint32_t at, std::uint32_t cut, std::string_view text) {
  // Changes only the text and the current non-element node; the element records are stale until
  // the caller runs shift_offsets or shift_after.
  text_.replace(at, cut, text);
  // A current node behind the change moves with it; one the change touched is gone.
  if (non_element_node()) {
    // A node that starts exactly where the cut ends counts as behind it. With at 10, cut 4 and 10
    // new characters, a node at 20 moves to 26. A node ending at or before at keeps its place.
    if (node_offset_ >= at + cut) {
      node_offset_ = add(node_offset_, static_cast<std::int64_t>(text.size()) - cut);
    } else if (node_offset_ + node_length_ > at) {
      set_node_to_element();
    }
  }
}

// Chooses the place, builds the text and splices it in, but adjusts no offsets: the caller must
// shift by inserted minus replaced. On success reference names the element after which new
// elements are to be linked, 0 meaning as first child. A false return leaves the text unchanged.
bool XmlDocument::insert_markup(Pos parent, Pos& reference, InsertRequest& q) {
  const bool node = q.node_kind != 0 && q.node_kind != node_element;
  const bool before = (q.flags & insert_before) != 0;
  const bool replace = (q.flags & replace_content) != 0;
  const std::string_view lb = (q.flags & no_line_break) ? std::string_view{} : line_break;
  enum class Mode { plain, expand_empty, expand_open, replace_all, into_empty } mode = Mode::plain;
  std::uint32_t at = 0;
  // A reference element decides the place only if no non-element node is current, because such a
  // node lies behind that element and is the closer reference.
  if (reference != 0 && !node) {
    at = before ? rec(reference).start : rec(reference).start + rec(reference).length;
  } else if (parent != 0 && !has_content(parent) && rec(parent).end_tag_length == 0) {
    // The parent has no end tag and nothing inside, so it must be given one before it can hold
    // content. The state bit tells "<p>" from "<p/>".
    mode = (rec(parent).state & state_no_end_tag) ? Mode::expand_open : Mode::expand_empty;
  } else if (node) {
    at = before ? q.node_offset : q.node_offset + q.node_length;
  } else {
    at = (before || replace) ? content_start(parent) : content_end(parent);
    if (replace) {
      mode = Mode::replace_all;
    } else if (parent != 0 && !has_content(parent)) {
      mode = Mode::into_empty;
    }
  }
  if (mode == Mode::plain && !lb.empty() && !replace) {
    // Keep the layout: new markup goes after the line break that follows.
    std::size_t p = at;
    while (p < text_.size() && xml::is_space(text_[p])) ++p;
    // The place moves only if blanks run up to markup or the end of the text. In "<a/>\r\n<b/>" an
    // insertion behind a moves from 4 to 6; in "<a/> text" it stays at 4, so the blank stays with
    // its text.
    if (p == text_.size() || text_[p] == '<') at = static_cast<std::uint32_t>(p);
  }
  if (reference != 0 && !node) {
    // New elements are linked after reference, so inserting before an element means linking after
    // its previous sibling, or as first child when there is none.
    if (before) reference = previous_sibling(reference);
  } else if (reference == 0 && !node) {
    const bool at_start =
        mode == Mode::expand_empty || mode == Mode::expand_open || before || replace;
    reference = at_start ? 0 : last_child(parent);
  }

  std::string ins;
  std::uint32_t cut = 0;
  std::uint32_t markup_at = at;
  switch (mode) {
    case Mode::expand_empty:
    case Mode::expand_open: {
      // <p/> or an unended <p> becomes <p>, the markup and </p>.
      const std::string name(tag_name_view(parent));
      // Offset of the ">" that closes the start tag. It is never cut: the inserted text brings its
      // own ">" for the start tag and ends in "</name" without one, so the old ">" ends up closing
      // the new end tag.
      const std::uint32_t gt = rec(parent).start + rec(parent).start_tag_length - 1;
      // A start tag such as <p//> would still end in "/>" once its last "/"
      // became ">": a blank keeps the two apart.
      bool blank = false;
      if (mode == Mode::expand_empty) {
        // The length check keeps gt - 2 inside the tag. This refusal comes before the splice and
        // before any change to the parent's record.
        if (rec(parent).start_tag_length < 3 || text_[gt - 1] != '/') return false;
        at = gt - 1;
        cut = 1;
        blank = text_[gt - 2] == '/';
      } else {
        at = gt;
      }
      const std::string_view close = blank ? " >" : ">";
      // For "<p/>" at offset 0, gt is 3 and the "/" at 2 is cut. With line breaks the result is
      // "<p>", a break, the markup, a break and "</p>", and the markup starts at 2 + 1 + 2 = 5.
      ins.append(close).append(lb).append(q.markup).append(lb).append("</").append(name);
      markup_at = at + static_cast<std::uint32_t>(close.size() + lb.size());
      if (mode == Mode::expand_empty) {
        // "<p/>" shrinks from 4 to 3 characters as "<p>". With the blank, "<p//>" becomes "<p/ >"
        // and stays at 5. Only the tag lengths are set here; the total length is left to the
        // caller's shift.
        if (!blank) rec(parent).start_tag_length -= 1;
      } else {
        rec(parent).state &= ~state_no_end_tag;
      }
      // Three characters are added to the name: "<", "/" and ">".
      rec(parent).end_tag_length = static_cast<std::uint32_t>(name.size() + 3);
      break;
    }
    case Mode::replace_all:
      at = markup_at = content_start(parent);
      // The whole content is cut, markup of child elements included, so their records must be
      // freed beforehand or not exist. set_content does the former, set_text insists on the
      // latter.
      cut = content_end(parent) - at;
      ins.append(q.markup).append(lb);
      break;
    case Mode::into_empty:
      ins.append(lb).append(q.markup).append(lb);
      markup_at = at + static_cast<std::uint32_t>(lb.size());
      break;
    case Mode::plain:
      ins.append(q.markup).append(lb);
      markup_at = at;
      break;
  }
  splice(at, cut, ins);
  q.markup_offset = markup_at;
  q.inserted = static_cast<std::uint32_t>(ins.size());
  q.replaced = cut;
  return true;
}

// ---------------------------------------------------------------- adding

void XmlDocument::make_current(Pos e, bool as_child_element) {
  if (as_child_element) {
    child_ = e;
  } else {
    current_ = e;
    // The old child belonged to the element that was current before.
    child_ = 0;
  }
  set_node_to_element();
}

bool XmlDocument::add_element(std::string_view name, std::string_view value, int flags) {
  if (!valid_name(name)) return false;
  // An element left open has no place of its own for a value.
  if ((flags & start_tag_only) && !value.empty()) return false;
  const bool child_mode = (flags & as_child) != 0;
  if (child_mode && current_ == 0) return false;
  if ((flags & start_tag_only) && !open_element_allowed(child_mode ? current_ : parent_, name)) {
    return false;
  }
  std::string markup = xml::concat({"<", name});
  // The tag lengths are worked out while the markup is built, so the new element needs no parse.
  // Name "ab" with value "x" gives "<ab>x</ab>": start tag 4, end tag 5, whole length 10. An empty
  // value gives "<ab/>": 5, 0 and 5.
  std::uint32_t start_tag = 0, end_tag = 0;
  if (!value.empty()) {
    markup += ">";
    markup += (flags & as_cdata) ? encode_cdata(value) : escape_text(value, flags);
    markup += xml::concat({"</", name, ">"});
    start_tag = static_cast<std::uint32_t>(name.size() + 2);
    end_tag = static_cast<std::uint32_t>(name.size() + 3);
  } else {
    markup += (flags & start_tag_only) ? ">" : (flags & space_before_slash) ? " />" : "/>";
    start_tag = static_cast<std::uint32_t>(markup.size());
  }
  const Pos parent = child_mode ? current_ : parent_;
  Pos reference = child_mode ? child_ : current_;
  InsertRequest q;
  // The current node is a sibling of the current element, so it can serve as a reference only when
  // adding at that level, not when adding inside that element.
  if (!child_mode) {
    q.node_kind = node_kind_;
    q.node_offset = node_offset_;
    q.node_length = node_length_;
  }
  // Replacing is masked out because it would cut the parent's content while the records of the
  // elements in it stayed live.
  q.flags = flags & ~replace_content;
  q.markup = markup;
  const Pos e = new_element();
  if (!insert_markup(parent, reference, q)) {
    rec(e).state = state_free;
    return false;
  }
  ElementRecord& r = rec(e);
  r.start = q.markup_offset;
  r.length = static_cast<std::uint32_t>(markup.size());
  r.start_tag_length = start_tag;
  r.end_tag_length = end_tag;
  r.state = (flags & start_tag_only) ? state_no_end_tag : 0;
  // Linking must come before the shift, which finds the later siblings and the ancestors through
  // e's links. The start of e is already final and it has no children, so only what surrounds it
  // changes.
  link_element(parent, reference, e);
  shift_offsets(e, static_cast<std::int64_t>(q.inserted) - q.replaced, true);
  make_current(e, child_mode);
  return true;
}

std::optional<std::string> XmlDocument::build_node_text(int kind, std::string_view text,
                                                        int flags) {
  std::string markup;
  int token_kind = 0;
  switch (kind) {
    case node_element:
      if (!valid_name(text)) return std::nullopt;
      return xml::concat({"<", text, "/>"});
    case node_text:
    case node_whitespace:
      // Only keep_references is let through, so attribute_mode cannot affect how node text is
      // escaped.
      return escape_text(text, flags & keep_references);
    case node_cdata:
      if (text.find("]]>") != std::string_view::npos) return std::nullopt;
      markup = xml::concat({"<![CDATA[", text, "]]>"});
      token_kind = xml::token_cdata;
      break;
    case node_processing_instruction:
      markup = xml::concat({"<?", text, "?>"});
      token_kind = xml::token_processing_instruction;
      break;
    case node_comment:
      markup = xml::concat({"<!--", text, "-->"});
      token_kind = xml::token_comment;
      break;
    case node_document_type:
      // Here text is the complete declaration, not just its inside; the token check below decides
      // whether it is one.
      markup = std::string(text);
      token_kind = xml::token_document_type;
      break;
    case node_lone_end_tag:
      if (!valid_name(text)) return std::nullopt;
      markup = xml::concat({"</", text, ">"});
      token_kind = xml::token_end_tag;
      break;
    default:
      return std::nullopt;
  }
  // Text that would end the node early (a "-->" in a comment, a "?>" in a
  // processing instruction) would change what the document reads as.
  if (!single_token(markup, token_kind)) return std::nullopt;
  return markup;
}

bool XmlDocument::lone_end_tag_allowed(Pos parent, std::string_view markup) const {
  // Starts at 2 to step over "</".
  const std::string_view name = MarkupScanner(markup).scan_word(2);
  // An end tag that an open element could take would close it on the next parse.
  for (Pos p = parent; p != 0; p = rec(p).parent) {
    if (xml::same_name(tag_name_view(p), name, ignoring_case())) return false;
  }
  // Looks at open elements anywhere in the document, not just ancestors: an unended "<br>" beside
  // the new node would pair with "</br>" too.
  for (Pos e = 1; e < used_; ++e) {
    if (live(e) && (rec(e).state & state_no_end_tag) &&
        xml::same_name(tag_name_view(e), name, ignoring_case())) {
      return false;
    }
  }
  return true;
}

bool XmlDocument::open_element_allowed(Pos parent, std::string_view name) const {
  // An element left open takes the first end tag of its name met before the
  // end tag that closes it: an enclosing element of that name, or a lone end
  // tag, would pair with it on the next parse.
  for (Pos p = parent; p != 0; p = rec(p).parent) {
    if (xml::same_name(tag_name_view(p), name, ignoring_case())) return false;
    // The end tag of this ancestor closes whatever is open inside it, so names further out cannot
    // be reached. Its own name is compared first, because that end tag itself could pair with the
    // new element.
    if (rec(p).end_tag_length != 0) break;
  }
  // Begins at record 0, unlike the loop in lone_end_tag_allowed, because the top level of the
  // document can hold a content error too. One such mark anywhere is enough to refuse.
  for (Pos e = 0; e < used_; ++e) {
    if (live(e) && (rec(e).state & state_content_error)) return false;
  }
  return true;
}

bool XmlDocument::add_node(int kind, std::string_view text, int flags) {
  flags &= ~(as_child | replace_content);
  if (kind == node_element) return add_element(text, {}, flags | no_line_break);
  const std::optional<std::string> markup = build_node_text(kind, text, flags);
  if (!markup) return false;
  if (kind == node_lone_end_tag && !lone_end_tag_allowed(parent_, *markup)) return false;
  // Around text, CDATA or a lone end tag a line break would become part of the content being
  // written, so only the other kinds keep it.
  if (kind != node_processing_instruction && kind != node_comment && kind != node_document_type) {
    flags |= no_line_break;
  }
  Pos reference = current_;
  InsertRequest q;
  q.node_kind = node_kind_;
  q.node_offset = node_offset_;
  q.node_length = node_length_;
  q.flags = flags;
  q.markup = *markup;
  if (!insert_markup(parent_, reference, q)) return false;
  shift_after(parent_, reference, static_cast<std::int64_t>(q.inserted) - q.replaced);
  // As a parse would: the parent's content now holds a lone end tag.
  if (kind == node_lone_end_tag) rec(parent_).state |= state_content_error;
  // While a non-element node is current, current_ names the element before it, or 0. Later
  // insertions and shift_after(parent_, current_) rely on this. The node fields are set after the
  // insertion, since splice may have altered them.
  current_ = reference;
  child_ = 0;
  node_kind_ = kind;
  node_offset_ = q.markup_offset;
  node_length_ = static_cast<std::uint32_t>(markup->size());
  return true;
}

// The offsets in the new records count from the start of markup, not of the document. The caller
// must move them, relink the elements and mark the holder free, or free the whole subtree.
XmlDocument::Pos XmlDocument::parse_fragment(std::string_view markup) {
  const Pos holder = new_element();
  MarkupScanner scanner(markup);
  parse_elements(holder, scanner);
  return holder;
}

bool XmlDocument::add_subdocument(std::string_view markup, int flags) {
  result_.clear();
  const bool child_mode = (flags & as_child) != 0;
  if (child_mode && current_ == 0) return false;
  const Pos holder = parse_fragment(markup);
  // Ill-formed markup would read differently once it stands in the document:
  // it is refused rather than let the element table go out of step.
  if (rec(holder).state & state_ill_formed) {
    free_subtree(holder);
    return false;
  }
  const Pos first = rec(holder).first_child;
  std::string_view stretch = markup;
  std::uint32_t base = 0;
  Pos last = 0;
  InsertRequest q;
  q.flags = flags & ~replace_content;
  if (first != 0) {
    // prev of a first child names the last sibling, so this is the end of the row.
    last = rec(first).prev;
    base = rec(first).start;
    // Whatever stands before the first or behind the last top-level element is dropped.
    // "<?xml?><a/><b/>" has its elements at 7 and 11, so 8 characters from 7 on are kept; comments
    // between the elements remain.
    stretch = markup.substr(base, rec(last).start + rec(last).length - base);
  } else {
    q.flags |= no_line_break;
  }
  const Pos parent = child_mode ? current_ : parent_;
  Pos reference = child_mode ? child_ : current_;
  if (!child_mode) {
    q.node_kind = node_kind_;
    q.node_offset = node_offset_;
    q.node_length = node_length_;
  }
  q.markup = stretch;
  if (!insert_markup(parent, reference, q)) {
    free_subtree(holder);
    return false;
  }
  const std::int64_t delta = static_cast<std::int64_t>(q.inserted) - q.replaced;
  // Markup without elements has been inserted as it stands, so the text has changed even though
  // false is returned. The result is true only when exactly one top-level element was added.
  if (first == 0) {
    rec(holder).state = state_free;
    shift_after(parent, reference, delta);
    set_node_to_element();
    return false;
  }
  // base is taken off because the fragment's offsets still include the dropped beginning. An
  // element at 7 that lands at 50 gives a move of 43, and its sibling at 11 goes to 54.
  const std::int64_t move = static_cast<std::int64_t>(q.markup_offset) - base;
  for_each_descendant(holder, [&](Pos x) { rec(x).start = add(rec(x).start, move); });
  Pos previous = reference;
  for (Pos x = first; x != 0;) {
    // Read before linking, which may rewrite the link.
    const Pos next = rec(x).next;
    link_element(parent, previous, x);
    previous = x;
    x = next;
  }
  rec(holder).first_child = 0;
  rec(holder).state = state_free;
  // The new elements already have final offsets, so the shift starts from the last one and reaches
  // only what follows it and the ancestors.
  shift_offsets(last, delta, true);
  make_current(first, child_mode);
  return first == last;
}

// ---------------------------------------------------------------- changing

bool XmlDocument::set_attribute(Pos pos, std::string_view name, std::string_view value, int flags) {
  if (!valid_name(name)) return false;
  std::size_t from = 0, limit = 0;
  if (!tag_range(pos, from, limit)) return false;
  const bool on_instruction = node_kind_ == node_processing_instruction && pos == current_;
  const std::string escaped = escape_text(value, flags | attribute_mode);
  const auto scan = MarkupScanner(text_).scan_attributes(from, limit);
  // Unless the name is found, the attribute is appended where the scan stopped, with a blank in
  // front and nothing cut.
  std::size_t at = scan.stop, cut = 0;
  std::string ins = xml::concat({" ", name, "=\"", escaped, "\""});
  for (const xml::AttributeSpan& a : scan.attributes) {
    const std::string_view attr =
        std::string_view(text_).substr(a.name_start, a.name_end - a.name_start);
    if (!xml::name_matches(attr, name, ignoring_case(), xml::is_name_terminator)) continue;
    if (a.has_value) {
      // The old value goes together with its quotes, so the result is double-quoted whatever stood
      // there. Replacing '1' by "25" cuts 3 characters, puts in 4 and gives a delta of 1. Only the
      // first attribute that matches is changed.
      at = a.token_start;
      cut = a.token_end - a.token_start;
      ins = "\"" + escaped + "\"";
    } else {
      // A bare attribute gets its value after its name.
      at = a.name_end;
      ins = "=\"" + escaped + "\"";
    }
    break;
  }
  const std::int64_t delta = static_cast<std::int64_t>(ins.size()) - static_cast<std::int64_t>(cut);
  // The splice falls inside a current processing instruction and would make splice drop it as the
  // current node, so its place is kept here and restored afterwards.
  const std::uint32_t offset = node_offset_, length = node_length_;
  splice(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(cut), ins);
  if (on_instruction) {
    node_kind_ = node_processing_instruction;
    node_offset_ = offset;
    node_length_ = add(length, delta);
    shift_after(parent_, current_, delta);
  } else {
    rec(pos).start_tag_length = add(rec(pos).start_tag_length, delta);
    rec(pos).length = add(rec(pos).length, delta);
    // Children are included because they lie behind the start tag that changed; the start of pos
    // itself stays.
    shift_offsets(pos, delta, false);
  }
  return true;
}

bool XmlDocument::set_text(Pos pos, std::string_view value, int flags) {
  if (pos == current_ && non_element_node()) {
    const int kind = node_kind_;
    const std::optional<std::string> markup = build_node_text(kind, value, flags);
    if (!markup) return false;
    if (kind == node_lone_end_tag && !lone_end_tag_allowed(parent_, *markup)) return false;
    // Saved because splice gives up a current node that it overwrites.
    const std::uint32_t offset = node_offset_, length = node_length_;
    splice(offset, length, *markup);
    node_kind_ = kind;
    node_offset_ = offset;
    node_length_ = static_cast<std::uint32_t>(markup->size());
    shift_after(parent_, current_, static_cast<std::int64_t>(markup->size()) - length);
    return true;
  }
  // An element with children is refused: replacing its content would cut their markup and leave
  // their records pointing at it.
  if (!live(pos) || rec(pos).first_child != 0) return false;
  const std::string body = (flags & as_cdata) ? encode_cdata(value) : escape_text(value, flags);
  InsertRequest q;
  q.flags = no_line_break | replace_content;
  q.markup = body;
  Pos reference = 0;
  if (!insert_markup(pos, reference, q)) return false;
  rec(pos).state &= ~state_content_error;
  // With no children this lengthens pos and moves all that follows. Setting "x" on "<p/>" inserts
  // the 5 characters ">x</p" and cuts 1, so the length goes from 4 to 8, that of "<p>x</p>".
  shift_after(pos, 0, static_cast<std::int64_t>(q.inserted) - q.replaced);
  return true;
}

bool XmlDocument::set_content(std::string_view markup) {
  result_.clear();
  if (current_ == 0 || node_kind_ != node_element) return false;
  const Pos e = current_;
  // Parsed before anything is freed, so ill-formed markup is refused with the old content intact.
  const Pos holder = parse_fragment(markup);
  if (rec(holder).state & state_ill_formed) {
    free_subtree(holder);
    return false;
  }
  for (Pos c = rec(e).first_child; c != 0;) c = free_subtree(c);
  rec(e).first_child = 0;
  purge_positions();
  InsertRequest q;
  q.flags = no_line_break | replace_content;
  q.markup = markup;
  Pos reference = 0;
  if (!insert_markup(e, reference, q)) {
    free_subtree(holder);
    return false;
  }
  const std::int64_t move = q.markup_offset;
  for_each_descendant(holder, [&](Pos x) { rec(x).start = add(rec(x).start, move); });
  const Pos first = rec(holder).first_child;
  rec(e).first_child = first;
  // The sibling links and the first-child mark made under the holder stay valid; only the parent
  // differs.
  for (Pos x = first; x != 0; x = rec(x).next) rec(x).parent = e;
  // The old content took its error mark with it, and the new content brings its own from the
  // holder.
  rec(e).state = (rec(e).state & ~state_content_error) | (rec(holder).state & state_content_error);
  rec(holder).first_child = 0;
  rec(holder).state = state_free;
  const std::int64_t delta = static_cast<std::int64_t>(q.inserted) - q.replaced;
  // shift_offsets leaves the length of e alone, and the new children already have final starts, so
  // they are skipped.
  rec(e).length = add(rec(e).length, delta);
  shift_offsets(e, delta, true);
  child_ = 0;
  set_node_to_element();
  return true;
}

// ---------------------------------------------------------------- removing

XmlDocument::Pos XmlDocument::remove_element_markup(Pos e) {
  const std::uint32_t start = rec(e).start;
  std::size_t end = start + rec(e).length;
  std::size_t p = end;
  while (p < text_.size() && xml::is_space(text_[p])) ++p;
  // Blanks behind the element go with it only if markup or the end of the text follows. Removing a
  // from "<a/>\r\n<b/>" cuts 6 characters; blanks before text are content and stay.
  if (p == text_.size() || text_[p] == '<') end = p;
  const std::uint32_t cut = static_cast<std::uint32_t>(end - start);
  splice(start, cut, {});
  shift_offsets(e, -static_cast<std::int64_t>(cut), true);
  const Pos previous = unlink_element(e);
  purge_positions();
  return previous;
}

bool XmlDocument::remove_element() {
  if (node_kind_ != node_element || current_ == 0) return false;
  // The previous sibling becomes current, or 0 when the first child was removed.
  current_ = remove_element_markup(current_);
  child_ = 0;
  set_node_to_element();
  return true;
}

bool XmlDocument::remove_child_element() {
  if (child_ == 0 || !live(child_)) return false;
  child_ = remove_element_markup(child_);
  set_node_to_element();
  return true;
}

bool XmlDocument::remove_node() {
  if (node_kind_ == 0) return false;
  std::uint32_t removed_at = 0;
  Pos previous = 0;
  const bool lone_end_tag = node_kind_ == node_lone_end_tag;
  if (node_kind_ == node_element) {
    const Pos e = current_;
    removed_at = rec(e).start;
    // Only the element's own markup is cut; unlike in remove_element_markup, the blanks behind it
    // stay as a node of their own.
    const std::uint32_t cut = rec(e).length;
    splice(removed_at, cut, {});
    shift_offsets(e, -static_cast<std::int64_t>(cut), true);
    previous = unlink_element(e);
    purge_positions();
  } else {
    removed_at = node_offset_;
    const std::uint32_t cut = node_length_;
    previous = current_;
    // Done before the splice, so that it has no current node to adjust.
    set_node_to_element();
    splice(removed_at, cut, {});
    shift_after(parent_, previous, -static_cast<std::int64_t>(cut));
  }
  // The node right before the removed one becomes current.
  const std::uint32_t from = previous
                                 ? rec(previous).start + rec(previous).length
                                 : (has_content(parent_) ? content_start(parent_) : removed_at);
  MarkupScanner scanner(text_, from);
  XmlToken token, last;
  bool found = false;
  // Tokens are read from the end of the previous element up to the gap, and the last one read is
  // the node wanted. In "<a/>text<!--c-->" the comment goes and the text at 4, length 4, becomes
  // current.
  while (scanner.pos() < removed_at && scanner.next_token(token) != xml::token_end_of_text) {
    if (token.kind == xml::token_start_tag) break;
    last = token;
    found = true;
  }
  current_ = previous;
  child_ = 0;
  set_node_to_element();
  if (found) {
    // End tags and syntax errors need translating; other token kinds are used directly as node
    // kinds.
    node_kind_ = last.kind == xml::token_end_tag        ? node_lone_end_tag
                 : last.kind == xml::token_syntax_error ? node_error
                                                        : last.kind;
    node_offset_ = last.start;
    node_length_ = last.length;
  }
  if (lone_end_tag && (rec(parent_).state & state_content_error)) {
    // The parent's content may now be clean at its own level.
    bool clean = true;
    const std::uint32_t end = content_end(parent_);
    Pos next = rec(parent_).first_child;
    MarkupScanner level(text_, has_content(parent_) ? content_start(parent_) : end);
    while (level.pos() < end && level.next_token(token) != xml::token_end_of_text) {
      if (token.kind == xml::token_end_tag || token.kind == xml::token_syntax_error) {
        // An end tag exactly at the end of the content is the parent's own, not a stray one,
        // provided the parent has an end tag.
        clean = token.kind == xml::token_end_tag && token.start == end &&
                rec(parent_).end_tag_length != 0;
        break;
      }
      if (token.kind == xml::token_start_tag && next != 0) {
        // Jumps over the whole child, since errors inside it are marked on records of its own
        // level and must not count here.
        level.set_pos(rec(next).start + rec(next).length);
        next = rec(next).next;
      }
    }
    if (clean) rec(parent_).state &= ~state_content_error;
  }
  return true;
}
