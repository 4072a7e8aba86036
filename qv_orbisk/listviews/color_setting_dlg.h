// The colour settings: one picker per entry of the shared colour table
// (list text and backgrounds, price and trade-side colours, highlights, chart
// backgrounds), each offering its entry's built-in colour as its default.
// OK writes the pickers into the table; Reset puts the built-in colours in
// the table at once, which a later Cancel keeps.
#pragma once

#include <array>

#include <wx/dialog.h>

#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/road_probe.h"

namespace kit {
class ColourPicker;
}

namespace qv2 {

class CColorSettingDlg : public wxDialog {
 public:
  static constexpr int kResource = 1313;
  static constexpr int kResetButton = 2048;
  static constexpr int kListLabel = 2098;
  static constexpr int kChartLabel = 2099;

  struct Entry {
    int control;
    int table_entry;
    const char* key;
    const char* caption;
  };
  static constexpr std::size_t kEntryCount = 21;
  static const std::array<Entry, kEntryCount>& Entries();

  explicit CColorSettingDlg(wxWindow* parent);

  kit::ColourPicker* Picker(int control) const;
  // OK: every picker's colour into its entry, then the dialog ends.
  void OnOK();
  // The built-in colours into the table, and the pickers from it.
  void OnResetColors();

 private:
  void LoadPickers();
  std::array<kit::ColourPicker*, kEntryCount> pickers_{};
  RoadProbeRegistration probe_;
};

}  // namespace qv2
