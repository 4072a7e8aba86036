#include "lib_qv_protocol/wire/msg_field.h"

#include <cmath>

#include "lib_qv_protocol/wire/field_codec.h"

namespace qv {
namespace {

constexpr double powers_of_ten[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0};

// A text field's or time stamp's value as text, without a copy when it is one.
template <class Fn>
void with_value_text(const FieldValue& value, Fn&& fn) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    fn(std::string_view(*text));
  } else {
    fn(std::string_view(field_value_to_string(value)));
  }
}

}  // namespace

void intrusive_ptr_add_ref(const MsgField* field) noexcept {
  field->refs_.fetch_add(1, std::memory_order_relaxed);
}

void intrusive_ptr_release(const MsgField* field) noexcept {
  if (field->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete field;
  }
}

const FieldValue& MsgField::value() const {
  if (!is_valid()) throw InvalidValue("Output is not available.");
  return value_;
}

void MsgField::set_value(FieldValue value) {
  if (!accepts(value)) throw InvalidValue("Wrong input value or type");
  value_ = std::move(value);
}

std::string MsgField::to_text() const {
  std::string text;
  append_text(text);
  return text;
}

NumericMsgField::NumericMsgField(int id, int precision) : MsgField(id), precision_(precision) {
  if (precision < 0 || precision > 6) throw std::runtime_error("precision is out of range");
}

void NumericMsgField::append_text(std::string& out) const {
  if (precision_ == 0) {
    append_number_text(out, field_value_to_int64(value_));
    return;
  }
  double scaled = field_value_to_double(value_) * powers_of_ten[precision_];
  // Half away from zero; a product beyond the 64-bit range is refused with
  // the numeric conversion's overflow error rather than sent as garbage.
  scaled = scaled >= 0 ? scaled + 0.5 : scaled - 0.5;
  append_number_text(out, double_to_int64_checked(std::trunc(scaled)));
}

void NumericMsgField::from_text(std::string_view text) {
  long long number = decode_number_text(text);
  if (precision_ == 0) {
    value_ = number;
  } else {
    value_ = static_cast<double>(number) / powers_of_ten[precision_];
  }
}

MsgFieldPtr NumericMsgField::clone() const { return MsgFieldPtr(new NumericMsgField(*this)); }

void TextMsgField::append_text(std::string& out) const {
  with_value_text(value_, [&](std::string_view text) { append_masked_text(out, text); });
}

void TextMsgField::from_text(std::string_view text) { value_ = unmask_text(text); }

MsgFieldPtr TextMsgField::clone() const { return MsgFieldPtr(new TextMsgField(*this)); }

void TimeStampMsgField::append_text(std::string& out) const {
  with_value_text(value_, [&](std::string_view text) {
    std::string stamp = normalize_time_stamp(text);
    append_number_text(out, parse_int64_prefix(stamp));
  });
}

void TimeStampMsgField::from_text(std::string_view text) {
  value_ = field_value_to_string(FieldValue(decode_number_text(text)));
}

MsgFieldPtr TimeStampMsgField::clone() const { return MsgFieldPtr(new TimeStampMsgField(*this)); }

void UnknownMsgField::append_text(std::string&) const {}

void UnknownMsgField::from_text(std::string_view) {}

MsgFieldPtr UnknownMsgField::clone() const { return MsgFieldPtr(new UnknownMsgField(*this)); }

}  // namespace qv
