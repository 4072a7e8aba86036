// A broker: one stockbroking account of the user, with its name, the page
// where its trades are placed and the numbers of its fee schedule. Three fee
// schedules exist, one per country group of the exchanges served: Singapore,
// Malaysia and every other market. The user's brokers are kept on the server
// (the broker-setting table) with rates in percent; here rates are fractions
// of the trade value (0.00275 is 0.275 %).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lib_qv_protocol/query/expr.h"
#include "qv_orbisk/datacache/cache_records.h"

namespace kit {
class PropExchange;
}

// Bits of a broker's flags word.
namespace broker_flags {
inline constexpr int kNotDefault = 0x1;  // set on a new broker and on one that stops being default
inline constexpr int kDefault = 0x2;     // the default broker of its country
inline constexpr int kNameLocked = 0x4;  // from the broker directory
inline constexpr int kFeatured = 0x8;    // a featured broker of the broker directory
}  // namespace broker_flags

// The server's country texts of the three schedules.
inline constexpr const char* kSingaporeCountry = "SG";
inline constexpr const char* kMalaysiaCountry = "MY";
inline constexpr const char* kOverseasCountry = "OTHERS";

class CBrokerBase;
// The window layer's settings dialog of a broker: true when the user
// confirmed it. Returns the host it replaces; an empty one: none.
using BrokerSettingDialog = std::function<bool(CBrokerBase& broker)>;
BrokerSettingDialog SetBrokerSettingDialog(BrokerSettingDialog dialog);

class CBrokerBase {
 public:
  virtual ~CBrokerBase() = default;

  // The fee fields and "Name", with each kind's defaults for what is missing.
  virtual void DoPropExchange(kit::PropExchange& px) = 0;
  // The fee of a trade of this value, the same for a purchase and a sale,
  // unrounded; 0 for a value that is not above 0 (or not a number).
  virtual double CalculateFee(double value) const = 0;
  // The kind's settings dialog on this broker; true for OK. Without a
  // dialog host (SetBrokerSettingDialog) the answer is false.
  virtual bool ShowSettingDialog();
  virtual const char* GetCountry() const = 0;
  // Takes id, name, fees and the default mark from a server record; the
  // record's country and the trade link are not read.
  virtual void LoadFromRecord(const data_module::BrokerSettingRecord& record) = 0;
  // Copies the fee numbers of a broker of the same kind; id, name, link and
  // flags stay. Nothing for a null broker or one of another kind.
  virtual void CopyFeesFrom(const std::shared_ptr<const CBrokerBase>& other) = 0;
  // The broker-setting fields for an insert or update, the logged-in user's
  // key first.
  virtual qv::ExprList MakeAssignList() const = 0;

  const std::string& GetName() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::int64_t GetId() const { return id_; }
  void SetId(std::int64_t id) { id_ = id; }
  const std::string& GetTradeLink() const { return trade_link_; }
  void SetTradeLink(std::string link) { trade_link_ = std::move(link); }
  int GetFlags() const { return flags_; }
  void SetFlags(int flags) { flags_ = flags; }
  bool IsDefault() const { return (flags_ & broker_flags::kDefault) != 0; }

 protected:
  CBrokerBase() = default;
  // Runs the kind's exchange on an empty store, so that every field takes its
  // default, then puts the given name in place when it is not empty.
  void InitDefaults(std::string name);
  // id, name and the default mark of a record.
  void LoadIdentity(const data_module::BrokerSettingRecord& record);
  // UserID and BrokerName, the start of every assignment list.
  qv::ExprList IdentityAssignments() const;
  // DefaultBroker as the server keeps it: 1 for the default broker, else 0.
  std::int64_t DefaultMark() const { return (flags_ >> 1) & 1; }

 private:
  std::int64_t id_ = 0;
  std::string name_;
  std::string trade_link_;
  int flags_ = broker_flags::kNotDefault;
};

class SGXBrokerBase : public CBrokerBase {
 public:
  explicit SGXBrokerBase(std::string name = {});
  void DoPropExchange(kit::PropExchange& px) override;
  double CalculateFee(double value) const override;
  const char* GetCountry() const override { return kSingaporeCountry; }
  void LoadFromRecord(const data_module::BrokerSettingRecord& record) override;
  void CopyFeesFrom(const std::shared_ptr<const CBrokerBase>& other) override;
  qv::ExprList MakeAssignList() const override;

  double commission_rate = 0;
  double min_commission = 0;
  double clearing_fee_rate = 0;
  double access_fee_rate = 0;
  double gst_rate = 0;
};

class BursaBrokerBase : public CBrokerBase {
 public:
  explicit BursaBrokerBase(std::string name = {});
  void DoPropExchange(kit::PropExchange& px) override;
  double CalculateFee(double value) const override;
  const char* GetCountry() const override { return kMalaysiaCountry; }
  void LoadFromRecord(const data_module::BrokerSettingRecord& record) override;
  void CopyFeesFrom(const std::shared_ptr<const CBrokerBase>& other) override;
  qv::ExprList MakeAssignList() const override;

  double commission_rate = 0;
  double min_commission = 0;
  double clearing_fee_rate = 0;
  double max_clearing_fee = 0;
  double stamp_duty_rate = 0;
  double max_stamp_duty = 0;
  double gst_rate = 0;
};

class OverseasBrokerBase : public CBrokerBase {
 public:
  explicit OverseasBrokerBase(std::string name = {});
  void DoPropExchange(kit::PropExchange& px) override;
  double CalculateFee(double value) const override;
  const char* GetCountry() const override { return kOverseasCountry; }
  void LoadFromRecord(const data_module::BrokerSettingRecord& record) override;
  void CopyFeesFrom(const std::shared_ptr<const CBrokerBase>& other) override;
  qv::ExprList MakeAssignList() const override;

  double commission_rate = 0;
  double min_commission = 0;
};

// The share of a fee that falls on `part` of the `whole` shares it was paid
// for; 0 when either is 0, so a lot or sale cut down to no shares carries no
// fee and never divides 0 by 0.
double fee_part(double fee, std::int64_t part, std::int64_t whole);
