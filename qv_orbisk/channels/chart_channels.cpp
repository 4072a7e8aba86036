#include "qv_orbisk/channels/chart_channels.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <system_error>
#include <tuple>
#include <utility>

#include "kit/prop_exchange.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/channels/monitor_channel.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_privileges.h"

namespace fs = std::filesystem;

namespace qv::channels {
namespace {

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.channels");
  return instance;
}

// The saved charts' files: one template list of the chart kind with its
// helper, listed from disk or not.
struct ChartFiles {
  explicit ChartFiles(bool enumerate) {
    if (enumerate) helper.Enumerate();
  }
  ChartFiles(const ChartFiles&) = delete;
  ChartFiles& operator=(const ChartFiles&) = delete;

  // The file of a chart code in the kind folder; null without a data folder
  // (the file would land in the current folder).
  std::shared_ptr<CFileTemplateItem> item_of(const std::string& code) {
    if (helper.GetKindFolder().empty()) return {};
    return std::dynamic_pointer_cast<CFileTemplateItem>(
        helper.CreateNamedItem(code, CTemplateItem::kAll));
  }

  TemplateList list{kChartTemplateKind};
  CTemplateGroupHelper helper{&list, "", get_template_extension()};
};

// The number between "DYNAMIC_CHART" and ".ALL", taken by their lengths;
// 0 for the bare code and for text that is no number.
long chart_number(const std::string& code) {
  const std::size_t head = std::char_traits<char>::length(kChartCodeName);
  const std::size_t tail = std::char_traits<char>::length(kChartCodeSuffix);
  if (code.size() <= head + tail) return 0;
  const char* first = code.data() + head;
  const char* last = code.data() + code.size() - tail;
  long value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() ? value : 0;
}

std::string chart_code(long number) {
  return kChartCodeName + std::to_string(number) + kChartCodeSuffix;
}

}  // namespace

// --- ChartChannelShell

ChartChannelShell& ChartChannelShell::Program() {
  static ChartChannelShell shell;
  return shell;
}

ChartChannelShell::ChartChannelShell() : browse_for_folder([] { return std::string(); }) {}

// --- ChartChannelSerilizer

void ChartChannelSerilizer::DoPropExchange(kit::PropExchange& px, int) {
  // A value the file lacks keeps what the object holds.
  const std::string symbol_default = symbol;
  const std::string simplified_default = simplified;
  px.Exchange("Symbol", symbol, symbol_default);
  px.Exchange("Simplified", simplified, simplified_default);
}

// --- ChartChannel

ChartChannel::ChartChannel(std::string code, std::string caption,
                           data_module::InstrumentEngine& instruments)
    : SubscribableChannel(std::move(code), std::move(caption)), instruments_(instruments) {}

void ChartChannel::save_chart(const std::string& symbol) {
  symbol_ = symbol;
  std::string kept = caption();
  const std::size_t cut = kept.find(kChartCaptionSeparator);
  if (cut != std::string::npos && cut > 0) kept.resize(cut);
  std::string name = instruments_.get_instrument(symbol).short_name;
  if (name.empty()) {
    // Linking again while linked would move this chart to the end of the
    // list that may be calling it, and so call it once more.
    if (!waits_for_instruments()) instruments_.attach(this);
    name = symbol;
  } else if (waits_for_instruments()) {
    instruments_.detach(this);
  }
  rename(kept + kChartCaptionSeparator + name);

  ChartFiles files(false);
  const auto item = files.item_of(code());
  if (!item) return;
  ChartChannelSerilizer stored;
  item->Load(&stored);
  if (stored.symbol == symbol) return;
  // Only the symbol changes: the chart's window keeps its whole state in the
  // same file, and a plain save would write a bare-symbol file over it.
  SerializableUIAdapter symbol_only(
      [this](kit::PropExchange& px) { px.Exchange("Symbol", symbol_); });
  if (!update_template_file(*item, symbol_only))
    LOG4CPLUS_WARN(logger(), "cannot store the symbol of chart " << code());
}

void ChartChannel::on_instruments_loaded(int market) {
  if (market == static_cast<int>(qv::market_of_instrument(symbol_))) save_chart(symbol_);
}

// --- ChartContainerChannel

ChartContainerChannel::ChartContainerChannel(std::string code, std::string caption,
                                             data_module::InstrumentEngine& instruments,
                                             ChartChannelShell& shell)
    : SubscribableChannel(std::move(code), std::move(caption)),
      instruments_(instruments),
      shell_(shell) {
  load_saved_charts();
}

ChartContainerChannel::ChartContainerChannel(std::string code, std::string caption)
    : ChartContainerChannel(std::move(code), std::move(caption),
                            channel_mediator().instrument_engine()) {}

ChartChannelPtr ChartContainerChannel::make_chart(const std::string& code,
                                                  const std::string& symbol) {
  auto chart = std::make_shared<ChartChannel>(code, kChartCaption, instruments_);
  chart->save_chart(symbol);
  push_back(chart);
  return chart;
}

void ChartContainerChannel::load_saved_charts() {
  ChartFiles files(true);
  // Folder listings come in no fixed order; the charts come by their number.
  std::vector<std::shared_ptr<CTemplateItem>> items(files.list.items.begin(),
                                                    files.list.items.end());
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return std::make_tuple(chart_number(a->GetName()), a->GetName()) <
           std::make_tuple(chart_number(b->GetName()), b->GetName());
  });
  for (const auto& item : items) {
    ChartChannelSerilizer stored;
    item->Load(&stored);
    make_chart(item->GetName(), stored.symbol);
  }
  if (empty()) create_chart_channel();
}

