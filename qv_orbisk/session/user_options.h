#pragma once

#include <cstdint>
#include <string>

#include "qv_orbisk/common/link_object_container.h"

namespace kit {
class PropExchange;
}

// Told when the market index of the summary bar changes.
class CMarketIndexListener : public LinkableObject<0> {
 public:
  virtual void on_market_index_changed() = 0;
  virtual ~CMarketIndexListener() = default;
};

// The user's general preferences, kept in the settings section "UserOptions":
// loaded at start-up, edited by the options pages, saved at exit.
//
// Boolean options count as on only when their value is exactly 1: a stored 2
// is off, and a setter keeps the low byte of its argument.
class OptionManagerImpl : public SubjectSourceImpl<CMarketIndexListener> {
 public:
  // The section the options live in.
  static constexpr const char* kSection = "UserOptions";

  // Index choices of the market summary bar.
  enum MktSummaryIndex : int { kIndexSTI = 0, kIndexKLCI = 1, kIndexJCI = 2, kIndexNotChosen = 3 };

  OptionManagerImpl();
  static OptionManagerImpl& instance();

  // Reads every option (a missing or unusable value takes its default); an
  // error while reading leaves the defaults of what was not read.
  void Load(kit::PropExchange& px);
  // Writes every option; errors pass to the caller.
  void Save(kit::PropExchange& px);
  // Both directions, as px says.
  void DoPropExchange(kit::PropExchange& px);

  bool IsCompareModeAsFIFO() const { return on(compare_mode_as_fifo_); }
  void SetCompareModeAsFIFO(int v) { compare_mode_as_fifo_ = low_byte(v); }
  int GetPorfolioBarAlgo() const { return porfolio_bar_algo_; }
  void SetPorfolioBarAlgo(int v) { porfolio_bar_algo_ = v; }
  bool IsInsertAsLastEntry() const { return on(insert_as_last_entry_); }
  void SetInsertAsLastEntry(int v) { insert_as_last_entry_ = low_byte(v); }
  bool IsShowTSSeparately() const { return on(show_ts_separately_); }
  void SetShowTSSeparately(int v) { show_ts_separately_ = low_byte(v); }
  bool IsCommissionInUnrealizePL() const { return on(commission_in_unrealize_pl_); }
  void SetCommissionInUnrealizePL(int v) { commission_in_unrealize_pl_ = low_byte(v); }
  bool IsShowSuperTooltip() const { return on(show_super_tooltip_); }
  unsigned GetDefaultMarketDepthLevels() const { return default_market_depth_levels_; }
  // At most 20 levels are kept; larger values become 20.
  void SetDefaultMarketDepthLevels(unsigned v) { default_market_depth_levels_ = v > 20 ? 20 : v; }
  bool IsEnableAppDataFolder() const { return on(enable_app_data_folder_); }
  void SetEnableAppDataFolder(int v) { enable_app_data_folder_ = low_byte(v); }
  int GetChartStudiesOption() const { return chart_studies_option_; }
  void SetChartStudiesOption(int v) { chart_studies_option_ = v; }
  int GetMktSummaryIndexOption() const { return mkt_summary_index_option_; }
  // Stores the choice and tells every index listener, also when it is unchanged.
  void SetMktSummaryIndexOption(int v);
  bool IsEnableTSSummaryBar() const { return on(enable_ts_summary_bar_); }
  void SetEnableTSSummaryBar(int v) { enable_ts_summary_bar_ = low_byte(v); }
  bool IsEnableTSStatisticBar() const { return on(enable_ts_statistic_bar_); }
  void SetEnableTSStatisticBar(int v) { enable_ts_statistic_bar_ = low_byte(v); }
  bool IsEnableTSBkgndCol() const { return on(enable_ts_bkgnd_col_); }
  void SetEnableTSBkgndCol(int v) { enable_ts_bkgnd_col_ = low_byte(v); }
  bool IsMergePreTradeTiming() const { return on(merge_pre_trade_timing_); }
  void SetMergePreTradeTiming(int v) { merge_pre_trade_timing_ = low_byte(v); }
  // "EnableIndexDynamicChart" is stored and edited, but the index chart
  // button asks IsAlwaysTrue().
  void SetEnableIndexDynamicChart(int v) { enable_index_dynamic_chart_ = low_byte(v); }
  bool IsAlwaysTrue() const { return true; }
  bool IsEnableMarriedDealDynamicChart() const { return on(enable_married_deal_dynamic_chart_); }
  void SetEnableMarriedDealDynamicChart(int v) { enable_married_deal_dynamic_chart_ = low_byte(v); }
  bool IsEnableMarketDepthSummaryBar() const { return on(enable_md_summary_bar_); }
  void SetEnableMarketDepthSummaryBar(int v) { enable_md_summary_bar_ = low_byte(v); }
  bool IsEnableMarketDepthStatisticBar() const { return on(enable_md_statistic_bar_); }
  void SetEnableMarketDepthStatisticBar(int v) { enable_md_statistic_bar_ = low_byte(v); }
  bool IsEnableMarketDepthTradeStatisticBar() const { return on(enable_md_trade_statistic_bar_); }
  void SetEnableMarketDepthTradeStatisticBar(int v) {
    enable_md_trade_statistic_bar_ = low_byte(v);
  }
  bool IsEnableMarketDepthQueueMovement() const { return on(enable_md_queue_movement_); }
  void SetEnableMarketDepthQueueMovement(int v) { enable_md_queue_movement_ = low_byte(v); }
  bool IsEnableMarktDepthCompactMode() const { return on(enable_md_compact_mode_); }
  void SetEnableMarktDepthCompactMode(int v) { enable_md_compact_mode_ = low_byte(v); }
  bool IsEnableMarktDepthBkgndCol() const { return on(enable_md_bkgnd_col_); }
  void SetEnableMarktDepthBkgndCol(int v) { enable_md_bkgnd_col_ = low_byte(v); }
  bool IsEnableTemplateSync() const { return on(enable_template_sync_); }
  void SetEnableTemplateSync(int v) { enable_template_sync_ = low_byte(v); }
  bool IsShowAllQuotemovement() const { return on(show_all_quotemovement_); }
  void SetShowAllQuotemovement(int v) { show_all_quotemovement_ = low_byte(v); }
  double GetSignificantValue() const { return significant_value_; }
  void SetSignificantValue(double v) { significant_value_ = v; }
  double GetSignificantVolume() const { return significant_volume_; }
  void SetSignificantVolume(double v) { significant_volume_ = v; }
  double GetSignificantPrice() const { return significant_price_; }
  void SetSignificantPrice(double v) { significant_price_ = v; }
  double GetSignificantMaxPrice() const { return significant_max_price_; }
  void SetSignificantMaxPrice(double v) { significant_max_price_ = v; }
  bool IsEnableChartPromptTimer() const { return on(enable_chart_prompt_timer_); }
  void SetEnableChartPromptTimer(int v) { enable_chart_prompt_timer_ = low_byte(v); }
  int GetChartPromptTimer() const { return chart_prompt_timer_; }
  void SetChartPromptTimer(int v) { chart_prompt_timer_ = v; }
  bool IsEnableResetChartView() const { return on(enable_reset_chart_view_); }
  void SetEnableResetChartView(int v) { enable_reset_chart_view_ = low_byte(v); }
  bool IsEnableIndicatorHighlight() const { return on(enable_indicator_highlight_); }
  void SetEnableIndicatorHighlight(int v) { enable_indicator_highlight_ = low_byte(v); }
  bool IsEnableSyncCrosshair() const { return on(enable_sync_crosshair_); }
  void SetEnableSyncCrosshair(int v) { enable_sync_crosshair_ = low_byte(v); }
  bool IsEnableDelPortfolioConfirm() const { return on(enable_del_portfolio_confirm_); }
  void SetEnableDelPortfolioConfirm(int v) { enable_del_portfolio_confirm_ = low_byte(v); }
  // A colour value 0x00BBGGRR.
  unsigned GetDefaultColourOfDrawingTools() const { return default_colour_of_drawing_tools_; }
  void SetDefaultColourOfDrawingTools(unsigned v) { default_colour_of_drawing_tools_ = v; }

