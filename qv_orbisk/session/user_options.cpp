/*
 * Keeps the user's preferences in step with a settings store through a single list of keys,
 * members and defaults. The constructor walks that list with SetDefault, while loading and saving
 * walk it with Exchange, whose direction comes from the PropExchange it wraps. The other functions
 * derive the index code, the index name and the layout folder from the current values.
 */
#include "qv_orbisk/session/user_options.h"

#include <limits>

#include "kit/prop_exchange.h"
#include "qv_orbisk/common/data_folders.h"

// The type of the third argument picks the overload of op: true or false selects the on/off
// handling of an int member, a plain number the numeric one. A new option needs a line here, or it
// gets neither a default nor a stored value.
template <class Op>
void OptionManagerImpl::ForEachOption(Op&& op) {
  op("CompareModeAsFIFO", compare_mode_as_fifo_, true);
  op("PorfolioBarAlgo", porfolio_bar_algo_, 0);
  op("InsertAsLastEntry", insert_as_last_entry_, true);
  op("ShowTSSeparately", show_ts_separately_, true);
  op("CommissionInUnrealizePL", commission_in_unrealize_pl_, true);
  op("ShowSuperTooltip", show_super_tooltip_, true);
  op("DefaultMarketDepthLevels", default_market_depth_levels_, 20u);
  op("EnableAppDataFolder", enable_app_data_folder_, true);
  op("ChartStudiesOption", chart_studies_option_, 0);
  // Without the cast SetDefault's template could not deduce a single type, and its bool overload
  // would take the enumerator and set 1 instead of 3.
  op("MktSummaryIndexOption", mkt_summary_index_option_, static_cast<int>(kIndexNotChosen));
  op("EnableTSSummaryBar", enable_ts_summary_bar_, true);
  op("EnableTSStatisticBar", enable_ts_statistic_bar_, false);
  op("EnableTSBkgndCol", enable_ts_bkgnd_col_, true);
  op("MergePreTradeTiming", merge_pre_trade_timing_, false);
  op("EnableIndexDynamicChart", enable_index_dynamic_chart_, false);
  op("EnableMarriedDealDynamicChart", enable_married_deal_dynamic_chart_, false);
  op("EnableMarketDepthSummaryBar", enable_md_summary_bar_, false);
  op("EnableMarketDepthStatisticBar", enable_md_statistic_bar_, false);
  op("EnableMarketDepthTradeStatisticBar", enable_md_trade_statistic_bar_, false);
  op("EnableMarketDepthQueueMovement", enable_md_queue_movement_, true);
  op("EnableMarktDepthCompactMode", enable_md_compact_mode_, false);
  op("EnableMarktDepthBkgndCol", enable_md_bkgnd_col_, true);
  op("EnableTemplateSync", enable_template_sync_, true);
  op("ShowAllQuotemovement", show_all_quotemovement_, false);
  op("SignificantValue", significant_value_, 500.0);
  op("SignificantVolume", significant_volume_, 1000.0);
  op("SignificantPrice", significant_price_, 0.0);
  op("SignificantMaxPrice", significant_max_price_, 0.0);
  op("EnableChartPromptTimer", enable_chart_prompt_timer_, true);
  op("ChartPromptTimer", chart_prompt_timer_, 15);
  op("EnableResetChartView", enable_reset_chart_view_, false);
  op("EnableIndicatorHighlight", enable_indicator_highlight_, true);
  op("EnableSyncCrosshair", enable_sync_crosshair_, false);
  op("EnableDelPortfolioConfirm", enable_del_portfolio_confirm_, true);
  op("DefaultColourOfDrawingTools", default_colour_of_drawing_tools_, 0xFFFFFFu);
}

namespace {

// An int member with a bool default takes the first overload; the template serves members whose
// type equals that of their default.
struct SetDefault {
  void operator()(const char*, int& v, bool def) const { v = def ? 1 : 0; }
  template <class T>
  void operator()(const char*, T& v, T def) const {
    v = def;
  }
};

struct Exchange {
  kit::PropExchange& px;

  // Booleans travel as integers, so that a stored value other than 0 and 1
  // reads back as it is (and counts as off) instead of as the default.
  void operator()(const char* key, int& v, bool def) const { px.Exchange(key, v, def ? 1 : 0); }
  void operator()(const char* key, int& v, int def) const { px.Exchange(key, v, def); }
  void operator()(const char* key, double& v, double def) const { px.Exchange(key, v, def); }
  // Unsigned 32-bit values; a stored number outside that range is as good as none.
  void operator()(const char* key, unsigned& v, unsigned def) const {
    // Starts from the current value so that saving has something to write; the wider type lets a
    // loaded number be checked before it is narrowed.
    long long raw = v;
    px.Exchange(key, raw, static_cast<long long>(def));
    if (!px.IsLoading()) return;
    // Both -1 and 4294967296, one above the largest unsigned value, give the default.
    v = raw < 0 || raw > std::numeric_limits<unsigned>::max() ? def : static_cast<unsigned>(raw);
  }
};

}  // namespace

// The option members have no initializers of their own, so this pass gives them their first
// values.
OptionManagerImpl::OptionManagerImpl() { ForEachOption(SetDefault{}); }

OptionManagerImpl& OptionManagerImpl::instance() {
  static OptionManagerImpl options;
  return options;
}

void OptionManagerImpl::DoPropExchange(kit::PropExchange& px) { ForEachOption(Exchange{px}); }

void OptionManagerImpl::Load(kit::PropExchange& px) {
  try {
    // Options are read in list order, so an exception leaves the later ones as they were before
    // the call, which in a new object means their defaults.
    DoPropExchange(px);
  } catch (...) {
    // A settings file that cannot be read leaves the defaults of what was not
    // read: the program starts with them.
  }
}

void OptionManagerImpl::Save(kit::PropExchange& px) { DoPropExchange(px); }

void OptionManagerImpl::SetMktSummaryIndexOption(int v) {
  mkt_summary_index_option_ = v;
  // Listeners are told after the value is stored, so one that asks for the index code gets the new
  // one.
  for_each([](CMarketIndexListener* l) { l->on_market_index_changed(); });
}

std::string OptionManagerImpl::GetIndexCode() const {
  // The default branch covers STI, "not chosen" and numbers outside the enum, which loading does
  // not reject; GetIndexName must keep the same cases.
  switch (mkt_summary_index_option_) {
    case kIndexKLCI:
      return "0200I.MY";
    case kIndexJCI:
      return "COMPOSITE.JK";
    default:
      return "STI.SI";
  }
}

std::string OptionManagerImpl::GetIndexName() const {
  switch (mkt_summary_index_option_) {
    case kIndexKLCI:
      return "KLCI";
    case kIndexJCI:
      return "JCI";
    default:
      return "STI";
  }
}

// The option is read on each call, so before the settings are loaded its default, on, decides.
std::string get_layout_folder() {
  return OptionManagerImpl::instance().IsEnableAppDataFolder() ? get_user_state_folder()
                                                               : get_common_data_folder();
}
