/*
 * Turns field values into wire text and back, for the field classes and for the fields held in
 * records. Writing goes through append_value_text, which grows a string, or write_value_text,
 * which fills a caller's buffer and returns nullptr when the room is too small; both choose the
 * form by wire class. The read functions stop at the end of the value and report its length in
 * wire bytes, so a caller can step to what follows. Field objects made here leave through adopt,
 * which gives them their first reference.
 */
#include "lib_qv_protocol/wire/msg_field.h"

#include <charconv>
#include <cstdint>

#include "lib_qv_protocol/wire/field_codec.h"

namespace qv {
namespace {

// A text field's or time stamp's value as text, without a copy when it is one.
template <class Fn>
void with_value_text(const FieldValue& value, Fn&& fn) {
  // The view passed to fn may point into a temporary string, so fn must use it during the call and
  // not keep it.
  if (const auto* text = std::get_if<std::string>(&value)) {
    fn(std::string_view(*text));
  } else {
    fn(std::string_view(field_value_to_string(value)));
  }
}

// A time stamp's wire digits (at most number_text_room bytes).
char* write_time_stamp(char* to, std::string_view text) {
  // Only exactly 14 decimal digits take the direct path. Other input, such as the "0" of a new
  // field, is normalized and sent as a number.
  bool digits = text.size() == 14;
  for (std::size_t i = 0; digits && i < text.size(); ++i) {
    digits = text[i] >= '0' && text[i] <= '9';
  }
  if (!digits) return write_number_text(to, parse_int64_prefix(normalize_time_stamp(text)));
  // The usual value is its 14 digits: each pair of them is one base-100
  // digit of the number, written without the leading zero pairs.
  std::size_t k = 0;
  while (k < 12 && text[k] == '0' && text[k + 1] == '0') k += 2;
  // "20200105090307" gives the seven digits 20, 20, 1, 5, 9, 3 and 7, each shifted by
  // digit_offset. The skipping above stops at k = 12, so the last pair is always written and 14
  // zeros still give one zero digit.
  for (; k < 14; k += 2) {
    *to++ = static_cast<char>((text[k] - '0') * 10 + (text[k + 1] - '0') + digit_offset);
  }
  return to;
}

// The room stamp_digits needs: the decimal text of any 64-bit number.
constexpr std::size_t stamp_room = 24;

// A time stamp's value from its wire text, written at `digits`: the decimal
// text of the number, as field_value_to_string writes it. The usual text, up
// to 9 base-100 digits without a sign, gives two decimal digits per byte
// directly. Returns the end.
char* stamp_digits(char* digits, std::string_view text) {
  // Nine base-100 digits make at most 18 decimal digits, which fit both a 64-bit number and
  // stamp_room. Longer texts, or bytes outside the digit range such as a sign, go through
  // decode_number_text.
  bool plain = text.size() <= 9;
  for (std::size_t i = 0; plain && i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    plain = byte >= digit_offset && byte < digit_offset + 100;
  }
  if (!plain) {
    return std::to_chars(digits, digits + stamp_room, decode_number_text(text)).ptr;
  }
  // Leading zero digits are dropped as in a printed number. An empty text or one of zeros only
  // ends here as "0".
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) == digit_offset) ++i;
  if (i == text.size()) {
    *digits = '0';
    return digits + 1;
  }
  // The two decimal digits of each base-100 digit.
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* at = digits;
  const int first = static_cast<unsigned char>(text[i++]) - digit_offset;
  // Only the first digit loses its leading zero: the digits 5 and 7 give "507", while 20 and 7
  // give "2007".
  if (first >= 10) *at++ = pairs[2 * first];
  *at++ = pairs[2 * first + 1];
  for (; i < text.size(); ++i) {
    const int digit = static_cast<unsigned char>(text[i]) - digit_offset;
    *at++ = pairs[2 * digit];
    *at++ = pairs[2 * digit + 1];
  }
  return at;
}

std::string stamp_text(std::string_view text) {
  char digits[stamp_room];
  return std::string(digits, stamp_digits(digits, text));
}

