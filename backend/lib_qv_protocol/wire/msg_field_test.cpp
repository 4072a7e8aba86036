/*
 * Checks how field values turn into wire text and back for each field class, and that the factory
 * and the parser's compact record fields agree with those classes. The codec tests pin exact
 * bytes: numbers travel as base-100 digits offset by 0x0C, with 0x0B in front of a negative one.
 * The factory tests share the process-wide instance and expect its default price precision of 4,
 * so the price scale must not be changed before it is built. Two small derived classes at the end
 * exercise what the base class does by itself, deletion with the last reference and the validity
 * hooks.
 */
#include "lib_qv_protocol/wire/msg_field.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include <boost/numeric/conversion/converter_policies.hpp>

#include "lib_qv_protocol/wire/field_codec.h"
#include "lib_qv_protocol/wire/msg_field_factory.h"
#include "lib_qv_protocol/wire/wire_test_support.h"

namespace qv {
namespace {

using testing::bytes;
using testing::hex;

// One value, the bytes it must become, and what those bytes must read as. The last may differ from
// the first in type as well as size: 7LL at precision 3 reads back as the double 7.0.
struct NumericCase {
  int precision;
  FieldValue value;
  std::string wire;
  FieldValue read_back;
};

// Worked example for precision 4: 1.23456 scales to 12345.6 and rounds to 12346, whose base-100
// digits 1, 23 and 46 become 0x0D, 0x23 and 0x3A. Reading divides by 10000 and gives 1.2346.
TEST(NumericMsgField, ScalesRoundsAndReadsBackPerPrecision) {
  const NumericCase cases[] = {
      // Precision 0 keeps integers and truncates doubles toward zero.
      {0, FieldValue(0LL), bytes({0x0C}), FieldValue(0LL)},
      {0, FieldValue(-1LL), bytes({0x0B, 0x0D}), FieldValue(-1LL)},
      {0, FieldValue(2.7), bytes({0x0E}), FieldValue(2LL)},
      {0, FieldValue(-2.7), bytes({0x0B, 0x0E}), FieldValue(-2LL)},
      {0, FieldValue(std::string("12x")), bytes({0x18}), FieldValue(12LL)},
      {0, FieldValue(std::string("none")), bytes({0x0C}), FieldValue(0LL)},
      // Precision 1..6 scale, round half away from zero, and read back doubles.
      {1, FieldValue(0.25), bytes({0x0F}), FieldValue(0.3)},
      {2, FieldValue(0.125), bytes({0x19}), FieldValue(0.13)},
      {2, FieldValue(-0.125), bytes({0x0B, 0x19}), FieldValue(-0.13)},
      {3, FieldValue(7LL), bytes({0x52, 0x0C}), FieldValue(7.0)},
      {4, FieldValue(1.23456), bytes({0x0D, 0x23, 0x3A}), FieldValue(1.2346)},
      {4, FieldValue(0.0), bytes({0x0C}), FieldValue(0.0)},
      {5, FieldValue(-0.00001), bytes({0x0B, 0x0D}), FieldValue(-0.00001)},
      {6, FieldValue(1.5), bytes({0x0D, 0x3E, 0x0C, 0x0C}), FieldValue(1.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "precision " << c.precision << " value " << field_value_to_string(c.value));
    // The precision is passed in directly, so the id has no influence here and the factory's table
    // isn't involved.
    NumericMsgField field(41, c.precision);
    field.set_value(c.value);
    // Compared as hex because most wire bytes are control characters or punctuation that would be
    // hard to read in a failure message.
    EXPECT_EQ(hex(field.to_text()), hex(c.wire));
    NumericMsgField back(41, c.precision);
    // Reads the expected bytes rather than the text just written, so an error in writing can't
    // hide one in reading.
    back.from_text(c.wire);
    // Checks which alternative the value holds, since precision 0 must give an integer and the
    // others a double. On a mismatch the std::get below throws as well.
    EXPECT_EQ(back.value().index(), c.read_back.index());
    if (c.precision == 0) {
      EXPECT_EQ(std::get<long long>(back.value()), std::get<long long>(c.read_back));
    } else {
      EXPECT_DOUBLE_EQ(std::get<double>(back.value()), std::get<double>(c.read_back));
    }
  }
}

// The range matters to the factory: its price marker is -1, which has to be replaced by a real
// precision before a field is built.
TEST(NumericMsgField, RefusesPrecisionOutsideZeroToSix) {
  for (int precision : {-1, 7, 100}) {
    try {
      NumericMsgField field(41, precision);
      // Reached only when the constructor returns normally. It records the failure and lets the
      // loop go on to the next precision.
      ADD_FAILURE() << "accepted precision " << precision;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "precision is out of range");
    }
  }
}

// Setting an oversized value succeeds; the range is checked when the value is converted for the
// wire.
TEST(NumericMsgField, ValuesThatCannotBeScaledRaiseOverflow) {
  NumericMsgField count(40, 0);
  // With precision 0 nothing is scaled, but 1e30 is already far above the 64-bit limit of about
  // 9.2e18.
  count.set_value(1e30);
  EXPECT_THROW(count.to_text(), boost::numeric::positive_overflow);
  NumericMsgField price(41, 4);
  // This value would fit in 64 bits by itself. Scaled by 10000 it becomes -1e20, which doesn't, so
  // the check has to apply to the scaled number.
  price.set_value(-1e16);
  EXPECT_THROW(price.to_text(), boost::numeric::negative_overflow);
}

// In this sample each byte differs from its character in the bit 0x10 alone: 'D' is 0x44 and
// travels as 0x54, '0' is 0x30 and travels as 0x20.
TEST(TextMsgField, TravelsMaskedAndComesBackPlain) {
  TextMsgField field(30);
  field.set_value(std::string("D05.SI"));
  const std::string wire = field.to_text();
  EXPECT_EQ(hex(wire), hex(bytes({0x54, 0x20, 0x25, 0x3E, 0x43, 0x59})));
  TextMsgField back(30);
  back.from_text(wire);
  EXPECT_EQ(std::get<std::string>(back.value()), "D05.SI");
  // A number in a text field travels as its text.
  field.set_value(12LL);
  EXPECT_EQ(field.to_text(), bytes({0x21, 0x22}));
}

// The fourteen digits are sent as one number, two digits to a byte: 20 20 01 05 09 03 07. Parts
// without padding, as in "2020-1-5 9:3:7", are filled up to the same digits, and text without a
// time of day is sent as 0.
TEST(TimeStampMsgField, SendsTheNumberOfItsDigitsAndReadsText) {
  const std::string stamp = bytes({0x20, 0x20, 0x0D, 0x11, 0x15, 0x0F, 0x13});
  const std::pair<FieldValue, std::string> cases[] = {
      {FieldValue(std::string("2020-1-5 9:3:7")), stamp},
      {FieldValue(std::string("20200105090307")), stamp},
      {FieldValue(20200105090307LL), stamp},
      // A double becomes "2.020010509e+13" first, which is no time stamp.
      {FieldValue(20200105090307.0), bytes({0x0C})},
      {FieldValue(std::string("2020-01-05")), bytes({0x0C})},
  };
  for (const auto& [value, wire] : cases) {
    TimeStampMsgField field(18);
    field.set_value(value);
    EXPECT_EQ(hex(field.to_text()), hex(wire)) << field_value_to_string(value);
  }
  TimeStampMsgField back(18);
  back.from_text(stamp);
  EXPECT_EQ(std::get<std::string>(back.value()), "20200105090307");
  // Zero reads back as the single digit "0", not as fourteen zeros, so a reader can't count on a
  // fixed length.
  back.from_text(bytes({0x0C}));
  EXPECT_EQ(std::get<std::string>(back.value()), "0");
}

// Stamps with leading zero pairs lose only those on the wire, and any wire
// text reads back as the decimal text of the number it decodes to.
TEST(TimeStampMsgField, ReadsAndWritesEveryNumberAsItsDigits) {
  // "00000000000905" is the number 905, with the base-100 digits 9 and 5, so two bytes remain of
  // the seven pairs.
  const std::pair<const char*, std::string> stamps[] = {
      {"00000000000000", bytes({0x0C})},
      {"00000000000105", bytes({0x0D, 0x11})},
      {"00000000000905", bytes({0x15, 0x11})},
      {"99991231235959", bytes({0x6F, 0x6F, 0x18, 0x2B, 0x23, 0x47, 0x47})},
  };
  for (const auto& [stamp, wire] : stamps) {
    TimeStampMsgField field(18);
    field.set_value(std::string(stamp));
    EXPECT_EQ(hex(field.to_text()), hex(wire)) << stamp;
  }
  // Nine digits of 99 make 10^18 - 1, which still fits in 64 bits; eleven make 10^22 - 1, which
  // doesn't.
  const std::string texts[] = {
      bytes({0x0C, 0x0C, 0x0D}),            // leading zero digits
      bytes({0x0D, 0x0C}),                  // 100
      bytes({0x0B, 0x0D, 0x0C}),            // negative
      bytes({0x0D, 0x07}),                  // a byte below the digit offset
      bytes({0x70, 0x0C}),                  // a byte above the last digit
      std::string(9, '\x6F'),              // the most digits read directly
      std::string(11, '\x6F'),             // more: they wrap in 64 bits
      "",
  };
  for (const std::string& text : texts) {
    TimeStampMsgField field(18);
    field.from_text(text);
    // The expected text comes from decode_number_text, so this holds the field to the shared
    // decoder, including for malformed input, without fixing the numbers themselves.
    EXPECT_EQ(std::get<std::string>(field.value()), std::to_string(decode_number_text(text)))
        << hex(text);
  }
}

TEST(UnknownMsgField, WritesNothingAndDropsWhatItReads) {
  UnknownMsgField field(unknown_field_id);
  field.from_text("anything");
  EXPECT_EQ(std::get<long long>(field.value()), 0);
  // The value can be set and is held, yet the written text stays empty, so it never reaches the
  // wire.
  field.set_value(std::string("kept in memory"));
  EXPECT_EQ(field.to_text(), "");
}

// A precision of -1 in these cases means there is none to check; it isn't the factory's price
// marker. The 4 expected for id 41 is log10 of the default scale, whereas the 4 of id 130 is fixed
// in the table.
TEST(MsgFieldFactory, GivesEachIdItsClassAndPrecision) {
  struct Case {
    int id;
    const char* wire_class;
    int precision;
  };
  const Case cases[] = {
      {9, "numeric", 0},    {41, "numeric", 4},  {50, "numeric", 5},   {130, "numeric", 4},
      {155, "numeric", 3},  {171, "numeric", 6}, {201, "numeric", 0},  {11, "text", -1},
      {211, "text", -1},    {253, "text", -1},   {18, "time", -1},     {59, "time", -1},
      {115, "unknown", -1}, {0, "unknown", -1},  {255, "unknown", -1}, {254, "unknown", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    MsgFieldPtr field = MsgFieldFactory::instance().create(c.id);
    const std::string wire_class = c.wire_class;
    if (wire_class == "numeric") {
      auto* numeric = dynamic_cast<NumericMsgField*>(field.get());
      // Has to be a fatal check because the pointer is dereferenced next. A failure ends the whole
      // test, leaving the remaining ids untried.
      ASSERT_NE(numeric, nullptr);
      EXPECT_EQ(numeric->precision(), c.precision);
    } else if (wire_class == "text") {
      EXPECT_NE(dynamic_cast<TextMsgField*>(field.get()), nullptr);
    } else if (wire_class == "time") {
      EXPECT_NE(dynamic_cast<TimeStampMsgField*>(field.get()), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<UnknownMsgField*>(field.get()), nullptr);
    }
    // Unknown ids come back as 255, known ones keep their id; all hold 0.
    EXPECT_EQ(field->id(), wire_class == "unknown" ? unknown_field_id : c.id);
    EXPECT_EQ(std::get<long long>(field->value()), 0);
  }
}

TEST(MsgFieldFactory, RecordFieldsReadAndWriteEveryIdAsItsPrototypeDoes) {
  // What the parser makes of each id byte against the prototype's own
  // read_copy: the same id, value and length for every id byte, and the
  // same wire text written back (class and precision included).
  const MsgFieldFactory& factory = MsgFieldFactory::instance();
  // Every text is tried on every id, also where it doesn't suit the class, since a frame can pair
  // any id byte with any value: numbers of both signs, a time stamp, masked text with control
  // bytes, nothing at all, and a lone minus byte.
  const std::string texts[] = {encode_number_text(0), encode_number_text(-123456789),
                               encode_number_text(20240601093005LL), mask_text("Ab\x01\x1c z"),
                               std::string(), std::string("\x0b", 1)};
  for (int id = 0; id < 256; ++id) {
    for (const std::string& wire : texts) {
      SCOPED_TRACE(::testing::Message() << "id " << id << " text " << hex(wire));
      // A further byte follows the value, as it would in a frame, so both readers have to find the
      // end themselves. Their lengths are compared with each other, not with the size of the text.
      const std::string rest = wire + '\x01';
      MsgFieldPtr prototype = factory.create(id);
      std::size_t expected_length = 0;
      std::size_t length = 0;
      MsgFieldPtr expected = prototype->read_copy(rest, expected_length);
      // Built from the same three arguments the parser passes for each field; the constructor
      // reports through length how far the parser may advance.
      const RecordField read(factory.wire(id), rest, length);
      EXPECT_EQ(read.id(), expected->id());
      EXPECT_EQ(length, expected_length);
      EXPECT_EQ(read.value(), expected->value());
      EXPECT_EQ(hex(read.to_text()), hex(expected->to_text()));
      char room[64];
      const char* end = read.write_text(room, sizeof room);
      // Fatal, because the pointer difference below is meaningless for a null end.
      ASSERT_NE(end, nullptr);
      EXPECT_EQ(hex(std::string_view(room, static_cast<std::size_t>(end - room))),
                hex(expected->to_text()));
      // A value set later is written as the prototype's class writes it.
      const FieldValue later = std::holds_alternative<std::string>(expected->value())
                                   ? FieldValue(std::string("x\x05y"))
                                   : FieldValue(-4.25);
      // Sets the value on a copy, because the field as read is const.
      RecordField set = read;
      set.set_value(later);
      expected->set_value(later);
      EXPECT_EQ(hex(set.to_text()), hex(expected->to_text()));
    }
  }
}

TEST(MsgFieldFactory, HandsOutFreshFieldsThatCloneIndependently) {
  MsgFieldPtr a = MsgFieldFactory::instance().create(41);
  a->set_value(1.5);
  MsgFieldPtr b = MsgFieldFactory::instance().create(41);
  EXPECT_EQ(std::get<long long>(b->value()), 0);  // the prototype was not touched

  MsgFieldPtr copy = a->clone();
  EXPECT_NE(copy.get(), a.get());
  // The clone carries the value over, unlike a field from create(), which starts at 0.
  EXPECT_EQ(copy->to_text(), a->to_text());
  copy->set_value(2.0);
  // Changing the copy must leave the original at 1.5, so the two can't share their value.
  EXPECT_EQ(std::get<double>(a->value()), 1.5);
}

// A field counts its holders and deletes itself with the last one.
class CountedField : public MsgField {
 public:
  // Keeps a reference to the caller's flag, so the flag has to outlive the field. The overrides
  // below do nothing, as only the lifetime is under test.
  explicit CountedField(bool& deleted) : MsgField(1), deleted_(deleted) {}
  ~CountedField() override { deleted_ = true; }
  void append_text(std::string&) const override {}
  void from_text(std::string_view) override {}
  MsgFieldPtr clone() const override { return nullptr; }

 private:
  bool& deleted_;
};

TEST(MsgField, IsDeletedWithItsLastReference) {
  // Declared before the pointers and therefore destroyed after them, so the destructor still has a
  // valid flag to write to if a reference remains at the end of the test.
  bool deleted = false;
  MsgFieldPtr first(new CountedField(deleted));
  // The copy adds a second holder of the same field, so the first reset may not delete it.
  MsgFieldPtr second = first;
  first.reset();
  EXPECT_FALSE(deleted);
  second.reset();
  EXPECT_TRUE(deleted);
}

// The hooks let a derived class refuse values; the shipped classes never do.
class PositiveOnlyField : public MsgField {
 public:
  PositiveOnlyField() : MsgField(1) {}
  void append_text(std::string&) const override {}
  // Writes value_ directly and so bypasses accepts(). That is how the test gets a refused value
  // into the field and reaches the is_valid() check on output.
  void from_text(std::string_view) override { value_ = -1LL; }
  MsgFieldPtr clone() const override { return nullptr; }

 protected:
  // Guards input through set_value(), while is_valid() below guards output through value().
  bool accepts(const FieldValue& v) const override { return field_value_to_double(v) > 0; }
  bool is_valid() const override { return field_value_to_double(value_) > 0; }
};

TEST(MsgField, HooksRaiseInvalidValue) {
  PositiveOnlyField field;
  // Both hooks raise the same exception type, so the message is what tells a refused input from an
  // unavailable output.
  try {
    field.set_value(-2LL);
    ADD_FAILURE() << "accepted a refused value";
  } catch (const MsgField::InvalidValue& e) {
    EXPECT_STREQ(e.what(), "Wrong input value or type");
  }
  // The argument is ignored; the call leaves -1 in the field, ready for the output check.
  field.from_text("");
  try {
    (void)field.value();
    ADD_FAILURE() << "gave an invalid value";
  } catch (const MsgField::InvalidValue& e) {
    EXPECT_STREQ(e.what(), "Output is not available.");
  }
}

}  // namespace
}  // namespace qv
