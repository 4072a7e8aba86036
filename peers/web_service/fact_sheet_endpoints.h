#pragma once
// The fact sheet of an instrument of the live market on the web-service
// stand-in, behind the portal's redirect page
// "/home/redirect.html?&type=factsheet&id=<code>": one page of the
// instrument's own figures (its previous close, the year's range and average
// volume from its chart history, its valuation figures from the screener's
// table), drawn by the page itself: nothing it shows loads from elsewhere.
// A code the stand-in was not given is left to the generic redirect page.

#include <map>
#include <mutex>
#include <string>

#include "peers/market_model/daily_history.h"
#include "peers/web_service/web_service.h"

namespace peers {

class FactSheetEndpoints {
 public:
  WebService::Handler Handler();
  // The instrument's previous close, whether it is an index, and whose
  // history its year's range is read from.
  void AddInstrument(const std::string& code, double close, bool index,
                     HistoryOf of = HistoryOf::kStock);
  // The page of a code given, or empty.
  std::string Page(const std::string& code) const;

 private:
  struct Instrument {
    double close = 0;
    bool index = false;
    HistoryOf of = HistoryOf::kStock;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Instrument> instruments_;
};

}  // namespace peers