  // Not stored: starts on for every run.
  bool IsRuntimeFlag() const { return runtime_flag_; }
  void SetRuntimeFlag(bool v) { runtime_flag_ = v; }

  // The instrument code and name of the chosen summary-bar index
  // ("STI.SI"/"STI" unless KLCI or JCI is chosen).
  std::string GetIndexCode() const;
  std::string GetIndexName() const;

 private:
  // Calls op(key, member, default) for every stored option, in the order in
  // which they are exchanged; the one list of keys and defaults.
  template <class Op>
  void ForEachOption(Op&& op);

  static bool on(int v) { return v == 1; }
  static int low_byte(int v) { return v & 0xFF; }

  int compare_mode_as_fifo_;
  int porfolio_bar_algo_;
  int insert_as_last_entry_;
  int show_ts_separately_;
  int commission_in_unrealize_pl_;
  int show_super_tooltip_;
  unsigned default_market_depth_levels_;
  int enable_app_data_folder_;
  int chart_studies_option_;
  int mkt_summary_index_option_;
  int enable_ts_summary_bar_;
  int enable_ts_statistic_bar_;
  int enable_ts_bkgnd_col_;
  int merge_pre_trade_timing_;
  int enable_index_dynamic_chart_;
  int enable_married_deal_dynamic_chart_;
  int enable_md_summary_bar_;
  int enable_md_statistic_bar_;
  int enable_md_trade_statistic_bar_;
  int enable_md_queue_movement_;
  int enable_md_compact_mode_;
  int enable_md_bkgnd_col_;
  int enable_template_sync_;
  int show_all_quotemovement_;
  double significant_value_;
  double significant_volume_;
  double significant_price_;
  double significant_max_price_;
  int enable_chart_prompt_timer_;
  int chart_prompt_timer_;
  int enable_reset_chart_view_;
  int enable_indicator_highlight_;
  int enable_sync_crosshair_;
  int enable_del_portfolio_confirm_;
  unsigned default_colour_of_drawing_tools_;
  bool runtime_flag_ = true;
};

// The folder of the user's screen layouts and window settings files (ends
// with "/"): the per-user state folder while "EnableAppDataFolder" is on,
// else the shared data folder; empty when neither can be had.
std::string get_layout_folder();
