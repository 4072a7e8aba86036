#pragma once

#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/propdlg.h>

class COptionsPropShts;
class wxBookCtrlEvent;

// One page of a settings sheet. The sheet tells it when it is shown, asks it
// before OK and Apply, and tells it at OK, at Apply (only while it holds a
// change) and at Cancel (however the sheet was closed without OK).
class COptionsPropPage : public wxPanel {
 public:
  // Made in two steps (a page laid out from the resource bundle) ...
  COptionsPropPage() = default;
  // ... or at once, on the sheet's page book.
  explicit COptionsPropPage(COptionsPropShts& sheet);

  // Each time the page becomes the shown one.
  virtual void OnSetActive() {}
  // Before OK and Apply: false keeps the sheet open on this page (the page
  // said why).
  virtual bool CanApply() { return true; }
  // At OK, and at Apply while the page holds a change.
  virtual void OnApply() {}
  // The sheet closed without OK.
  virtual void OnCancel() {}

  // The page holds a change not applied yet: the sheet's Apply comes on.
  void SetModified(bool changed = true);
  bool IsModified() const { return modified_; }

 private:
  friend class COptionsPropShts;
  COptionsPropShts* sheet_ = nullptr;
  bool modified_ = false;
};

// The tabbed frame of the settings dialogs: pages in a notebook and a button
// row of OK, Cancel and Apply at the right, without a Help button. Callers
// add the pages with AddPage and show the sheet modally.
class COptionsPropShts : public wxPropertySheetDialog {
 public:
  COptionsPropShts(const std::string& caption, wxWindow* parent, unsigned firstPage = 0);
  // The caption from the string resource of the id.
  COptionsPropShts(int captionId, wxWindow* parent, unsigned firstPage = 0);

  // The page joins the sheet's book under the title and gets its notices.
  void AddPage(COptionsPropPage* page, const std::string& title);
  const std::vector<COptionsPropPage*>& GetPages() const { return pages_; }

  int ShowModal() override;
  bool Show(bool show = true) override;
  // An end with OK applies every page (the OK button asked them first); any
  // other end (Cancel, Escape, the close box, a caller's) is a Cancel for
  // the pages. Pages hear one of the two once a run.
  void EndModal(int retCode) override;

 private:
  friend class COptionsPropPage;
  void Prepare();
  void Activate(int index);
  void OnPageChanged(wxBookCtrlEvent& event);
  // The first of the pages that refuses its values, shown; false when none does.
  bool Refused(bool modifiedOnly);
  void OnOk(wxCommandEvent& event);
  void OnApplyButton(wxCommandEvent& event);
  void UpdateApply();

  unsigned firstPage_;
  bool prepared_ = false;
  int active_ = -1;
  bool ended_ = false;
  std::vector<COptionsPropPage*> pages_;
};
