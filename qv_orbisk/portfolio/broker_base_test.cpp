/*
 * Checks the three fee schedules and the ways their numbers travel: defaults, server records,
 * assignment lists, stored text and copying between brokers. Fees are compared both with plain
 * functions that restate each schedule and with figures worked out beforehand, so an error shared
 * by the model and its restatement still shows. The record and assignment tests start from one
 * sample row in percent. The assignment tests also need a known user key, which their fixture puts
 * into the shared login profile and takes out again.
 */
#include "qv_orbisk/portfolio/broker_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "kit/memory_prop_exchange.h"
#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "qv_orbisk/session/login_profile.h"

namespace {

// Each schedule worked out by hand, step by step, apart from the models.
double singapore_fee(double x) {
  if (x <= 0) return 0;
  double commission = x * 0.00275;
  // The floor applies to commission alone, before the two value-based fees are added.
  if (commission < 25) commission = 25;
  const double base = commission + x * 0.000325 + x * 0.000075;
  // One factor of 1.07 stands for the model's base * rate + base. The two may differ in the last
  // bits, hence the tolerance in the comparison.
  return base * 1.07;
}
double malaysia_fee(double x) {
  if (x <= 0) return 0;
  const double commission = x * 0.003;
  double clearing = x * 0.0003;
  if (clearing > 1000) clearing = 1000;
  // Rounded up before the cap, as in the model: 10001 gives 10.001, then 11, and anything above
  // 199000 ends at 200.
  double stamp = std::ceil(x * 0.001);
  if (stamp > 200) stamp = 200;
  // Stamp duty is added outside the 1.06, so a model that taxed it would fail: at 10000 the fee is
  // 33 * 1.06 + 10 = 44.98.
  return (commission + clearing) * 1.06 + stamp;
}
double overseas_fee(double x) {
  if (x <= 0) return 0;
  return x * 0.0025 < 25 ? 25 : x * 0.0025;
}

TEST(BrokerFees, EachScheduleWithItsDefaults) {
  // An empty name keeps the kind's default name, which the failure messages below print to tell
  // the schedules apart.
  SGXBrokerBase sgx("");
  BursaBrokerBase bursa("");
  OverseasBrokerBase overseas("");
  struct Case {
    const CBrokerBase* broker;
    double value;
    double fee;  // the worked figure
    double (*plain)(double);
  };
  const Case cases[] = {
      {&sgx, 1000, 27.178, singapore_fee},         // minimum commission 25
      {&sgx, 10000, 33.705, singapore_fee},        // commission 27.5
      {&bursa, 10000, 44.98, malaysia_fee},        // GST on commission and clearing only
      {&bursa, 10001, 45.983498, malaysia_fee},    // stamp duty 10.001 rounded up to 11
      {&bursa, 1000000, 3698, malaysia_fee},       // stamp duty capped at 200
      {&bursa, 5000000, 17160, malaysia_fee},      // clearing capped at 1000
      {&bursa, 1, 1.003498, malaysia_fee},        // stamp duty of 0.001 is 1
      {&overseas, 1000, 25, overseas_fee},         // the minimum
      {&overseas, 20000, 50, overseas_fee},
  };
  for (const auto& c : cases) {
    const double fee = c.broker->CalculateFee(c.value);
    // The tight bound is for the same sum done in another order; the worked figures get a looser
    // one.
    EXPECT_NEAR(fee, c.plain(c.value), 1e-9) << c.broker->GetName() << " " << c.value;
    EXPECT_NEAR(fee, c.fee, 1e-6) << c.broker->GetName() << " " << c.value;
  }
}

TEST(BrokerFees, NothingIsChargedOnNoValue) {
  SGXBrokerBase sgx("");
  BursaBrokerBase bursa("");
  OverseasBrokerBase overseas("");
  // The default minimum here is 0, which would make the fee of a zero value 0 even without the
  // model's guard. With 40 a missing guard shows.
  bursa.min_commission = 40;
  for (const CBrokerBase* broker : {static_cast<const CBrokerBase*>(&sgx),
                                    static_cast<const CBrokerBase*>(&bursa),
                                    static_cast<const CBrokerBase*>(&overseas)})
    for (double value : {0.0, -1.0, -1e9, std::numeric_limits<double>::quiet_NaN()})
      EXPECT_EQ(broker->CalculateFee(value), 0.0) << broker->GetName() << " " << value;
}

TEST(BrokerFees, FeePartOfNoSharesIsZero) {
  struct Case {
    double fee;
    std::int64_t part, whole;
    double expected;
  };
  // Covers a part share, the full share and zeros on either side. Unguarded, 0 of 0 would be NaN
  // and 500 of 0 infinite.
  for (const auto& c : {Case{30, 500, 1000, 15}, Case{30, 1000, 1000, 30}, Case{30, 0, 0, 0},
                        Case{30, 0, 1000, 0}, Case{30, 500, 0, 0}, Case{0, 0, 0, 0}}) {
    const double part = fee_part(c.fee, c.part, c.whole);
    // Asked separately so that a NaN is named as such in the failure.
    EXPECT_FALSE(std::isnan(part)) << c.part << "/" << c.whole;
    EXPECT_DOUBLE_EQ(part, c.expected) << c.part << "/" << c.whole;
  }
}

TEST(BrokerNames, DefaultNamesFlagsAndCountries) {
  struct Case {
    std::shared_ptr<CBrokerBase> broker;
    const char* name;
    const char* country;
  };
  // An empty name gives the default name and a given one replaces it. Flags, id and link must come
  // out the same either way.
  const Case cases[] = {
      {std::make_shared<SGXBrokerBase>(""), "Singapore Brokerage", "SG"},
      {std::make_shared<BursaBrokerBase>(""), "Malaysia Brokerage", "MY"},
      {std::make_shared<OverseasBrokerBase>(""), "Overseas Brokerage", "OTHERS"},
      {std::make_shared<SGXBrokerBase>("Mine"), "Mine", "SG"},
      {std::make_shared<OverseasBrokerBase>("Abroad"), "Abroad", "OTHERS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.broker->GetName(), c.name);
    EXPECT_EQ(std::string(c.broker->GetCountry()), c.country);
    EXPECT_EQ(c.broker->GetFlags(), broker_flags::kNotDefault);
    EXPECT_EQ(c.broker->GetId(), 0);
    EXPECT_EQ(c.broker->GetTradeLink(), "");
  }
}

// A default broker's server row; rates in percent.
data_module::BrokerSettingRecord sample_record(const char* name) {
  data_module::BrokerSettingRecord record;
  record.name = name;
  // The clearing rate, GST, minimum and both caps differ from the constructors' defaults, so a
  // field that LoadFromRecord skips can't pass by keeping its default.
  record.commission_rate = 0.275;
  record.clearing_rate = 0.04;
  record.access_fee = 0.0075;
  record.gst = 8;
  record.min_commission = 10;
  record.stamp_duty = 0.1;
  record.max_stamp_duty = 100;
  record.max_clearing_charge = 500;
  record.default_broker = 1;
  return record;
}

TEST(BrokerRecords, ReadsPercentsAndTheDefaultMark) {
  auto record = sample_record("Tan & Co");
  record.id = 42;
  record.country = "MY";  // the kind is chosen by the manager, never read here

  SGXBrokerBase sgx("");
  sgx.LoadFromRecord(record);
  EXPECT_EQ(sgx.GetId(), 42);
  EXPECT_EQ(sgx.GetName(), "Tan & Co");
  // Percent to fraction: 0.275 / 100 = 0.00275. The minimum below stays 10, being an amount.
  EXPECT_DOUBLE_EQ(sgx.commission_rate, 0.00275);
  EXPECT_DOUBLE_EQ(sgx.clearing_fee_rate, 0.0004);
  EXPECT_DOUBLE_EQ(sgx.access_fee_rate, 0.000075);
  EXPECT_DOUBLE_EQ(sgx.gst_rate, 0.08);
  EXPECT_DOUBLE_EQ(sgx.min_commission, 10);
  // Equality with the single bit also proves that the mark set by the constructor, kNotDefault,
  // was cleared.
  EXPECT_EQ(sgx.GetFlags(), broker_flags::kDefault);
  EXPECT_STREQ(sgx.GetCountry(), "SG");

  BursaBrokerBase bursa("");
  bursa.LoadFromRecord(record);
  EXPECT_DOUBLE_EQ(bursa.stamp_duty_rate, 0.001);
  EXPECT_DOUBLE_EQ(bursa.max_stamp_duty, 100);
  EXPECT_DOUBLE_EQ(bursa.max_clearing_fee, 500);
  EXPECT_DOUBLE_EQ(bursa.gst_rate, 0.08);

  // The other branch: a record without the default mark must leave the flags alone. The extra
  // kFeatured bit would reveal a load that resets the word.
  record.default_broker = 0;
  OverseasBrokerBase overseas("");
  overseas.SetFlags(broker_flags::kNotDefault | broker_flags::kFeatured);
  overseas.LoadFromRecord(record);
  EXPECT_EQ(overseas.GetFlags(), broker_flags::kNotDefault | broker_flags::kFeatured);
  EXPECT_DOUBLE_EQ(overseas.commission_rate, 0.00275);
}

// MakeAssignList takes the user key from the session, not from the broker, so the fixture sets it
// to 7001 for each test. The profile is shared by the whole process, and the old key is restored
// so that other tests don't see this one.
class BrokerAssignments : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = LoginProfile::instance().user_key;
    LoginProfile::instance().user_key = 7001;
  }
  void TearDown() override { LoginProfile::instance().user_key = saved_; }