// The wire text of a value in a field of class `wire` and `precision`:
// what the field classes and record fields write alike.
void append_value_text(std::string& out, FieldWire::Wire wire, int precision,
                       const FieldValue& value) {
  // An unknown wire class appends nothing. A number that cannot be scaled into 64 bits throws
  // before anything is appended.
  switch (wire) {
    case FieldWire::numeric:
      append_number_text(out, numeric_wire_number(value, precision));
      break;
    case FieldWire::text:
      with_value_text(value, [&](std::string_view text) { append_masked_text(out, text); });
      break;
    case FieldWire::time_stamp: {
      char bytes[number_text_room];
      with_value_text(value, [&](std::string_view text) {
        out.append(bytes, static_cast<std::size_t>(write_time_stamp(bytes, text) - bytes));
      });
      break;
    }
    default:
      break;
  }
}

// The same bytes at `to` when they fit in `room`; nullptr otherwise.
char* write_value_text(char* to, std::size_t room, FieldWire::Wire wire, int precision,
                       const FieldValue& value) {
  // Stays nullptr unless a case below really writes, which is how a text that does not fit is
  // reported.
  char* end = nullptr;
  switch (wire) {
    case FieldWire::numeric:
      // The room is checked against the longest possible number, not the actual one, so a short
      // number is also refused near the end of a buffer.
      if (room < number_text_room) return nullptr;
      return write_number_text(to, numeric_wire_number(value, precision));
    case FieldWire::text:
      with_value_text(value, [&](std::string_view text) {
        // Leaves two bytes for each byte of text, as escaping may need: 10 bytes of text require a
        // room of 20. Halving the room avoids an overflow from doubling the size.
        if (room / 2 >= text.size()) end = write_masked_text(to, text);
      });
      return end;
    case FieldWire::time_stamp:
      if (room < number_text_room) return nullptr;
      with_value_text(value, [&](std::string_view text) { end = write_time_stamp(to, text); });
      return end;
    default:
      // An empty text was written successfully, so the end equals the start; nullptr would mean
      // failure.
      return to;
  }
}

}  // namespace

FieldValue read_text_value(std::string_view rest, std::size_t& length) {
  length = value_length(rest);
  // The text is unmasked straight into the value's own string; escapes only
  // make it shorter.
  FieldValue value(std::in_place_type<std::string>, length, '\0');
  std::string& text = *std::get_if<std::string>(&value);
  char* end = write_unmasked_text(text.data(), rest.substr(0, length));
  // The string was made as long as the wire text, so the bytes left over after unescaping must be
  // cut off.
  if (end != text.data() + length) text.resize(static_cast<std::size_t>(end - text.data()));
  return value;
}

FieldValue read_time_stamp_value(std::string_view rest, std::size_t& length) {
  // The length counts wire bytes, not characters of the value: seven wire digits become a text of
  // up to 14 characters.
  length = value_length(rest);
  char digits[stamp_room];
  const char* end = stamp_digits(digits, rest.substr(0, length));
  return FieldValue(std::in_place_type<std::string>, digits, static_cast<std::size_t>(end - digits));
}

std::string RecordField::to_text() const {
  std::string text;
  append_text(text);
  return text;
}

void RecordField::append_text(std::string& out) const {
  append_value_text(out, wire_.wire, wire_.precision, value_);
}

// Reached from the inline write_text for the classes other than numeric, and for a number whose
// room is too small, which returns nullptr here.
char* RecordField::write_other_text(char* to, std::size_t room) const {
  return write_value_text(to, room, wire_.wire, wire_.precision, value_);
}

const FieldValue& MsgField::value() const {
  if (!is_valid()) throw InvalidValue("Output is not available.");
  return value_;
}

void MsgField::set_value(FieldValue value) {
  // The check comes before the move, so a refused value leaves the field as it was.
  if (!accepts(value)) throw InvalidValue("Wrong input value or type");
  value_ = std::move(value);
}

