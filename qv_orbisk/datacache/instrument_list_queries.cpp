/*
 * Turns a list name, or a scanner key, into one query that returns only instrument codes (field
 * 30). Each public function takes the market from the name's suffix, compares the start of the
 * name with a table of known lists and joins the matching condition, order and row limit. Names
 * that match nothing end differently: the market lists give a query without nodes, while index
 * groups, corporate actions and fundamental screens fall back to a broader list. The conditions
 * are built from shared constant field terms, and sorting and limiting are left to the receiver of
 * the query.
 */
#include "qv_orbisk/datacache/instrument_list_queries.h"
#include "qv_orbisk/datacache/wire_fields.h"

#include <string>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/session/user_privileges.h"

namespace data_module {

namespace {

using qv::ExprPtr;
using qv::Term;

// The fields the lists rank and filter on.
Term field(int id) { return qv::make_field_expr(id); }
// The instrument type splits the lists: "I" is left out of the counters and makes up the index
// groups, "S" selects stocks and "W" warrants, while the futures and forex lists look for "F",
// "Q", "QX" and "X".
const Term kInstType = field(36);
// Serves three purposes: the first-character lists match its beginning, the Shariah lists look for
// a mark inside it, and the alphabetical lists sort by it.
const Term kShortName = field(32);
// Searched for the two-letter marks of corporate actions, which may stand anywhere in the text.
const Term kStatus = field(33);
// The single futures and option groups and two of the index groups are told apart by this field,
// not by the instrument type.
const Term kFamily = field(39);
const Term kTradePrice = field(41);
// Only tested for being non-zero: the gainer and loser lists rank by the ready-made change fields
// and do not compute the change from this price.
const Term kPrevClose = field(47);
const Term kChange = field(70);
const Term kPercentChange = field(71);
const Term kTurnover = field(80);
const Term kVolume = field(81);
const Term kSessionHigh = field(82);
const Term kSessionLow = field(83);
const Term kWeek52High = field(84);
const Term kWeek52Low = field(85);
// Together with the low of the session it defines a gap up; the previous low below does the same
// with the session's high for a gap down.
const Term kPrevHigh = field(88);
const Term kPrevLow = field(89);
const Term kClassification = field(115);
const Term kEps = field(150);
const Term kPe = field(151);
const Term kPriceToNav = field(154);
const Term kDividendYield = field(155);
const Term kMarketCap = field(156);
const Term kRollingEps = field(166);
const Term kRollingPe = field(167);

// An integer zero. It serves both as the "no value" mark in conditions and as the left side of a
// subtraction that reverses an order.
Term zero() { return qv::make_long_expr(0); }
Term text(const std::string& value) { return qv::make_string_expr(value); }
// The pattern is passed on as it is, so the caller decides where a % stands: "A%" for a beginning,
// "%XD%" for any position, no % for the bare value.
Term matches(const Term& f, const std::string& pattern) { return qv::like(f, text(pattern)); }

// Case counts. A name shorter than the list's name does not match, because compare then sees a
// shorter piece of text.
bool begins_with(const std::string& name, const std::string& list) {
  return name.compare(0, list.size(), list) == 0;
}

// "_TOP_A_STOCKS.MY" gives MY. The rest of the name has no influence on the market.
qv::Market market_of(const std::string& name) { return qv::market_of_instrument(name); }

// A select of the codes on the domain.
qv::Query select_codes(const std::string& name, int domain, const ExprPtr& where) {
  // A one-time request, in contrast to subscribe_codes below, which has the same shape but asks
  // for a subscription. Both start from a new query, so a caller that assigns the result to an
  // existing query loses what was set there before.
  qv::Query query(market_of(name));
  query.select({qv::FieldID(30)}).domain(domain).where(where);
  return query;
}

qv::Query subscribe_codes(const std::string& name, int domain, const ExprPtr& where) {
  qv::Query query(market_of(name));
  query.subscribe({qv::FieldID(30)}).domain(domain).where(where);
  return query;
}

// ---- top lists ------------------------------------------------------------

struct Universe {
  // The middle of a top list name, for example "STOCKS" in "_TOP_A_STOCKS".
  const char* name;
  // The type condition that each measure of this universe is combined with.
  Term condition;
  // Adds the search for "[S]" in the short name on top of the type condition, which is the same as
  // that of the stocks.
  bool shariah;
  bool cheapest;  // whether it has a cheapest list
};

struct Measure {
  // Stands between "_TOP_" and the universe, with an underscore on each side.
  const char* name;
  // The gap measures need domain 4; the others are asked on domain 0.
  int domain;
};

// The order of the entries does not matter: the underscore after the measure keeps "_TOP_G_" from
// matching a name that begins with "_TOP_GAPUP_".
const Measure kMeasures[] = {{"A", 0},     {"V", 0},       {"G", 0},      {"L", 0},
                             {"GAPUP", 4}, {"GAPDOWN", 4}, {"PG", 0},     {"PL", 0},
                             {"PGAPUP", 4}, {"PGAPDOWN", 4}, {"CHEP", 0}};

// Leaves out instruments for which the ranking value would mean nothing. The grouping of the terms
// decides how the ANDs are nested in the document, so regrouping changes the text of the statement
// even where the logic stays the same.
Term measure_condition(const std::string& measure, const Term& u) {
  // Ranking by volume or turnover needs no guard: an instrument without trades simply ends up
  // last.
  if (measure == "A" || measure == "V") return u;
  if (measure == "G" || measure == "L" || measure == "PG" || measure == "PL") {
    // A change counts only with a previous close, a trade price and some volume; otherwise an
    // untraded instrument could appear among the gainers or losers.
    return ((kPrevClose != zero() && kTradePrice != zero()) && u) && kVolume != zero();
  }
  if (measure == "GAPUP" || measure == "PGAPUP") {
    // A gap up means that the whole session stayed above the previous high, such as a low of 11
    // against a previous high of 10. Both values must be non-zero, which also protects the
    // division in the PGAPUP order.
    return (((kPrevHigh != zero() && kSessionLow != zero()) && kSessionLow > kPrevHigh) &&
            kTradePrice != zero()) &&
           u;
  }
  if (measure == "GAPDOWN" || measure == "PGAPDOWN") {
    // The mirror case: a session high of 9 against a previous low of 10. Without the check of the
    // session high, a missing value of 0 would look like a very large gap down.
    return (((kPrevLow != zero() && kSessionHigh != zero()) && kSessionHigh < kPrevLow) &&
            kTradePrice != zero()) &&
           u;
  }
  // Without the price check, instruments with a price of 0 would lead the cheapest list.
  return kTradePrice != zero() && u;  // CHEP
}

// Each key ascending: 0 minus a field puts the largest first. The gap lists
// rank by the size of the gap, the largest first.
std::vector<ExprPtr> measure_order(const std::string& measure) {
  // The second key for all measures except A and V: instruments with equal values are ranked by
  // volume. Volumes of 900 and 500 become -900 and -500, and the ascending order puts 900 first.
  const ExprPtr most_traded = zero() - kVolume;
  if (measure == "A") return {most_traded};
  if (measure == "V") return {zero() - kTurnover};
  if (measure == "G") return {zero() - kChange, most_traded};
  // Subtracting zero leaves the value as it is, so the largest fall comes first: -0.50 stands
  // before -0.10.
  if (measure == "L") return {kChange - zero(), most_traded};
  if (measure == "PG") return {zero() - kPercentChange, most_traded};
  if (measure == "PL") return {kPercentChange - zero(), most_traded};
  // With a previous high of 10, a session low of 12 gives -2 and one of 11 gives -1, so the wider
  // gap comes first.
  if (measure == "GAPUP") return {kPrevHigh - kSessionLow, most_traded};
  // The same gap relative to the price: (10 - 12) / 10 = -0.2. The condition has already ruled out
  // a previous high of 0.
  if (measure == "PGAPUP") return {(kPrevHigh - kSessionLow) / kPrevHigh, most_traded};
  // The operands are swapped for a gap down so that the result is negative again: 8 - 10 = -2.
  if (measure == "GAPDOWN") return {kSessionHigh - kPrevLow, most_traded};
  if (measure == "PGAPDOWN") return {(kSessionHigh - kPrevLow) / kPrevLow, most_traded};
  return {kTradePrice - zero(), most_traded};  // CHEP
}

// The top list the name begins with, when there is one.
bool top_list(const std::string& name, qv::Query& query) {
  // "COUNTERS" is everything but indices and has no cheapest list, so "_TOP_CHEP_COUNTERS" stays
  // unknown.
  const Universe universes[] = {{"COUNTERS", kInstType != text("I"), false, false},
                                {"STOCKS", kInstType == text("S"), false, true},
                                {"SHARIAH", kInstType == text("S"), true, true},
                                {"WARRANTS", kInstType == text("W"), false, true}};
  // Tries 4 universes with 11 measures, less the one excluded pair, which makes 43 names. No two
  // of them can match the same name, so the first hit is the only one.
  for (const Universe& universe : universes) {
    for (const Measure& measure : kMeasures) {
      const std::string m = measure.name;
      if (m == "CHEP" && !universe.cheapest) continue;
      if (!begins_with(name, "_TOP_" + m + "_" + universe.name)) continue;
      Term where = measure_condition(m, universe.condition);
      // Joined last, after the conditions of the measure, and so it stands as the outermost AND.
      if (universe.shariah) where = where && matches(kShortName, "%[S]%");
      // The market was set by the caller and is kept. When no name matches, this is not reached
      // and the query stays without nodes, so the caller can go on using it.
      query.subscribe({qv::FieldID(30)})
          .domain(measure.domain)
          .where(where)
          .order_by(measure_order(m))
          .limit(UserPrivileges::GetMaxGroupQueryRows());
      return true;
    }
  }
  return false;
}

// ---- the other market lists ---------------------------------------------------

Term any_like(const Term& f, const std::vector<std::string>& patterns) {
  // Needs at least one pattern, because the chain starts from the first. Three patterns nest to
  // the left: ((FMG3 or FMG5) or FMGA).
  Term chain = matches(f, patterns.front());
  for (std::size_t i = 1; i < patterns.size(); ++i) chain = chain || matches(f, patterns[i]);
  return chain;
}

// A list whose condition does not depend on anything but its name.
struct FixedList {
  const char* name;
  // True for the lists of instruments traded today, whose members change as the volume changes;
  // the others are plain selects.
  bool subscribe;
  Term where;
};

// The table is built anew on each call. None of the names is the beginning of another, so the
// order of the rows has no effect.
std::vector<FixedList> fixed_lists() {
  const Term futures = any_like(kInstType, {"F", "Q"});
  // Options are recognised by their families, while futures and forex are recognised by the
  // instrument type.
  const Term options = any_like(kFamily, {"OKLI", "OCPO", "OPOL"});
  const Term forex = any_like(kInstType, {"QX", "X"});
  // Comes first in the AND of the lists that use it.
  const Term traded = kVolume > zero();
  return {
      {"_ALL_FUTURES", false, futures},
      {"_TODAY_TRADED_FUTURES", true, traded && futures},
      {"_FGLD_FUTURE_GROUP", false, matches(kFamily, "FGLD")},
      {"_FKLI_FUTURE_GROUP", false, matches(kFamily, "FKLI")},
      {"_FCPO_FUTURE_GROUP", false, matches(kFamily, "FCPO")},
      {"_FUPO_FUTURE_GROUP", false, matches(kFamily, "FUPO")},
      {"_FM70_FUTURE_GROUP", false, matches(kFamily, "FM70")},
      {"_FPOL_FUTURE_GROUP", false, matches(kFamily, "FPOL")},
      {"_FEPO_FUTURE_GROUP", false, matches(kFamily, "FEPO")},
      {"_FMG_FUTURE_GROUP", false, any_like(kFamily, {"FMG3", "FMG5", "FMGA"})},
      {"_ALL_OPTIONS", false, options},
      {"_TODAY_TRADED_OPTIONS", true, traded && options},
      {"_OKLI_OPTION_GROUP", false, matches(kFamily, "OKLI")},
      {"_OCPO_OPTION_GROUP", false, matches(kFamily, "OCPO")},
      {"_OPOL_OPTION_GROUP", false, matches(kFamily, "OPOL")},
      {"_ALL_FOREX", false, forex},
      {"_TODAY_TRADED_FOREX", true, traded && forex},
      {"_MFCM_OPTION_FOREX", false, matches(kFamily, "MFCM")},
      {"_MFUM_OPTION_GROUP", false, matches(kFamily, "MFUM")},
  };
}

}  // namespace

// Tries the kinds of list one after another: the S&P 500 members, the top lists, the digit list,
// the fixed lists and the initial letters. What fits none of them comes back with its market but
// without nodes.
qv::Query make_top_list_query(const InstrumentQuerySubscription& key) {
  const std::string& name = key.name;
  // The one name that must match as a whole: "S&P500_STOCKS.MY" is not accepted. It carries no
  // suffix, so the market is set to all markets here instead of being read from the name.
  if (name == "S&P500_STOCKS") {
    qv::Query query(qv::ALL_MARKETS);
    query.subscribe({qv::FieldID(30)})
        .domain(domain::StockList)
        .where(kClassification == text("SP500"));
    return query;
  }
  // Has only its market so far. top_list fills it in place, whereas the later branches replace it
  // with the result of select_codes.
  qv::Query query(market_of(name));
  if (top_list(name, query)) return query;

  if (begins_with(name, "_09_COUNTERS")) {
    std::vector<std::string> digits;
    // Builds "0%" to "9%", one pattern for each digit a short name can begin with.
    for (char digit = '0'; digit <= '9'; ++digit) digits.push_back(std::string(1, digit) + "%");
    // The OR over the digits is finished before the index exclusion is joined, so the exclusion
    // applies to all ten patterns.
    query = select_codes(name, domain::Instrument,
                         any_like(kShortName, digits) && kInstType != text("I"));
    // Has to follow the assignment, which would otherwise discard the order.
    query.order_by({kShortName});
    return query;
  }
  for (const FixedList& list : fixed_lists()) {
    if (!begins_with(name, list.name)) continue;
    return list.subscribe ? subscribe_codes(name, domain::InstrumentDetails, list.where)
                          : select_codes(name, domain::InstrumentDetails, list.where);
  }
  // Tries "_A_COUNTERS" to "_Z_COUNTERS", capital letters only.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string initial(1, letter);
    if (!begins_with(name, "_" + initial + "_COUNTERS")) continue;
    query = select_codes(name, domain::Instrument,
                         matches(kShortName, initial + "%") && kInstType != text("I"));
    query.order_by({kShortName});
    return query;
  }
  return query;
}

