// A portfolio counter's note, edited in a small dialog of its own: the note
// of the watchlist's counter in a multi-line edit, handed back on OK.
#pragma once

#include <string>

#include <wx/dialog.h>

namespace qv2 {

class CNotesDlg : public wxDialog {
 public:
  static constexpr int kResource = 1306;
  static constexpr int kNotesEdit = 2140;

  CNotesDlg(std::string code, std::string notes)
      : code_(std::move(code)), notes_(std::move(notes)) {}

  // Makes the window from its layout in the resource bundle, titled "Edit
  // Notes for " and the counter's name, the note in its edit; false when the
  // bundle has no such layout.
  bool Create(wxWindow* parent);

  const std::string& code() const { return code_; }
  // The note as the edit holds it once the dialog ended with OK.
  const std::string& notes() const { return notes_; }

  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;

 private:
  std::string code_;
  std::string notes_;
};

}  // namespace qv2
