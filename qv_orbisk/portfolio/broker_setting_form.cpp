/*
 * Binds each control of the dialog to a member of the broker through a table of slots, built once
 * in the constructor from the broker's concrete type. Fields, Text and Apply all work from that
 * table, so its order is the order in which fields are listed and read. The slots hold raw
 * pointers into the broker, which must therefore outlive the form.
 */
#include "qv_orbisk/portfolio/broker_setting_form.h"

#include <cmath>
#include <cstdio>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/portfolio/broker_base.h"

namespace qv2 {

namespace {

using F = BrokerSettingForm;

// As the number was typed or stored: up to ten significant digits, so that
// 0.00275 shows as 0.275 percent rather than 0.27499999999999997.
std::string ShowNumber(double value) {
  // At ten significant digits the longest result, with sign, point and exponent, stays well under
  // 40 characters, so nothing is cut off.
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

}  // namespace

BrokerSettingForm::BrokerSettingForm(CBrokerBase& broker) : broker_(broker) {
  // The member comes in by reference so that the stored address is the broker's own; a parameter
  // taken by value would leave the slot pointing at a dead local.
  auto percent = [](int control, double& value) { return Slot{{control, Kind::kPercent}, &value}; };
  auto amount = [](int control, double& value) { return Slot{{control, Kind::kAmount}, &value}; };
  const Slot name{{F::kName, Kind::kName}, nullptr};
  // A broker that matches none of the three casts keeps no slots and a lock bit of 0, so
  // NameLocked is false and Text is empty for it.
  if (auto* sg = dynamic_cast<SGXBrokerBase*>(&broker)) {
    resource_ = kSingaporeResource;
    lock_bit_ = broker_flags::kFeatured;
    slots_ = {percent(kAccessFeeRate, sg->access_fee_rate),
              percent(kGstRate, sg->gst_rate),
              percent(kClearingFeeRate, sg->clearing_fee_rate),
              percent(kCommissionRate, sg->commission_rate),
              amount(kMinCommission, sg->min_commission),
              name};
  } else if (auto* my = dynamic_cast<BursaBrokerBase*>(&broker)) {
    resource_ = kMalaysiaResource;
    tooltip_type_ = 4;
    lock_bit_ = broker_flags::kNameLocked;
    slots_ = {amount(kMaxStampDuty, my->max_stamp_duty),
              amount(kMaxClearingFee, my->max_clearing_fee),
              percent(kGstRate, my->gst_rate),
              percent(kStampDutyRate, my->stamp_duty_rate),
              percent(kClearingFeeRate, my->clearing_fee_rate),
              percent(kCommissionRate, my->commission_rate),
              amount(kMinCommission, my->min_commission),
              name};
  } else if (auto* other = dynamic_cast<OverseasBrokerBase*>(&broker)) {
    resource_ = kOverseasResource;
    lock_bit_ = broker_flags::kFeatured;
    slots_ = {percent(kCommissionRate, other->commission_rate),
              amount(kMinCommission, other->min_commission), name};
  }
}

bool BrokerSettingForm::NameLocked() const { return (broker_.GetFlags() & lock_bit_) != 0; }

std::vector<BrokerSettingForm::Field> BrokerSettingForm::Fields() const {
  std::vector<Field> fields;
  fields.reserve(slots_.size());
  for (const Slot& slot : slots_) fields.push_back(slot.field);
  return fields;
}

const BrokerSettingForm::Slot* BrokerSettingForm::Find(int control) const {
  for (const Slot& slot : slots_)
    if (slot.field.control == control) return &slot;
  return nullptr;
}

std::string BrokerSettingForm::Text(int control) const {
  const Slot* slot = Find(control);
  if (!slot) return {};
  switch (slot->field.kind) {
    case Kind::kName:
      return broker_.GetName();
    case Kind::kPercent:
      return ShowNumber(*slot->value * 100.0);
    case Kind::kAmount:
      return ShowNumber(*slot->value);
  }
  return {};
}

std::optional<BrokerSettingForm::Refusal> BrokerSettingForm::Apply(
    const std::function<std::string(int control)>& text_of) {
  // Everything is read first; the broker changes only once all are taken.
  std::vector<double> numbers(slots_.size(), 0.0);
  // Starts as the current name, so SetName below puts back the same name when the table has no
  // name slot.
  std::string name = broker_.GetName();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const Field& field = slots_[i].field;
    const std::string text = text_of(field.control);
    if (field.kind == Kind::kName) {
      const std::string typed(trim_blanks(text));
      if (typed.empty()) return Refusal{field.control, kNoNameText};
      // An unchanged name skips the search, so a broker can be saved even when its own name is in
      // the taken list.
      if (typed != broker_.GetName()) {
        for (const std::string& other : taken_names_) {
          if (equal_ignoring_case(trim_blanks(other), typed))
            return Refusal{field.control, "A broker named \"" + typed + "\" already exists."};
        }
      }
      name = typed;
      continue;
    }
    double value = 0;
    if (!parse_number(text, value) || !std::isfinite(value))
      return Refusal{field.control, kNotANumberText};
    if (value < 0) return Refusal{field.control, kNegativeText};
    // A typed percent of 0.3 is kept as 0.003, while an amount of 25 stays 25.
    numbers[i] = field.kind == Kind::kPercent ? value / 100.0 : value;
  }
  // numbers runs parallel to slots_; the name's entry stays 0.0 and is skipped here through its
  // null pointer.
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].value) *slots_[i].value = numbers[i];
  broker_.SetName(std::move(name));
  return std::nullopt;
}

}  // namespace qv2
