/*
 * Maps a numeric field id to the field's name, its value kind and the function that reads its
 * value text. A constant array of rows is the source: build_field_table turns each row into a
 * FieldInfo, taking the reader from the row's kind, and field_table keeps one such table for the
 * process. field_info looks an id up in that shared table, and its caller then applies the reader
 * to raw value text. The numeric readers rely on the prefix parsers of field_value.cpp, so a
 * malformed number yields a value and not an error.
 */
#include "lib_qv_protocol/wire/field_dictionary.h"

#include "lib_qv_protocol/wire/sorted_id_table.h"

namespace qv {
namespace {

// A plain aggregate whose name is a string literal, which lets the array below be constant data.
// The std::string that FieldInfo holds is made when a table is built.
struct FieldRow {
  int id;
  const char* name;
  FieldKind kind;
};

// One-letter aliases keep each row short. The letter decides two things at once, the kind the
// entry reports and the reader it gets, so the two cannot disagree within a row.
constexpr FieldKind I = FieldKind::integer;
constexpr FieldKind R = FieldKind::real;
constexpr FieldKind T = FieldKind::text;

// Every field the protocol names: id, name, value kind.
constexpr FieldRow field_rows[] = {
    {9, "MarketID", I},
    {10, "CommandID", T},
    {11, "Text", T},
    {14, "DomainType", I},
    {15, "Rank", I},
    {16, "RankOperation", T},
    {17, "AdjustDateTime", T},
    {18, "DateTime", T},
    {19, "TagList", T},
    {20, "ObjectID", I},
    {21, "ObjectDesc", T},
    {22, "ObjectVersion", I},
    {23, "ObjectAttributes", T},
    {24, "Id", I},
    {25, "Version", I},
    {26, "BoardLot", I},
    {27, "PractiseNote", T},
    {28, "StrategyType", T},
    {29, "InstLotSize", I},
    {30, "InstCode", T},
    {31, "InstFullName", T},
    {32, "InstShortName", T},
    {33, "InstStatus", T},
    {34, "InstCurrency", T},
    {35, "InstUpdatedTime", T},
    {36, "InstType", T},
    {37, "Sector", T},
    {38, "Board", T},
    {39, "Family", T},
    {40, "Volume", I},
    {41, "TradePrice", R},
    {42, "LastDoneVolume", I},
    {43, "TimeSalesType", T},
    {44, "FirstOpenPrice", R},
    {47, "PrevClosePrice", R},
    {48, "QuoteMovementType", T},
    {49, "SubTradeVols", T},
    {50, "ExercisePrice", R},
    {51, "ConvertRatio", R},
    {52, "ExpiryDate", T},
    {53, "Premium", R},
    {54, "Gearing", R},
    {55, "WarrantIssuer", T},
    {56, "WarrantType", T},
    {58, "Underlying", T},
    {59, "ContractMonth", T},
    {64, "UnderlyingLast", R},
    {65, "UnderlyingChg", R},
    {66, "UnderlyingPctChg", R},
    {70, "Change", R},
    {71, "PercentageChange", R},
    {74, "BidPrice", R},
    {75, "BidSize", I},
    {76, "AskPrice", R},
    {77, "AskSize", I},
    {78, "BidOrderNum", I},
    {79, "AskOrderNum", I},
    {80, "CumulativeTradeValue", R},
    {81, "CumulativeTradeVolume", I},
    {82, "SessionHighPrice", R},
    {83, "SessionLowPrice", R},
    {84, "Week52HighPrice", R},
    {85, "Week52LowPrice", R},
    {86, "Week26HighPrice", R},
    {87, "Week26LowPrice", R},
    {88, "PrevHighPrice", R},
    {89, "PrevLowPrice", R},
    {90, "PreSessionPrice", R},
    {91, "PreSessionVolume", I},
    {95, "OpenInterest", I},
    {96, "SettlementPrice", R},
    {97, "IOPV", R},
    {101, "Identity", T},
    {102, "Headline", T},
    {103, "Body", T},
    {104, "Name", T},
    {105, "Content", T},
    {106, "Type", T},
    {107, "BeginDateTime", T},
    {108, "EndDateTime", T},
    {109, "Privilege", I},
    {110, "TotalGainers", I},
    {111, "TotalLosers", I},
    {112, "TotalUnchanges", I},
    {113, "TotalMarketVolume", I},
    {114, "TotalMarketValue", I},
    {115, "Classification", T},
    {125, "AutoVolumnOffer", I},
    {126, "AutoVolumnDone", I},
    {127, "ManualVolumnOffer", I},
    {128, "ManualVolumnDone", I},
    {130, "CommissionRate", R},
    {131, "ClearingRate", R},
    {132, "SGXAccessFee", R},
    {133, "GST", R},
    {134, "MinCommission", R},
    {135, "DefaultBroker", I},
    {136, "StampDuty", R},
    {137, "MaxStampDuty", R},
    {138, "MaxClearingCharge", R},
    {139, "BrokerID", I},
    {140, "OrderTradeType", I},
    {141, "OrderTradedShares", I},
    {142, "OrderTradedPrice", R},
    {145, "OrderCost", R},
    {146, "OrderStatus", I},
    {147, "OrderDetail", T},
    {148, "OrderGroupID", I},
    {149, "ExchangeRate", R},
    {150, "EPS", R},
    {151, "PE", R},
    {152, "NAV", R},
    {153, "Dividend", R},
    {154, "Price_O_NAV", R},
    {155, "DividendYield", R},
    {156, "MarketCap", R},
    {157, "IssuedShares", I},
    {158, "RevenueGrowth", R},
    {159, "NetEarningMargin", R},
    {160, "NetEarningGrowth", R},
    {161, "ROA", R},
    {162, "ROE", R},
    {163, "CurrentLiablities", R},
    {164, "CurrentRatio", R},
    {165, "RevenuePerShare", R},
    {166, "RollingEPS", R},
    {167, "RollingPE", R},
    {168, "CashValue", R},
    {169, "Beta75d", R},
    {170, "Beta500d", R},
    {171, "ForexPrice", R},
    {172, "ForexOpenPrice", R},
    {173, "ForexPrevClosePrice", R},
    {174, "ForexPreSessionPrice", R},
    {175, "ForexSettlementPrice", R},
    {176, "ForexBidPrice", R},
    {177, "ForexAskPrice", R},
    {178, "ForexChange", R},
    {179, "ForexSessionHighPrice", R},
    {180, "ForexSessionLowPrice", R},
    {181, "ForexWeek52HighPrice", R},
    {182, "ForexWeek52LowPrice", R},
    {183, "ForexWeek26HighPrice", R},
    {184, "ForexWeek26LowPrice", R},
    {185, "ForexPrevHighPrice", R},
    {186, "ForexPrevLowPrice", R},
    {187, "ForexTradeValue", R},
    {188, "ShortSellVolume", I},
    {189, "ShortSellValue", R},
    {200, "QueryStatment", T},
    {201, "QueryID", I},
    {202, "QueryPriority", I},
    {203, "MarketInsightRetail", I},
    {204, "MarketInsightBigboys", I},
    {209, "UserID", I},
    {210, "ID", T},
    {211, "Password", T},
    {212, "Mem_Access", T},
    {214, "Password_Salt", T},
    {215, "Company_Tag", T},
    {216, "Password_MD5_Pbkdf2", T},
    {217, "Market_Access", T},
    {218, "UserName", T},
    {219, "Userid_Changeable", T},
    {220, "Address_1", T},
    {221, "KxServerAddress", T},
    {229, "ShareID", I},
    {230, "MasterID", I},
    {231, "MasterName", T},
    {232, "StudentID", I},
    {233, "StudentName", T},
    {234, "PortfolioID", I},
    {235, "AlertID", I},
    {241, "ExpressContent", T},
    {242, "EmailPortfolio", T},
    {244, "AlertStatus", I},
    {245, "AlertMethod", I},
    {246, "AlertRepeat", I},
    {247, "FolderID", I},
    {248, "ReportCurrency", T},
    {249, "Sequence", I},
    {250, "BrokerName", T},
    {251, "BrokerTradeLink", T},
    {252, "BrokerFlag", I},
    {253, "Country", T},
};

// The switch has no default label, so a compiler that warns about unhandled enumerators points
// here when a kind is added. Row 41, marked R, gets read_real_field this way.
FieldReader reader_of(FieldKind kind) {
  switch (kind) {
    case FieldKind::integer:
      return read_integer_field;
    case FieldKind::real:
      return read_real_field;
    case FieldKind::text:
      break;
  }
  // Text leaves the switch by break to arrive here, and so would a value outside the enumerators,
  // so the result is a valid function pointer in each case.
  return read_text_field;
}

}  // namespace

// Leading blanks and one sign are accepted, and the scan ends at the first character that is not a
// digit. " -5x" gives -5, an empty text gives 0, and a number too large for 64 bits stays at the
// limit of its sign.
FieldValue read_integer_field(std::string_view text) { return parse_int64_prefix(text); }

// The result holds a double even for a whole number: "12" is read as 12.0, so code that asks which
// alternative the value holds sees a real.
FieldValue read_real_field(std::string_view text) { return parse_double_prefix(text); }

// Copies the bytes, blanks included, so the value does not depend on the storage behind the view
// once this returns.
FieldValue read_text_field(std::string_view text) { return std::string(text); }

// Each call makes a separate table that the caller owns; lookups through field_info use the shared
// one instead. The lambda converts one row, so {9, "MarketID", I} becomes an entry with
// read_integer_field, the name as a std::string and the integer kind.
std::unique_ptr<FieldTable> build_field_table() {
  return wire_detail::build_table<FieldTable>(field_rows, [](const FieldRow& row) {
    return FieldInfo{reader_of(row.kind), row.name, row.kind};
  });
}

// The local static is built by the first caller, while other threads arriving meanwhile wait for
// it; after that the table is read without locking, which works because it is handed out as const.
// If the build throws, the next call tries again. The table is destroyed with the other statics,
// so references into it must not be used after that.
const FieldTable& field_table() {
  static const std::unique_ptr<FieldTable> table = build_field_table();
  return *table;
}

// The ids have gaps, for example 12 and 13 between Text and DomainType, so being within 9 to 253
// does not make an id known. A caller passing on an id it has received must be ready for the
// exception.
const FieldInfo& field_info(int field) {
  // No blank before the id: callers match this text as it is.
  return wire_detail::entry_or_throw(field_table(), field, "Cannot find info for field");
}

}  // namespace qv
