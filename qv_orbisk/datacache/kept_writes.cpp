/*
 * Turns insert, update and delete queries into a versioned JSON text and back again. Both
 * directions pass through Parts: parts_of takes a query apart for writing, and query_of rebuilds
 * one from what read_write has checked. Expressions travel as XML strings inside the JSON. Reading
 * first judges the document as a whole and then takes its entries singly, so a bad entry does not
 * cost the others. rows_like_insert uses the same parts to build a select for rows that hold an
 * insert's values.
 */
#include "qv_orbisk/datacache/kept_writes.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <stdexcept>
#include <utility>

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "lib_qv_protocol/query/xml_expr_converter.h"

namespace data_module {
namespace {

constexpr int kFormVersion = 1;
constexpr const char* kVersionKey = "kept_changes";

// A write statement taken apart.
struct Parts {
  int kind = qv::Query::kNone;
  qv::Market market = qv::ALL_MARKETS;
  int domain = qv::Query::kNoDomain;
  std::vector<std::pair<int, qv::ExprPtr>> values;
  qv::ExprPtr where;
};

// These words are part of the stored form and read_write compares against the same ones, so both
// places must change together. The null result makes kept_writes_text skip the write.
const char* kind_name(int kind) {
  switch (kind) {
    case qv::Query::kInsert:
      return "insert";
    case qv::Query::kUpdate:
      return "update";
    case qv::Query::kDelete:
      return "delete";
    default:
      return nullptr;
  }
}

// Works by position: the statement node comes first and an optional where node third, while the
// domain is asked of the query itself. A query of another shape, or one that assigns to something
// other than a plain field, gives nullopt rather than a partial result.
std::optional<Parts> parts_of(const qv::Query& query) {
  const qv::Query::NodeList& nodes = query.nodes();
  if (nodes.size() < 2 || nodes.size() > 3 || query.domain_id() == qv::Query::kNoDomain) {
    return std::nullopt;
  }
  Parts parts{query.kind(), query.market(), query.domain_id(), {}, {}};
  const qv::ExprList* values = nullptr;
  if (const auto* insert = dynamic_cast<const qv::detail::InsertNode*>(nodes[0].get())) {
    values = &insert->exprs;
  } else if (const auto* update = dynamic_cast<const qv::detail::UpdateNode*>(nodes[0].get())) {
    values = &update->exprs;
  } else if (dynamic_cast<const qv::detail::DeletetNode*>(nodes[0].get()) == nullptr) {
    return std::nullopt;
  }
  // A delete leaves the pointer null and so ends up with no values.
  if (values != nullptr) {
    for (const qv::ExprPtr& item : *values) {
      const auto* assign = dynamic_cast<const qv::Assign*>(item.get());
      if (assign == nullptr || !assign->right()) return std::nullopt;
      const auto* field = dynamic_cast<const qv::LeafExpr<qv::FieldID>*>(assign->left().get());
      if (field == nullptr) return std::nullopt;
      parts.values.emplace_back(static_cast<int>(field->value()), assign->right());
    }
  }
  if (nodes.size() == 3) {
    const auto* where = dynamic_cast<const qv::detail::WhereNode*>(nodes[2].get());
    if (where == nullptr) return std::nullopt;
    parts.where = where->condition;
  }
  return parts;
}

// A kind that is neither insert nor update becomes a delete, so the caller must have settled the
// kind first; read_write does so by refusing unknown statement words.
qv::Query query_of(const Parts& parts) {
  qv::ExprList values;
  for (const auto& [field, value] : parts.values) {
    values.push_back(qv::assign(qv::make_field_expr(field), qv::Term(value)));
  }
  qv::Query query(parts.market);
  if (parts.kind == qv::Query::kInsert) {
    query.insert(values);
  } else if (parts.kind == qv::Query::kUpdate) {
    query.update(values);
  } else {
    query.delete_from();
  }
  query.domain(parts.domain);
  if (parts.where) query.where(parts.where);
  return query;
}

// One write of the file; std::exception (the reason) when it does not read.
KeptWrite read_write(const nlohmann::json& entry) {
  if (!entry.is_object()) throw std::runtime_error("not an object");
  Parts parts;
  const std::string kind = entry.at("statement").get<std::string>();
  if (kind == "insert") {
    parts.kind = qv::Query::kInsert;
  } else if (kind == "update") {
    parts.kind = qv::Query::kUpdate;
  } else if (kind == "delete") {
    parts.kind = qv::Query::kDelete;
  } else {
    throw std::runtime_error("unknown statement \"" + kind + "\"");
  }
  parts.market = static_cast<qv::Market>(entry.at("market").get<int>());
  parts.domain = entry.at("domain").get<int>();
  // kNoDomain is itself outside the range, because parts_of refuses a query that carries it and
  // the write could not be stored again.
  if (parts.domain < 0 || parts.domain >= qv::Query::kNoDomain) {
    throw std::runtime_error("domain " + std::to_string(parts.domain) + " out of range");
  }
  const qv::XMLExprConverter converter;
  // Each value is a pair of field number and XML text. at() throws when either is missing, which
  // rejects this entry alone.
  for (const nlohmann::json& value : entry.at("values")) {
    const int field = value.at(0).get<int>();
    parts.values.emplace_back(field, converter.from_xml(value.at(1).get<std::string>()));
    if (!parts.values.back().second) throw std::runtime_error("an empty value");
  }
  if (parts.kind != qv::Query::kDelete && parts.values.empty()) {
    throw std::runtime_error("no new values");
  }
  if (const auto where = entry.find("where"); where != entry.end()) {
    parts.where = converter.from_xml(where->get<std::string>());
  }
  KeptWrite write;
  write.query = query_of(parts);
  write.change = entry.at("change").get<std::string>();
  // "sent" may be absent and then reads as false, whereas "change" is required and at() throws
  // without it.
  write.sent = entry.value("sent", false);
  // A missing key leaves rows_before unset, which stays distinct from a stored count of 0.
  if (const auto before = entry.find("rows_before"); before != entry.end()) {
    write.rows_before = before->get<std::size_t>();
  }
  return write;
}

}  // namespace

// The ordered JSON type keeps keys in the order they are added here. A write that parts_of cannot
// take apart is left out of the text, and an empty vector still gives a valid document with an
// empty "writes" array.
std::string kept_writes_text(const std::vector<KeptWrite>& writes) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const KeptWrite& write : writes) {
    const std::optional<Parts> parts = parts_of(write.query);
    if (!parts || kind_name(parts->kind) == nullptr) continue;
    nlohmann::ordered_json entry;
    entry["change"] = write.change;
    entry["statement"] = kind_name(parts->kind);
    entry["market"] = static_cast<int>(parts->market);
    entry["domain"] = parts->domain;
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (const auto& [field, value] : parts->values) {
      // The braces build a two-element array, number first, matching the at(0) and at(1) in
      // read_write.
      values.push_back({field, qv::expr_to_xml(value)});
    }
    entry["values"] = std::move(values);
    if (parts->where) entry["where"] = qv::expr_to_xml(parts->where);
    entry["sent"] = write.sent;
    if (write.rows_before) entry["rows_before"] = *write.rows_before;
    list.push_back(std::move(entry));
  }
  nlohmann::ordered_json document;
  document[kVersionKey] = kFormVersion;
  document["writes"] = std::move(list);
  return document.dump(1) + "\n";
}

