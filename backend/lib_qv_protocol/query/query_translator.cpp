/*
 * Builds an XML tree under root_ and a message object side by side while visiting the nodes of a
 * query in order. A statement node goes through start_statement, which sets message_ and
 * statement_; the clause nodes after it append their elements through statement(). Only when all
 * nodes have been visited does translate write the tree into the message as text.
 */
#include "lib_qv_protocol/query/query_translator.h"

#include "lib_qv_protocol/query/expr_xml_converter.h"

namespace qv {

std::shared_ptr<QVQueryMsg> QueryTranslator::translate(const Query& query) {
  for (const auto& node : query.nodes()) node->accept(*this);
  // Reached with a null message_ when the query has no nodes; a clause without a statement has
  // already thrown in statement().
  if (message_ == nullptr) throw QueryError("Empty query");
  message_->set_content(xml_text(root_));
  message_->set_query_id(query.id());
  return message_;
}

template <class Msg>
XMLNode& QueryTranslator::start_statement(const char* element_name) {
  message_ = std::make_shared<Msg>();
  // The child is a heap object owned through root_, so this pointer stays valid while more
  // elements are added.
  statement_ = &root_.add_child(element_name);
  return *statement_;
}

XMLNode& QueryTranslator::statement() {
  // The builder puts a statement first, so a clause always has one.
  if (statement_ == nullptr) throw QueryError("Incorrect Calling Order");
  return *statement_;
}

std::unique_ptr<XMLNode> QueryTranslator::make_field_list_element(
    const char* name, const std::vector<FieldID>& fields) {
  auto element = std::make_unique<XMLNode>(name);
  ExprXMLConverter converter;
  for (FieldID field : fields) {
    LeafExpr<FieldID> leaf(field);
    element->add_child(converter.convert(leaf));
  }
  return element;
}

std::unique_ptr<XMLNode> QueryTranslator::make_expr_list_element(const char* name,
                                                                 const ExprList& exprs) {
  auto element = std::make_unique<XMLNode>(name);
  for (const auto& expr : exprs) {
    // Null entries are left out, but the list element itself is still written, even when it ends
    // up empty.
    if (expr) element->add_child(ExprXMLConverter().convert(*expr));
  }
  return element;
}

std::unique_ptr<XMLNode> QueryTranslator::make_expr_element(const char* name, const ExprPtr& expr) {
  auto element = std::make_unique<XMLNode>(name);
  // A null expression gives an empty element: having(nullptr) becomes <Having></Having>.
  if (expr) element->add_child(ExprXMLConverter().convert(*expr));
  return element;
}

void QueryTranslator::visit(detail::SelectNode& node) {
  start_statement<QVSelectMsg>("Select").add_child(make_field_list_element("Return", node.fields));
}

void QueryTranslator::visit(detail::SubscribeNode& node) {
  start_statement<QVSubscribeMsg>("Subscribe")
      .add_child(make_field_list_element("Return", node.fields));
}

void QueryTranslator::visit(detail::UnsubscribeNode& node) {
  // This id comes from the node and names the subscription to end; translate stores query.id() in
  // the message separately.
  start_statement<QVUnsubscribeMsg>("Unsubscribe")
      .add_child(make_expr_element("QueryID", make_int64_expr(node.query_id)));
}

void QueryTranslator::visit(detail::UpdateNode& node) {
  start_statement<QVUpdateMsg>("Update").add_child(make_expr_list_element("NewValues", node.exprs));
}

// Insert, update and delete share one message class, so the element name is what tells them apart.
void QueryTranslator::visit(detail::InsertNode& node) {
  start_statement<QVUpdateMsg>("Insert").add_child(make_expr_list_element("NewValues", node.exprs));
}

void QueryTranslator::visit(detail::DeletetNode&) { start_statement<QVUpdateMsg>("Delete"); }

void QueryTranslator::visit(detail::DomainNode& node) {
  // Must run before the next line: statement() throws when no statement was started, which
  // guarantees that message_ is set.
  statement().add_child("Domain", std::to_string(node.domain));
  message_->set_domain(node.domain);
}

void QueryTranslator::visit(detail::WhereNode& node) {
  statement().add_child(make_expr_element("Where", node.condition));
}

void QueryTranslator::visit(detail::OrderByNode& node) {
  statement().add_child(make_expr_list_element("OrderBy", node.exprs));
}

void QueryTranslator::visit(detail::GroupByNode& node) {
  statement().add_child(make_expr_list_element("GroupBy", node.exprs));
}

void QueryTranslator::visit(detail::HavingNode& node) {
  statement().add_child(make_expr_element("Having", node.condition));
}

void QueryTranslator::visit(detail::LimitNode& node) {
  statement().add_child(make_expr_element("Limit", make_int_expr(node.rows)));
}

}  // namespace qv
