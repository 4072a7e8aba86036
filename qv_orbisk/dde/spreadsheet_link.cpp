#include "qv_orbisk/dde/spreadsheet_link.h"

#include <algorithm>
#include <set>

#include <wx/timer.h>

#include "kit/settings_store.h"
#include "kit/shell_open.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/dde/dde_item_table.h"
#include "qv_orbisk/dde/qv_dde_server.h"

namespace {

// Until the markets have delivered, the link looks this often.
constexpr std::chrono::milliseconds kFirstWritePoll{200};
// The entry of the appearance table that fills the header.
constexpr int kThemeColorSignificant = 15;

}  // namespace

WorkbookLook WorkbookLook::FromTheme() {
  WorkbookLook look;
  look.header_fill = get_theme_color(kThemeColorSignificant);
  look.price_up = get_theme_color(kThemeColorPriceUp);
  look.price_down = get_theme_color(kThemeColorPriceDown);
  return look;
}

// One write on the worker: everything it needs is its own copy.
class SpreadsheetLink::WriteTask : public CTaskTemplate {
 public:
  WriteTask(LinkRecordStore store, std::filesystem::path path, bool new_file, LinkSheet sheet,
            WorkbookLook look)
      : store_(std::move(store)),
        path_(std::move(path)),
        new_file_(new_file),
        sheet_(std::move(sheet)),
        look_(look) {}
  void Execute() override { result = write_link_workbook(store_, path_, new_file_, sheet_, look_); }

  LinkWriteResult result;

 private:
  LinkRecordStore store_;
  std::filesystem::path path_;
  bool new_file_;
  LinkSheet sheet_;
  WorkbookLook look_;
};

std::chrono::milliseconds SpreadsheetLink::RefreshSetting() {
  int seconds = kDefaultRefreshSeconds;
  try {
    auto px = kit::ApplicationSettings().OpenSection(DdeItemTable::kSection, true);
    px->Exchange(kRefreshKey, seconds, kDefaultRefreshSeconds);
  } catch (...) {
    // No settings store (a tool, a test): the default.
  }
  if (seconds <= 0) seconds = kDefaultRefreshSeconds;
  return std::chrono::seconds(seconds);
}

SpreadsheetLink::SpreadsheetLink(ExcelExportJob job, CQvDDEServer& service, Options options)
    : job_(std::move(job)), service_(service), options_(std::move(options)), store_(options_.records) {
  const auto& table = service_.item_table().fields();
  for (const DdeFieldInfo& column : job_.columns) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const DdeFieldInfo& f) { return f.field_id == column.field_id; });
    field_index_.push_back(found == table.end() ? table.size() : static_cast<std::size_t>(found - table.begin()));
  }
  items_.assign(job_.codes.size(), nullptr);
  for (const std::string& code : job_.codes) {
    const qv::Market market = qv::market_of_instrument(code);
    item_names_.push_back(qv::strip_market_suffix(code));
    topics_.push_back(qv::market_code(market));
    decimals_.push_back(price_decimals(market_price_scale(market)));
  }
}

SpreadsheetLink::~SpreadsheetLink() {
  if (timer_) timer_->Stop();
}

void SpreadsheetLink::SetSink(std::weak_ptr<Sink> sink) {
  sink_ = std::move(sink);
  has_sink_ = true;
}

bool SpreadsheetLink::Start(std::string& reason) {
  const std::filesystem::path path = job_.file_path;
  if (!may_write_workbook(store_, path, reason)) return false;
  new_file_ = job_.new_file;
  if (job_.new_file) {
    sheet_name_ = job_.sheet_name.empty() ? "Sheet1" : job_.sheet_name;
  } else {
    std::vector<std::string> names;
    if (const std::string problem = read_workbook_sheet_names(path, names); !problem.empty()) {
      reason = problem;
      return false;
    }
    if (job_.sheet_index == 0) {
      const bool taken = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return qv2::equal_ignoring_case(name, job_.sheet_name);
      });
      if (job_.sheet_name.empty() || taken) {
        reason = "The workbook already has a sheet \"" + job_.sheet_name + "\".";
        return false;
      }
      sheet_name_ = job_.sheet_name;
    } else if (job_.sheet_index > 0 && static_cast<std::size_t>(job_.sheet_index) <= names.size()) {
      sheet_name_ = names[static_cast<std::size_t>(job_.sheet_index) - 1];
    } else {
      reason = "The workbook has no sheet " + std::to_string(job_.sheet_index) + ".";
      return false;
    }
  }
  look_ = WorkbookLook::FromTheme();
  // The service makes the items of a market once a topic of it exists and
  // its instruments are subscribed.
  std::set<std::string> markets(topics_.begin(), topics_.end());
  for (const std::string& topic : markets) {
    if (service_.CreateTopicForMarket(topic))
      service_.item_table().add_market_listener(qv::market_from_code(topic));
  }
  running_ = true;
  started_ = std::chrono::steady_clock::now();
  if (!timer_) {
    timer_ = std::make_unique<wxTimer>();
    timer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); });
  }
  timer_->Start(static_cast<int>(std::min(kFirstWritePoll, options_.refresh).count()));
  return true;
}

