/*
 * Turns the scanner's settings into parts of a query, paces repeated scans and moves the condition
 * tree in and out of saved properties. BuildSortList looks its field up in the table SortChoices
 * returns, so a choice's position in that table is its sort index. ExchangeFilterSetting either
 * stores the caller's tree or replaces it, with BuildDefaultFilter as the fallback when a load
 * yields no condition.
 */
#include "qv_orbisk/scanner/scan_request.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <exception>

#include "kit/prop_exchange.h"
#include "qv_orbisk/scanner/filter_conditions.h"

namespace {

const log4cplus::Logger& Logger() {
  static const log4cplus::Logger logger = log4cplus::Logger::getInstance("orbisk.scanner");
  return logger;
}

}  // namespace

const std::vector<SortChoice>& SortChoices() {
  static const std::vector<SortChoice> choices = {
      {"----------", kNoSortField}, {"Last Done Price", 41}, {"% Change", 71},
      {"Volume", 81},               {"Turnover", 80},        {"Historical PE", 151},
      {"Rolling PE", 167},          {"ROA", 161},            {"ROE", 162},
      {"Market Cap", 156},          {"Price/NAV", 154},      {"Dividend Yield", 155},
  };
  return choices;
}

std::vector<qv::ExprPtr> BuildSortList(int sort_index, bool descending) {
  const auto& choices = SortChoices();
  // The bounds are tested while the index is still signed, so -1 cannot become a huge unsigned
  // position in the cast below.
  if (sort_index < 1 || sort_index >= static_cast<int>(choices.size())) return {};
  const int field = choices[static_cast<std::size_t>(sort_index)].field;
  // The list carries no direction of its own, so the key is negated: values 5 and 2 become -5 and
  // -2, and the ascending order puts 5 first.
  if (descending) return {qv::make_long_expr(0) - qv::make_field_expr(field)};
  return {qv::make_field_expr(field)};
}

int ClampScanRows(int rows) { return std::clamp(rows, kMinScanRows, kMaxScanRows); }

bool ScanCountdown::Tick() {
  if (left_ <= 0) return true;
  // After Start the ticks leave 4, 3, 2, 1 and 0, and the fifth returns true.
  return --left_ == 0;
}

std::string ScanCountdown::Caption() const {
  if (left_ == 0) return "Scan Now!";
  return "Scan Now! (" + std::to_string(left_) + ")";
}

void ExchangeFilterSetting(kit::PropExchange& px, std::shared_ptr<CCompositeFilter>& tree) {
  if (px.IsStoring()) {
    if (tree) tree->DoPropExchange(px);
    return;
  }
  // Loading fills a fresh tree, so an exception halfway leaves no partly read conditions in the
  // caller's tree.
  auto loaded = std::make_shared<CCompositeFilter>();
  std::size_t saved = 0;
  try {
    // The number of saved entries is taken before the load, to be compared with what the composite
    // managed to read.
    saved = px.GetEnumerator("Filter").Begin();
    loaded->DoPropExchange(px);
  } catch (const std::exception& error) {
    LOG4CPLUS_WARN(Logger(), "The scanner's saved conditions cannot be read ("
                                 << error.what() << "); the default conditions stand in.");
    tree = BuildDefaultFilter();
    return;
  }
  // The composite leaves out what it cannot read; say so once for the lot.
  if (loaded->size() < saved)
    LOG4CPLUS_WARN(Logger(), "The scanner's saved conditions are damaged: "
                                 << saved - loaded->size() << " of " << saved
                                 << " could not be read"
                                 << (loaded->empty() ? "; the default conditions stand in." : "."));
  tree = loaded->empty() ? BuildDefaultFilter() : std::move(loaded);
}
