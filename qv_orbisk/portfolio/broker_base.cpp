/*
 * Moves a broker's fee schedule between live fields, stored text settings, server records and
 * server assignments, and prices trades from the fields. Each constructor fills the fields by
 * running its own DoPropExchange in loading mode, so the default numbers stand in one place.
 * LoadFromRecord divides the server's percents by 100 and MakeAssignList multiplies them back.
 * CalculateFee reads nothing but the fields, so its result follows whatever was last loaded,
 * copied or set. The settings dialog is one process-wide hook shared by all brokers.
 */
#include "qv_orbisk/portfolio/broker_base.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/account_monitors.h"
#include "qv_orbisk/datacache/wire_fields.h"

namespace {

namespace wire = data_module::wire;

qv::Term set(int field, qv::Term value) {
  return qv::assign(qv::make_field_expr(field), std::move(value));
}
// The inverse of the division by 100 in the LoadFromRecord methods: 0.00275 goes out as 0.275.
// Amounts of money, such as the minimum commission, must not pass through here.
qv::Term percent(double fraction) { return qv::make_double_expr(fraction * 100.0); }
qv::Term whole(std::int64_t value) { return qv::make_int64_expr(value); }

// A trade value a fee is charged on: above 0 and a number.
bool chargeable(double value) { return value > 0 && std::isfinite(value); }

}  // namespace

// ---- CBrokerBase ----------------------------------------------------------

void CBrokerBase::InitDefaults(std::string name) {
  kit::MemoryPropExchange defaults(std::make_shared<kit::PropNode>(), true);
  // A virtual call, so InitDefaults has to run from the body of the concrete class's constructor.
  // During the base constructor it would not reach the derived override.
  DoPropExchange(defaults);
  // This has to follow the exchange, which in loading mode sets the name to the kind's default.
  if (!name.empty()) name_ = std::move(name);
}

void CBrokerBase::LoadIdentity(const data_module::BrokerSettingRecord& record) {
  id_ = record.id;
  name_ = record.name;
  // The two marks change together and the other bits stay: flags 0x9 become 0xA. A record with 0
  // leaves the flags word as it was.
  if (record.default_broker != 0)
    flags_ = (flags_ & ~broker_flags::kNotDefault) | broker_flags::kDefault;
}

qv::ExprList CBrokerBase::IdentityAssignments() const {
  return {set(wire::UserID, whole(data_module::current_user_key())),
          set(wire::BrokerName, qv::make_string_expr(name_))};
}

double fee_part(double fee, std::int64_t part, std::int64_t whole) {
  if (part == 0 || whole == 0) return 0;
  // The product is taken in double before the division, so no integer division cuts the share to
  // 0: a fee of 30 for 500 of 1000 shares is 15000 / 1000 = 15.
  return fee * static_cast<double>(part) / static_cast<double>(whole);
}

// ---- Singapore ------------------------------------------------------------

SGXBrokerBase::SGXBrokerBase(std::string name) { InitDefaults(std::move(name)); }

void SGXBrokerBase::DoPropExchange(kit::PropExchange& px) {
  // One list serves loading and storing. The key texts are what stored settings are found by, so
  // their spelling must stay exactly as it is.
  px_double_as_text(px, "CommsionRate", commission_rate, 0.00275);
  px_double_as_text(px, "MinConnsion", min_commission, 25.0);
  px_double_as_text(px, "ClearingFeeRate", clearing_fee_rate, 0.000325);
  px_double_as_text(px, "SgxAccessFeeRate", access_fee_rate, 0.000075);
  px_double_as_text(px, "GSTRate", gst_rate, 0.07);
  // The base keeps the name private, so it is exchanged through a copy and put back only when
  // loading.
  std::string name = GetName();
  px.Exchange("Name", name, "Singapore Brokerage");
  if (px.IsLoading()) SetName(std::move(name));
}

double SGXBrokerBase::CalculateFee(double value) const {
  // Without this check a value of 0 would still be charged the minimum commission. The finite test
  // also keeps an infinite value from giving an infinite fee.
  if (!chargeable(value)) return 0;
  // With the defaults the minimum holds up to a value of about 9090.91. At 10000 the commission is
  // 27.5, the base 27.5 + 3.25 + 0.75 = 31.5, and with GST the fee is 33.705.
  const double commission = std::max(min_commission, value * commission_rate);
  const double base = commission + value * clearing_fee_rate + value * access_fee_rate;
  return base * gst_rate + base;
}