void SpreadsheetLink::Stop() {
  running_ = false;
  if (timer_) timer_->Stop();
}

void SpreadsheetLink::StopWith(const std::string& caption, const std::string& text) {
  Stop();
  if (auto sink = sink_.lock()) sink->on_link_stopped(caption, text);
}

LinkSheet SpreadsheetLink::TakeSnapshot() {
  LinkSheet sheet;
  sheet.name = sheet_name_;
  sheet.show_header = job_.show_header;
  sheet.columns = job_.columns;
  sheet.row_decimals = decimals_;
  const std::size_t columns = job_.columns.size();
  sheet.cells.resize(job_.codes.size() * columns);
  for (std::size_t r = 0; r < job_.codes.size(); ++r) {
    if (!items_[r]) {
      if (const kit::CDDETopic* topic = service_.FindTopic(topics_[r]))
        items_[r] = static_cast<const CQvDDEItem*>(topic->FindItem(item_names_[r]));
    }
    const CQvDDEItem* item = items_[r];
    LinkCell* row = &sheet.cells[r * columns];
    for (std::size_t c = 0; c < columns; ++c) {
      LinkCell& cell = row[c];
      if (field_index_[c] >= kDdeFieldCount) continue;
      if (!item) {
        // An instrument the service has no item of still shows its code.
        if (job_.columns[c].key == "Code") {
          cell.kind = LinkCell::kText;
          cell.text = item_names_[r];
        }
        continue;
      }
      const kit::CDDVariantSubItem& value = item->Field(field_index_[c]);
      if (value.kind() == 1) {
        cell.kind = LinkCell::kNumber;
        cell.number = value.number();
      } else if (!value.text().empty()) {
        cell.kind = LinkCell::kText;
        cell.text = value.text();
      }
    }
  }
  return sheet;
}

void SpreadsheetLink::OnTick() {
  if (!running_ || writing_) return;
  if (writes_ == 0 && service_.item_table().waiting_markets() > 0 &&
      std::chrono::steady_clock::now() - started_ < DdeItemTable::DeliveryTimeoutSetting()) {
    return;  // the first write waits for the markets' values
  }
  writing_ = true;
  try {
    Run(std::make_unique<WriteTask>(store_, job_.file_path, new_file_, TakeSnapshot(), look_));
  } catch (const std::exception& error) {
    // No worker could be started: the link cannot go on.
    writing_ = false;
    StopWith("Error", std::string("The workbook cannot be written: ") + error.what());
  }
}

void SpreadsheetLink::OnTaskDone(std::unique_ptr<CTaskTemplate> task) {
  writing_ = false;
  if (!running_) return;
  // The status window went: nobody sees the link any more.
  auto sink = sink_.lock();
  if (has_sink_ && !sink) {
    Stop();
    return;
  }
  const LinkWriteResult& result = static_cast<WriteTask&>(*task).result;
  switch (result.kind) {
    case LinkWriteResult::kRefused:
      return StopWith("Warning", result.text);
    case LinkWriteResult::kFailed:
      return StopWith("Error", result.text);
    case LinkWriteResult::kWritten:
      break;
  }
  ++writes_;
  last_write_ = std::chrono::system_clock::now();
  if (writes_ == 1) {
    // A new workbook is a sheet of its own from now on.
    new_file_ = false;
    timer_->Start(static_cast<int>(options_.refresh.count()));
    if (options_.open_after_first_write) kit::ShellOpen(job_.file_path);
  }
  if (sink) sink->on_link_written(*this);
}
