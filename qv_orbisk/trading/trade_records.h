// The records that trade-hub replies fill and the trading windows show. Values
// are the texts the hub sent; only the three order times are numbers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace trading {

// One order as its execution reports describe it; identified by
// (cl_ord_id, security_desc).
struct TradeOrder {
  std::string account;                   // "1"
  std::string cum_qty;                   // "14"
  std::string exec_id;                   // "17"
  std::string order_id;                  // "37"
  std::string order_qty;                 // "38"
  std::string status_text;               // "39"
  std::string ord_type_text;             // "40"
  std::string price;                     // "44"; "0" for a stop order
  std::string side_text;                 // "54"
  std::string symbol;                    // "55"
  std::string time_in_force_text;        // "59"
  std::string stop_px;                   // "99"
  std::string security_desc;             // "107"
  std::string min_qty;                   // "110"
  std::string exec_type_text;            // "150"
  std::string leaves_qty;                // "151"
  std::string security_type;             // "167"
  std::string security_exchange;         // "207"
  std::string last_px;                   // "31"
  std::string last_qty;                  // "32"
  std::string multi_leg_reporting_type;  // "442"
  std::string remark;                    // "103" or "58", and one space
  std::string exec_ref_id;               // "19"
  std::string exec_trans_type;           // "20"
  std::string executor;                  // "5009"
  std::string force_sell;                // "5010"
  std::string security_id;               // "48"
  std::string cl_ord_id;                 // "11"
  std::int64_t transact_time = 0;        // "60", UTC seconds; 0 = not known
  std::int64_t trade_date = 0;           // "75"
  std::int64_t expire_date = 0;          // "432"
  bool operator==(const TradeOrder&) const = default;
};

// One client account of the account list "L"; keyed by account_code ("5007").
struct TradeAccount {
  std::string attr_5000;
  std::string attr_5001;
  std::string attr_5002;
  std::string account_id;   // "1", shown to the user
  std::string client_name;  // "5003"
  std::string attr_5004;
  std::string attr_5005;
  std::string attr_5006;
  bool operator==(const TradeAccount&) const = default;
};

// The figures of one account ("S").
struct TradeAccountSummary {
  std::string account_code;  // "5007"
  std::string client_name;   // "5003"
  std::string amount_5011;
  std::string amount_5012;
  std::string amount_5013;
  std::string amount_5014;
  std::string amount_5015;
  std::string amount_5016;
  std::string amount_5017;
  std::string amount_5018;
  std::string amount_5019;
  std::string realised_pl;    // "5020"
  std::string unrealised_pl;  // "5021"
  std::string amount_5022;
  bool operator==(const TradeAccountSummary&) const = default;
};

// One closed ("T") or active ("O") position.
struct TradePosition {
  std::string product;          // "55"
  std::string instrument;       // "107"
  std::string net_pos;          // "5023"
  std::string gross_long;       // "5024"
  std::string gross_short;      // "5025"
  std::string day_long;         // "5026"
  std::string day_short;        // "5027"
  std::string open_long;        // "5028"
  std::string open_short;       // "5029"
  std::string avg_price;        // "5030", active only
  std::string avg_buy;          // "5032", closed only
  std::string avg_sell;         // "5033", closed only
  std::string last_done_price;  // "5031", active only
  std::string profit_loss;      // "5020" closed, "5021" active
  std::string text;             // "58": a message from the hub, not a position
  bool operator==(const TradePosition&) const = default;
};

// One row of the order-list reply "P"; kept under its account code (tag "1").
struct TradeOrderRow {
  std::string tag_5001;
  std::string tag_5000;
  std::string symbol;             // "55"
  std::string security_exchange;  // "207"
  std::string cl_ord_id;          // "11"
  std::string transact_time;      // "60", as the hub wrote it
  std::string order_id;           // "37"
  std::string order_qty;          // "38"
  std::string price;              // "44"
  std::string tag_5008;
  std::string side_code;  // "54", as the hub wrote it
  std::string currency;   // "15"
  bool operator==(const TradeOrderRow&) const = default;
};

using TradeOrderList = std::vector<TradeOrder>;
using TradeAccountMap = std::map<std::string, TradeAccount>;
using TradePositionList = std::vector<TradePosition>;
using TradeOrderRowMap = std::map<std::string, std::vector<TradeOrderRow>>;

}  // namespace trading
