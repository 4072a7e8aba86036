// The instrument search box as a short-lived editor over another window (the
// stock caption): it closes itself once the user chose, pressed Escape, moved
// the focus elsewhere or pressed a mouse button anywhere else in the program;
// such a press goes on to the window under the pointer as if the box had not
// been there. At most one is open at a time.
#pragma once

#include <wx/event.h>

#include "qv_orbisk/widgets/ui/counter_search_combo.h"

namespace qv2 {

class CInPlaceCounterSearchComob : public CCounterSearchCombo, public wxEventFilter {
 public:
  CInPlaceCounterSearchComob();
  ~CInPlaceCounterSearchComob() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
              long style = 0);

  // The one open now; null when none is.
  static CInPlaceCounterSearchComob* Current();
  // Closing is asked for (posted: the box goes once the event that asked
  // is done); true once asked.
  void CloseSoon();
  bool IsClosing() const { return closing_; }

  // Presses anywhere in the program: one beyond the box and its drop-down
  // closes it and is not consumed.
  int FilterEvent(wxEvent& event) override;

 protected:
  void OnChoose() override;
  void OnFocusLost() override;

 private:
  bool filtering_ = false;
  bool closing_ = false;
};

}  // namespace qv2
