// The instrument search box: the user types a few letters of a code or name, the
// drop-down lists the matching instruments best first, and a choice (Enter,
// or a click in the drop-down) puts the instrument's short name into the box
// and hands its code to the owner window (kit::GridComboChoiceEvent of kind
// "StockSearch"). The main frame's toolbar holds one; the stock caption uses
// the in-place kind.
#pragma once

#include <string>

#include "kit/wx/grid_combo_ctrl.h"
#include "qv_orbisk/widgets/ui/popup_report_ctrl.h"

namespace qv2 {

class CCounterSearchCombo : public kit::GridComboCtrl {
 public:
  static constexpr const char* kChoiceKind = "StockSearch";

  CCounterSearchCombo();
  ~CCounterSearchCombo() override;

  // The box at `size` with a drop-down 250 pixels high and at least 400
  // wide (96 dpi); the parent is its owner. False when it cannot be made.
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

}  // namespace qv2
