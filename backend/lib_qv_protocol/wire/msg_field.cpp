#include "lib_qv_protocol/wire/msg_field.h"

#include <charconv>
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
  // The only reference cannot be copied by anyone else, so the last owner
  // skips the atomic decrement (the common case: a parsed message's fields).
  if (field->refs_.load(std::memory_order_acquire) == 1 ||
      field->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete field;
  }
}

MsgFieldPtr MsgField::adopt(MsgField* fresh) noexcept {
  fresh->refs_.store(1, std::memory_order_relaxed);
  return MsgFieldPtr(fresh, /*add_ref=*/false);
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
  // The value's own alternative is read directly; the conversions are for
  // the others.
  if (precision_ == 0) {
    const long long* integer = std::get_if<long long>(&value_);
    append_number_text(out, integer != nullptr ? *integer : field_value_to_int64(value_));
    return;
  }
  const double* real = std::get_if<double>(&value_);
  double scaled =
      (real != nullptr ? *real : field_value_to_double(value_)) * powers_of_ten[precision_];
  // Half away from zero; a product beyond the 64-bit range (or NaN) is
  // refused with the numeric conversion's error rather than sent as garbage.
  scaled = std::trunc(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
  const bool fits = scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0;
  append_number_text(out, fits ? static_cast<long long>(scaled) : double_to_int64_checked(scaled));
}

void NumericMsgField::from_text(std::string_view text) {
  long long number = decode_number_text(text);
  if (precision_ == 0) {
    value_ = number;
  } else {
    value_ = static_cast<double>(number) / powers_of_ten[precision_];
  }
}

MsgFieldPtr NumericMsgField::clone() const { return adopt(new NumericMsgField(*this)); }

void TextMsgField::append_text(std::string& out) const {
  with_value_text(value_, [&](std::string_view text) { append_masked_text(out, text); });
}

void TextMsgField::from_text(std::string_view text) { value_ = unmask_text(text); }

MsgFieldPtr TextMsgField::clone() const { return adopt(new TextMsgField(*this)); }

void TimeStampMsgField::append_text(std::string& out) const {
  with_value_text(value_, [&](std::string_view text) {
    // The usual value is already its 14 digits: read them as the number
    // directly, without the normalised copy.
    long long number = 0;
    bool digits = text.size() == 14;
    for (std::size_t i = 0; digits && i < text.size(); ++i) {
      digits = text[i] >= '0' && text[i] <= '9';
      number = number * 10 + (text[i] - '0');
    }
    if (!digits) number = parse_int64_prefix(normalize_time_stamp(text));
    append_number_text(out, number);
  });
}

void TimeStampMsgField::from_text(std::string_view text) {
  // The decimal text of the number, as field_value_to_string writes it.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, decode_number_text(text));
  value_ = std::string(digits, written.ptr);
}

MsgFieldPtr TimeStampMsgField::clone() const { return adopt(new TimeStampMsgField(*this)); }

void UnknownMsgField::append_text(std::string&) const {}

void UnknownMsgField::from_text(std::string_view) {}

MsgFieldPtr UnknownMsgField::clone() const { return adopt(new UnknownMsgField(*this)); }

}  // namespace qv
