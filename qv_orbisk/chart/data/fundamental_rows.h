#pragma once
// What the fundamental data service and the providers it serves share: the
// dated rows it downloads, and the two steps it asks of a provider, so that
// the service knows no provider class.

#include "qv_orbisk/chart/data/bar_record.h"

// One row of an instrument's fundamentals, dated (an OLE date); NaN where
// the row has no value.
struct FundamentalRow {
  double time = BarRecord::kNaN;
  double earnings = BarRecord::kNaN;
  double net_asset_value = BarRecord::kNaN;
  double net_tangible_assets = BarRecord::kNaN;
  double cash_flow = BarRecord::kNaN;
  double dividend = BarRecord::kNaN;
  double shares = BarRecord::kNaN;
};

// A provider that takes the service's rows: it loads them when the service
// aligns them to its bars, and again once a download for it has arrived.
class FundamentalRowsReceiver {
 public:
  virtual ~FundamentalRowsReceiver() = default;
  virtual void LoadFundamentalData() = 0;
  virtual void OnFundamentalDataArrived() = 0;
};
