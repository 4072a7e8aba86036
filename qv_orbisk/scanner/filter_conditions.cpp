/*
 * Builds the tree of filter conditions that a scan can offer and the flat list that a scan starts
 * with. A numeric condition pairs an expression over market data fields with a scale, a precision
 * and a postfix, while choices and name searches have filter types of their own. The small helper
 * functions make a new filter on each call, so the two builders can use the same helpers without
 * sharing objects. The order of the push_back calls is part of the result, because children are
 * addressed by position.
 */
#include "qv_orbisk/scanner/filter_conditions.h"

#include <string>

namespace {

// Field ids of the market data used by the conditions.
enum Field : int {
  // The ids are data, not positions: they leave gaps (162 is followed by 164), so each value is
  // written out. The enum is unscoped so that an id converts to the plain int that F and
  // CStringFilter take.
  kInstStatus = 33,
  kInstShortName = 32,
  kInstType = 36,
  kTradePrice = 41,
  kPrevClosePrice = 47,
  kPremium = 53,
  kGearing = 54,
  kWarrantType = 56,
  kPercentageChange = 71,
  kCumulativeTradeValue = 80,
  kCumulativeTradeVolume = 81,
  kSessionHighPrice = 82,
  kSessionLowPrice = 83,
  kWeek52HighPrice = 84,
  kWeek52LowPrice = 85,
  kEps = 150,
  kPe = 151,
  kNav = 152,
  kDividend = 153,
  kPriceNav = 154,
  kDividendYield = 155,
  kMarketCap = 156,
  kIssuedShares = 157,
  kRevenueGrowth = 158,
  kNetEarningMargin = 159,
  kNetEarningGrowth = 160,
  kRoa = 161,
  kRoe = 162,
  kCurrentRatio = 164,
  kRevenuePerShare = 165,
  kRollingEps = 166,
  kRollingPe = 167,
  kCashValue = 168,
  kBeta75d = 169,
  kBeta500d = 170,
};

// Wraps a field id as a term, so that the overloaded operators on it build an expression for the
// scan instead of computing a number here.
qv::Term F(int field) { return qv::make_field_expr(field); }

// A typed bound is multiplied by `scale` to get the value that is compared with the expression:
// with scale 100 the text "2" means 200. `precision` is the number of decimals shown, so 2 at
// precision 3 reads "2.000". The description comes last here but second in the constructor; both
// it and the postfix are plain strings, so the compiler would not notice a swap.
FilterPtr Range(const char* name, qv::ExprPtr expr, double scale, int precision,
                const char* postfix, const char* description) {
  return std::make_shared<CRangeFilter>(name, description, std::move(expr), scale, precision,
                                        postfix);
}

// Preselects index 0, "Stock", the option added first. That makes the condition valid from the
// start, so it can be switched on without an edit; adding another option ahead of "Stock" would
// change the default.
FilterPtr InstrumentType() {
  auto filter = std::make_shared<CSelectionFilter>("Instrument Type",
                                                   "All counters with the specified type.");
  filter->AddSelection(F(kInstType) == qv::make_string_expr(kInstrumentTypeStock), "Stock");
  filter->AddSelection(F(kInstType) == qv::make_string_expr(kInstrumentTypeWarrant), "Warrant");
  filter->SetSelectIndex(0);
  return filter;
}

FilterPtr CorporateAction() {
  auto filter = std::make_shared<CSelectionFilter>(
      "Corporate Action",
      "Events that brings material change to a company and affects its stakeholders.");
  // Each option carries two patterns, and a counter matches when its status text fits either one.
  // Options may overlap: a status containing "XD" fits both "Ex Dividend [x]" and "Cum/Ex Dividend
  // (CD/XD)".
  const struct {
    const char* label;
    const char* a;
    const char* b;
  } options[] = {
      {"Ex Dividend [x]", "%[x]%", "%XD%"},           {"Cum Dividend [c]", "%[c]%", "%CD%"},
      {"Cum/Ex Dividend (CD/XD)", "%CD%", "%XD%"},    {"Cum/Ex Bonus (CB/XB)", "%CB%", "%XB%"},
      {"Cum/Ex Rights (CR/XR)", "%CR%", "%XR%"},      {"Cum/Ex Offer (CO/XO)", "%CO%", "%XO%"},
      {"Cum/Ex Entitlement (CE/XE)", "%CE%", "%XE%"}, {"Cum/Ex Interest (CI/XI)", "%CI%", "%XI%"},
      {"Cum/Ex All (CA/XA)", "%CA%", "%XA%"},
  };
  for (const auto& o : options)
    filter->AddSelection(qv::like(F(kInstStatus), qv::make_string_expr(o.a)) ||
                             qv::like(F(kInstStatus), qv::make_string_expr(o.b)),
                         o.label);
  return filter;
}

// Unlike InstrumentType, this leaves the choice open: no index is selected here.
FilterPtr WarrantType() {
  auto filter =
      std::make_shared<CSelectionFilter>("Warrant Type", "All warrants with the specified type.");
  filter->AddSelection(F(kWarrantType) == qv::make_string_expr(kWarrantTypeCall), "Call Warrant");
  filter->AddSelection(F(kWarrantType) == qv::make_string_expr(kWarrantTypePut), "Put Warrant");
  return filter;
}

// Returns the composite type rather than FilterPtr, because the builders still have to push
// children into it.
std::shared_ptr<CCompositeFilter> Group(const char* name) {
  return std::make_shared<CCompositeFilter>(name, "");
}

// This text and the ROE text below serve the catalogue only. The default filter passes its own,
// slightly different wording, which is why MarketCap and Roe take the description as a parameter.
const char* kMarketCapText =
    "Market value of a company calculated by multiplying 'Last Done Price' with 'Issued Shares'.";
const char* kRoeText =
    "Return on Equity. A measure of how well a company uses reinvested earnings to generate "
    "additional earnings, expressed as a percentage.";

FilterPtr LastDone() {
  return Range("Last Done Price", F(kTradePrice), 1.0, 3, "", "Last traded price.");
}
FilterPtr HistoricalPe() {
  return Range("Historical PE", F(kPe), 1.0, 2, "",
               "Ratio of 'Last Done Price' compared to 'Historical EPS'");
}
FilterPtr RollingPe() {
  return Range("Rolling PE", F(kRollingPe), 1.0, 2, "",
               "Ratio of 'Last Done Price' compared to 'Rolling EPS'");
}
FilterPtr PriceNav() {
  return Range("Price/NAV", F(kPriceNav), 1.0, 3, "",
               "Ratio of 'Last Done Price' compared to 'NAV'.");
}
// The field holds a fraction, so scale 0.01 turns typed percent into it: a bound of 5 is compared
// as 0.05. ROA and ROE also show "%" but use scale 1.0, so there a bound of 5 stays 5.
FilterPtr DividendYield() {
  return Range("Dividend Yield", F(kDividendYield), 0.01, 1, "%",
               "The ratio of 'Dividend' relative to 'Last Done Price'.");
}
// Bounds are typed in millions: 250 is compared as 250,000,000.
FilterPtr MarketCap(const char* text) {
  return Range("Market Cap (M)", F(kMarketCap), 1000000.0, 1, "M", text);
}
FilterPtr Roa() {
  return Range("ROA", F(kRoa), 1.0, 1, "%",
               "Return on Asset. A measure on how well a company uses its assets to produce "
               "earnings, expressed as a percentage.");
}
FilterPtr Roe(const char* text) { return Range("ROE", F(kRoe), 1.0, 1, "%", text); }
// Divides two fields, where PriceNav reads a ready-made ratio. A price of 1.20 with a cash value
// of 0.40 gives 3.000.
FilterPtr PriceCash() {
  return Range("Price/Cash Value", F(kTradePrice) / F(kCashValue), 1.0, 3, "",
               "Ratio of 'Last Done Price' compare to cash value per share. The cash value is "
               "based on latest results announcement and does not include bank loans or other "
               "borrowings.");
}

}  // namespace

