#pragma once
// Typed message fields: a field id and a value, and the class that turns the
// value into wire text and back.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "lib_qv_protocol/base/protocol_error.h"

#include "lib_qv_protocol/wire/field_codec.h"
#include "lib_qv_protocol/wire/field_storage.h"
#include "lib_qv_protocol/wire/field_value.h"

namespace qv {

class MsgField;

// Id of the fields made for ids the field table does not know.
inline constexpr int unknown_field_id = 255;

// How the fields of one id byte travel: the id such a field gets (255 for an
// id the field table does not know), its wire class and, for a number, its
// precision.
struct FieldWire {
  enum Wire : std::uint8_t { unknown, numeric, text, time_stamp };
  std::uint16_t id = unknown_field_id;
  Wire wire = unknown;
  std::uint8_t precision = 0;
};

// Field objects are shared by intrusive reference counting (the factory's
// prototypes and the fields it hands out), and the last reference deletes it.
inline void intrusive_ptr_add_ref(const MsgField* field) noexcept;
inline void intrusive_ptr_release(const MsgField* field) noexcept;

using MsgFieldPtr = boost::intrusive_ptr<MsgField>;

class MsgField {
 public:
  class InvalidValue : public ProtocolError {
   public:
    using ProtocolError::ProtocolError;
  };

  // A new field holds the integer 0. Only the low byte of the id travels.
  explicit MsgField(int id) noexcept : id_(id) {}
  MsgField& operator=(const MsgField&) = delete;
  virtual ~MsgField() = default;

  int id() const noexcept { return id_; }

  // Field objects live in blocks that each thread keeps for reuse, so
  // making and dropping them at a steady rate stays off the heap.
  static void* operator new(std::size_t size) { return wire_detail::take_field_block(size); }
  static void operator delete(void* block, std::size_t size) noexcept {
    wire_detail::give_field_block(block, size);
  }

  // True while more than one reference holds the field.
  bool is_shared() const noexcept { return refs_.load(std::memory_order_acquire) > 1; }

  // Throws InvalidValue "Output is not available." when is_valid() is false.
  const FieldValue& value() const;
  // Throws InvalidValue "Wrong input value or type" when accepts() is false;
  // otherwise replaces the value, alternative and all.
  void set_value(FieldValue value);

  // The wire text of the value: only value bytes (never 0x01..0x06).
  std::string to_text() const;
  // Appends the wire text to `out` (what the writer uses).
  virtual void append_text(std::string& out) const = 0;
  // Sets the value from wire text.
  virtual void from_text(std::string_view text) = 0;
  // A new field of the same class, id, value and precision.
  virtual MsgFieldPtr clone() const = 0;
  // A new field of the same class, id and precision holding the value read
  // from the start of `rest`, up to the first marker byte (0x01..0x06) or
  // its end; `length` tells how many bytes that was. The default clones
  // and calls from_text; the shipped classes read the value while they look
  // for its end, as a parsed record's fields are read (read_field_value).
  virtual MsgFieldPtr read_copy(std::string_view rest, std::size_t& length) const;
  // Writes the wire text at `to` and returns its end, when it fits in
  // `room` bytes; nullptr otherwise, and for a class that writes only
  // through append_text (the default). The same bytes as append_text.
  virtual char* write_text(char* to, std::size_t room) const;

 protected:
  // A copy has the same id and value and a reference count of its own.
  MsgField(const MsgField& other)
      : value_(other.value_), id_(other.id_), shipped_(other.shipped_) {}
  // A field made with its value, one of FieldValue's alternatives (what a
  // parse makes).
  template <class T>
  MsgField(int id, T&& value) noexcept : value_(std::forward<T>(value)), id_(id) {}

  // The first reference to a field just made: its count starts at one
  // without an atomic increment (nobody else can see the field yet).
  static MsgFieldPtr adopt(MsgField* fresh) noexcept {
    fresh->refs_.store(1, std::memory_order_relaxed);
    return MsgFieldPtr(fresh, /*add_ref=*/false);
  }

  // Hooks for derived classes; the shipped classes accept every value.
  virtual bool accepts(const FieldValue&) const { return true; }
  virtual bool is_valid() const { return true; }

  FieldValue value_{0LL};