void SGXBrokerBase::LoadFromRecord(const data_module::BrokerSettingRecord& record) {
  LoadIdentity(record);
  // Rates arrive in percent and are divided; the minimum is an amount and is taken as it is.
  commission_rate = record.commission_rate / 100;
  min_commission = record.min_commission;
  clearing_fee_rate = record.clearing_rate / 100;
  access_fee_rate = record.access_fee / 100;
  gst_rate = record.gst / 100;
}

void SGXBrokerBase::CopyFeesFrom(const std::shared_ptr<const CBrokerBase>& other) {
  // The cast gives null both for a null broker and for one of another kind, so one check covers
  // both.
  const auto* from = dynamic_cast<const SGXBrokerBase*>(other.get());
  if (from == nullptr) return;
  commission_rate = from->commission_rate;
  min_commission = from->min_commission;
  clearing_fee_rate = from->clearing_fee_rate;
  access_fee_rate = from->access_fee_rate;
  gst_rate = from->gst_rate;
}

qv::ExprList SGXBrokerBase::MakeAssignList() const {
  auto list = IdentityAssignments();
  // The test compares this list by position, so the order counts. Stamp duty has no field in this
  // schedule and is sent as 0.
  for (auto term : {set(wire::CommissionRate, percent(commission_rate)),
                    set(wire::ClearingRate, percent(clearing_fee_rate)),
                    set(wire::SGXAccessFee, percent(access_fee_rate)),
                    set(wire::GST, percent(gst_rate)),
                    set(wire::MinCommission, qv::make_double_expr(min_commission)),
                    set(wire::Country, qv::make_string_expr(kSingaporeCountry)),
                    set(wire::DefaultBroker, whole(DefaultMark())),
                    set(wire::StampDuty, whole(0)), set(wire::MaxStampDuty, whole(0))})
    list.push_back(term);
  return list;
}

// ---- Malaysia -------------------------------------------------------------

BursaBrokerBase::BursaBrokerBase(std::string name) { InitDefaults(std::move(name)); }

void BursaBrokerBase::DoPropExchange(kit::PropExchange& px) {
  px_double_as_text(px, "CommsionRate", commission_rate, 0.003);
  // This key differs from the one the other two schedules use for their minimum, so the three
  // lists can't share one key text.
  px_double_as_text(px, "MinCommsion", min_commission, 0.0);
  px_double_as_text(px, "ClearingFeeRate", clearing_fee_rate, 0.0003);
  px_double_as_text(px, "MaxClearingFee", max_clearing_fee, 1000.0);
  px_double_as_text(px, "StampDutyRate", stamp_duty_rate, 0.001);
  px_double_as_text(px, "MaxStampDuty", max_stamp_duty, 200.0);
  std::string name = GetName();
  px.Exchange("Name", name, "Malaysia Brokerage");
  if (px.IsLoading()) SetName(std::move(name));
  px_double_as_text(px, "GSTRate", gst_rate, 0.06);
}

double BursaBrokerBase::CalculateFee(double value) const {
  if (!chargeable(value)) return 0;
  const double commission = std::max(min_commission, value * commission_rate);
  // A cap, where commission has a floor: at 5000000 the default rate gives 1500 and 1000 is
  // charged.
  const double clearing = std::min(max_clearing_fee, value * clearing_fee_rate);
  // Stamp duty is charged per whole unit begun, then capped; no GST on it.
  const double stamp_duty = std::min(max_stamp_duty, std::ceil(value * stamp_duty_rate));
  const double base = clearing + commission;
  // At 10001 the base is 30.003 + 3.0003 = 33.0033, with GST 34.983498, and stamp duty of 11 makes
  // 45.983498.
  return base * gst_rate + base + stamp_duty;
}

void BursaBrokerBase::LoadFromRecord(const data_module::BrokerSettingRecord& record) {
  LoadIdentity(record);
  commission_rate = record.commission_rate / 100;
  min_commission = record.min_commission;
  clearing_fee_rate = record.clearing_rate / 100;
  max_clearing_fee = record.max_clearing_charge;
  stamp_duty_rate = record.stamp_duty / 100;
  max_stamp_duty = record.max_stamp_duty;
  gst_rate = record.gst / 100;
}

