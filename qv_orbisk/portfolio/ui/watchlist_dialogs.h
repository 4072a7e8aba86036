// The dialogs that make and organise the user's watchlists (portfolios):
// CreatePortfolioDlg asks for a new portfolio's name and currency and checks
// them; CWatchlistConfig lists every watchlist under "WATCHLISTS.ALL" to be
// renamed, reordered, created, deleted and given its e-mail report, all
// applied on OK and none of it on Cancel.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <wx/dialog.h>

#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/portfolio/watchlist_config.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class wxChoice;
class wxToolBar;

namespace qv2 {

class CreatePortfolioDlg : public wxDialog {
 public:
  static constexpr int kResource = 1327;
  static constexpr int kNameEdit = 3179;
  static constexpr int kCurrencyBox = 3180;

  // Makes the window from its layout with the selectable currencies, the
  // default selected; false when the layout is missing.
  bool Create(wxWindow* parent);

  // (GetName is the toolkit window's own name.)
  std::string GetPortfolioName() const { return name_; }
  // The suffix letter of the chosen currency; "S" for a code the currency
  // table no longer has.
  std::string GetCurrency() const { return NewPortfolioCurrency(currency_text_); }

 private:
  void OnOK(wxCommandEvent& event);

  std::string name_;
  std::string currency_text_;
  wxChoice* currency_box_ = nullptr;
  RoadProbeRegistration probe_;
};

// Runs the create dialog modally; the name and the currency letter on OK.
std::optional<std::pair<std::string, std::string>> AskNewPortfolio(wxWindow* parent);
// The new-portfolio command: asks, then creates the watchlist under
// "WATCHLISTS.ALL" with e-mail "no" (the container applies the limit again).
void CreateNewPortfolio(wxWindow* parent);
// The organise command: runs CWatchlistConfig modally.
void OrganizeWatchlists(wxWindow* parent);

// The organiser's grid: "Name" edited in place, "Email Portfolio" from its
// three choices, "Currency", and the hidden "Code".
class CWatchlistConfigList : public widget::ReportCtrl, public widget::ReportCellEventListener {
 public:
  enum Cell { kName = 0, kEmail = 1, kCurrency = 2, kCode = 3, kCellCount = 4 };
  static constexpr const char* kSettingsName = "WatchlistConfigList";
  static constexpr unsigned kRefocusMessage = 8027;

  explicit CWatchlistConfigList(WatchlistOrganizer& organizer);
  ~CWatchlistConfigList() override;
  bool OnInitControl() override;
  void on_cell_value_changed(int row, int column, const std::string& text) override;

  // The organizer's rows shown again, the focus then on `focus` (-1: none).
  void Refill(int focus = -1);

 private:
  WatchlistOrganizer& organizer_;
  widget::ReportDataModel rows_{kCellCount};
  bool listening_ = false;
};

class CWatchlistConfig : public wxDialog {
 public:
  static constexpr int kResource = 1274;
  static constexpr int kPlaceholder = 1275;
  static constexpr int kCreateNew = 3145;
  static constexpr int kDelete = 3142;
  static constexpr int kMoveUp = 3135;
  static constexpr int kMoveDown = 3136;
  static constexpr int kMoveToTop = 3133;
  static constexpr int kMoveToBottom = 3134;

  CWatchlistConfig();

  // Makes the window with its toolbar and the watchlists of
  // "WATCHLISTS.ALL"; false when the layout or the container is missing.
  bool Create(wxWindow* parent);

  WatchlistOrganizer& organizer() { return organizer_; }
  CWatchlistConfigList& list() { return list_; }
  wxToolBar* toolbar() const { return toolbar_; }
  // A toolbar button's command, as its click runs it.
  void RunCommand(int id);

 private:
  void OnOK(wxCommandEvent& event);
  void Move(bool relative, int direction);

  WatchlistOrganizer organizer_;
  CWatchlistConfigList list_;
  wxToolBar* toolbar_ = nullptr;
  RoadProbeRegistration probe_;
};

}  // namespace qv2