// The market decides first, then the name: SI and WLD have several groups each, and for any other
// market the rest of the name is not looked at.
qv::Query make_index_group_query(const std::string& name) {
  const qv::Market market = market_of(name);
  const Term index = kInstType == text("I");
  qv::Query query(market);
  if (market == qv::SI) {
    // Starts from all indices and narrows only for the two known families, so "_INDICES.SI" gives
    // the complete list.
    Term where = index;
    if (begins_with(name, "_FTSE_INDICES")) {
      where = index && matches(kFamily, "FTSE");
    } else if (begins_with(name, "_SGX_INDICES")) {
      where = index && matches(kFamily, "ICE_SGX");
    }
    // Uses domain 4, as the other lists that filter on the family field do.
    query = select_codes(name, domain::InstrumentDetails, where);
  } else if (market == qv::WLD) {
    // A WLD name that is neither currencies nor commodities is treated as a request for indices.
    const char* type = begins_with(name, "_CURRENCIES")    ? "X"
                       : begins_with(name, "_COMMODITIES") ? "F"
                                                           : "I";
    query = select_codes(name, domain::Instrument, matches(kInstType, type));
  } else {
    query = select_codes(name, domain::Instrument, index);
  }
  // Shared by the three branches. It must stay after them because each branch assigns a new query.
  query.order_by({kShortName});
  return query;
}