void BursaBrokerBase::CopyFeesFrom(const std::shared_ptr<const CBrokerBase>& other) {
  const auto* from = dynamic_cast<const BursaBrokerBase*>(other.get());
  if (from == nullptr) return;
  // A fee field added to this class also needs its line in DoPropExchange, LoadFromRecord and
  // MakeAssignList, or it is lost on one of those paths.
  commission_rate = from->commission_rate;
  min_commission = from->min_commission;
  clearing_fee_rate = from->clearing_fee_rate;
  max_clearing_fee = from->max_clearing_fee;
  stamp_duty_rate = from->stamp_duty_rate;
  max_stamp_duty = from->max_stamp_duty;
  gst_rate = from->gst_rate;
}

qv::ExprList BursaBrokerBase::MakeAssignList() const {
  auto list = IdentityAssignments();
  for (auto term : {set(wire::CommissionRate, percent(commission_rate)),
                    set(wire::ClearingRate, percent(clearing_fee_rate)),
                    set(wire::StampDuty, percent(stamp_duty_rate)),
                    set(wire::MinCommission, qv::make_double_expr(min_commission)),
                    set(wire::MaxStampDuty, qv::make_double_expr(max_stamp_duty)),
                    set(wire::MaxClearingCharge, qv::make_double_expr(max_clearing_fee)),
                    set(wire::Country, qv::make_string_expr(kMalaysiaCountry)),
                    set(wire::DefaultBroker, whole(DefaultMark())),
                    set(wire::SGXAccessFee, whole(0)), set(wire::GST, percent(gst_rate))})
    list.push_back(term);
  return list;
}

// ---- Overseas -------------------------------------------------------------

OverseasBrokerBase::OverseasBrokerBase(std::string name) { InitDefaults(std::move(name)); }

void OverseasBrokerBase::DoPropExchange(kit::PropExchange& px) {
  px_double_as_text(px, "CommsionRate", commission_rate, 0.0025);
  px_double_as_text(px, "MinConnsion", min_commission, 25.0);
  std::string name = GetName();
  px.Exchange("Name", name, "Overseas Brokerage");
  if (px.IsLoading()) SetName(std::move(name));
}

double OverseasBrokerBase::CalculateFee(double value) const {
  if (!chargeable(value)) return 0;
  // No clearing, tax or duty here: 20000 costs 50, while 1000 would give 2.5 and costs the minimum
  // of 25.
  return std::max(min_commission, value * commission_rate);
}

void OverseasBrokerBase::LoadFromRecord(const data_module::BrokerSettingRecord& record) {
  LoadIdentity(record);
  commission_rate = record.commission_rate / 100;
  min_commission = record.min_commission;
}

void OverseasBrokerBase::CopyFeesFrom(const std::shared_ptr<const CBrokerBase>& other) {
  const auto* from = dynamic_cast<const OverseasBrokerBase*>(other.get());
  if (from == nullptr) return;
  commission_rate = from->commission_rate;
  min_commission = from->min_commission;
}

qv::ExprList OverseasBrokerBase::MakeAssignList() const {
  auto list = IdentityAssignments();
  // Fees this schedule lacks are left out of the list, not sent as 0 as in the other two.
  for (auto term : {set(wire::DefaultBroker, whole(DefaultMark())),
                    set(wire::CommissionRate, percent(commission_rate)),
                    set(wire::MinCommission, qv::make_double_expr(min_commission)),
                    set(wire::Country, qv::make_string_expr(kOverseasCountry))})
    list.push_back(term);
  return list;
}

namespace {
BrokerSettingDialog& installed_setting_dialog() {
  // Built on first use and empty until a host is installed.
  static BrokerSettingDialog dialog;
  return dialog;
}
}  // namespace

BrokerSettingDialog SetBrokerSettingDialog(BrokerSettingDialog dialog) {
  // The previous host is handed back, so a caller can put it in again later.
  return std::exchange(installed_setting_dialog(), std::move(dialog));
}

bool CBrokerBase::ShowSettingDialog() {
  const BrokerSettingDialog& dialog = installed_setting_dialog();
  // The emptiness test comes first because calling an empty std::function throws.
  return dialog && dialog(*this);
}
