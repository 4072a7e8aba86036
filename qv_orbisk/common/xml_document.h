// The program's own XML document: the markup is kept as one UTF-8 text and,
// next to it, a table of element records that say where every element's tags
// lie in that text and how the elements are linked. Reading walks the table
// and scans the text at the offsets it gives; editing splices the text in
// place and keeps every record in step. A navigator of three positions
// (parent, current element, current child) and an optional current
// non-element node says where the document is being read or edited.
#pragma once

#include "qv_orbisk/common/xml_element_table.h"
#include "qv_orbisk/common/xml_position_maps.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xml {
class MarkupScanner;
}

class XmlDocument {
 public:
  using Pos = std::uint32_t;

  // Node kinds; bits, so that find_node can take a mask.
  static constexpr int node_element = 1;
  static constexpr int node_text = 2;
  static constexpr int node_whitespace = 4;
  static constexpr int node_cdata = 8;
  static constexpr int node_processing_instruction = 16;
  static constexpr int node_comment = 32;
  static constexpr int node_document_type = 64;
  static constexpr int node_lone_end_tag = 128;
  static constexpr int node_error = 0x8000;

  // Document flags.
  static constexpr int utf16le_bom = 0x1;
  static constexpr int utf8_bom = 0x4;
  static constexpr int ignore_case = 0x8;
  static constexpr int append_file = 0x40;
  static constexpr int utf16be_bom = 0x80;
  static constexpr int trim_whitespace = 0x100;
  static constexpr int collapse_whitespace = 0x200;

  // Edit flags.
  static constexpr int as_cdata = 0x1;
  static constexpr int no_line_break = 0x2;
  static constexpr int space_before_slash = 0x4;
  static constexpr int keep_references = 0x8;
  static constexpr int start_tag_only = 0x10;
  static constexpr int attribute_mode = 0x100;
  static constexpr int replace_content = 0x1000;
  static constexpr int insert_before = 0x2000;
  static constexpr int as_child = 0x4000;

  // Element record state bits.
  static constexpr std::uint32_t state_free = 0x20000;
  static constexpr std::uint32_t state_first_child = 0x80000;
  static constexpr std::uint32_t state_no_end_tag = 0x100000;
  static constexpr std::uint32_t state_content_error = 0x200000;
  static constexpr std::uint32_t state_ill_formed = 0x800000;

  XmlDocument();

  // A deep copy: text, result, position, flags, element table and saved positions.
  void copy_from(const XmlDocument& other) { *this = other; }

  // --- whole text, parsing and results
  // Replaces the text, empties the result text and parses; returns is_well_formed.
  bool set_document(std::string_view text);
  bool clear_document();
  void parse();
  bool is_well_formed() const;
  const std::string& text() const { return text_; }
  const std::string& result() const { return result_; }

  // Decoded copy of text: character references replaced, whitespace trimmed
  // or collapsed by trim_whitespace / collapse_whitespace in flags.
  static std::string decode_text(std::string_view text, int flags = 0);
  // One readable line for a result text.
  static std::string describe_result(std::string_view result);

  // --- files (the result text tells what loading or saving did)
  bool load_file(const std::string& path);
  bool save_file(const std::string& path);

  // --- position and flags
  Pos parent() const { return parent_; }
  Pos current() const { return current_; }
  Pos child() const { return child_; }
  int node_kind() const { return node_kind_; }
  std::uint32_t node_offset() const { return node_offset_; }
  std::uint32_t node_length() const { return node_length_; }
  int flags() const { return flags_; }
  void set_flags(int flags) { flags_ = flags; }
  // Sets the position directly (a position taken from this document).
  void set_position(Pos parent, Pos current, Pos child);
  void reset_position() { set_position(0, 0, 0); }

  // The record of a live element, or null for a position that names none.
  const ElementRecord* element(Pos pos) const;
  // Count of records handed out since the last parse (record 0 included).
  std::uint32_t used_records() const { return used_; }

  // --- navigation
  bool find_element(std::string_view name = {});
  bool find_child_element(std::string_view name = {});
  bool enter_element();
  bool leave_element();
  // Next node of a kind in mask (any kind for 0); returns its kind or 0.
  int find_node(int mask = 0);

  // --- reading
  std::string get_tag_name(Pos pos) const;
  std::string get_node_name() const;
  std::string get_attribute(Pos pos, std::string_view name) const;
  std::string get_attribute_name(int n) const;
  bool get_attribute_at(int n, std::string& name, std::string& value) const;
  std::string get_text(Pos pos) const;
  std::string get_content(Pos pos) const;
  std::string get_subdocument(Pos pos) const;
  std::string get_path(Pos pos) const;
  Pos get_parent(Pos pos) const;

  // --- saved positions
  bool save_position(std::string_view name, int map = 0);
  bool restore_position(std::string_view name, int map = 0);
  bool set_position_map_size(int map, int buckets);

