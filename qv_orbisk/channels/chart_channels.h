// The user's saved dynamic charts: the "Charts" folder of the channel tree
// holds one chart channel per chart window the user keeps. Every chart is one
// file of the template store (kind "ChartChannelView") named after its code;
// the chart's window saves its own layout into the same file, and this side
// owns only the symbol, the code, the caption and the file's life.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/datacache/instrument_engine.h"

class CTemplateItem;

namespace qv::channels {

inline constexpr const char* kChartTemplateKind = "ChartChannelView";
inline constexpr const char* kChartCodeName = "DYNAMIC_CHART";
inline constexpr const char* kChartCodeSuffix = ".ALL";
inline constexpr const char* kChartCaption = "Chart";
inline constexpr const char* kChartCaptionSeparator = " - ";
inline constexpr const char* kChartContainerCode = "DYNAMIC_CHARTS.ALL";
inline constexpr const char* kChartLimitText = "Reach maximum number of available charts.";

// What the charts ask of the windows beside the warning box (the channels'
// one, show_warning_box): the folder picker. The program's shell fills it in;
// tests answer it. By default the picker is cancelled.
struct ChartChannelShell {
  // The folder picker (no title, no owner); empty text when cancelled.
  std::function<std::string()> browse_for_folder;

  static ChartChannelShell& Program();
  ChartChannelShell();
};

// The two values a bare chart file carries: the instrument and whether the
// file holds only that ("Yes") or a whole chart state.
class ChartChannelSerilizer : public SerializableUI {
 public:
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  std::string symbol;
  std::string simplified = "Yes";
};

// One saved chart.
class ChartChannel : public SubscribableChannel, public data_module::InstrumentListener {
 public:
  ChartChannel(std::string code, std::string caption, data_module::InstrumentEngine& instruments);

  int get_kind() const override { return kChartKind; }

  // Takes the symbol, captions the chart "<kept caption> - <instrument's
  // name>" (the symbol while the name is not cached, listening for the
  // market's list meanwhile) and stores the symbol in the chart's file when
  // it differs from the stored one. Nothing else in the file changes.
  void save_chart(const std::string& symbol);
  std::string get_chart_data() const { return symbol_; }
  // The market of the symbol has its names now: the caption takes the name.
  void on_instruments_loaded(int market) override;
  bool waits_for_instruments() { return link_node().linked(); }

 private:
  data_module::InstrumentEngine& instruments_;
  std::string symbol_;
};

using ChartChannelPtr = std::shared_ptr<ChartChannel>;

// The "Charts" folder. It always holds at least one chart once built.
class ChartContainerChannel : public SubscribableChannel {
 public:
  // Loads the saved charts at once.
  ChartContainerChannel(std::string code, std::string caption,
                        data_module::InstrumentEngine& instruments,
                        ChartChannelShell& shell = ChartChannelShell::Program());
  // The same with the data mediator's instrument cache.
  ChartContainerChannel(std::string code, std::string caption);

  void load_saved_charts();
  // DYNAMIC_CHART.ALL for an empty folder, else DYNAMIC_CHART<highest + 1>.ALL.
  std::string make_new_chart_code() const;
  // A new chart without an instrument, which it returns; a warning box and
  // null instead at the limit.
  ChartChannelPtr create_chart_channel();
  void delete_chart_channel(const ChartChannelPtr& chart);
  // The chart-list dialog's OK: the kept codes in the user's order become
  // charts 1, 2, 3 ...; every other chart and its file goes.
  void apply_chart_list_changes(const std::vector<std::string>& kept_codes);
  // Copies the chart files of a folder the user picks in as new charts.
  void import_charts();

 private:
  ChartChannelPtr make_chart(const std::string& code, const std::string& symbol);

  data_module::InstrumentEngine& instruments_;
  ChartChannelShell& shell_;
};

// Copies every saved chart file whole into a folder the user picks; nothing
// happens unless the repository holds the "Charts" folder.
void export_saved_charts(const ChannelRepository& repository,
                         ChartChannelShell& shell = ChartChannelShell::Program());
void export_saved_charts();

}  // namespace qv::channels
