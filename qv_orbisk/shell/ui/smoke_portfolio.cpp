#include "qv_orbisk/shell/ui/smoke_portfolio.h"

#include <sstream>
#include <utility>

#include <wx/menu.h>

#include "kit/wx/command_bars.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/portfolio/portfolio_rows.h"
#include "qv_orbisk/portfolio/ui/portfolio_folder_view.h"
#include "qv_orbisk/shell/ui/main_frame.h"
#include "qv_orbisk/widgets/cell_value.h"

namespace {

namespace pr = qv2::portfolio_rows;

// After the first moves, a moment more so that the picture shows cells
// flashing.
constexpr auto kSettle = std::chrono::milliseconds(1500);

bool IsQuoteCell(int cell) {
  return cell == pr::kLast || cell == pr::kBuy || cell == pr::kSell || cell == pr::kHigh ||
         cell == pr::kLow || cell == pr::kVolume;
}

}  // namespace

SmokePortfolio::SmokePortfolio(COrbiskMainFrame& frame, std::string name,
                               std::chrono::seconds limit)
    : frame_(frame), name_(std::move(name)), deadline_(std::chrono::steady_clock::now() + limit) {}

SmokePortfolio::~SmokePortfolio() {
  if (view_) view_->SetCellChangeHandler({});
}

SmokePortfolio::State SmokePortfolio::Fail(std::string problem) {
  problem_ = std::move(problem);
  return State::kFailed;
}

bool SmokePortfolio::OpenFromButton() {
  kit::PopupButton* button = frame_.command_bars().GetPopup(COrbiskMainFrame::kWatchlistButton);
  if (!button) return false;
  // The button's menu is made again at each opening, as the user opens it.
  wxMenu& menu = button->menu();
  wxMenuEvent open(wxEVT_MENU_OPEN, 0, &menu);
  menu.ProcessEvent(open);
  for (wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator() || item->GetItemLabelText().utf8_string() != name_) continue;
    menu.SendEvent(item->GetId());
    return true;
  }
  return false;
}

SmokePortfolio::State SmokePortfolio::Check() {
  const auto now = std::chrono::steady_clock::now();
  if (step_ == Step::kFindEntry) {
    // The user's watchlists come with the folders' first delivery.
    if (!OpenFromButton()) {
      if (now > deadline_) return Fail("the watchlist button lists no \"" + name_ + "\"");
      return State::kWaiting;
    }
    auto* view = dynamic_cast<qv2::CPortfolioFolderView*>(
        qv::channels::CChannelManager::instance().active_window());
    if (!view) return Fail("\"" + name_ + "\" opened no portfolio");
    view_ = view;
    view_->SetCellChangeHandler([this](std::size_t row, int first, int end) {
      // A row's first live record fills what the view could not know; only
      // what moves after it is the market.
      if (filled_rows_.insert(row).second) return;
      bool quote = false;
      bool gain = false;
      for (int cell = first; cell < end; ++cell) {
        quote = quote || IsQuoteCell(cell);
        gain = gain || cell == pr::kOpenGain;
      }
      if (quote) ++quote_changes_;
      if (gain) ++gain_changes_;
      if (quote_changes_ > 0 && gain_changes_ > 0 && moved_at_ == decltype(moved_at_){})
        moved_at_ = std::chrono::steady_clock::now();
    });
    step_ = Step::kWatching;
    return State::kWaiting;
  }
  if (moved_at_ != decltype(moved_at_){} && now - moved_at_ >= kSettle) return State::kReady;
  if (now > deadline_) {
    return Fail("\"" + name_ + "\" showed " + std::to_string(quote_changes_) + " quote and " +
                std::to_string(gain_changes_) + " P/L changes in time");
  }
  return State::kWaiting;
}

std::string SmokePortfolio::Report() const {
  std::ostringstream out;
  if (!view_) return "portfolio " + name_ + ": none";
  out << "portfolio " << name_ << ": " << view_->GetRowCount() << " rows, " << quote_changes_
      << " quote changes, " << gain_changes_ << " P/L changes, currency "
      << view_->GetCurrency().second;
  for (const auto& row : view_->GetModel().rows()) {
    out << "\nrow " << widget::cell_value_as_text(row[pr::kCode]) << " "
        << widget::cell_value_as_text(row[pr::kName]) << ": last "
        << format_number(widget::cell_value_as_double(row[pr::kLast]), 3) << ", shares "
        << widget::cell_value_as_int64(row[pr::kSharesHeld]) << ", P/L, Unrealized "
        << format_number(widget::cell_value_as_double(row[pr::kOpenGain]), 2);
  }
  std::vector<widget::CellValue> summary(pr::kCellCount);
  view_->FillSummaryRow(summary);
  out << "\nsummary P/L, Unrealized: "
      << format_number(widget::cell_value_as_double(summary[pr::kOpenGain]), 2);
  return out.str();
}
