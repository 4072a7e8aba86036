#pragma once

#include <string>
#include <string_view>

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/query/text_error.h"
#include "lib_qv_protocol/query/xml_node.h"

namespace qv {

// Query-language XML that cannot be read: an unknown element, a document
// nested too deeply, too few or too many elements. Both converters (XML to
// expression, XML to SQL text) throw it.
class XMLFormatError : public TextError {
 public:
  using TextError::TextError;
};

// Reads expression elements back into a tree. The base class looks the
// element's name up in the table of converters (the four leaves and the
// operators; "ASSIGN" is written but never read back) and hands the element
// to the converter found.
class XMLExprConverter {
 public:
  using XMLFormatError = qv::XMLFormatError;

  virtual ~XMLExprConverter() = default;

  // Throws XMLFormatError "Cannot find node <name>" for an unknown element
  // and std::out_of_range for an operator element missing an operand.
  virtual ExprPtr convert(const XMLNode& element) const;

  // Parses the XML text and converts its root element. Texts from outside
  // nested deeper than kMaxDepth are refused with XMLFormatError.
  ExprPtr from_xml(std::string_view text) const;

  static constexpr int kMaxDepth = 1000;
};

template <class T>
class LiteralConverter final : public XMLExprConverter {
 public:
  ExprPtr convert(const XMLNode& element) const override;
};

template <class Node>
class BinaryExprConverter final : public XMLExprConverter {
 public:
  ExprPtr convert(const XMLNode& element) const override {
    ExprPtr left = XMLExprConverter::convert(*element.children.at(0));
    ExprPtr right = XMLExprConverter::convert(*element.children.at(1));
    return std::make_shared<Node>(std::move(left), std::move(right));
  }
};

template <class Node>
class UniExprConverter final : public XMLExprConverter {
 public:
  ExprPtr convert(const XMLNode& element) const override {
    return std::make_shared<Node>(XMLExprConverter::convert(*element.children.at(0)));
  }
};

// XMLExprConverter().from_xml(text).
ExprPtr expr_from_xml(std::string_view text);

}  // namespace qv