  // The final class of a field of the classes below, which the last
  // release deletes without a virtual call; `other` for any other class.
  enum class Shipped : std::uint8_t { other, numeric, text, time_stamp, unknown };
  void set_shipped(Shipped shipped) noexcept { shipped_ = shipped; }

 private:
  friend void intrusive_ptr_add_ref(const MsgField*) noexcept;
  friend void intrusive_ptr_release(const MsgField*) noexcept;

  int id_;
  mutable std::atomic<int> refs_{0};
  Shipped shipped_ = Shipped::other;
};

// A number carried as base-100 digit bytes of round(value x 10^precision).
// Precision 0 keeps integers; 1..6 give doubles.
class NumericMsgField final : public MsgField {
 public:
  // Throws std::runtime_error "precision is out of range" unless 0 <= precision <= 6.
  NumericMsgField(int id, int precision);

  int precision() const noexcept { return precision_; }

  void append_text(std::string& out) const override;
  void from_text(std::string_view text) override;
  MsgFieldPtr clone() const override;
  MsgFieldPtr read_copy(std::string_view rest, std::size_t& length) const override;
  char* write_text(char* to, std::size_t room) const override;

  // The value of wire number `number` at a precision of 1..6: the number
  // divided by 10^precision, correctly rounded (a division by the exact
  // power, so the double is the one the written value came from).
  static double scaled_value(long long number, int precision) noexcept {
    return static_cast<double>(number) / powers_of_ten[precision];
  }

 private:
  NumericMsgField(const NumericMsgField&) = default;
  template <class T>
  NumericMsgField(int id, int precision, T value) noexcept
      : MsgField(id, value), precision_(precision) {
    set_shipped(Shipped::numeric);
  }

  int precision_;
};

// A text carried masked and escaped.
class TextMsgField final : public MsgField {
 public:
  explicit TextMsgField(int id) noexcept : MsgField(id) { set_shipped(Shipped::text); }

  void append_text(std::string& out) const override;
  void from_text(std::string_view text) override;
  MsgFieldPtr clone() const override;
  MsgFieldPtr read_copy(std::string_view rest, std::size_t& length) const override;
  char* write_text(char* to, std::size_t room) const override;

 private:
  TextMsgField(const TextMsgField&) = default;
  TextMsgField(int id, FieldValue value) noexcept : MsgField(id, std::move(value)) {
    set_shipped(Shipped::text);
  }
};

// A time stamp: sent as the number of its 14 digits, read back as its
// decimal text.
class TimeStampMsgField final : public MsgField {
 public:
  explicit TimeStampMsgField(int id) noexcept : MsgField(id) {
    set_shipped(Shipped::time_stamp);
  }

  void append_text(std::string& out) const override;
  void from_text(std::string_view text) override;
  MsgFieldPtr clone() const override;
  MsgFieldPtr read_copy(std::string_view rest, std::size_t& length) const override;
  char* write_text(char* to, std::size_t room) const override;

 private:
  TimeStampMsgField(const TimeStampMsgField&) = default;
  TimeStampMsgField(int id, FieldValue value) noexcept : MsgField(id, std::move(value)) {
    set_shipped(Shipped::time_stamp);
  }
};

// A field of an id the factory does not know: writes nothing and drops what
// it reads, so its value stays the integer 0.
class UnknownMsgField final : public MsgField {
 public:
  explicit UnknownMsgField(int id) noexcept : MsgField(id) { set_shipped(Shipped::unknown); }

  void append_text(std::string& out) const override;
  void from_text(std::string_view text) override;
  MsgFieldPtr clone() const override;
  MsgFieldPtr read_copy(std::string_view rest, std::size_t& length) const override;
  char* write_text(char* to, std::size_t room) const override;