  // --- editing
  bool add_element(std::string_view name, std::string_view value = {}, int flags = 0);
  template <std::integral T>
  bool add_element(std::string_view name, T value, int flags = 0) {
    return add_element(name, int_to_text(static_cast<int>(value)), flags);
  }
  bool add_node(int kind, std::string_view text, int flags = 0);
  bool add_subdocument(std::string_view markup, int flags = 0);
  bool set_attribute(Pos pos, std::string_view name, std::string_view value, int flags = 0);
  template <std::integral T>
  bool set_attribute(Pos pos, std::string_view name, T value, int flags = 0) {
    return set_attribute(pos, name, int_to_text(static_cast<int>(value)), flags);
  }
  bool set_text(Pos pos, std::string_view value, int flags = 0);
  template <std::integral T>
  bool set_text(Pos pos, T value) {
    return set_text(pos, int_to_text(static_cast<int>(value)), 0);
  }
  bool set_content(std::string_view markup);
  bool remove_element();
  bool remove_child_element();
  bool remove_node();

  // --- static helpers of editing
  static std::string escape_text(std::string_view text, int flags = 0);
  static std::string encode_cdata(std::string_view text);
  // The markup of a node of a kind; nothing when the text cannot be written
  // as that kind without changing the document's structure.
  static std::optional<std::string> build_node_text(int kind, std::string_view text, int flags = 0);
  static std::string int_to_text(int value) { return std::to_string(value); }

 private:
  struct InsertRequest {
    int node_kind = 0;  // the current node (reference node) or 0
    std::uint32_t node_offset = 0;
    std::uint32_t node_length = 0;
    int flags = 0;
    std::string_view markup;
    // out
    std::uint32_t markup_offset = 0;
    std::uint32_t inserted = 0;  // characters put into the text
    std::uint32_t replaced = 0;  // characters they replaced
  };

  ElementRecord& rec(Pos pos) { return table_[pos]; }
  const ElementRecord& rec(Pos pos) const { return table_[pos]; }
  bool live(Pos pos) const;
  bool ignoring_case() const { return (flags_ & ignore_case) != 0; }
  bool non_element_node() const { return node_kind_ != 0 && node_kind_ != node_element; }
  void set_node_to_element();

  std::string_view tag_name_view(Pos pos) const;
  std::uint32_t content_start(Pos pos) const;
  std::uint32_t content_end(Pos pos) const;
  bool has_content(Pos pos) const;
  bool is_first_child(Pos pos) const { return (rec(pos).state & state_first_child) != 0; }
  Pos previous_sibling(Pos pos) const { return is_first_child(pos) ? 0 : rec(pos).prev; }
  Pos last_child(Pos pos) const;
  bool matches_argument(Pos pos, std::string_view argument) const;
  std::string attribute_value(std::string_view text, std::size_t from, std::size_t limit,
                              std::string_view name, bool& found) const;
  bool tag_range(Pos pos, std::size_t& from, std::size_t& limit) const;

  // Parsing.
  void reserve_elements();
  Pos new_element();
  struct OpenElement {
    Pos pos;
    std::string_view name;
  };
  Pos parse_elements(Pos parent, xml::MarkupScanner& scanner);
  // Closes open[from..] as elements without end tag, innermost first.
  void close_unended(std::vector<OpenElement>& open, std::size_t from, Pos parse_root,
                     std::uint32_t offset2);
  void report_scan_errors(xml::MarkupScanner& scanner);

  // Tree maintenance.
  void link_element(Pos parent, Pos previous, Pos element);
  Pos unlink_element(Pos element);
  Pos free_subtree(Pos element);
  template <typename F>
  void for_each_descendant(Pos root, F f);
  void shift_offsets(Pos element, std::int64_t delta, bool skip_children);
  void shift_after(Pos parent, Pos child, std::int64_t delta);
  void purge_positions();

  // Editing.
  void splice(std::uint32_t at, std::uint32_t cut, std::string_view text);
  // A new element becomes the current element, or the current child.
  void make_current(Pos e, bool as_child_element);
  bool insert_markup(Pos parent, Pos& reference, InsertRequest& request);
  Pos remove_element_markup(Pos element);
  bool lone_end_tag_allowed(Pos parent, std::string_view markup) const;
  bool open_element_allowed(Pos parent, std::string_view name) const;
  // Parses markup under a new temporary record; returns it.
  Pos parse_fragment(std::string_view markup);

  std::string text_;
  std::string result_;
  Pos parent_ = 0;
  Pos current_ = 0;
  Pos child_ = 0;
  std::uint32_t used_ = 0;
  int node_kind_ = 0;
  std::uint32_t node_offset_ = 0;
  std::uint32_t node_length_ = 0;
  int flags_ = 0;
  PositionMaps maps_;
  ElementTable table_;
};

// Empty when the text is a whole document of a file this program writes:
// UTF-8 without a NUL byte (the parser would take either inside a value as
// it is), well-formed, its root element named `root`; else what is wrong,
// for the user.
std::string whole_document_problem(std::string_view text, std::string_view root);
