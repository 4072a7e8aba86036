// The volume-distribution and trade-summary settings: per currency three
// trade-value thresholds that cut trades into four bands, a colour per band
// and a colour per half of each trading session. Kept as the template
// "Default" of the kind "VolumeDistributeSetting".
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/session/color_picker_listener.h"

class VolumeDistributeItem {
 public:
  static constexpr double kDefaultValue1 = 15000.0;
  static constexpr double kDefaultValue2 = 50000.0;
  static constexpr double kDefaultValue3 = 150000.0;

  VolumeDistributeItem() = default;
  VolumeDistributeItem(CurrencyPair currency, double value1, double value2, double value3);

  void DoPropExchange(kit::PropExchange& px);
  const CurrencyPair& GetCurrency() const { return currency_; }
  double Value1() const { return value1_; }
  double Value2() const { return value2_; }
  double Value3() const { return value3_; }
  bool operator==(const VolumeDistributeItem&) const = default;

 private:
  CurrencyPair currency_;
  double value1_ = kDefaultValue1;
  double value2_ = kDefaultValue2;
  double value3_ = kDefaultValue3;
};

using VolumeColor = std::uint32_t;  // 0x00BBGGRR

// The current "VolumeColors" and "TradeSummaryColors" entries (index 0..3)
// and their defaults.
VolumeColor& get_volume_color(int index);
VolumeColor get_default_volume_color(int index);
VolumeColor& get_trade_summary_color(int index);
VolumeColor get_default_trade_summary_color(int index);

class CVolumeDistributeManager : public SubjectSourceImpl<CColorPickerListener>,
                                 public SerializableUI {
 public:
  static constexpr const char* kTemplateKind = "VolumeDistributeSetting";

  static CVolumeDistributeManager& instance();
  CVolumeDistributeManager();

  // Loads the template "Default", or takes one item per built-in currency
  // when there is none. Always true.
  bool Load();
  // Saves the template "Default". Always true. A stored template that Load
  // found but could not read is left as it is: the bands it holds are not
  // replaced by what a failed read left.
  bool Save();
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  // Value1..3 of the first item of the instrument's currency, or the
  // defaults 15000, 50000, 150000.
  std::vector<double> GetItemsForCurrency(const std::string& code) const;

  std::deque<VolumeDistributeItem> GetItems() const { return items_; }
  void SetItems(std::deque<VolumeDistributeItem> items) { items_ = std::move(items); }
  std::vector<CurrencyPair> GetItemCurrencies() const;
  std::vector<CurrencyPair> GetBuiltInCurrencies() const { return built_in_; }
  // One item per built-in currency with its default thresholds.
  std::deque<VolumeDistributeItem> DefaultItems() const;

  // Calls every attached listener with the code, in attach order.
  void NotifyListeners(int code);

 private:
  std::vector<CurrencyPair> built_in_;
  std::deque<VolumeDistributeItem> items_;
  bool keep_stored_ = false;  // the stored template did not read
};