// Messages are appended to problems, and what it already holds stays. Entries are counted from 1,
// good ones included: if the second of three fails, the result holds the first and third and the
// message begins "kept change 2 left out".
std::vector<KeptWrite> read_kept_writes(std::string_view text, std::vector<std::string>& problems) {
  std::vector<KeptWrite> writes;
  const std::string whole = kept_writes_problem(text);
  if (!whole.empty()) {
    problems.push_back(whole);
    return writes;
  }
  // kept_writes_problem has accepted this same text, so "writes" is known to exist; the const
  // operator[] below relies on that, since it must not be used with a missing key.
  const auto document = nlohmann::json::parse(text, nullptr, false);
  std::size_t number = 0;
  for (const nlohmann::json& entry : document["writes"]) {
    ++number;
    try {
      writes.push_back(read_write(entry));
    } catch (const std::exception& e) {
      problems.push_back("kept change " + std::to_string(number) + " left out: " + e.what());
    }
  }
  return writes;
}

// An empty result means the frame of the document can be read; the entries themselves are not
// looked into. The checks go from the outside in, each relying on the one before.
std::string kept_writes_problem(std::string_view bytes) {
  const auto document = nlohmann::json::parse(bytes, nullptr, false);
  if (document.is_discarded()) return "not a JSON document";
  if (!document.is_object()) return "not a JSON object";
  const auto version = document.find(kVersionKey);
  // A version written as "1" or 1.0 stops here, while an integer such as 2 goes on to be reported
  // as unknown.
  if (version == document.end() || !version->is_number_integer()) {
    return "no \"kept_changes\" version";
  }
  if (*version != kFormVersion) return "an unknown version " + version->dump();
  const auto writes = document.find("writes");
  if (writes == document.end() || !writes->is_array()) return "no list of writes";
  return {};
}

// Joins one equality per inserted value with &&. An insert of field 5 = "A" and field 6 = "NULL"
// gives a select of field 5 where field 5 equals "A". Only the first compared field is selected.
std::optional<qv::Query> rows_like_insert(const qv::Query& insert) {
  if (insert.kind() != qv::Query::kInsert) return std::nullopt;
  const std::optional<Parts> parts = parts_of(insert);
  if (!parts) return std::nullopt;
  qv::Term condition;
  std::vector<qv::FieldID> fields;
  for (const auto& [field, value] : parts->values) {
    const auto* text = dynamic_cast<const qv::LeafExpr<std::string>*>(value.get());
    if (text != nullptr && text->value() == "NULL") continue;
    qv::Term same = qv::make_field_expr(field) == qv::Term(value);
    // A fresh Term holds no expression, so the first comparison becomes the condition and later
    // ones are joined to it.
    condition = condition.expr() ? (std::move(condition) && std::move(same)) : std::move(same);
    if (fields.empty()) fields.push_back(qv::field_id_from_int(field));
  }
  // No field here also means no condition was built; returning now avoids a select that is not
  // narrowed to the insert's values.
  if (fields.empty()) return std::nullopt;
  qv::Query select(parts->market);
  select.select(fields).domain(parts->domain).where(condition);
  return select;
}

}  // namespace data_module
