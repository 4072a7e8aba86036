/*
 * Checks the field dictionary and the domain dictionary, both by sample entries and against each
 * other. The field tests cover names, kinds, readers and the error for unknown ids, then compare
 * each entry with the wire class that MsgFieldFactory creates for the same id. The domain tests
 * check sample domains and that the fields they list can be found by field_info, so a field
 * removed from one table shows up as a failure in the other.
 */
#include "lib_qv_protocol/wire/field_dictionary.h"

#include <gtest/gtest.h>

#include "lib_qv_protocol/wire/domain_dictionary.h"
#include "lib_qv_protocol/wire/msg_field_factory.h"

namespace qv {
namespace {

TEST(FieldDictionary, NamesFieldsWithTheirKind) {
  const struct {
    int id;
    const char* name;
    FieldKind kind;
  } cases[] = {
      {9, "MarketID", FieldKind::integer},     {10, "CommandID", FieldKind::text},
      {41, "TradePrice", FieldKind::real},     {115, "Classification", FieldKind::text},
      {200, "QueryStatment", FieldKind::text}, {201, "QueryID", FieldKind::integer},
      {253, "Country", FieldKind::text},
  };
  for (const auto& c : cases) {
    const FieldInfo& info = field_info(c.id);
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.kind, c.kind);
  }
  // The size is fixed here on purpose: a row added to or dropped from the dictionary has to change
  // this number too.
  EXPECT_EQ(field_table().size(), 185u);
}

// The ids cover a gap inside the table (12, between 11 and 14), both outer sides (0 below 9, 254
// just past 253) and a negative id.
TEST(FieldDictionary, UnknownIdsThrowWithTheId) {
  for (int id : {12, 0, 254, -1}) {
    try {
      (void)field_info(id);
      ADD_FAILURE() << "found field " << id;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot find info for field" + std::to_string(id));
    }
  }
}

// Fields 40, 41 and 30 stand for the integer, real and text kinds. Comparing whole FieldValues
// checks the held alternative as well as the number, so 0LL would not pass for 0.0.
TEST(FieldDictionary, ReadersFollowTheKind) {
  EXPECT_EQ(field_info(40).reader("abc"), FieldValue(0LL));
  EXPECT_EQ(field_info(40).reader(" -5x"), FieldValue(-5LL));
  EXPECT_EQ(field_info(41).reader("abc"), FieldValue(0.0));
  // The exponent "e0" is consumed as part of the number; reading ends at the x.
  EXPECT_EQ(field_info(41).reader("1.5e0x"), FieldValue(1.5));
  EXPECT_EQ(field_info(30).reader(" D05 "), FieldValue(std::string(" D05 ")));
}

TEST(FieldDictionary, AgreesWithTheWireClasses) {
  // Every dictionary id but 115 has a wire class; integers travel at
  // precision 0 and reals at a precision above 0, except CommandID, which the
  // dictionary reads as text while it travels as a number.
  for (const auto& [id, info] : field_table()) {
    SCOPED_TRACE(id);
    MsgFieldPtr field = MsgFieldFactory::instance().create(id);
    if (id == 115) {
      EXPECT_EQ(field->id(), unknown_field_id);
      continue;
    }
    EXPECT_EQ(field->id(), id);
    // The cast gives null for a field that is not numeric, and the ASSERT_NE checks below leave
    // the test before precision() is called through it.
    auto* numeric = dynamic_cast<NumericMsgField*>(field.get());
    if (info.kind == FieldKind::integer) {
      ASSERT_NE(numeric, nullptr);
      EXPECT_EQ(numeric->precision(), 0);
    } else if (info.kind == FieldKind::real) {
      ASSERT_NE(numeric, nullptr);
      EXPECT_GT(numeric->precision(), 0);
    } else if (id != 10) {
      EXPECT_EQ(numeric, nullptr);
    }
  }
}

TEST(DomainDictionary, NamesDomainsAndKeepsTheirFields) {
  EXPECT_EQ(domain_name(9), "QV.QV_USERS");
  EXPECT_EQ(domain_name(0), "Instrument");
  EXPECT_EQ(domain_name(101), "Announcement");
  EXPECT_EQ(domain_table().size(), 26u);
  EXPECT_TRUE(domain_info(8).key_fields.empty());
  // Domain 8 lists the same fields as domain 7, although it has no key fields.
  EXPECT_EQ(domain_info(8).fields, domain_info(7).fields);
  EXPECT_TRUE(domain_info(100).key_fields.empty());
  EXPECT_EQ(domain_info(10).key_fields, std::vector<int>{20});
  EXPECT_TRUE(domain_info(10).fields.empty());
  EXPECT_EQ(domain_info(3).key_fields, (std::vector<int>{30, 15}));
  // Every field a domain lists is in the field dictionary.
  for (const auto& [id, domain] : domain_table()) {
    for (int field : domain.fields) EXPECT_NO_THROW(field_info(field)) << domain.name;
    for (int field : domain.key_fields) EXPECT_NO_THROW(field_info(field)) << domain.name;
  }
}

TEST(DomainDictionary, UnknownIdsThrowWithTheId) {
  try {
    (void)domain_name(2);
    ADD_FAILURE() << "found domain 2";
  } catch (const std::runtime_error& e) {
    // This message has a blank before the id, unlike the one for fields.
    EXPECT_STREQ(e.what(), "Cannot find name for domain 2");
  }
  EXPECT_THROW(domain_name(102), std::runtime_error);
}

}  // namespace
}  // namespace qv
