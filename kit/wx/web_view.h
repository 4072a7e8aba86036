// A web page in a window: the toolkit's web view (WebKitGTK) with what the
// program's pages need of it: loading, history, reload and stop, printing,
// zoom steps and printing to a PDF file, and a page that says so when a page
// cannot be loaded (a network failure or an HTTP error status).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/defs.h>

class wxWindow;
class wxWebView;
class wxWebViewEvent;
struct _WebKitWebView;
struct _GError;

namespace kit {

class WebView {
 public:
  struct LoadResult {
    std::string url;
    bool ok = false;
    int status = 0;     // the HTTP status when known, 0 otherwise
    std::string error;  // what went wrong, for the user
  };
  using LoadListener = std::function<void(const LoadResult&)>;
  using PdfDone = std::function<void(bool ok, const std::string& error)>;

  // The zoom levels run from 0 to kMaxZoomLevel in steps of kZoomStep; level
  // L shows the page at 1.2^L.
  static constexpr double kZoomStep = 0.5;
  static constexpr double kMaxZoomLevel = 5.0;
  // The level after `level`: one step up, and from the top back to 0.
  static double NextZoomLevel(double level);
  // The page's scale at a level (1.2^level), and the nearest level of a
  // scale (0 for a scale of 1 or less, or no number).
  static double ZoomFactorOf(double level);
  static double ZoomLevelOf(double factor);

  WebView();
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Makes the view as a child of `parent`; false when there is no web engine.
  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY);
  // Null before Create and once the parent destroyed the view.
  wxWindow* Window() const;

  void Load(const std::string& url);
  bool CanGoBack() const;
  bool CanGoForward() const;
  void Back();
  void Forward();
  void Reload();
  void Stop();
  // The system's print dialog for the page.
  void Print();
  // Writes the page to a PDF file; `done` is told how it went.
  void PrintToPdf(const std::string& path, PdfDone done);

  double ZoomLevel() const { return zoom_level_; }
  void SetZoomLevel(double level);
  // One zoom step (NextZoomLevel); returns the new level.
  double NextZoom();

  // The address asked for last (the page that failed included).
  std::string CurrentUrl() const { return url_; }
  // The title of the page shown (the error page's when a page failed).
  std::string PageTitle() const;
  // Told after each load ends, in success or failure.
  void SetLoadListener(LoadListener listener) { listener_ = std::move(listener); }
  const LoadResult& LastResult() const { return last_; }
  int FinishedLoads() const { return finished_; }

  // The page shown in place of one that failed.
  static std::string ErrorPage(const LoadResult& result);

 private:
  void OnLoaded(wxWebViewEvent& event);
  void OnError(wxWebViewEvent& event);
  void Finish(LoadResult result);
  int MainResourceStatus() const;
  static int OnEngineLoadFailed(_WebKitWebView* view, int event, char* uri, _GError* error,
                                void* data);

  struct Holder;
  std::unique_ptr<Holder> view_;
  std::string url_;
  double zoom_level_ = 0;
  // While the error page loads, its own load is not a result.
  bool showing_error_ = false;
  LoadListener listener_;
  LoadResult last_;
  int finished_ = 0;
};

}  // namespace kit
