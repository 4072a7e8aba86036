// A web page in a window: the toolkit's web view (WebKitGTK) with what the
// program's pages need of it: loading, history, reload and stop, printing,
// zoom steps and printing to a PDF file, and a page that says so when a page
// cannot be loaded (a network failure or an HTTP error status); the program's
// User-Agent, form posts, a say over each navigation and each new window a
// page asks for, find and the edit commands, scripts with their result, and
// downloads that always ask where to save. For documents of the program's
// own (descriptions from files and synchronised stores): HTML in and out,
// design mode with the editing commands and their states, a change hook,
// and a view that runs no page script and reaches no network.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
  // Name and value pairs of a form, in order.
  using FormFields = std::vector<std::pair<std::string, std::string>>;
  // Asked before the view goes to an address (a link, a form, a script, the
  // program's own loads); false keeps the page where it is.
  using NavigatingHandler = std::function<bool(const std::string& url)>;
  // A page asked for a new window for this address; the view never opens one.
  using NewWindowHandler = std::function<void(const std::string& url)>;
  using ScriptDone = std::function<void(bool ok, const std::string& result)>;
  // The user changed the document (true) or moved the caret or the
  // selection (false).
  using ChangeHandler = std::function<void(bool contentChanged)>;
  using HtmlDone = std::function<void(bool ok, const std::string& html)>;
  using StatesDone = std::function<void(const std::vector<bool>& on)>;
  // A download the page started: `choose` is asked on the user-interface
  // thread where to save it, given the base name the server suggested; an
  // empty answer cancels it. `done` is told how it ended (not when cancelled).
  struct DownloadHandler {
    std::function<std::string(const std::string& suggested_name)> choose;
    std::function<void(bool ok, const std::string& path, const std::string& error)> done;
  };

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
  // A stored level within 0 and kMaxZoomLevel (0 for no number).
  static double ClampZoomLevel(double level);

  WebView();
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // What every document of SetHtml carries: nothing from anywhere but the
  // document itself (pictures as data: addresses, styles written inline).
  static constexpr const char* kDocumentPolicy =
      "default-src 'none'; img-src data:; style-src 'unsafe-inline'";
  // The document with kDocumentPolicy as its first element, marked with
  // the document's number.
  static std::string WithDocumentPolicy(const std::string& html, int number);

  // Before Create: the view shows only documents given to SetHtml. Scripts
  // of the page do not run (the view's own commands do), every navigation
  // away from the document is vetoed, and the document policy keeps every
  // request from leaving it.
  void SetDocumentsOnly() { documents_only_ = true; }
  bool DocumentsOnly() const { return documents_only_; }

  // Makes the view as a child of `parent`; false when there is no web engine.
  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY);
  // Null before Create and once the parent destroyed the view.
  wxWindow* Window() const;

  void Load(const std::string& url);
  // Sends the fields to `url` as a form post: the toolkit's view loads no
  // request body, so a page of our own submits a form of hidden fields. The
  // post is the navigation after it, and the form page is kept out of the
  // way of back and forward.
  void Post(const std::string& url, const FormFields& fields);
  // That page: names and values HTML-escaped, the address checked to be http
  // or https (empty otherwise).
  static std::string PostPage(const std::string& url, const FormFields& fields);
  // Shows `html` as a page of its own (the loading page, say) at `address`,
  // an "about:" address of the program's (never a web one: the page would
  // act as that site's).
  void ShowPage(const std::string& html, const std::string& address = {});

  // Replaces the document by `html` (with the document policy); the load
  // listener is told when it is shown. An empty text gives an empty document.
  void SetHtml(const std::string& html);
  // The document's HTML as it is now (the root element's markup); not ok
  // while the last document given to SetHtml is not shown yet.
  void GetHtml(HtmlDone done);
  // Lets the user edit the document (kept across loads).
  void SetDesignMode(bool on);
  bool DesignMode() const { return design_mode_; }
  // An editing command of the engine by its name ("Bold", "Italic",
  // "InsertUnorderedList", "JustifyCenter", "Indent", "Undo", ...).
  void ExecCommand(const std::string& command);
  // Whether each command is on at the caret (bold text, a list, ...), in the
  // order asked; all false when there is no document.
  void QueryCommandStates(const std::vector<std::string>& commands, StatesDone done);
  // Told, on the user-interface thread, after each change of the user's.
  void SetChangeHandler(ChangeHandler handler) { changed_ = std::move(handler); }

  // The User-Agent of every request of this view; kept for a view made later.
  void SetUserAgent(const std::string& agent);
  std::string UserAgent() const { return user_agent_; }
  void SetNavigatingHandler(NavigatingHandler handler) { navigating_ = std::move(handler); }
  void SetNewWindowHandler(NewWindowHandler handler) { new_window_ = std::move(handler); }
  void SetDownloadHandler(DownloadHandler handler) { download_ = std::move(handler); }

  // Marks the next place of the text on the page (the engine counts the
  // places on its own time).
  void Find(const std::string& text);
  void SelectAll();
  void Copy();
  void Cut();
  void Paste();
  // Runs a script in the page; `done` gets its result as text.
  void RunScript(const std::string& script, ScriptDone done);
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

  // Trusts a certificate (a PEM file) for one host in every view of the
  // process. Only tests use this, for the stand-in's own certificate; the
  // program trusts what the system trusts. False when the file is no
  // certificate.
  static bool TrustCertificateForHost(const std::string& pem_file, const std::string& host);

 private:
  void OnLoaded(wxWebViewEvent& event);
  void OnError(wxWebViewEvent& event);
  static void PrepareEngine();
  void OnNavigating(wxWebViewEvent& event);
  void OnNewWindow(wxWebViewEvent& event);
  static void* OnCreateView(void* native, void* action, void* data);
  static int OnDecidePolicy(void* native, void* decision, int type, void* data);
  void TellNewWindow(const std::string& url);
  static void OnDownloadStarted(void* context, void* download, void* data);
  static int OnDecideDestination(void* download, char* suggested, void* data);
  static void OnDownloadFinished(void* download, void* data);
  static void OnDownloadFailed(void* download, void* error, void* data);
  void Finish(LoadResult result);
  int MainResourceStatus() const;
  static void OnDocumentChanged(void* manager, void* result, void* data);
  static void OnCaretMoved(void* manager, void* result, void* data);
  static int OnEngineLoadFailed(_WebKitWebView* view, int event, char* uri, _GError* error,
                                void* data);

  struct Holder;
  std::unique_ptr<Holder> view_;
  std::string url_;
  double zoom_level_ = 0;
  // While the error page loads, its own load is not a result.
  bool showing_error_ = false;
  // The form page of a post is loading: its own load is no result.
  bool posting_ = false;
  std::string user_agent_;
  bool documents_only_ = false;
  bool design_mode_ = false;
  int documents_ = 0;  // SetHtml's documents so far
  ChangeHandler changed_;
  NavigatingHandler navigating_;
  NewWindowHandler new_window_;
  DownloadHandler download_;
  LoadListener listener_;
  LoadResult last_;
  int finished_ = 0;
};

}  // namespace kit