  // Builds the expected terms the way the model does; its own helper is local to its source file
  // and can't be called from here.
  static qv::Term set(int field, qv::Term value) {
    return qv::assign(qv::make_field_expr(field), std::move(value));
  }
  static qv::Term d(double v) { return qv::make_double_expr(v); }
  static qv::Term i(std::int64_t v) { return qv::make_int64_expr(v); }
  static qv::Term s(const char* v) { return qv::make_string_expr(v); }

  int saved_ = 0;
};

TEST_F(BrokerAssignments, TheServerFieldsInTheirOrder) {
  const auto record = sample_record("B");

  SGXBrokerBase sgx;
  sgx.LoadFromRecord(record);
  BursaBrokerBase bursa;
  bursa.LoadFromRecord(record);
  OverseasBrokerBase overseas;
  overseas.LoadFromRecord(record);
  // SetFlags replaces the whole word, so the default mark taken from the sample record is gone.
  overseas.SetFlags(broker_flags::kNotDefault);  // not the default: DefaultBroker 0

  struct Case {
    const CBrokerBase* broker;
    qv::ExprList expected;
  };
  // Field numbers are written out, so a changed wire constant fails here. The rates are written as
  // products, such as 0.00275 * 100, to repeat the model's own multiplication; the plain decimal
  // could differ in its last digit and so in the text.
  const Case cases[] = {
      {&sgx,
       {set(209, i(7001)), set(250, s("B")), set(130, d(0.00275 * 100)), set(131, d(0.0004 * 100)),
        set(132, d(0.000075 * 100)), set(133, d(0.08 * 100)), set(134, d(10)), set(253, s("SG")),
        set(135, i(1)), set(136, i(0)), set(137, i(0))}},
      {&bursa,
       {set(209, i(7001)), set(250, s("B")), set(130, d(0.00275 * 100)), set(131, d(0.0004 * 100)),
        set(136, d(0.001 * 100)), set(134, d(10)), set(137, d(100)), set(138, d(500)),
        set(253, s("MY")), set(135, i(1)), set(132, i(0)), set(133, d(0.08 * 100))}},
      {&overseas,
       {set(209, i(7001)), set(250, s("B")), set(135, i(0)), set(130, d(0.00275 * 100)),
        set(134, d(10)), set(253, s("OTHERS"))}},
  };
  for (const auto& c : cases) {
    const auto list = c.broker->MakeAssignList();
    // A fatal check, since the loop below indexes both lists by the length of the first.
    ASSERT_EQ(list.size(), c.expected.size()) << c.broker->GetCountry();
    for (std::size_t k = 0; k < list.size(); ++k)
      EXPECT_EQ(qv::expr_to_xml(list[k]), qv::expr_to_xml(c.expected[k]))
          << c.broker->GetCountry() << " assignment " << k;
  }
}

