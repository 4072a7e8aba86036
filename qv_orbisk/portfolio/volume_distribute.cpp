/*
 * Holds the trade-value bands per currency and the eight colours that go with them, and moves both
 * to and from one stored template. The bands belong to a manager object, but the colours are
 * file-wide, so a load through one manager changes them for all. DoPropExchange serves both
 * directions, which keeps the stored names and defaults the same for reading and writing. Load
 * must come before Save: it decides whether the stored template may be written over.
 */
#include "qv_orbisk/portfolio/volume_distribute.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <array>

#include "kit/prop_exchange.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/session/template_store.h"

namespace {

struct ColorEntry {
  const char* key;
  VolumeColor value;
};
// The row order is the index that callers pass. Colours are 0x00BBGGRR, so 0x00FF0008 is blue 255,
// green 0, red 8.
constexpr std::array<ColorEntry, 4> kVolumeDefaults = {{
    {"morning_first_half", 0x00FF0008},
    {"morning_second_half", 0x0008FFFF},
    {"afternoon_first_half", 0x0000FB00},
    {"afternoon_second_half", 0x000000FF},
}};
constexpr std::array<ColorEntry, 4> kTradeSummaryDefaults = {{
    {"less_value1", 0x00A37300},
    {"value1_to_value2", 0x0031CAEB},
    {"value2_to_value3", 0x00209371},
    {"greater_value3", 0x00009CFF},
}};

// Starts at the defaults, so the colours are usable before any template is loaded.
std::array<VolumeColor, 4> g_volume = {kVolumeDefaults[0].value, kVolumeDefaults[1].value,
                                       kVolumeDefaults[2].value, kVolumeDefaults[3].value};
std::array<VolumeColor, 4> g_trade_summary = {
    kTradeSummaryDefaults[0].value, kTradeSummaryDefaults[1].value,
    kTradeSummaryDefaults[2].value, kTradeSummaryDefaults[3].value};

void ExchangeColors(kit::PropExchange& px, const char* section,
                    const std::array<ColorEntry, 4>& defaults, std::array<VolumeColor, 4>& colors) {
  auto colors_px = px.GetSection(section);
  for (std::size_t i = 0; i < colors.size(); ++i)
    colors_px->Exchange(defaults[i].key, colors[i], defaults[i].value);
}

}  // namespace

// Returns a reference, so callers set a colour by assigning to the result. The index goes straight
// to the array and must be 0 to 3.
VolumeColor& get_volume_color(int index) { return g_volume[static_cast<std::size_t>(index)]; }
VolumeColor get_default_volume_color(int index) {
  return kVolumeDefaults[static_cast<std::size_t>(index)].value;
}
VolumeColor& get_trade_summary_color(int index) {
  return g_trade_summary[static_cast<std::size_t>(index)];
}
VolumeColor get_default_trade_summary_color(int index) {
  return kTradeSummaryDefaults[static_cast<std::size_t>(index)].value;
}

VolumeDistributeItem::VolumeDistributeItem(CurrencyPair currency, double value1, double value2,
                                           double value3)
    : currency_(std::move(currency)), value1_(value1), value2_(value2), value3_(value3) {}

// Each threshold has its own default: an item stored with only Value1="7" loads as 7, 50000,
// 150000.
void VolumeDistributeItem::DoPropExchange(kit::PropExchange& px) {
  exchange_currency_pair(px, "Currency", currency_);
  px_double_as_text(px, "Value1", value1_, kDefaultValue1);
  px_double_as_text(px, "Value2", value2_, kDefaultValue2);
  px_double_as_text(px, "Value3", value3_, kDefaultValue3);
}

CVolumeDistributeManager& CVolumeDistributeManager::instance() {
  // Made on first use and never deleted, so it stays valid for code that runs while other statics
  // are being destroyed at exit.
  static CVolumeDistributeManager* const manager = new CVolumeDistributeManager;
  return *manager;
}

CVolumeDistributeManager::CVolumeDistributeManager()
    : built_in_{{"S", "SGD"}, {"M", "MYR"}, {"B", "THB"}, {"R", "IDR"}, {"A", "AUD"},
                {"U", "USD"}, {"Y", "JPY"}, {"H", "HKD"}, {"Q", "CNY"}, {"G", "EUR"}} {}

std::deque<VolumeDistributeItem> CVolumeDistributeManager::DefaultItems() const {
  std::deque<VolumeDistributeItem> items;
  for (const auto& currency : built_in_) {
    // Rupiah bands start at 50,000,000 where the other currencies start at 15,000. The test is on
    // the code, the second half of the pair.
    if (currency.second == "IDR")
      items.emplace_back(currency, 50000000.0, 150000000.0, 300000000.0);
    else
      items.emplace_back(currency, VolumeDistributeItem::kDefaultValue1,
                         VolumeDistributeItem::kDefaultValue2, VolumeDistributeItem::kDefaultValue3);
  }
  return items;
}

bool CVolumeDistributeManager::Load() {
  TemplateList list(kTemplateKind);
  CTemplateGroupHelper group(&list, "", get_template_extension());
  group.Enumerate();
  const auto it = list.Find(get_default_template_name());
  // Cleared on each load, so a later one that succeeds lets Save write again.
  keep_stored_ = false;
  if (it == list.items.end()) {
    items_ = DefaultItems();
  } else if (!(*it)->Load(this)) {
    keep_stored_ = true;
    LOG4CPLUS_WARN(log4cplus::Logger::getInstance("orbisk.portfolio"),
                   "The volume-distribution settings could not be read; they are kept as "
                   "stored and the default bands serve meanwhile");
  }
  return true;
}

bool CVolumeDistributeManager::Save() {
  // Only another Load clears this flag. SetItems does not, so items set after a failed load last
  // for the run but are not stored, and the result is still true.
  if (keep_stored_) return true;
  TemplateList list(kTemplateKind);
  CTemplateGroupHelper group(&list, "", get_template_extension());
  group.Enumerate();
  group.SaveAs(this, get_default_template_name());
  return true;
}

void CVolumeDistributeManager::DoPropExchange(kit::PropExchange& px, int) {
  kit::ExchangeItemList(px, "VolumeValue", items_);
  // A template without bands, such as one holding only colours, gets the built-in items. The
  // loading check keeps a save from filling an empty list.
  if (px.IsLoading() && items_.empty()) items_ = DefaultItems();
  ExchangeColors(px, "VolumeColors", kVolumeDefaults, g_volume);
  ExchangeColors(px, "TradeSummaryColors", kTradeSummaryDefaults, g_trade_summary);
}

std::vector<double> CVolumeDistributeManager::GetItemsForCurrency(const std::string& code) const {
  // Only the letters are compared. An unknown currency has an empty letter, so it matches a stored
  // item whose currency was unknown too. With two items for one currency the first wins.
  const CurrencyPair currency = CCurrencyManager::instance().GetCurrencyOf(code);
  for (const auto& item : items_)
    if (item.GetCurrency().first == currency.first)
      return {item.Value1(), item.Value2(), item.Value3()};
  return {VolumeDistributeItem::kDefaultValue1, VolumeDistributeItem::kDefaultValue2,
          VolumeDistributeItem::kDefaultValue3};
}

std::vector<CurrencyPair> CVolumeDistributeManager::GetItemCurrencies() const {
  std::vector<CurrencyPair> out;
  for (const auto& item : items_) out.push_back(item.GetCurrency());
  return out;
}

void CVolumeDistributeManager::NotifyListeners(int code) {
  this->for_each([code](CColorPickerListener* listener) { listener->OnColorPickerChanged(code); });
}
