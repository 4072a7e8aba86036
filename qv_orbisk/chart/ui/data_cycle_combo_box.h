// The chart frame's data-cycle box: the frame's interval texts to pick from
// and an edit field whose unit is fixed while its two count positions take
// digits. A pick or Enter sends the interval, blanks and underscores removed
// and in upper case ("15MINUTE"), to the owner as its text command
// "CycleEdit"; the frame shows the chart's cycle with SetDataCycle
// ("05 Minute").
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/combobox.h>

#include "qv_orbisk/common/data_cycle.h"

class CDataCycleComboBox : public wxComboBox {
 public:
  // The owner's text command: the sender's name and the text.
  using Send = std::function<void(const std::string& source, const std::string& text)>;
  static constexpr const char* kSource = "CycleEdit";

  CDataCycleComboBox(wxWindow* parent, wxWindowID id, const std::vector<std::string>& intervals,
                     Send send);

  void SetDataCycle(const DataCycle& cycle);
  // The unit whose mask is in place, and how often a mask was put in place.
  const std::string& GetCurrentUnit() const { return unit_; }
  int GetMaskChanges() const { return maskChanges_; }
  // The mask's three parts: "90 Unit", "__ Unit" and the shown text.
  const std::string& GetMask() const { return mask_; }
  const std::string& GetLiteral() const { return literal_; }

  // A pick of the list's entry, and Enter in the field, as the user's.
  void PickEntry(int index);
  void PressEnter();
  // A character typed at the insertion point as the mask takes it: a digit
  // into a count position (overwriting), nothing else.
  void TypeChar(int key);

 private:
  void SendText(const wxString& text);
  void OnChar(wxKeyEvent& event);

  Send send_;
  std::string unit_;
  std::string mask_;
  std::string literal_;
  int maskChanges_ = 0;
};
