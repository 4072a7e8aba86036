#include "kit/wx/web_view.h"

#include <webkit2/webkit2.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

namespace kit {
namespace {

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

struct PdfJob {
  WebView::PdfDone done;
  bool failed = false;
  std::string error;
};

void OnPdfFailed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* job = static_cast<PdfJob*>(data);
  job->failed = true;
  job->error = error && error->message ? error->message : "printing failed";
}

void OnPdfFinished(WebKitPrintOperation* operation, gpointer data) {
  auto* job = static_cast<PdfJob*>(data);
  if (job->done) job->done(!job->failed, job->error);
  delete job;
  g_object_unref(operation);
}

struct ScriptJob {
  WebView::ScriptDone done;
};

void OnScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptJob> job(static_cast<ScriptJob*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  bool ok = value != nullptr;
  std::string text;
  if (value) {
    if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
      gchar* chars = jsc_value_to_string(value);
      text = chars ? chars : "";
      g_free(chars);
    }
    g_object_unref(value);
  } else {
    text = error && error->message ? error->message : "the script failed";
  }
  if (error) g_error_free(error);
  if (job->done) job->done(ok, text);
}

constexpr const char* kNewWindowScheme = "qv-new-window:";
constexpr const char* kNewWindowScript =
    "(function() {"
    "  function ask(url) {"
    "    try { url = new URL(url, document.baseURI).href; } catch (e) { return; }"
    "    window.top.location.href = 'qv-new-window:' + encodeURIComponent(url);"
    "  }"
    "  window.open = function(url) { if (url) ask(String(url)); return null; };"
    "  document.addEventListener('click', function(event) {"
    "    var link = event.target && event.target.closest ? event.target.closest('a[href]') : null;"
    "    if (!link) return;"
    "    var target = (link.getAttribute('target') || '').toLowerCase();"
    "    if (target === '' || target === '_self' || target === '_top' || target === '_parent')"
    "      return;"
    "    event.preventDefault();"
    "    ask(link.href);"
    "  }, true);"
    "})();";

// In a document of the program's own, the user's edits and caret moves
// reach the view through two message handlers (page scripts are off; this
// one is the view's own).
constexpr const char* kChangedMessage = "qvDocumentChanged";
constexpr const char* kCaretMessage = "qvCaretMoved";
constexpr const char* kDocumentScript =
    "(function() {"
    "  var h = window.webkit && window.webkit.messageHandlers;"
    "  if (!h || !h.qvDocumentChanged) return;"
    "  document.addEventListener('input', function() { h.qvDocumentChanged.postMessage(''); }, "
    "true);"
    "  document.addEventListener('selectionchange', function() {"
    "    h.qvCaretMoved.postMessage(''); }, true);"
    "})();";

// The script that gives the number of the document shown (SetHtml's count in
// its policy element), a line break, and the document's markup without that
// element.
constexpr const char* kHtmlScript =
    "(function() {"
    "  if (!document.documentElement) return '\\n';"
    "  var root = document.documentElement.cloneNode(true);"
    "  var marks = root.querySelectorAll('meta[data-qv-policy]');"
    "  var number = marks.length ? marks[0].getAttribute('data-qv-policy') : '';"
    "  marks.forEach(function(m) { m.remove(); });"
    "  return number + '\\n' + root.outerHTML;"
    "})()";

// A text as a string literal of a script.
std::string ScriptString(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "'";
}

