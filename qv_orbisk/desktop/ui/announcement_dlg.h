#pragma once
// The pop-up of an important announcement (privilege above 10): a modeless,
// resizable dialog (layout 1318) with the OK button at the bottom centre.
// It shows the headline alone in 15-point Arial when there is no body; the
// body as text under the headline as caption; or, when the body is a web
// address ("http..." or "www..."), that page in a 750 x 500 page view
// without the portal's login.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <wx/dialog.h>
#include <wx/font.h>

#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/desktop/announcement_manager.h"

class wxStaticText;

namespace qv2 {

class CQvHtmlCtrl;

class AnnouncementDlg : public wxDialog {
 public:
  static constexpr int kResource = 1318;
  static constexpr int kWebWidth = 750;
  static constexpr int kWebHeight = 500;
  static constexpr int kFontPoints = 15;
  static constexpr const char* kFontFace = "Arial";

  enum class Form { kHeadline, kText, kWeb };

  explicit AnnouncementDlg(const AnnouncementRecord& record);
  ~AnnouncementDlg() override;

  // Makes the window from its layout, without parent; false when the layout
  // is missing. Shown by the caller.
  bool Create();

  // The form of a body: a web address begins "http" or "www" (as written).
  static Form FormOf(const AnnouncementRecord& record);
  Form GetForm() const { return FormOf(record_); }
  const AnnouncementRecord& Record() const { return record_; }
  // The page view of the web form (null otherwise).
  CQvHtmlCtrl* View() const { return view_.get(); }
  // The text control of the other forms (null in the web form).
  wxStaticText* Text() const { return text_; }

 private:
  void OnInitDialog();
  void WrapText();
  bool Ready() const;

  wxFont font_;
  AnnouncementRecord record_;
  std::unique_ptr<CQvHtmlCtrl> view_;
  wxStaticText* text_ = nullptr;
  std::string label_;
  bool page_loaded_ = false;
  RoadProbeRegistration probe_;
};

// The window layer's presenter: the dialog for pop-ups, the desktop's opener
// for links and pages.
class AnnouncementDialogPresenter : public ShellAnnouncementPresenter {
 public:
  using Shown = std::function<void(const AnnouncementRecord& record)>;
  // `shown` is told of every dialog that opens (the unattended program's log).
  explicit AnnouncementDialogPresenter(Shown shown = {}) : shown_(std::move(shown)) {}
  std::unique_ptr<AnnouncementWindow> ShowDialog(const AnnouncementRecord& record) override;

 private:
  Shown shown_;
};

// After login, once the main window stands: the manager with the dialog
// presenter, subscribed from now on (the pages of earlier runs cleared), its
// pop-ups opening again if an earlier main window ended them.
CAnnouncementManagerImpl& StartAnnouncementManager(AnnouncementDialogPresenter::Shown shown = {});

}  // namespace qv2
