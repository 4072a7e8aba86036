// A test order of account A1 as the order tabs receive it: its client order
// id and instrument, a status and a side, and the blank remark the server
// sends. Header only, so the window tests take it too.
#pragma once

#include <string>
#include <utility>

#include "qv_orbisk/trading/trade_records.h"

namespace trading::testing {

inline TradeOrder make_order(std::string cl_ord_id, std::string desc, std::string status = "New",
                             std::string side = "Buy") {
  TradeOrder o;
  o.account = "A1";
  o.cl_ord_id = std::move(cl_ord_id);
  o.security_desc = std::move(desc);
  o.status_text = std::move(status);
  o.side_text = std::move(side);
  o.remark = " ";
  return o;
}

}  // namespace trading::testing
