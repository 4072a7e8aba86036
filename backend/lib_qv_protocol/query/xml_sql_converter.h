#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/query/xml_expr_converter.h"
#include "lib_qv_protocol/query/xml_node.h"

namespace qv {

// Renders the element trees of the query language (statement documents and
// expression elements) as SQL-like text, with field and domain names from the
// dictionaries. Each element name has one convertor in a table built once;
// a convertor writes its own element and asks the table for its children.
class XMLSQLConverter {
 public:
  using XMLFormatError = qv::XMLFormatError;

  virtual ~XMLSQLConverter() = default;

  // Appends the text of `element` to `out`; never clears it.
  virtual void convert(const XMLNode& element, std::string& out) const;

  // The convertor of the element's name appends its text; an element without
  // a convertor ("Unsubscribe", "QueryID", anything unknown) appends nothing.
  static void convert_element(const XMLNode& element, std::string& out);

  // Parses a statement document and renders it. Documents nested deeper
  // than kMaxDepth are refused with XMLFormatError.
  std::string to_sql(std::string_view xml) const;

  static constexpr int kMaxDepth = 1000;
};

// Select, subscribe, update and delete: up to five children, each written
// after its prefix and followed by one blank, in the given child order.
class StatementConvertor : public XMLSQLConverter {
 public:
  void convert(const XMLNode& element, std::string& out) const override;

 protected:
  std::array<std::string, 5> prefixes_;
  std::array<std::size_t, 5> order_{0, 1, 2, 3, 4};
};

class SelectStmtConvertor final : public StatementConvertor {
 public:
  explicit SelectStmtConvertor(const std::string& word);
};

class UpdateStmtConvertor final : public StatementConvertor {
 public:
  UpdateStmtConvertor();
};

class DeleteStmtConvertor final : public StatementConvertor {
 public:
  DeleteStmtConvertor();
};

// "insert into <domain>(<fields>) values (<values>)" from the assignments.
class InsertStmtConvertor final : public XMLSQLConverter {
 public:
  void convert(const XMLNode& element, std::string& out) const override;
};

// The child texts joined by a separator, shared by the convertors below.
template <class T>
class StandardConverter : public XMLSQLConverter {
 public:
  void convert(const XMLNode& element, std::string& out) const override {
    static_cast<const T&>(*this).write(element, out);
  }

 protected:
  static void write_children(const XMLNode& element, std::string_view separator, std::string& out) {
    for (std::size_t i = 0; i < element.children.size(); ++i) {
      if (i > 0) out += separator;
      convert_element(*element.children[i], out);
    }
  }
};

// A prefix, then the children separated by ",".
class ListConvertor final : public StandardConverter<ListConvertor> {
 public:
  explicit ListConvertor(std::string_view word);
  void write(const XMLNode& element, std::string& out) const;

 private:
  std::string prefix_;
};

// A prefix, then the children with no separator.
class PlainBeginConvertor final : public StandardConverter<PlainBeginConvertor> {
 public:
  explicit PlainBeginConvertor(std::string_view word);
  void write(const XMLNode& element, std::string& out) const;

 private:
  std::string prefix_;
};

// "(" left op right ")" with the operator between blanks.
class ConnectiveConvertor final : public StandardConverter<ConnectiveConvertor> {
 public:
  explicit ConnectiveConvertor(std::string_view word);
  void write(const XMLNode& element, std::string& out) const;

 private:
  std::string operator_;
};

// field=value, no blanks.
class AssignConvertor final : public StandardConverter<AssignConvertor> {
 public:
  void write(const XMLNode& element, std::string& out) const;
};

// The children one after another.
class QueryNodeConvertor final : public StandardConverter<QueryNodeConvertor> {
 public:
  void write(const XMLNode& element, std::string& out) const;
};

class DomainConvertor final : public XMLSQLConverter {
 public:
  void convert(const XMLNode& element, std::string& out) const override;
};

class FieldNameConvertor final : public XMLSQLConverter {
 public:
  void convert(const XMLNode& element, std::string& out) const override;
};

// Integer and double literals: the number their text starts with.
class IntValueConvertor final : public XMLSQLConverter {
 public:
  void convert(const XMLNode& element, std::string& out) const override;
};

// A quoted text with every quote doubled; "NULL" stays unquoted.
class StrValueConvertor final : public XMLSQLConverter {
 public:
  void convert(const XMLNode& element, std::string& out) const override;
};

// The elements a dotted path of names selects, the first name being the
// root's own: "Query.Select.Return.FieldID" gives the fields of a select.
std::vector<const XMLNode*> select_elements(const XMLNode& root, std::string_view path);

// The integer at the start of each selected element's text (0 when none).
std::vector<int> select_ints(const XMLNode& root, std::string_view path);

// The SQL-like text of an expression, e.g. "(InstCode = 'ABC')"; nothing for
// an empty handle.
std::ostream& operator<<(std::ostream& out, const Expr& expr);
std::ostream& operator<<(std::ostream& out, const ExprPtr& expr);

}  // namespace qv