// The result has 36 leaves: 12 in "Basic", 21 in "Financials" and 3 in "Warrant". Inserting a
// condition shifts the index of those after it, which breaks code that picks them by number.
std::shared_ptr<CCompositeFilter> BuildConditionCatalogue(int volume_scale) {
  auto root = Group("Category");

  auto basic = Group("Basic");
  basic->push_back(InstrumentType());
  // The name search is given the field id itself, not an expression built by F.
  basic->push_back(std::make_shared<CStringFilter>(
      "Instrument Name", "All counters contain the specified string.", kInstShortName));
  basic->push_back(LastDone());
  basic->push_back(
      Range("% Change", F(kPercentageChange), 1.0, 2, "%", "Percentage price change today."));
  // The day's span relative to the previous close. With a high of 1.10, a low of 1.00 and a
  // previous close of 1.00 the expression is 0.10, which scale 0.01 presents as 10.00 %.
  basic->push_back(Range("% Fluctuation",
                         (F(kSessionHighPrice) - F(kSessionLowPrice)) / F(kPrevClosePrice), 0.01, 2,
                         "%", "Percentage price fluctuation today."));
  // Spells out the unit next to the bound: scale 1 gives "Shares", scale 100 gives " (x 100)
  // Shares". The string is a named local so that the pointer from c_str() stays valid throughout
  // the Range call.
  const std::string volumePostfix =
      volume_scale == 1 ? "Shares" : " (x " + std::to_string(volume_scale) + ") Shares";
  basic->push_back(Range("Volume", F(kCumulativeTradeVolume), static_cast<double>(volume_scale), 0,
                         volumePostfix.c_str(), "Traded volume today."));
  // Counted in thousands without decimals, so a typed 1000 stands for a traded value of 1,000,000.
  basic->push_back(
      Range("Turnover", F(kCumulativeTradeValue), 1000.0, 0, "K", "Traded value today."));
  basic->push_back(Range("52 Weeks High", F(kWeek52HighPrice), 1.0, 3, "",
                         "Highest price reached within the last 52 weeks."));
  basic->push_back(Range("52 Weeks Low", F(kWeek52LowPrice), 1.0, 3, "",
                         "Lowest price reached within the last 52 weeks."));
  // A price of 4.50 against a high of 5.00 gives 0.900. This ratio approaches 1 from below, the
  // one for the low from above: 4.50 against a low of 3.00 gives 1.500.
  basic->push_back(Range("Price/52 Weeks High", F(kTradePrice) / F(kWeek52HighPrice), 1.0, 3, "",
                         "How near the current price is to the 52 weeks high. The closer the "
                         "ratio to 1, the nearer it is."));
  basic->push_back(Range("Price/52 Weeks Low", F(kTradePrice) / F(kWeek52LowPrice), 1.0, 3, "",
                         "How near the current price is to the 52 weeks low. The closer the "
                         "ratio to 1, the nearer it is."));
  basic->push_back(CorporateAction());
  root->push_back(basic);

  auto financials = Group("Financials");
  // Captures `financials` by reference, which is fine because the lambda is used only inside this
  // function. The filter is moved in, so no extra reference to it remains here.
  const auto add = [&](FilterPtr filter) { financials->push_back(std::move(filter)); };
  add(Range("Historical EPS", F(kEps), 1.0, 5, "",
            "Portion of a company's earnings for each outstanding share. Based on last full year "
            "results announcement."));
  add(Range("Rolling EPS", F(kRollingEps), 1.0, 5, "",
            "Portion of a company's earnings for each outstanding share. Based on last 4 "
            "consecutive quarters(or 2 halves) results announcement."));
  add(HistoricalPe());
  add(RollingPe());
  add(Range("NAV", F(kNav), 1.0, 3, "", "Net asset value for each outstanding share."));
  add(PriceNav());
  add(Range("Dividend", F(kDividend), 1.0, 6, "",
            "Distribution of a portion of a company's earnings for each outstanding share. Based "
            "on last full year results announcement and excludes special dividend"));
  add(DividendYield());
  add(Range("Issued Shares (M)", F(kIssuedShares), 1000000.0, 1, "M",
            "Number of authorized shares that is sold to and held by shareholders or public."));
  add(MarketCap(kMarketCapText));
  add(Range("Price/Revenue", F(kTradePrice) / F(kRevenuePerShare), 1.0, 3, "",
            "The ratio of 'Last Done Price' related to Revenue per share."));
  // The "%" is only a label at scale 1.0: a typed 10 is compared as 10, not as 0.10. The field
  // therefore has to deliver percentage points.
  add(Range("Revenue Growth", F(kRevenueGrowth), 1.0, 1, "%",
            "The growth(percentage increase/decrease) in Total Revenue from a year ago."));
  add(Range("Net Earnings Margin", F(kNetEarningMargin), 1.0, 1, "%",
            "The profitability of a company after taxes are paid."));
  add(Range("Net Earnings Growth", F(kNetEarningGrowth), 1.0, 1, "%",
            "The growth(percentage increase/decrease) in Net Earnings from a year ago."));
  add(Roa());
  add(Roe(kRoeText));
  add(Range("Current Ratio", F(kCurrentRatio), 1.0, 3, "",
            "A measure of a company's ability to meet short-term debt and other obligations. The "
            "higher the ratio, the more liquid the company is."));
  add(PriceCash());
  add(Range("Cash Value/NAV", F(kCashValue) / F(kNav), 1.0, 3, "",
            "Ratio of cash value per share compare to NAV (Net asset value)."));
  add(Range("Beta (75 days)", F(kBeta75d), 1.0, 3, "",
            "75 days beta compares the last 75 days of historical closing values of the stock "
            "with the STI"));
  add(Range("Beta (500 days)", F(kBeta500d), 1.0, 3, "",
            "500 days beta compares the last 500 days of historical closing values of the stock "
            "with the STI "));
  root->push_back(financials);

  auto warrant = Group("Warrant");
  warrant->push_back(WarrantType());
  warrant->push_back(Range("Premium", F(kPremium), 1.0, 3, "",
                           "It measures the extra cost incurred when buying a warrant and "
                           "exercising the warrant into share over direct share purchase."));
  warrant->push_back(Range("Gearing", F(kGearing), 1.0, 3, "",
                           "It measures how many times the underlying asset costs more than the "
                           "warrant you buy."));
  root->push_back(warrant);
  return root;
}

// The ten filters sit directly under the root, without the groups of the catalogue, so each one is
// a row of the condition list. "Instrument Type" has to stay first, since
// FilterListModel::DeleteRows never removes row 0.
std::shared_ptr<CCompositeFilter> BuildDefaultFilter() {
  auto root = Group("Category");
  // Elements of a braced list are const, so the loop variable is a copy of the pointer, and that
  // copy is what gets moved into the root.
  for (FilterPtr filter :
       {InstrumentType(), LastDone(), HistoricalPe(), RollingPe(), PriceNav(), DividendYield(),
        MarketCap("Market value of a company calculated by multiplying 'Last Done Price' by "
                  "'Issued Shares'."),
        Roa(),
        Roe("Return on Equity. A measure on how well a company uses reinvested earnings to "
            "generate additional earnings, expressed as a percentage."),
        PriceCash()})
    root->push_back(std::move(filter));
  return root;
}