// Finds instruments whose status text carries one of two marks of the requested action.
qv::Query make_remark_query(const std::string& name) {
  struct Remark {
    const char* name;
    // The two patterns are alternatives: either mark is enough. For "_REM_ExDividend" a status
    // containing CD or XD qualifies.
    const char* cum;
    const char* ex;
  };
  // Holds only text pointers, so it is created once and kept, unlike the tables with terms.
  static const Remark remarks[] = {
      {"_REM_ExDividend", "%CD%", "%XD%"},    {"_REM_ExBonus", "%CB%", "%XB%"},
      {"_REM_ExRights", "%CR%", "%XR%"},      {"_REM_ExOffer", "%CO%", "%XO%"},
      {"_REM_ExEntitlement", "%CE%", "%XE%"}, {"_REM_ExInterest", "%CI%", "%XI%"},
      {"_REM_ExAll", "%CA%", "%XA%"}};
  const Term not_index = kInstType != text("I");
  for (const Remark& remark : remarks) {
    if (!begins_with(name, remark.name)) continue;
    // The OR is in brackets of its own, so indices are left out for both marks.
    return select_codes(name, domain::Instrument,
                        not_index && (matches(kStatus, remark.cum) || matches(kStatus, remark.ex)));
  }
  // A name without a known action gives all instruments except indices, not an empty query.
  return select_codes(name, domain::Instrument, not_index);
}

