/*
 * Drives the form without a window: a function stands for the dialog's controls, Apply reads its
 * texts, and the tests then look at the broker's members directly. Between them the cases cover
 * the field order and text of each kind of broker, the bit that locks the name, and the entries
 * that are refused. The refusal tests put valid changes beside the bad one, to show that none of
 * them reaches the broker.
 */
#include "qv_orbisk/portfolio/broker_setting_form.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/portfolio/broker_base.h"

namespace qv2 {
namespace {

using F = BrokerSettingForm;

// The texts a user leaves in the dialog: the form's own, with some replaced.
std::function<std::string(int)> typed(const F& form, std::map<int, std::string> changes) {
  // The form is captured by reference and must outlive the returned function; the changes are
  // copied, so a temporary map may be passed. Controls without a replacement give the form's
  // current text, which sends their values through the same formatting and parsing as a typed
  // entry.
  return [&form, changes](int control) {
    auto it = changes.find(control);
    return it != changes.end() ? it->second : form.Text(control);
  };
}

TEST(BrokerSettingForm, EachKindShowsItsFieldsInPercentAndStoresThemBack) {
  SGXBrokerBase sg;
  BursaBrokerBase my;
  OverseasBrokerBase other;
  struct Case {
    CBrokerBase* broker;
    int resource;
    int tooltip;
    std::vector<int> order;
    std::map<int, std::string> shown;
  };
  // The Singapore texts come from a default-constructed broker, so a change to its default rates
  // or name has to be repeated here. The other two kinds check only that a control they lack gives
  // an empty text.
  const std::vector<Case> cases = {
      {&sg,
       F::kSingaporeResource,
       3,
       {F::kAccessFeeRate, F::kGstRate, F::kClearingFeeRate, F::kCommissionRate, F::kMinCommission,
        F::kName},
       {{F::kCommissionRate, "0.275"},
        {F::kClearingFeeRate, "0.0325"},
        {F::kAccessFeeRate, "0.0075"},
        {F::kGstRate, "7"},
        {F::kMinCommission, "25"},
        {F::kName, "Singapore Brokerage"}}},
      {&my,
       F::kMalaysiaResource,
       4,
       {F::kMaxStampDuty, F::kMaxClearingFee, F::kGstRate, F::kStampDutyRate, F::kClearingFeeRate,
        F::kCommissionRate, F::kMinCommission, F::kName},
       {{F::kAccessFeeRate, ""}}},
      {&other,
       F::kOverseasResource,
       3,
       {F::kCommissionRate, F::kMinCommission, F::kName},
       {{F::kGstRate, ""}, {F::kStampDutyRate, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resource);
    F form(*c.broker);
    EXPECT_EQ(form.Resource(), c.resource);
    EXPECT_EQ(form.TooltipType(), c.tooltip);
    std::vector<int> order;
    for (const F::Field& field : form.Fields()) order.push_back(field.control);
    EXPECT_EQ(order, c.order);
    for (const auto& [control, text] : c.shown) EXPECT_EQ(form.Text(control), text) << control;
  }

  // Typed percent is stored as a fraction; amounts and the name as typed.
  F sg_form(sg);
  // Apply returns an empty optional on success, hence ASSERT_FALSE. The entry 1,000.5 also shows
  // that a grouping comma is accepted.
  ASSERT_FALSE(sg_form.Apply(typed(
      sg_form,
      {{F::kCommissionRate, "0.3"}, {F::kMinCommission, "1,000.5"}, {F::kName, "Lion City"}})));
  EXPECT_DOUBLE_EQ(sg.commission_rate, 0.003);
  EXPECT_DOUBLE_EQ(sg.clearing_fee_rate, 0.000325);  // shown and read back unchanged
  EXPECT_DOUBLE_EQ(sg.access_fee_rate, 0.000075);
  EXPECT_DOUBLE_EQ(sg.gst_rate, 0.07);
  EXPECT_DOUBLE_EQ(sg.min_commission, 1000.5);
  EXPECT_EQ(sg.GetName(), "Lion City");
  F my_form(my);
  ASSERT_FALSE(my_form.Apply(
      typed(my_form,
            {{F::kCommissionRate, "0.3"}, {F::kStampDutyRate, "0.1"}, {F::kMaxStampDuty, "200"}})));
  EXPECT_DOUBLE_EQ(my.commission_rate, 0.003);
  EXPECT_DOUBLE_EQ(my.stamp_duty_rate, 0.001);
  EXPECT_DOUBLE_EQ(my.max_stamp_duty, 200);
}

TEST(BrokerSettingForm, TheNameLocksByTheBitOfItsKind) {
  struct Case {
    std::shared_ptr<CBrokerBase> broker;
    int flags;
    bool locked;
  };
  // Singapore and Malaysian brokers are each tried with the other's bit as well, to show that it
  // does not lock them. The overseas row with two bits shows that further flags do not disturb the
  // test. Shared pointers are used because a vector copies its elements out of a braced list,
  // which unique pointers would not allow.
  const std::vector<Case> cases = {
      {std::make_shared<SGXBrokerBase>(), broker_flags::kFeatured, true},
      {std::make_shared<SGXBrokerBase>(), broker_flags::kNameLocked, false},
      {std::make_shared<BursaBrokerBase>(), broker_flags::kNameLocked, true},
      {std::make_shared<BursaBrokerBase>(), broker_flags::kFeatured, false},
      {std::make_shared<OverseasBrokerBase>(), broker_flags::kFeatured | broker_flags::kDefault,
       true},
      {std::make_shared<OverseasBrokerBase>(), broker_flags::kDefault, false},
  };
  for (const Case& c : cases) {
    c.broker->SetFlags(c.flags);
    EXPECT_EQ(F(*c.broker).NameLocked(), c.locked) << c.broker->GetCountry() << " " << c.flags;
  }
}

TEST(BrokerSettingForm, ARefusedEntryLeavesTheBrokerAsItWas) {
  struct Case {
    std::string text;
    std::string message;
  };
  // 1e400 is beyond the range of a double, which ends near 1.8e308, so it is refused as no number
  // although it is written like one.
  for (const Case& c : {Case{"abc", F::kNotANumberText}, Case{"", F::kNotANumberText},
                        Case{"1e400", F::kNotANumberText}, Case{"-0.1", F::kNegativeText}}) {
    SCOPED_TRACE(c.text);
    SGXBrokerBase broker("Before");
    // A full copy taken before the attempt. The comparisons below are exact, since a refused entry
    // must not even write back a value that went through text and lost its last digits.
    const SGXBrokerBase before = broker;
    F form(broker);
    // The amount and the name come after the bad rate in the order, and a
    // later Cancel must not find them half-written.
    const auto refusal = form.Apply(typed(form, {{F::kGstRate, c.text},
                                                 {F::kCommissionRate, "0.5"},
                                                 {F::kMinCommission, "99"},
                                                 {F::kName, "After"}}));
    ASSERT_TRUE(refusal);
    // The GST rate is the second field read, so the refusal must name it and not one of the valid
    // fields around it.
    EXPECT_EQ(refusal->control, F::kGstRate);
    EXPECT_EQ(refusal->message, c.message);
    EXPECT_EQ(broker.GetName(), "Before");
    EXPECT_EQ(broker.commission_rate, before.commission_rate);
    EXPECT_EQ(broker.min_commission, before.min_commission);
    EXPECT_EQ(broker.gst_rate, before.gst_rate);
  }
}

// Brokers are told apart by their names in the lists: a name may be neither
// blank nor another broker's, and both are refused at the name field with
// the broker left as it was.
TEST(BrokerSettingForm, ANameMayBeNeitherBlankNorAnotherBrokers) {
  struct Case {
    std::string name;
    std::string message;  // empty: taken
  };
  // The fourth row differs from the taken name in case and in outer blanks and is still refused;
  // its message quotes the name as typed, without the blanks. Rows with an empty message are
  // expected to succeed.
  const Case cases[] = {
      {"", F::kNoNameText},
      {"   ", F::kNoNameText},
      {"Harbour Securities", "A broker named \"Harbour Securities\" already exists."},
      {" harbour securities ", "A broker named \"harbour securities\" already exists."},
      {"Its own name", ""},
      {"  Lion City  ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.name + "\"");
    SGXBrokerBase broker("Its own name");
    F form(broker);
    // The broker's own name is in the list on purpose: keeping it must not count as a clash.
    form.SetTakenNames({"Harbour Securities", "Its own name"});
    // The commission rate is valid and is read before the name, which comes last, so a refusal
    // here happens after good numbers have already been parsed.
    const auto refusal =
        form.Apply(typed(form, {{F::kName, c.name}, {F::kCommissionRate, "0.5"}}));
    if (c.message.empty()) {
      EXPECT_FALSE(refusal);
      EXPECT_EQ(broker.GetName(), std::string(qv2::trim_blanks(c.name)));
      continue;
    }
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->control, F::kName);
    EXPECT_EQ(refusal->message, c.message);
    EXPECT_EQ(broker.GetName(), "Its own name");
    // 0.005 is what the typed 0.5 percent would have become, so finding it would mean the rate was
    // written despite the refused name.
    EXPECT_NE(broker.commission_rate, 0.005);
  }
}

}  // namespace
}  // namespace qv2
