// The terminal's web page views: one WebKitGTK view (kit::WebView) driven by
// the portal's rules (qv2::PortalNavigator), so that portal pages open logged
// in, "app:print" links print, pages asking for a new window show it in place
// and the exchange's company announcements open in their window (CIEBrowser).
//
// CefClientBrowser is what a browser frame asks of its page: loading (through
// the login, or plainly), history, stop, printing, saving as PDF, the zoom
// step and downloads. CQvHtmlCtrl is the view that answers it, and also what
// the announcement dialog and the frames' own page opening use
// (CreateInPlaceOf, OpenPage, PrintPage).
//
// One zoom meaning for every page of the program: the appearance setting
// "BrowserZoomFactor" holds a zoom level L, the page shows at 1.2^L; a step
// adds 0.5 up to 5, then starts at 0 again.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/wx/web_view.h"
#include "qv_orbisk/desktop/portal_navigator.h"

class wxWindow;

namespace qv2 {

class CefClientBrowser {
 public:
  virtual ~CefClientBrowser() = default;

  // Through the login post unless `plain`.
  virtual void LoadUrl(const std::string& url, bool plain) = 0;
  virtual bool CanGoBack() const = 0;
  virtual bool CanGoForward() const = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Reload() = 0;
  virtual void StopLoad() = 0;
  virtual void Print() = 0;
  // Asks for a file (default name `suggested`.pdf), then writes the page.
  virtual void SaveAsPdf(const std::string& suggested) = 0;
  // One zoom step from the level shown; the new level is stored.
  virtual double StepZoomLevel() = 0;
};

class CQvHtmlCtrl : public CefClientBrowser {
 public:
  static constexpr const char* kUserAgent = "Quorvex Orbisk V6.12";
  static constexpr const char* kPdfFilter = "Adobe PDF Files(*.pdf)|*.pdf";
  static constexpr const char* kDownloadedCaption = "Downloaded Successfully";
  static constexpr const char* kDownloadFailedCaption = "Download Failed";

  // Where a download goes: asked of the user (a save dialog in the documents
  // folder with the suggested name); empty cancels.
  using DownloadAsker = std::function<std::string(const std::string& suggested_name)>;
  using AnnouncementOpener = std::function<void(const std::string& url)>;
  using LoadListener = std::function<void(const kit::WebView::LoadResult&)>;

  CQvHtmlCtrl();
  ~CQvHtmlCtrl() override;
  CQvHtmlCtrl(const CQvHtmlCtrl&) = delete;
  CQvHtmlCtrl& operator=(const CQvHtmlCtrl&) = delete;

  bool Create(wxWindow* parent, int id = -1);
  // Takes the place (rectangle, id and place in its sizer) of the parent's
  // control `id`; false when the parent has none or no view could be made.
  bool CreateInPlaceOf(int id, wxWindow* parent);
  wxWindow* Window() const { return view_.Window(); }
  kit::WebView& View() { return view_; }
  const kit::WebView& View() const { return view_; }
  PortalNavigator& Navigator() { return navigator_; }

  void SetLoginAware(bool on) { navigator_.set_login_aware(on); }
  // A portal page, logged in.
  void Navigate(const std::string& url);
  // A page through the loading page (plainly when not login aware).
  void OpenPage(const std::string& url);
  // Prints the page (the system's print dialog).
  void PrintPage();
  void SaveAsPdfTo(const std::string& path, kit::WebView::PdfDone done);

  void LoadUrl(const std::string& url, bool plain) override;
  bool CanGoBack() const override { return view_.CanGoBack(); }
  bool CanGoForward() const override { return view_.CanGoForward(); }
  void GoBack() override { view_.Back(); }
  void GoForward() override { view_.Forward(); }
  void Reload() override { view_.Reload(); }
  void StopLoad() override { view_.Stop(); }
  void Print() override { PrintPage(); }
  void SaveAsPdf(const std::string& suggested) override;
  double StepZoomLevel() override;

  void SetDownloadAsker(DownloadAsker asker) { download_asker_ = std::move(asker); }
  // What printing does instead of the system's print dialog (tests print
  // to a file); empty restores the dialog.
  void SetPrinter(std::function<void()> printer) { printer_ = std::move(printer); }
  void SetAnnouncementOpener(AnnouncementOpener opener) { announcements_ = std::move(opener); }
  // Told of every load after the portal's rules have seen it.
  void SetLoadListener(LoadListener listener) { listener_ = std::move(listener); }
  int Prints() const { return prints_; }

  // The portal's addresses and the user's login from the program's settings.
  static PortalSettings CurrentPortalSettings();
  // The stored zoom level, within the steps.
  static double StoredZoomLevel();
  static void StoreZoomLevel(double level);
  // The loading page shown while a page is prepared.
  static std::string LoadingPage();

 private:
  void Execute(const PortalAction& action);
  void ExecuteLater(PortalAction action);
  std::string AskDownload(const std::string& name);
  void DownloadDone(bool ok, const std::string& path, const std::string& error);

  kit::WebView view_;
  PortalNavigator navigator_;
  DownloadAsker download_asker_;
  AnnouncementOpener announcements_;
  LoadListener listener_;
  std::function<void()> printer_;
  int prints_ = 0;
  bool in_report_ = false;
  // Replies that come after the view went find nothing to call.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qv2
