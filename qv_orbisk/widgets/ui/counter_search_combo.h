// The instrument search box: the user types a few letters of a code or name, the
// drop-down lists the matching instruments best first, and a choice (Enter,
// or a click in the drop-down) puts the instrument's short name into the box
// and hands its code to the owner window (kit::GridComboChoiceEvent of kind
// "StockSearch"). The main frame's toolbar holds one; the stock caption uses
// the in-place kind.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/wx/grid_combo_ctrl.h"
#include "qv_orbisk/widgets/ui/popup_report_ctrl.h"

class wxMenu;

namespace qv2 {

class CCounterSearchCombo : public kit::GridComboCtrl {
 public:
  static constexpr const char* kChoiceKind = "StockSearch";
  // The drop-down's least width: its four columns whole.
  static constexpr int kPopupWidth = 460;

  CCounterSearchCombo();
  ~CCounterSearchCombo() override;

  // The box at `size` with a drop-down 250 pixels high and at least
  // kPopupWidth wide (96 dpi); the parent is its owner. False when it cannot be made.
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);

  // The market whose instruments the drop-down lists (2046 all).
  void SetMarketFilter(int market) { popup_.SetMarketFilter(market); }
  CPopupReportCtrl& GetPopupList() { return popup_; }

  // Sets the text and focuses the drop-down row of that short name.
  void ShowText(const std::string& text);

 protected:
  // A choice (Enter, a click): what the drop-down points at, or with the
  // drop-down closed the row whose short name is the typed text.
  virtual void OnChoose();
  // The focus left the box and its drop-down.
  virtual void OnFocusLost();

 private:
  void OnTextChanged(const std::string& text);
  void OnOpened();
  void OnMoved();

  CPopupReportCtrl popup_;
};

// The market menu of a search box's market button (its caption names the
// market searched): "All", a separator, then each active market the user may
// see, by short name; the entry the caption names is checked.
struct SearchMarketEntry {
  static constexpr int kAll = 40000;
  static constexpr int kFirstMarket = 40001;  // + the market's id
  int id = 0;  // 0: a separator
  std::string caption;
  bool checked = false;
  bool operator==(const SearchMarketEntry&) const = default;
};
std::vector<SearchMarketEntry> SearchMarketMenu(const std::string& caption);
// What an entry's id chooses: the button's caption and the search box's market
// filter; nothing for an id of no entry.
struct SearchMarketChoice {
  int id = SearchMarketEntry::kAll;
  std::string caption;
  int market = CPopupReportCtrl::kAllMarkets;
};
std::optional<SearchMarketChoice> SearchMarketOf(int id);
// Shows the market menu through `track` (which returns the id of the item
// chosen, 0 or wxID_NONE for none) and returns what the entry chosen chooses.
using SearchMarketTracker = std::function<int(wxMenu& menu)>;
std::optional<SearchMarketChoice> TrackSearchMarketMenu(const std::string& caption,
                                                       const SearchMarketTracker& track);

}  // namespace qv2
