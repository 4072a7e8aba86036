#pragma once

namespace qv {

// The market of a query, a subscription key or an instrument. Values 10 to 14
// are not markets.
enum Market : int {
  SI = 0,
  MY = 1,
  HK = 2,
  WLD = 3,
  WLD_INDX = 4,
  MD = 5,
  SD = 6,
  BK = 7,
  JK = 8,
  AX = 9,
  NQ = 15,
  NY = 16,
  NM = 17,
  ALL_MARKETS = 2046,  // queries addressed to every market, such as the login
  UNKNOWN_MARKET = 2047,
};

}  // namespace qv