TEST(BrokerSettings, StoredAsTextWithTheirKeys) {
  // The node outlives the exchanges made on it: the first writes into it, the second reads the
  // same values back.
  auto node = std::make_shared<kit::PropNode>();
  SGXBrokerBase sgx("Kept");
  {
    kit::MemoryPropExchange store(node, false);
    sgx.DoPropExchange(store);
  }
  // A missing key or a value stored as a number throws here, so the lookup itself proves that the
  // setting is text.
  auto text = [&](const char* key) { return std::get<std::string>(node->values.at(key)); };
  EXPECT_EQ(text("SgxAccessFeeRate"), "0.00007500");
  EXPECT_EQ(text("CommsionRate"), "0.00275000");
  EXPECT_EQ(text("MinConnsion"), "25.00000000");
  EXPECT_EQ(text("Name"), "Kept");

  SGXBrokerBase read("");
  // A wrong value put in first, because the constructor's default equals the stored number and
  // would hide a load that does nothing.
  read.access_fee_rate = 1;
  kit::MemoryPropExchange load(node, true);
  read.DoPropExchange(load);
  EXPECT_DOUBLE_EQ(read.access_fee_rate, 0.000075);
  EXPECT_EQ(read.GetName(), "Kept");

  // The Malaysian schedule spells its minimum differently.
  auto bursa_node = std::make_shared<kit::PropNode>();
  BursaBrokerBase bursa("");
  // A value other than the default of 0, so the text found must come from the field.
  bursa.min_commission = 12.5;
  kit::MemoryPropExchange bursa_store(bursa_node, false);
  bursa.DoPropExchange(bursa_store);
  EXPECT_EQ(std::get<std::string>(bursa_node->values.at("MinCommsion")), "12.50000000");
  EXPECT_EQ(bursa_node->values.count("MinConnsion"), 0u);
}

