/*
 * Renders an element tree as SQL-like text: each element's name is looked up in a sorted table,
 * and the convertor found there appends to one shared output string. Convertors go back through
 * the same lookup for their children, so control descends the tree recursively. Statement
 * convertors place children by position, and the leaves turn ids into dictionary names or write
 * literals. Parsing and the depth check belong to to_sql; calling convert on a finished tree skips
 * both. The functions at the end pick elements by a dotted path and print expressions through the
 * same rendering.
 */
#include "lib_qv_protocol/query/xml_sql_converter.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "lib_qv_protocol/query/xml_parser.h"
#include "lib_qv_protocol/wire/domain_dictionary.h"
#include "lib_qv_protocol/wire/field_dictionary.h"
#include "lib_qv_protocol/wire/field_value.h"

namespace qv {
namespace {

using Entry = std::pair<std::string_view, std::unique_ptr<XMLSQLConverter>>;

// A statement word with the blanks that set it apart, e.g. " and " or "where ", built in one
// block (appending to a reserved string, which the optimiser also reads right: GCC 12 at -O3
// warns falsely of an overflow in `" " + std::string(word)`).
std::string with_blanks(std::string_view before, std::string_view word, std::string_view after) {
  std::string text;
  text.reserve(before.size() + word.size() + after.size());
  text.append(before).append(word).append(after);
  return text;
}

// The name is kept as a view, so it must outlive the table; the callers pass string literals. The
// other arguments go to the convertor's constructor.
template <class T, class... Args>
Entry entry(std::string_view name, Args&&... args) {
  return {name, std::make_unique<T>(std::forward<Args>(args)...)};
}

// Built on first use and kept for the process; only read afterwards.
const std::vector<Entry>& convertor_table() {
  static const std::vector<Entry> table = [] {
    std::vector<Entry> entries;
    entries.push_back(entry<QueryNodeConvertor>("Query"));
    entries.push_back(entry<SelectStmtConvertor>("Select", "select"));
    entries.push_back(entry<SelectStmtConvertor>("Subscribe", "subscribe"));
    entries.push_back(entry<UpdateStmtConvertor>("Update"));
    entries.push_back(entry<DeleteStmtConvertor>("Delete"));
    entries.push_back(entry<InsertStmtConvertor>("Insert"));
    // The empty word means no prefix: the statement around these lists writes "select " or "set "
    // itself.
    entries.push_back(entry<ListConvertor>("Return", ""));
    entries.push_back(entry<ListConvertor>("NewValues", ""));
    entries.push_back(entry<DomainConvertor>("Domain"));
    entries.push_back(entry<PlainBeginConvertor>("Where", "where"));
    entries.push_back(entry<ListConvertor>("OrderBy", "order by"));
    entries.push_back(entry<ListConvertor>("GroupBy", "group by"));
    entries.push_back(entry<PlainBeginConvertor>("Having", "having"));
    entries.push_back(entry<PlainBeginConvertor>("Limit", "limit"));
    entries.push_back(entry<FieldNameConvertor>("FieldID"));
    // Both number elements share one class, which tells them apart by the element's name when it
    // writes.
    entries.push_back(entry<IntValueConvertor>("IntVal"));
    entries.push_back(entry<IntValueConvertor>("DblVal"));
    entries.push_back(entry<StrValueConvertor>("StrVal"));
    entries.push_back(entry<ConnectiveConvertor>("AND", "and"));
    entries.push_back(entry<ConnectiveConvertor>("OR", "or"));
    entries.push_back(entry<PlainBeginConvertor>("NOT", "not"));
    entries.push_back(entry<ConnectiveConvertor>("EQ", "="));
    entries.push_back(entry<ConnectiveConvertor>("NEQ", "<>"));
    entries.push_back(entry<ConnectiveConvertor>("GT", ">"));
    entries.push_back(entry<ConnectiveConvertor>("GTEQ", ">="));
    entries.push_back(entry<ConnectiveConvertor>("LT", "<"));
    entries.push_back(entry<ConnectiveConvertor>("LTEQ", "<="));
    entries.push_back(entry<ConnectiveConvertor>("ADD", "+"));
    entries.push_back(entry<ConnectiveConvertor>("MINUS", "-"));
    entries.push_back(entry<ConnectiveConvertor>("TIMES", "*"));
    entries.push_back(entry<ConnectiveConvertor>("DIVIDE", "/"));
    entries.push_back(entry<ConnectiveConvertor>("LIKE", "like"));
    entries.push_back(entry<AssignConvertor>("ASSIGN"));
    // The lookup is a binary search, so this order must match its comparison; the lines above may
    // then stand in any order. Names must be unique, since the sort does not fix which of two
    // equal entries comes first.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.first < b.first; });
    return entries;
  }();
  return table;
}

// A decimal number at the start of a text, as a 32-bit id (0 when none).
int leading_int(const std::string& text) {
  // Clamping keeps a number too large for an int from wrapping to some other id: 5000000000
  // becomes 2147483647. The explicit long long gives the 64-bit value and the int limits one
  // common type.
  return static_cast<int>(std::clamp<long long>(
      parse_int64_prefix(text), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Documents from outside may lack children the written form always has.
const XMLNode& child_at(const XMLNode& element, std::size_t index) {
  if (index >= element.children.size()) {
    throw XMLSQLConverter::XMLFormatError("Too few xml nodes.");
  }
  return *element.children[index];
}

}  // namespace

// Convertors override this to write their own element. The base hands the element to the table
// instead, so a plain XMLSQLConverter can start at a root of any name.
void XMLSQLConverter::convert(const XMLNode& element, std::string& out) const {
  convert_element(element, out);
}

void XMLSQLConverter::convert_element(const XMLNode& element, std::string& out) {
  const auto& table = convertor_table();
  const auto it =
      std::lower_bound(table.begin(), table.end(), std::string_view(element.name),
                       [](const Entry& e, std::string_view name) { return e.first < name; });
  // The search gives the first entry not less than the name, which may be another one: "QueryID"
  // lands on "Return". Without the equality test it would be rendered as a return list.
  if (it != table.end() && it->first == element.name) it->second->convert(element, out);
}

std::string XMLSQLConverter::to_sql(std::string_view xml) const {
  XMLNode root;
  parse_xml(root, xml);
  // Rendering recurses once per level: documents from outside nested deeper
  // than any statement are refused instead of exhausting the stack.
  if (xml_depth(root, kMaxDepth) > kMaxDepth) throw XMLFormatError("Xml nested too deeply.");
  std::string out;
  convert(root, out);
  return out;
}

void StatementConvertor::convert(const XMLNode& element, std::string& out) const {
  const std::size_t count = element.children.size();
  // Checked before anything is written, because prefixes_ and order_ have just five slots.
  if (count > order_.size()) throw XMLFormatError("Too many xml nodes.");
  for (std::size_t i = 0; i < count; ++i) {
    out += prefixes_[i];
    // Slot i writes prefix i and then child order_[i]. An update with a single child therefore
    // asks for child 1 first and fails with "Too few xml nodes." The blank after each slot also
    // follows the last one.
    convert_element(child_at(element, order_[i]), out);
    out += ' ';
  }
}

SelectStmtConvertor::SelectStmtConvertor(const std::string& word) {
  // The remaining prefixes stay empty because the Where, OrderBy, GroupBy, Having and Limit
  // convertors write their own words.
  prefixes_[0] = with_blanks("", word, " ");
  prefixes_[1] = "from ";
}

UpdateStmtConvertor::UpdateStmtConvertor() {
  prefixes_[0] = "update ";
  prefixes_[1] = "set ";
  // The document holds the new values before the domain, but SQL names the table first, so the
  // first two children swap places.
  order_ = {1, 0, 2, 3, 4};
}

DeleteStmtConvertor::DeleteStmtConvertor() { prefixes_[0] = "delete from "; }

void InsertStmtConvertor::convert(const XMLNode& element, std::string& out) const {
  // Child 0 holds the assignments and child 1 the domain. The assignments are walked twice, first
  // for their left sides and then for their right sides, so fields and values keep the same order.
  // An assignment lacking a side throws.
  const XMLNode& values = child_at(element, 0);
  out += "insert into ";
  convert_element(child_at(element, 1), out);
  out += '(';
  for (std::size_t i = 0; i < values.children.size(); ++i) {
    if (i > 0) out += ',';
    convert_element(child_at(*values.children[i], 0), out);
  }
  out += ") values (";
  for (std::size_t i = 0; i < values.children.size(); ++i) {
    if (i > 0) out += ',';
    convert_element(child_at(*values.children[i], 1), out);
  }
  out += ')';
}

// An empty word must give an empty prefix; with_blanks would leave a single blank in front of the
// list.
ListConvertor::ListConvertor(std::string_view word)
    : prefix_(word.empty() ? std::string() : with_blanks("", word, " ")) {}

void ListConvertor::write(const XMLNode& element, std::string& out) const {
  out += prefix_;
  write_children(element, ",", out);
}

PlainBeginConvertor::PlainBeginConvertor(std::string_view word)
    : prefix_(with_blanks("", word, " ")) {}

void PlainBeginConvertor::write(const XMLNode& element, std::string& out) const {
  out += prefix_;
  write_children(element, "", out);
}

ConnectiveConvertor::ConnectiveConvertor(std::string_view word)
    : operator_(with_blanks(" ", word, " ")) {}

// The operator serves as separator, so the number of children is free: three under AND give "(a
// and b and c)". The parentheses keep the tree's grouping whatever the precedence of the operators
// around it.
void ConnectiveConvertor::write(const XMLNode& element, std::string& out) const {
  out += '(';
  write_children(element, operator_, out);
  out += ')';
}

void AssignConvertor::write(const XMLNode& element, std::string& out) const {
  write_children(element, "=", out);
}

void QueryNodeConvertor::write(const XMLNode& element, std::string& out) const {
  write_children(element, "", out);
}

void DomainConvertor::convert(const XMLNode& element, std::string& out) const {
  // An id the dictionary lacks throws here; a text without a number is looked up as id 0.
  out += domain_name(leading_int(element.text));
}

void FieldNameConvertor::convert(const XMLNode& element, std::string& out) const {
  out += field_info(leading_int(element.text)).name;
}

void IntValueConvertor::convert(const XMLNode& element, std::string& out) const {
  // The number the text starts with, written as the expression writer writes
  // it: the same text for documents it wrote, and nothing of a document from
  // outside beyond its number reaches the statement.
  if (element.name == "DblVal") {
    out += double_literal_text(parse_double_prefix(element.text));
  } else {
    out += std::to_string(parse_int64_prefix(element.text));
  }
}

void StrValueConvertor::convert(const XMLNode& element, std::string& out) const {
  // Only this exact upper-case text becomes the keyword; "null" is quoted like other strings.
  if (element.text == "NULL") {
    out += "NULL";
    return;
  }
  out += '\'';
  for (char c : element.text) {
    // A single quote would end the literal early, so O'Neil is written as 'O''Neil'.
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
}

// At the start of each round, current holds the candidates for the next name of the path. Those
// that match are replaced by their children, or returned when the path is used up. The pointers
// lead into the tree under root and are valid only while it lives. Matches come in document order.
std::vector<const XMLNode*> select_elements(const XMLNode& root, std::string_view path) {
  std::vector<const XMLNode*> current{&root};
  if (path.empty()) return {};
  std::string_view rest = path;
  for (;;) {
    const auto dot = rest.find('.');
    const std::string_view name = rest.substr(0, dot);
    // Without the test for npos, adding 1 would wrap to 0 and the loop would take the same name
    // again without end.
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    std::vector<const XMLNode*> next;
    for (const XMLNode* element : current) {
      if (element->name != name) continue;
      if (rest.empty()) {
        next.push_back(element);
      } else {
        for (const auto& child : element->children) next.push_back(child.get());
      }
    }
    current = std::move(next);
    if (rest.empty()) return current;
  }
}

std::vector<int> select_ints(const XMLNode& root, std::string_view path) {
  std::vector<int> values;
  for (const XMLNode* element : select_elements(root, path)) {
    values.push_back(leading_int(element->text));
  }
  return values;
}

std::ostream& operator<<(std::ostream& out, const Expr& expr) {
  // Visiting reads the node only; accept() is merely not declared const.
  const auto tree = ExprXMLConverter().convert(const_cast<Expr&>(expr));
  std::string text;
  XMLSQLConverter().convert(*tree, text);
  // The text is complete before it goes to the stream, so a conversion that throws prints nothing.
  return out << text;
}

std::ostream& operator<<(std::ostream& out, const ExprPtr& expr) {
  if (expr) out << *expr;
  return out;
}

}  // namespace qv