MsgFieldPtr MsgField::read_copy(std::string_view rest, std::size_t& length) const {
  // The end is found first because from_text takes its whole argument as the value and must not
  // see the bytes of the next field.
  length = value_length(rest);
  MsgFieldPtr field = clone();
  field->from_text(rest.substr(0, length));
  return field;
}

char* MsgField::write_text(char*, std::size_t) const { return nullptr; }

std::string MsgField::to_text() const {
  std::string text;
  append_text(text);
  return text;
}

NumericMsgField::NumericMsgField(int id, int precision) : MsgField(id), precision_(precision) {
  // The precision later serves as an index into powers_of_ten, so it is checked once here; copies
  // and fields made by read_copy take over a precision that has passed.
  if (precision < 0 || precision > 6) throw std::runtime_error("precision is out of range");
  set_shipped(Shipped::numeric);
}

void NumericMsgField::append_text(std::string& out) const {
  append_value_text(out, FieldWire::numeric, precision_, value_);
}

char* NumericMsgField::write_text(char* to, std::size_t room) const {
  return write_value_text(to, room, FieldWire::numeric, precision_, value_);
}

void NumericMsgField::from_text(std::string_view text) {
  long long number = decode_number_text(text);
  // Precision 0 keeps the integer alternative, and the others store a double: the wire number
  // 12345 becomes 12.345 at precision 3.
  if (precision_ == 0) {
    value_ = number;
  } else {
    value_ = scaled_value(number, precision_);
  }
}

// The copy starts with a count of zero, which adopt sets to one before the pointer is handed out.
MsgFieldPtr NumericMsgField::clone() const { return adopt(new NumericMsgField(*this)); }

MsgFieldPtr NumericMsgField::read_copy(std::string_view rest, std::size_t& length) const {
  // The wire description only selects how the value is read; the new field takes its id from this
  // one.
  const FieldWire wire{static_cast<std::uint16_t>(id()), FieldWire::numeric,
                       static_cast<std::uint8_t>(precision_)};
  return adopt(new NumericMsgField(id(), precision_, read_field_value(wire, rest, length)));
}

void TextMsgField::append_text(std::string& out) const {
  append_value_text(out, FieldWire::text, 0, value_);
}

void TextMsgField::from_text(std::string_view text) { value_ = unmask_text(text); }

MsgFieldPtr TextMsgField::clone() const { return adopt(new TextMsgField(*this)); }

MsgFieldPtr TextMsgField::read_copy(std::string_view rest, std::size_t& length) const {
  return adopt(new TextMsgField(id(), read_text_value(rest, length)));
}

char* TextMsgField::write_text(char* to, std::size_t room) const {
  return write_value_text(to, room, FieldWire::text, 0, value_);
}

void TimeStampMsgField::append_text(std::string& out) const {
  append_value_text(out, FieldWire::time_stamp, 0, value_);
}

char* TimeStampMsgField::write_text(char* to, std::size_t room) const {
  return write_value_text(to, room, FieldWire::time_stamp, 0, value_);
}

void TimeStampMsgField::from_text(std::string_view text) { value_ = stamp_text(text); }

MsgFieldPtr TimeStampMsgField::clone() const { return adopt(new TimeStampMsgField(*this)); }

MsgFieldPtr TimeStampMsgField::read_copy(std::string_view rest, std::size_t& length) const {
  return adopt(new TimeStampMsgField(id(), read_time_stamp_value(rest, length)));
}

void UnknownMsgField::append_text(std::string&) const {}

void UnknownMsgField::from_text(std::string_view) {}

MsgFieldPtr UnknownMsgField::clone() const { return adopt(new UnknownMsgField(*this)); }

MsgFieldPtr UnknownMsgField::read_copy(std::string_view rest, std::size_t& length) const {
  // The value is dropped, but its length must still be reported so that the caller can skip over
  // it.
  length = value_length(rest);
  return clone();
}

// Returning the start reports success with no bytes, unlike the base class, whose nullptr sends
// the caller to append_text.
char* UnknownMsgField::write_text(char* to, std::size_t) const { return to; }

}  // namespace qv