TEST(BrokerFees, CopiedOnlyBetweenBrokersOfOneKind) {
  auto source = std::make_shared<SGXBrokerBase>("Source");
  // These numbers differ from the defaults of both kinds used below, so a copy made or refused is
  // visible.
  source->commission_rate = 0.001;
  source->min_commission = 5;
  source->SetId(9);
  source->SetFlags(broker_flags::kDefault);
  SGXBrokerBase target("Target");
  target.SetId(3);
  // The id and flags of the two brokers were made different beforehand, to show that fees alone
  // are taken over.
  target.CopyFeesFrom(source);
  EXPECT_DOUBLE_EQ(target.commission_rate, 0.001);
  EXPECT_DOUBLE_EQ(target.min_commission, 5);
  EXPECT_EQ(target.GetName(), "Target");
  EXPECT_EQ(target.GetId(), 3);
  EXPECT_EQ(target.GetFlags(), broker_flags::kNotDefault);

  OverseasBrokerBase other("");
  // The source has fields of the same names, yet its kind differs, so nothing is copied; a null
  // source is accepted and also changes nothing.
  other.CopyFeesFrom(source);
  other.CopyFeesFrom(nullptr);
  EXPECT_DOUBLE_EQ(other.commission_rate, 0.0025);
  EXPECT_DOUBLE_EQ(other.min_commission, 25);
}

}  // namespace
