/*
 * Turns the XML text of a query message into a Statement. The text is parsed into a node tree, the
 * one element under Query selects the kind, its required first child is read according to that
 * kind, and the remaining children go through read_clause one by one. Failures of the XML parser
 * and the expression converter are rethrown as StatementError, so callers have one type to catch
 * and a text to send back.
 */
#include "peers/data_server/statement.h"

#include <charconv>

#include "lib_qv_protocol/query/xml_expr_converter.h"
#include "lib_qv_protocol/query/xml_node.h"
#include "lib_qv_protocol/query/xml_parser.h"

namespace peers {
namespace {

struct KindName {
  Statement::Kind kind;
  const char* name;
};

// Used in both directions, by parse and by statement_name. A new kind needs an entry here, or
// parse refuses it and its name comes out empty.
constexpr KindName kKindNames[] = {
    {Statement::Kind::Select, "Select"},           {Statement::Kind::Subscribe, "Subscribe"},
    {Statement::Kind::Unsubscribe, "Unsubscribe"}, {Statement::Kind::Update, "Update"},
    {Statement::Kind::Insert, "Insert"},           {Statement::Kind::Delete, "Delete"},
};

// A whole decimal integer; the document's numbers have no blanks or signs
// other than a leading minus.
template <class Int>
Int read_int(const std::string& text, const char* what) {
  Int value{};
  const char* end = text.data() + text.size();
  // from_chars stops at the first character that does not fit, so ptr must have reached the end:
  // "12a" is refused. Empty text and values out of range set ec, as 99999999999 does for an int.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) {
    throw StatementError(std::string("Malformed statement: bad ") + what);
  }
  return value;
}

// The result refers into the caller's tree and is valid only as long as that tree.
const XMLNode& only_child(const XMLNode& element) {
  if (element.children.size() != 1) {
    throw StatementError("Malformed statement: " + element.name + " needs one element");
  }
  return *element.children.front();
}

// Expressions go through their own text so that the converter's depth limit
// guards the evaluation that follows.
qv::ExprPtr read_expr(const XMLNode& element) {
  try {
    return qv::expr_from_xml(qv::xml_text(element));
  } catch (const std::out_of_range&) {
    throw StatementError("Malformed expression: an operator lacks an operand");
  } catch (const std::exception& e) {
    throw StatementError(std::string("Malformed expression: ") + e.what());
  }
}

long long read_int_val(const XMLNode& element) {
  const XMLNode& value = only_child(element);
  if (value.name != "IntVal") {
    throw StatementError("Malformed statement: " + element.name + " needs an integer");
  }
  return read_int<long long>(value.text, "integer");
}

// An empty list is accepted and leaves no fields; order and repeated ids are kept as sent.
void read_return(Statement& statement, const XMLNode& element) {
  for (const auto& child : element.children) {
    if (child->name != "FieldID") throw StatementError("Malformed statement: bad return list");
    statement.fields.push_back(read_int<int>(child->text, "field id"));
  }
}

void read_new_values(Statement& statement, const XMLNode& element) {
  for (const auto& child : element.children) {
    // The count is tested before the children are indexed. The field must come first and its value
    // second.
    if (child->name != "ASSIGN" || child->children.size() != 2 ||
        child->children[0]->name != "FieldID") {
      throw StatementError("Malformed statement: bad assignment");
    }
    statement.assignments.push_back(
        {read_int<int>(child->children[0]->text, "field id"), read_expr(*child->children[1])});
  }
}

void read_clause(Statement& statement, const XMLNode& element) {
  const std::string& name = element.name;
  if (name == "Domain") {
    // A repeated Domain, Where or Limit overwrites the earlier one, while repeated OrderBy
    // elements add their keys to the list.
    statement.domain = read_int<int>(element.text, "domain");
  } else if (name == "Where") {
    statement.where = read_expr(only_child(element));
  } else if (name == "OrderBy") {
    for (const auto& key : element.children) statement.order_by.push_back(read_expr(*key));
  } else if (name == "Limit") {
    statement.limit = read_int_val(element);
    // Zero is a valid limit; an absent one leaves the optional empty.
    if (*statement.limit < 0) throw StatementError("Malformed statement: negative limit");
  } else if (name == "GroupBy" || name == "Having") {
    throw StatementError("Group by is not supported");
  } else {
    throw StatementError("Malformed statement: unexpected " + name);
  }
}

}  // namespace

const char* statement_name(Statement::Kind kind) {
  for (const KindName& entry : kKindNames) {
    if (entry.kind == kind) return entry.name;
  }
  return "";
}

Statement Statement::parse(std::string_view xml) {
  XMLNode root;
  // The tree lives only during this call; the statement takes its own values from it.
  try {
    qv::parse_xml(root, xml);
  } catch (const std::exception& e) {
    throw StatementError(std::string("Malformed statement: ") + e.what());
  }
  if (root.name != "Query") throw StatementError("Malformed statement: no Query element");
  const XMLNode& element = only_child(root);

  Statement statement;
  const KindName* found = nullptr;
  for (const KindName& entry : kKindNames) {
    if (element.name == entry.name) found = &entry;
  }
  if (found == nullptr) throw StatementError("Malformed statement: unknown " + element.name);
  statement.kind = found->kind;

  // The statement's own first child, then its clauses in any order.
  std::size_t next = 0;
  // Demands the named element in first place and moves next past it. Without that, the clause loop
  // would meet it again and refuse it as unexpected.
  const auto first = [&](const char* name) -> const XMLNode& {
    if (element.children.empty() || element.children[0]->name != name) {
      throw StatementError(std::string("Malformed statement: ") + found->name + " needs " + name);
    }
    next = 1;
    return *element.children[0];
  };
  switch (statement.kind) {
    case Kind::Select:
    case Kind::Subscribe:
      read_return(statement, first("Return"));
      break;
    case Kind::Unsubscribe:
      statement.cancelled_id = read_int_val(first("QueryID"));
      break;
    case Kind::Update:
    case Kind::Insert:
      read_new_values(statement, first("NewValues"));
      break;
    // Delete has no element of its own, so next stays 0 and all its children are clauses.
    case Kind::Delete:
      break;
  }
  // No clause is required here: a statement without Domain is read with an empty domain, which the
  // caller has to check.
  for (; next < element.children.size(); ++next) read_clause(statement, *element.children[next]);
  return statement;
}

}  // namespace peers