 private:
  UnknownMsgField(const UnknownMsgField&) = default;
};

// The number a numeric field sends: the value x 10^precision rounded half
// away from zero. A product beyond the 64-bit range (or NaN) is refused
// with the numeric conversion's error rather than sent as garbage. Inline:
// every number a frame carries is written through it.
inline long long numeric_wire_number(const FieldValue& value, int precision) {
  // The value's own alternative is read directly; the conversions are for
  // the others.
  if (precision == 0) {
    const long long* integer = std::get_if<long long>(&value);
    return integer != nullptr ? *integer : field_value_to_int64(value);
  }
  const double* real = std::get_if<double>(&value);
  double scaled = (real != nullptr ? *real : field_value_to_double(value)) * powers_of_ten[precision];
  scaled = std::trunc(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
  const bool fits = scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0;
  return fits ? static_cast<long long>(scaled) : double_to_int64_checked(scaled);
}

// The value of a field of class `wire` read from the start of `rest`, up to
// the first marker byte (0x01..0x06) or its end; `length` tells how many
// bytes that was. What every field class and record field reads with.
// Inline for numbers: most fields of a frame are numbers.
FieldValue read_text_value(std::string_view rest, std::size_t& length);
FieldValue read_time_stamp_value(std::string_view rest, std::size_t& length);
inline FieldValue read_field_value(FieldWire wire, std::string_view rest, std::size_t& length) {
  switch (wire.wire) {
    case FieldWire::numeric: {
      const long long number = read_number_text(rest, length);
      if (wire.precision == 0) return FieldValue(number);
      return FieldValue(NumericMsgField::scaled_value(number, wire.precision));
    }
    case FieldWire::text:
      return read_text_value(rest, length);
    case FieldWire::time_stamp:
      return read_time_stamp_value(rest, length);
    default:
      length = value_length(rest);
      return FieldValue(0LL);
  }
}

// One field of a message record: its id, how it travels and its value, held
// in the record itself. A record is one block of such fields, so a parse
// makes no object per field and dropping a message frees one block per
// record; copies of a record hold values of their own.
class RecordField {
 public:
  RecordField(FieldWire wire, FieldValue value) noexcept
      : value_(std::move(value)), wire_(wire) {}
  // The field of that class holding the value read from the start of
  // `rest` (read_field_value).
  RecordField(FieldWire wire, std::string_view rest, std::size_t& length)
      : value_(read_field_value(wire, rest, length)), wire_(wire) {}

  int id() const noexcept { return wire_.id; }
  const FieldWire& wire() const noexcept { return wire_; }

  const FieldValue& value() const noexcept { return value_; }
  // Replaces the value, alternative and all (every value is accepted; one
  // that cannot travel fails when it is written).
  void set_value(FieldValue value) noexcept { value_ = std::move(value); }

  // The wire text of the value, as the field classes write it: the number
  // of a numeric field's value x 10^precision (the numeric conversion
  // errors when it cannot be), a text masked, a time stamp's number,
  // nothing for an unknown field.
  std::string to_text() const;
  void append_text(std::string& out) const;
  // The same bytes at `to`, returning their end, when they fit in `room`
  // bytes; nullptr otherwise. Inline for numbers: most fields of a frame
  // are numbers.
  char* write_text(char* to, std::size_t room) const {
    if (wire_.wire == FieldWire::numeric && room >= number_text_room) {
      return write_number_text(to, numeric_wire_number(value_, wire_.precision));
    }
    return write_other_text(to, room);
  }

 private:
  char* write_other_text(char* to, std::size_t room) const;

  FieldValue value_;
  FieldWire wire_;
};

// Inline: every field of a message is counted and released through these.
inline void intrusive_ptr_add_ref(const MsgField* field) noexcept {
  field->refs_.fetch_add(1, std::memory_order_relaxed);
}

inline void intrusive_ptr_release(const MsgField* field) noexcept {
  // The only reference cannot be copied by anyone else, so the last owner
  // skips the atomic decrement (the common case: a field handed out once).
  if (field->refs_.load(std::memory_order_acquire) == 1 ||
      field->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // The shipped classes are final: deleted as what they are, their
    // destructors inline.
    switch (field->shipped_) {
      case MsgField::Shipped::numeric:
        delete static_cast<const NumericMsgField*>(field);
        break;
      case MsgField::Shipped::text:
        delete static_cast<const TextMsgField*>(field);
        break;
      case MsgField::Shipped::time_stamp:
        delete static_cast<const TimeStampMsgField*>(field);
        break;
      case MsgField::Shipped::unknown:
        delete static_cast<const UnknownMsgField*>(field);
        break;
      default:
        delete field;
        break;
    }
  }
}

}  // namespace qv