std::string ChartContainerChannel::make_new_chart_code() const {
  if (empty()) return std::string(kChartCodeName) + kChartCodeSuffix;
  long highest = 0;
  for (const ChannelPtr& child : *this)
    if (child) highest = std::max(highest, chart_number(child->code()));
  return chart_code(highest + 1);
}

ChartChannelPtr ChartContainerChannel::create_chart_channel() {
  if (size() >= static_cast<std::size_t>(UserPrivileges::GetMaxDynamicCharts())) {
    show_warning_box(kChartLimitText);
    return nullptr;
  }
  const std::string code = make_new_chart_code();
  ChartFiles files(false);
  if (const auto item = files.item_of(code)) {
    ChartChannelSerilizer fresh;
    if (!item->Save(&fresh)) LOG4CPLUS_WARN(logger(), "cannot write the file of chart " << code);
  }
  auto chart = std::make_shared<ChartChannel>(code, kChartCaption, instruments_);
  push_back(chart);
  notify_children_changed();
  return chart;
}

void ChartContainerChannel::delete_chart_channel(const ChartChannelPtr& chart) {
  if (!chart) return;
  chart->notify_channel_removed();
  const auto it = std::find(begin(), end(), chart);
  if (it != end()) erase(it);
  ChartFiles files(true);
  files.list.Delete(chart->code());
  if (empty()) create_chart_channel();
  notify_children_changed();
}

void ChartContainerChannel::apply_chart_list_changes(const std::vector<std::string>& kept_codes) {
  for (const ChannelPtr& child : *this)
    if (auto chart = std::dynamic_pointer_cast<ChartChannel>(child))
      chart->notify_channel_removed();
  clear();

  ChartFiles files(true);
  auto& items = files.list.items;
  for (auto it = items.begin(); it != items.end();) {
    const bool kept =
        std::find(kept_codes.begin(), kept_codes.end(), (*it)->GetName()) != kept_codes.end();
    if (!kept && (*it)->Delete())
      it = items.erase(it);
    else
      ++it;
  }
  // Through temporary names, so that no final name meets a file that still
  // carries it.
  for (std::size_t j = 0; j < kept_codes.size(); ++j) {
    const auto it = files.list.Find(kept_codes[j]);
    if (it != items.end()) (*it)->Rename(std::to_string(j));
  }
  for (std::size_t h = 0; h < kept_codes.size(); ++h) {
    const auto it = files.list.Find(std::to_string(h));
    if (it == items.end()) continue;
    const std::shared_ptr<CTemplateItem> item = *it;
    item->Rename(chart_code(static_cast<long>(h) + 1));
    ChartChannelSerilizer stored;
    item->Load(&stored);
    make_chart(item->GetName(), stored.symbol);
  }
  if (empty()) create_chart_channel();
  notify_children_changed();
}

void ChartContainerChannel::import_charts() {
  const std::string folder = shell_.browse_for_folder();
  // A cancelled picker ends the import.
  if (folder.empty()) return;

  ChartFiles files(true);
  if (files.list.items.size() != size()) {
    erase(std::remove_if(begin(), end(),
                         [](const ChannelPtr& child) {
                           auto chart = std::dynamic_pointer_cast<ChartChannel>(child);
                           return chart && chart->get_chart_data().empty();
                         }),
          end());
  }

  const std::string extension = get_template_extension();
  std::vector<fs::path> sources;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Hidden files (our own temporary files among them) are no charts.
    if (name.starts_with(".") || !name.ends_with(extension) || name.size() == extension.size())
      continue;
    if (it->is_regular_file(ec)) sources.push_back(it->path());
  }
  std::sort(sources.begin(), sources.end());

  // The limit that a new chart meets holds for imported ones too: the files
  // beyond it are left out, with one box saying why.
  const auto limit = static_cast<std::size_t>(UserPrivileges::GetMaxDynamicCharts());
  for (const fs::path& path : sources) {
    if (size() >= limit) {
      show_warning_box(kChartLimitText);
      break;
    }
    const std::string code = make_new_chart_code();
    const auto target = files.item_of(code);
    if (!target) break;
    struct stat info {};
    const bool read_only =
        ::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    const std::string file = path.filename().string();
    CFileTemplateItem source(file.substr(0, file.size() - extension.size()), folder, "", extension,
                             read_only ? CTemplateItem::kLoad : CTemplateItem::kAll);
    ChartChannelSerilizer stored;
    // The whole file comes over; one that cannot be read gives a bare chart.
    if (!source.Load(&stored) || !copy_template_file(source, *target)) target->Save(&stored);
    make_chart(code, stored.symbol);
  }
  notify_children_changed();
}

// --- export

void export_saved_charts(const ChannelRepository& repository, ChartChannelShell& shell) {
  if (!repository.find_channel(kChartContainerCode)) return;
  const std::string folder = shell.browse_for_folder();
  // A cancelled picker ends the export.
  if (folder.empty()) return;
  ChartFiles files(true);
  for (const auto& item : files.list.items) {
    const auto file = std::dynamic_pointer_cast<CFileTemplateItem>(item);
    if (!file) continue;
    CFileTemplateItem copy(item->GetName(), folder, "", get_template_extension(),
                           CTemplateItem::kAll);
    if (!copy_template_file(*file, copy))
      LOG4CPLUS_WARN(logger(), "cannot export chart " << item->GetName() << " to " << folder);
  }
}

void export_saved_charts() { export_saved_charts(ChannelRepository::instance()); }

}  // namespace qv::channels