bool IsWebAddress(const std::string& url) {
  auto starts = [&](const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (url.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

// The last part of a suggested file name: a server's "../x" or "/etc/x"
// names no other folder.
std::string BaseName(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") base = "download";
  return base;
}

}  // namespace

// The engine's own report of a failed load: the toolkit does not pass every
// failure on (a refused connection reaches it as a finished load), so the
// view listens to the engine itself.
int WebView::OnEngineLoadFailed(_WebKitWebView*, int, char* uri, _GError* error, void* data) {
  auto* self = static_cast<WebView*>(data);
  if (error && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return FALSE;
  // A navigation that was vetoed is no page that failed.
  if (error && g_error_matches(error, WEBKIT_POLICY_ERROR,
                               WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
    return TRUE;
  if (self->showing_error_) return TRUE;
  LoadResult result;
  // The page that failed, also when a link led there: the one Reload asks for.
  result.url = uri && *uri ? uri : self->url_;
  self->url_ = result.url;
  result.error = error && error->message && *error->message ? error->message
                                                            : "The page could not be reached.";
  self->Finish(std::move(result));
  return TRUE;
}

struct WebView::Holder {
  wxWeakRef<wxWebView> view;
  std::vector<void*> downloads;  // running, with our handlers on them
};

double WebView::NextZoomLevel(double level) {
  const double next = level + kZoomStep;
  return next > kMaxZoomLevel + 1e-9 ? 0 : next;
}

double WebView::ZoomFactorOf(double level) { return std::pow(1.2, level); }

double WebView::ClampZoomLevel(double level) {
  if (!(level >= 0)) return 0;
  return std::min(level, kMaxZoomLevel);
}

double WebView::ZoomLevelOf(double factor) {
  if (!(factor > 1)) return 0;
  const double level = std::round(std::log(factor) / std::log(1.2) / kZoomStep) * kZoomStep;
  return std::clamp(level, 0.0, kMaxZoomLevel);
}

WebView::WebView() : view_(std::make_unique<Holder>()) {}

WebView::~WebView() {
  if (wxWebView* view = view_->view.get()) {
    g_signal_handlers_disconnect_by_data(view->GetNativeBackend(), this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(
                                             static_cast<WebKitWebView*>(view->GetNativeBackend())),
                                         this);
    view->Unbind(wxEVT_WEBVIEW_LOADED, &WebView::OnLoaded, this);
    view->Unbind(wxEVT_WEBVIEW_ERROR, &WebView::OnError, this);
    view->Unbind(wxEVT_WEBVIEW_NAVIGATING, &WebView::OnNavigating, this);
    view->Unbind(wxEVT_WEBVIEW_NEWWINDOW, &WebView::OnNewWindow, this);
  }
  // Downloads still running are no longer this view's.
  g_signal_handlers_disconnect_by_data(webkit_web_context_get_default(), this);
  for (void* download : view_->downloads) g_signal_handlers_disconnect_by_data(download, this);
}

bool WebView::Create(wxWindow* parent, wxWindowID id) {
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) return false;
  PrepareEngine();
  // No first page: the history starts with the first page loaded.
  wxWebView* view = wxWebView::New(parent, id, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxWebViewBackendDefault, wxBORDER_NONE);
  if (!view) return false;
  view_->view = view;
  view->Bind(wxEVT_WEBVIEW_LOADED, &WebView::OnLoaded, this);
  view->Bind(wxEVT_WEBVIEW_ERROR, &WebView::OnError, this);
  view->Bind(wxEVT_WEBVIEW_NAVIGATING, &WebView::OnNavigating, this);
  view->Bind(wxEVT_WEBVIEW_NEWWINDOW, &WebView::OnNewWindow, this);
  g_signal_connect(view->GetNativeBackend(), "load-failed",
                   G_CALLBACK(&WebView::OnEngineLoadFailed), this);
  // Downloads start in the engine's one context; each view takes its own.
  g_signal_connect(webkit_web_context_get_default(), "download-started",
                   G_CALLBACK(&WebView::OnDownloadStarted), this);
  if (!user_agent_.empty()) view->SetUserAgent(wxString::FromUTF8(user_agent_));
  // Pages may ask for windows by script too: every request reaches the
  // new-window handler, and the view itself opens none.
  WebKitSettings* settings =
      webkit_web_view_get_settings(static_cast<WebKitWebView*>(view->GetNativeBackend()));
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // A script's window.open reaches the engine as a request for a new view;
  // the toolkit would hand it this same view, which the engine does not
  // survive. It goes to the new-window handler instead, and no view is made.
  g_signal_connect(view->GetNativeBackend(), "create", G_CALLBACK(&WebView::OnCreateView), this);
  // This engine does not survive a page's window.open, and a link to a new
  // window may never reach the policy above: in every page, both become a
  // navigation to kNewWindowScheme, which the navigating step turns into the
  // new-window handler's call.
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(
      static_cast<WebKitWebView*>(view->GetNativeBackend()));
  WebKitUserScript* script =
      webkit_user_script_new(kNewWindowScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(view->GetNativeBackend(), "decide-policy", G_CALLBACK(&WebView::OnDecidePolicy),
                   this);
  if (documents_only_) {
    // The page's own scripts never run; the view's commands still do.
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    webkit_user_content_manager_register_script_message_handler(content, kChangedMessage);
    webkit_user_content_manager_register_script_message_handler(content, kCaretMessage);
    g_signal_connect(content, (std::string("script-message-received::") + kChangedMessage).c_str(),
                     G_CALLBACK(&WebView::OnDocumentChanged), this);
    g_signal_connect(content, (std::string("script-message-received::") + kCaretMessage).c_str(),
                     G_CALLBACK(&WebView::OnCaretMoved), this);
    WebKitUserScript* watch =
        webkit_user_script_new(kDocumentScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, watch);
    webkit_user_script_unref(watch);
  }
  if (design_mode_) view->SetEditable(true);
  return true;
}

void WebView::OnDocumentChanged(void*, void*, void* data) {
  auto* self = static_cast<WebView*>(data);
  if (self->changed_) self->changed_(true);
}

void WebView::OnCaretMoved(void*, void*, void* data) {
  auto* self = static_cast<WebView*>(data);
  if (self->changed_) self->changed_(false);
}

std::string WebView::WithDocumentPolicy(const std::string& html, int number) {
  return "<meta data-qv-policy=\"" + std::to_string(number) +
         "\" http-equiv=\"Content-Security-Policy\" content=\"" + kDocumentPolicy + "\">" + html;
}

void WebView::SetHtml(const std::string& html) { ShowPage(WithDocumentPolicy(html, ++documents_)); }

void WebView::GetHtml(HtmlDone done) {
  // A page loaded by address has no number; SetHtml's documents have.
  const std::string expected = documents_ > 0 ? std::to_string(documents_) : std::string();
  RunScript(kHtmlScript, [done = std::move(done), expected](bool ok, const std::string& text) {
    const std::size_t end = text.find('\n');
    // Until the last document asked for is shown, there is none to give.
    if (ok &&
        (end == std::string::npos || (!expected.empty() && text.compare(0, end, expected) != 0)))
      ok = false;
    if (done) done(ok, ok ? text.substr(end + 1) : std::string());
  });
}

void WebView::SetDesignMode(bool on) {
  design_mode_ = on;
  if (wxWebView* view = view_->view.get()) view->SetEditable(on);
}

void WebView::ExecCommand(const std::string& command) {
  // The document's own command, as an edit of the user's: it is undone by
  // Undo and reported as a change.
  RunScript("document.execCommand(" + ScriptString(command) + ", false, null)", {});
}

void WebView::QueryCommandStates(const std::vector<std::string>& commands, StatesDone done) {
  std::string list;
  for (const std::string& command : commands)
    list += (list.empty() ? "" : ",") + ScriptString(command);
  const std::string script =
      "[" + list +
      "].map(function(c) { try { return document.queryCommandState(c) ? '1' : '0'; }"
      " catch (e) { return '0'; } }).join('')";
  const std::size_t count = commands.size();
  RunScript(script, [count, done = std::move(done)](bool ok, const std::string& text) {
    std::vector<bool> on(count, false);
    if (ok)
      for (std::size_t i = 0; i < count && i < text.size(); ++i) on[i] = text[i] == '1';
    if (done) done(on);
  });
}

void WebView::SetUserAgent(const std::string& agent) {
  user_agent_ = agent;
  if (wxWebView* view = view_->view.get()) view->SetUserAgent(wxString::FromUTF8(agent));
}

std::string WebView::PostPage(const std::string& url, const FormFields& fields) {
  if (!IsWebAddress(url)) return {};
  std::string page =
      "<html><head><meta charset=\"utf-8\"><title>Sending</title></head><body>"
      "<form id=\"post\" method=\"post\" accept-charset=\"utf-8\" action=\"" +
      Escape(url) + "\">";
  for (const auto& [name, value] : fields)
    page += "<input type=\"hidden\" name=\"" + Escape(name) + "\" value=\"" + Escape(value) + "\">";
  // Reached again through back or forward, the page steps on instead of
  // sending the form a second time.
  page +=
      "</form><script>var n = performance.getEntriesByType('navigation');"
      "if (n.length && n[0].type === 'back_forward') history.back();"
      "else document.getElementById('post').submit();</script></body></html>";
  return page;
}

void WebView::Post(const std::string& url, const FormFields& fields) {
  const std::string page = PostPage(url, fields);
  wxWebView* view = view_->view.get();
  if (page.empty() || !view) return;
  url_ = url;
  showing_error_ = false;
  posting_ = true;
  view->SetPage(wxString::FromUTF8(page), wxString());
}

void WebView::ShowPage(const std::string& html, const std::string& address) {
  wxWebView* view = view_->view.get();
  if (!view) return;
  showing_error_ = false;
  posting_ = false;
  url_ = address.empty() ? std::string("about:blank") : address;
  view->SetPage(wxString::FromUTF8(html), wxString::FromUTF8(address));
}

void WebView::Find(const std::string& text) {
  if (wxWebView* view = view_->view.get()) view->Find(wxString::FromUTF8(text));
}

void WebView::SelectAll() {
  if (wxWebView* view = view_->view.get()) view->SelectAll();
}

void WebView::Copy() {
  if (wxWebView* view = view_->view.get()) view->Copy();
}

void WebView::Cut() {
  if (wxWebView* view = view_->view.get()) view->Cut();
}

void WebView::Paste() {
  if (wxWebView* view = view_->view.get()) view->Paste();
}

void WebView::RunScript(const std::string& script, ScriptDone done) {
  wxWebView* view = view_->view.get();
  if (!view) {
    if (done) done(false, "no page");
    return;
  }
  // The engine's own call: the toolkit's waits in a nested event loop.
  auto* job = new ScriptJob{std::move(done)};
  webkit_web_view_evaluate_javascript(static_cast<WebKitWebView*>(view->GetNativeBackend()),
                                      script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, &OnScriptDone, job);
}

void WebView::PrepareEngine() {
  // The engine's composited drawing needs the display's GL; where there is
  // none (a virtual or remote display) the page stays blank. Drawing without
  // it works on every display. Read once, when the engine starts (the first
  // view, or the first use of its context); a value the user set is kept.
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
}

bool WebView::TrustCertificateForHost(const std::string& pem_file, const std::string& host) {
  PrepareEngine();
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(pem_file.c_str(), &error);
  if (!certificate) {
    if (error) g_error_free(error);
    return false;
  }
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_context_get_default(), certificate,
                                                    host.c_str());
  g_object_unref(certificate);
  return true;
}

void WebView::OnNavigating(wxWebViewEvent& event) {
  event.Skip();
  const std::string url = event.GetURL().utf8_string();
  // The form page's own load passes; the post it sends is asked about.
  if (showing_error_ || url.empty() || url == "about:blank") return;
  if (url.rfind(kNewWindowScheme, 0) == 0) {
    event.Veto();
    gchar* target = g_uri_unescape_string(url.c_str() + std::strlen(kNewWindowScheme), nullptr);
    if (target) TellNewWindow(target);
    g_free(target);
    return;
  }
  // A document of the program's own goes nowhere: its links, forms and
  // refreshes would leave it (and reach the network).
  if (documents_only_ || (navigating_ && !navigating_(url))) {
    event.Veto();
    posting_ = false;
    return;
  }
  // The post's form page has done its part once its navigation is on its way.
  posting_ = false;
}

void* WebView::OnCreateView(void* native, void* action, void* data) {
  auto* self = static_cast<WebView*>(data);
  g_signal_stop_emission_by_name(native, "create");
  WebKitURIRequest* request =
      webkit_navigation_action_get_request(static_cast<WebKitNavigationAction*>(action));
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri && *uri) self->TellNewWindow(uri);
  return nullptr;
}

int WebView::OnDecidePolicy(void*, void* decision, int type, void* data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  auto* self = static_cast<WebView*>(data);
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  webkit_policy_decision_ignore(static_cast<WebKitPolicyDecision*>(decision));
  if (uri && *uri) self->TellNewWindow(uri);
  return TRUE;
}

void WebView::TellNewWindow(const std::string& url) {
  if (!new_window_) return;
  // Told once the engine is out of its own call.
  wxWeakRef<wxWebView> view = view_->view;
  if (view)
    view->CallAfter([this, view, url] {
      if (view && new_window_) new_window_(url);
    });
}

void WebView::OnNewWindow(wxWebViewEvent& event) {
  // The address the page asked for, not the last one the pointer was over.
  if (new_window_) new_window_(event.GetURL().utf8_string());
}

void WebView::OnDownloadStarted(void*, void* download, void* data) {
  auto* self = static_cast<WebView*>(data);
  wxWebView* view = self->view_->view.get();
  auto* item = static_cast<WebKitDownload*>(download);
  if (!view || webkit_download_get_web_view(item) != view->GetNativeBackend()) return;
  self->view_->downloads.push_back(download);
  g_signal_connect(item, "decide-destination", G_CALLBACK(&WebView::OnDecideDestination), self);
  g_signal_connect(item, "finished", G_CALLBACK(&WebView::OnDownloadFinished), self);
  g_signal_connect(item, "failed", G_CALLBACK(&WebView::OnDownloadFailed), self);
}

int WebView::OnDecideDestination(void* download, char* suggested, void* data) {
  auto* self = static_cast<WebView*>(data);
  auto* item = static_cast<WebKitDownload*>(download);
  const std::string name = BaseName(suggested ? suggested : "");
  // Nothing is saved without the user's say.
  const std::string path = self->download_.choose ? self->download_.choose(name) : std::string();
  if (path.empty()) {
    webkit_download_cancel(item);
    return TRUE;
  }
  webkit_download_set_allow_overwrite(item, TRUE);
  webkit_download_set_destination(item, path.c_str());
  return TRUE;
}

void WebView::OnDownloadFinished(void* download, void* data) {
  auto* self = static_cast<WebView*>(data);
  auto& list = self->view_->downloads;
  const auto it = std::find(list.begin(), list.end(), download);
  if (it == list.end()) return;  // told already, as failed
  list.erase(it);
  g_signal_handlers_disconnect_by_data(download, self);
  const gchar* destination =
      webkit_download_get_destination(static_cast<WebKitDownload*>(download));
  std::string path = destination ? destination : "";
  if (path.rfind("file://", 0) == 0) {
    gchar* file = g_filename_from_uri(path.c_str(), nullptr, nullptr);
    if (file) path = file;
    g_free(file);
  }
  if (self->download_.done) self->download_.done(true, path, {});
}

void WebView::OnDownloadFailed(void* download, void* error, void* data) {
  auto* self = static_cast<WebView*>(data);
  auto& list = self->view_->downloads;
  const auto it = std::find(list.begin(), list.end(), download);
  if (it == list.end()) return;
  list.erase(it);
  g_signal_handlers_disconnect_by_data(download, self);
  auto* failure = static_cast<GError*>(error);
  // A download the user cancelled is no failure to report.
  if (failure &&
      g_error_matches(failure, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
    return;
  if (self->download_.done)
    self->download_.done(false, {}, failure && failure->message ? failure->message : "failed");
}

wxWindow* WebView::Window() const { return view_->view.get(); }

void WebView::Load(const std::string& url) {
  url_ = url;
  documents_ = 0;  // a page by address, no document of SetHtml's
  showing_error_ = false;
  posting_ = false;
  if (wxWebView* view = view_->view.get()) view->LoadURL(wxString::FromUTF8(url));
}

bool WebView::CanGoBack() const {
  wxWebView* view = view_->view.get();
  return view && view->CanGoBack();
}

bool WebView::CanGoForward() const {
  wxWebView* view = view_->view.get();
  return view && view->CanGoForward();
}

void WebView::Back() {
  if (CanGoBack()) view_->view->GoBack();
}

void WebView::Forward() {
  if (CanGoForward()) view_->view->GoForward();
}

void WebView::Reload() {
  wxWebView* view = view_->view.get();
  if (!view) return;
  // A page that failed is asked for again, not the error page.
  if (showing_error_ || last_.ok == false) {
    Load(url_);
    return;
  }
  view->Reload();
}

void WebView::Stop() {
  if (wxWebView* view = view_->view.get()) view->Stop();
}

void WebView::Print() {
  if (wxWebView* view = view_->view.get()) view->Print();
}

void WebView::PrintToPdf(const std::string& path, PdfDone done) {
  wxWebView* view = view_->view.get();
  if (!view) {
    if (done) done(false, "no page to print");
    return;
  }
  auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend());
  WebKitPrintOperation* operation = webkit_print_operation_new(native);
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : "");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  g_free(uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  auto* job = new PdfJob();
  job->done = std::move(done);
  g_signal_connect(operation, "failed", G_CALLBACK(OnPdfFailed), job);
  g_signal_connect(operation, "finished", G_CALLBACK(OnPdfFinished), job);
  webkit_print_operation_print(operation);
}

void WebView::SetZoomLevel(double level) {
  zoom_level_ = ClampZoomLevel(level);
  if (wxWebView* view = view_->view.get())
    view->SetZoomFactor(static_cast<float>(ZoomFactorOf(zoom_level_)));
}

double WebView::NextZoom() {
  SetZoomLevel(NextZoomLevel(zoom_level_));
  return zoom_level_;
}

std::string WebView::PageTitle() const {
  wxWebView* view = view_->view.get();
  if (!view) return {};
  // The engine's own title: the toolkit's page text needs a web extension
  // that the toolkit's packages do not always install where it looks.
  const gchar* title =
      webkit_web_view_get_title(static_cast<WebKitWebView*>(view->GetNativeBackend()));
  return title ? title : "";
}

int WebView::MainResourceStatus() const {
  wxWebView* view = view_->view.get();
  if (!view) return 0;
  auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend());
  WebKitWebResource* resource = webkit_web_view_get_main_resource(native);
  if (!resource) return 0;
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  return response ? static_cast<int>(webkit_uri_response_get_status_code(response)) : 0;
}

std::string WebView::ErrorPage(const LoadResult& result) {
  return "<html><head><meta charset=\"utf-8\"><title>This page could not be loaded</title></head>"
         "<body style=\"font-family: sans-serif; margin: 2em\"><h2>This page could not be "
         "loaded</h2><p>" +
         Escape(result.error) + "</p><p style=\"color: #666\">" + Escape(result.url) +
         "</p></body></html>";
}

void WebView::Finish(LoadResult result) {
  ++finished_;
  last_ = result;
  if (!result.ok) {
    if (wxWebView* view = view_->view.get()) {
      showing_error_ = true;
      view->SetPage(wxString::FromUTF8(ErrorPage(result)), wxString());
    }
  }
  if (listener_) listener_(last_);
}

void WebView::OnLoaded(wxWebViewEvent& event) {
  event.Skip();
  // The blank page the view starts with is no load of ours, nor is the
  // form page of a post.
  if (showing_error_ || posting_ || url_.empty()) return;
  if (event.GetURL() == wxWebViewDefaultURLStr && url_ != wxWebViewDefaultURLStr) return;
  LoadResult result;
  // Where the page ended up, past the server's redirects.
  const std::string shown = event.GetURL().utf8_string();
  result.url = shown.empty() ? url_ : shown;
  result.status = MainResourceStatus();
  result.ok = result.status == 0 || result.status < 400;
  if (!result.ok) result.error = "The server answered HTTP " + std::to_string(result.status) + ".";
  Finish(std::move(result));
}

void WebView::OnError(wxWebViewEvent& event) {
  event.Skip();
  // A load that gave way to the next one is no failure.
  if (event.GetInt() == wxWEBVIEW_NAV_ERR_USER_CANCELLED || showing_error_) return;
  LoadResult result;
  result.url = url_;
  result.ok = false;
  const std::string reason = event.GetString().utf8_string();
  result.error = reason.empty() ? "The page could not be reached." : reason;
  Finish(std::move(result));
}

}  // namespace kit
