/*
 * Implements the message model: a record is an ordered list of fields searched from the front, and
 * a message is a type, a header record and a list of records. The typed accessors are thin layers
 * over Record::get and Record::set with fixed field ids, so a missing field surfaces as
 * FieldNotFound from get. Text and content live in a record, not the header, and reading them
 * demands exactly one record while writing them does not.
 */
#include "lib_qv_protocol/wire/qv_msg.h"

#include <algorithm>

#include "lib_qv_protocol/wire/field_id.h"
#include "lib_qv_protocol/wire/msg_field_factory.h"

namespace qv {

QVMsg::Record::FieldNotFound::FieldNotFound(int id)
    : ProtocolError("Field " + std::to_string(id) + " not found!"), id_(id) {}

QVMsg::Record::const_iterator QVMsg::Record::find(int id) const noexcept {
  return std::find_if(fields_.begin(), fields_.end(),
                      [id](const RecordField& field) { return field.id() == id; });
}

QVMsg::Record::iterator QVMsg::Record::find(int id) noexcept {
  return std::find_if(fields_.begin(), fields_.end(),
                      [id](const RecordField& field) { return field.id() == id; });
}

// The reference points into the record and lasts only until its fields change.
const FieldValue& QVMsg::Record::get(int id) const {
  auto it = find(id);
  if (it == fields_.end()) throw FieldNotFound(id);
  return it->value();
}

// The factory picks the wire class by id. An unknown id is stored under 255, so a later find with
// the original id does not see it.
QVMsg::Record& QVMsg::Record::add(int id, FieldValue value) {
  fields_.emplace_back(MsgFieldFactory::instance().wire(id), std::move(value));
  return *this;
}

// An existing field keeps its position, and with it its place in the frame; later duplicates of
// the id stay untouched.
QVMsg::Record& QVMsg::Record::set(int id, FieldValue value) {
  auto it = find(id);
  if (it == fields_.end()) return add(id, std::move(value));
  it->set_value(std::move(value));
  return *this;
}

void QVMsg::Record::swap(Record& other) noexcept {
  fields_.swap(other.fields_);
  std::swap(kind_, other.kind_);
}

QVMsg::Record& QVMsg::add_record(int kind) { return records_.emplace_back(kind); }

void QVMsg::swap(QVMsg& other) noexcept {
  records_.swap(other.records_);
  header_.swap(other.header_);
  std::swap(type_, other.type_);
}

// Does nothing on purpose: classes that do not override it are ignored by visitors.
void QVMsg::accept(BaseVisitor&) {}

// The narrowing keeps the low 32 bits, so a stored 4294967297 (2^32 + 1) reads as 1.
Market QVMsg::get_market() const {
  return static_cast<Market>(
      static_cast<std::int32_t>(std::get<long long>(header_.get(field::MarketID))));
}

void QVMsg::set_market(int market) { header_.set(field::MarketID, static_cast<long long>(market)); }

int QVMsg::get_domain() const {
  return static_cast<std::int32_t>(std::get<long long>(header_.get(field::DomainType)));
}

void QVMsg::set_domain(int domain) {
  header_.set(field::DomainType, static_cast<long long>(domain));
}

long long QVMsg::get_query_id() const { return std::get<long long>(header_.get(field::QueryID)); }

void QVMsg::set_query_id(long long id) { header_.set(field::QueryID, id); }

// Zero records and several are refused alike, since a getter could not tell which one is meant.
const QVMsg::Record& QVMsg::only_record() const {
  if (records_.size() != 1) throw MalformatedMsg();
  return records_.front();
}

// With several records the setters change the last one, although the matching getters then throw.
QVMsg::Record& QVMsg::last_record_for_set() {
  if (records_.empty()) add_record(0);
  return records_.back();
}

const std::string& QVMsg::get_text() const {
  return std::get<std::string>(only_record().get(field::Text));
}

void QVMsg::set_text(std::string text) { last_record_for_set().set(field::Text, std::move(text)); }

const std::string& QVMsg::get_content() const {
  return std::get<std::string>(only_record().get(field::QueryStatment));
}

void QVMsg::set_content(std::string content) {
  last_record_for_set().set(field::QueryStatment, std::move(content));
}

// Both flags give 14, first alone 11, last alone 12 and neither 13.
QVDataMsg::QVDataMsg(bool first, bool last) noexcept
    : QVMarketMsg(first ? (last ? MT_DATA_ONLY : MT_DATA_FIRST)
                        : (last ? MT_DATA_LAST : MT_DATA_MORE)) {}

// The header is still empty here, so set_code appends field 10 as its first field.
QVControlMsg::QVControlMsg(int code) : QVMsg(MT_CONTROL) { set_code(code); }

int QVControlMsg::get_code() const {
  return static_cast<std::int32_t>(std::get<long long>(header().get(field::CommandID)));
}

void QVControlMsg::set_code(int code) {
  header().set(field::CommandID, static_cast<long long>(code));
}

}  // namespace qv
