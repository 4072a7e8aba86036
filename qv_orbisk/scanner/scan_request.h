// What one press of "Scan Now!" asks for, without windows: the sort key, the
// row limit, the five-second lock, and the scan's conditions as kept in a
// layout ("FilterSetting").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "qv_orbisk/scanner/stock_filter.h"

namespace kit {
class PropExchange;
}

// The "Sort By:" choices, item 0 sorting nothing.
struct SortChoice {
  const char* text;
  int field;
};
inline constexpr int kNoSortField = 255;
const std::vector<SortChoice>& SortChoices();
inline constexpr const char* kSortDirections[] = {"Ascending", "Descending"};

// The query's sort list for a "Sort By:" index: empty for index 0 or one out
// of range; descending sorts by 0 minus the field.
std::vector<qv::ExprPtr> BuildSortList(int sort_index, bool descending);

inline constexpr int kMinScanRows = 10;
inline constexpr int kMaxScanRows = 100;
inline constexpr int kDefaultScanRows = 50;
int ClampScanRows(int rows);

// "Scan Now!" is locked for five seconds after a scan, showing the seconds
// left; the view's one-second timer ticks it.
class ScanCountdown {
 public:
  static constexpr int kSeconds = 5;
  void Start() { left_ = kSeconds; }
  // One tick; true when the timer is to stop.
  bool Tick();
  int SecondsLeft() const { return left_; }
  std::string Caption() const;
  bool CanScan(bool filter_valid) const { return filter_valid && left_ == 0; }

 private:
  int left_ = 0;
};

// Stores the tree, or loads it: a section that cannot be read, or one that
// holds no condition, gives the default conditions; damage is logged in
// one line.
void ExchangeFilterSetting(kit::PropExchange& px, std::shared_ptr<CCompositeFilter>& tree);
inline constexpr const char* kFilterSettingSection = "FilterSetting";
