#pragma once

#include <string>

#include <wx/propdlg.h>

class wxButton;

// The tabbed frame of the settings dialogs: pages in a notebook and a button
// row of OK, Cancel and Apply at the right, without a Help button. Callers
// add pages to GetBookCtrl() and show the sheet modally.
class COptionsPropShts : public wxPropertySheetDialog {
 public:
  COptionsPropShts(const std::string& caption, wxWindow* parent, unsigned firstPage = 0);
  // The caption from the string resource of the id.
  COptionsPropShts(int captionId, wxWindow* parent, unsigned firstPage = 0);

  int ShowModal() override;
  bool Show(bool show = true) override;

  // Apply is enabled once a page reports a change.
  void SetModified(bool changed = true);

 private:
  void Prepare();

  unsigned firstPage_;
  bool prepared_ = false;
};
