#pragma once

#include <memory>
#include <vector>

#include "lib_qv_protocol/query/query.h"
#include "lib_qv_protocol/query/xml_node.h"
#include "lib_qv_protocol/wire/qv_msg.h"

namespace qv {

// Turns a query into its wire message: the message class follows the
// statement, the domain goes into header field 14, the id into header field
// 201, and the whole statement travels as an XML document (root "Query") in
// field 200 of the message's one record. One translator translates one query.
class QueryTranslator : public BaseVisitor,
                        public Visitor<detail::SelectNode>,
                        public Visitor<detail::SubscribeNode>,
                        public Visitor<detail::UnsubscribeNode>,
                        public Visitor<detail::UpdateNode>,
                        public Visitor<detail::DeletetNode>,
                        public Visitor<detail::InsertNode>,
                        public Visitor<detail::DomainNode>,
                        public Visitor<detail::WhereNode>,
                        public Visitor<detail::OrderByNode>,
                        public Visitor<detail::GroupByNode>,
                        public Visitor<detail::HavingNode>,
                        public Visitor<detail::LimitNode> {
 public:
  QueryTranslator() : root_("Query") {}

  std::shared_ptr<QVQueryMsg> translate(const Query& query);

  void visit(detail::SelectNode& node) override;
  void visit(detail::SubscribeNode& node) override;
  void visit(detail::UnsubscribeNode& node) override;
  void visit(detail::UpdateNode& node) override;
  void visit(detail::DeletetNode& node) override;
  void visit(detail::InsertNode& node) override;
  void visit(detail::DomainNode& node) override;
  void visit(detail::WhereNode& node) override;
  void visit(detail::OrderByNode& node) override;
  void visit(detail::GroupByNode& node) override;
  void visit(detail::HavingNode& node) override;
  void visit(detail::LimitNode& node) override;

 private:
  // A new statement: a fresh message of the class, and its element under the root.
  template <class Msg>
  XMLNode& start_statement(const char* element_name);
  XMLNode& statement();

  static std::unique_ptr<XMLNode> make_field_list_element(const char* name,
                                                          const std::vector<FieldID>& fields);
  static std::unique_ptr<XMLNode> make_expr_list_element(const char* name, const ExprList& exprs);
  static std::unique_ptr<XMLNode> make_expr_element(const char* name, const ExprPtr& expr);

  std::shared_ptr<QVQueryMsg> message_;
  XMLNode root_;
  XMLNode* statement_ = nullptr;  // within root_
};

}  // namespace qv