// Ranks stocks by one figure or ratio. A screen consists of extra conditions and a single
// ascending key, and the row limit cuts off everything after the best 100.
qv::Query make_fundamental_query(const std::string& name) {
  struct Screen {
    const char* name;
    // May be empty, in which case only the stock condition remains.
    std::vector<Term> terms;
    Term order;
  };
  // The match depends on upper and lower case: "_FA_LowestPE" is kept apart from
  // "_FA_LowestPerEPS2EPS" only by its capital E. Denominators are required to be positive, and
  // "_FA_LowestPrice52WksLow" also needs a price, since 0 divided by the low would come first. For
  // "_FA_HighestPerEPS2EPS" an EPS of 10 with a rolling EPS of 15 gives (10 - 15) / 10 = -0.5 and
  // one of 12 gives -0.2, so the stronger rise leads.
  const std::vector<Screen> screens = {
      {"_FA_LowestPE", {kPe > zero()}, kPe},
      {"_FA_HighestDividend", {}, zero() - kDividendYield},
      {"_FA_LowestPriceNAV", {kPriceToNav > zero()}, kPriceToNav},
      {"_FA_SmallestMarketCap", {kMarketCap > zero()}, kMarketCap},
      {"_FA_HighestPrice52WksHigh", {kWeek52High > zero()}, zero() - (kTradePrice / kWeek52High)},
      {"_FA_LowestPrice52WksLow",
       {kWeek52Low > zero(), kTradePrice > zero()},
       kTradePrice / kWeek52Low},
      {"_FA_HighestDiscount2YearHigh",
       {kWeek52High > zero(), kTradePrice > zero()},
       (kTradePrice - kWeek52High) / kWeek52High},
      {"_FA_HighestPerEPS2EPS", {kEps > zero()}, (kEps - kRollingEps) / kEps},
      {"_FA_LowestPerEPS2EPS", {kEps > zero()}, (kRollingEps - kEps) / kEps},
      {"_FA_HighestAbsEPS2EPS", {}, kEps - kRollingEps},
      {"_FA_LowestAbsEPS2EPS", {}, kRollingEps - kEps},
      {"_FA_LowestRollingPE", {kRollingPe > zero()}, kRollingPe},
      {"_FA_HighestRollingPE", {kRollingPe > zero()}, zero() - kRollingPe},
  };
  constexpr int kScreenRows = 100;
  const Term stocks = kInstType == text("S");
  for (const Screen& screen : screens) {
    if (!begins_with(name, screen.name)) continue;
    Term where = stocks;
    // Joined one by one to the stock condition, so it is the innermost part of the nested ANDs.
    for (const Term& term : screen.terms) where = where && term;
    qv::Query query = select_codes(name, domain::InstrumentDetails, where);
    query.order_by({screen.order}).limit(kScreenRows);
    return query;
  }
  // An unknown screen gives 100 stocks without a defined order, because there is no key to rank
  // by.
  qv::Query query = select_codes(name, domain::InstrumentDetails, stocks);
  query.limit(kScreenRows);
  return query;
}

// The condition comes from the key, not from a table; the name is used for its market only.
qv::Query make_inst_details_query(const InstrumentQuerySubscription& key) {
  qv::Query query(market_of(key.name));
  // Returns before the limit is looked at, so a key without a condition gives the empty query
  // whatever its limit is.
  if (!key.expression) return query;
  // The caller's condition is kept whole as the first side of the AND. The price term removes
  // instruments without a trade price even when the condition does not mention the price.
  query.select({qv::FieldID(30)})
      .domain(domain::InstrumentDetails)
      .where(Term(key.expression) && kTradePrice > qv::make_double_expr(0.0));
  // An order is optional: without one the statement has no OrderBy part.
  if (!key.order.empty()) query.order_by(key.order);
  query.limit(key.limit);
  return query;
}

}  // namespace data_module
