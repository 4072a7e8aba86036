// The listeners of the significance options: every open market ticker, told
// when the options page changes what counts as a significant trade.
#pragma once

#include "qv_orbisk/common/link_object_container.h"

namespace qv2 {

// Told when the significance options changed.
class CMarketTickerListener : public LinkableObject<0> {
 public:
  virtual ~CMarketTickerListener() = default;
  virtual void on_settings_changed() = 0;
};

// Every open ticker, for the options page to tell.
class MarketTickerInstance : public SubjectSourceImpl<CMarketTickerListener> {
 public:
  static MarketTickerInstance& instance();
  // Tells every ticker, in list order.
  void NotifyChanged();
};

}  // namespace qv2
