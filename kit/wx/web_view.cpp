#include "kit/wx/web_view.h"

#include <webkit2/webkit2.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include <algorithm>
#include <cmath>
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

}  // namespace

// The engine's own report of a failed load: the toolkit does not pass every
// failure on (a refused connection reaches it as a finished load), so the
// view listens to the engine itself.
int WebView::OnEngineLoadFailed(_WebKitWebView*, int, char* uri, _GError* error, void* data) {
  auto* self = static_cast<WebView*>(data);
  if (error && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
    return FALSE;
  if (self->showing_error_) return TRUE;
  LoadResult result;
  result.url = self->url_.empty() && uri ? uri : self->url_;
  result.error = error && error->message && *error->message ? error->message
                                                            : "The page could not be reached.";
  self->Finish(std::move(result));
  return TRUE;
}

struct WebView::Holder {
  wxWeakRef<wxWebView> view;
};

double WebView::NextZoomLevel(double level) {
  const double next = level + kZoomStep;
  return next > kMaxZoomLevel + 1e-9 ? 0 : next;
}

double WebView::ZoomFactorOf(double level) { return std::pow(1.2, level); }

double WebView::ZoomLevelOf(double factor) {
  if (!(factor > 1)) return 0;
  const double level = std::round(std::log(factor) / std::log(1.2) / kZoomStep) * kZoomStep;
  return std::clamp(level, 0.0, kMaxZoomLevel);
}

WebView::WebView() : view_(std::make_unique<Holder>()) {}

WebView::~WebView() {
  if (wxWebView* view = view_->view.get()) {
    g_signal_handlers_disconnect_by_data(view->GetNativeBackend(), this);
    view->Unbind(wxEVT_WEBVIEW_LOADED, &WebView::OnLoaded, this);
    view->Unbind(wxEVT_WEBVIEW_ERROR, &WebView::OnError, this);
  }
}

bool WebView::Create(wxWindow* parent, wxWindowID id) {
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) return false;
  // The engine's composited drawing needs the display's GL; where there is
  // none (a virtual or remote display) the page stays blank. Drawing without
  // it works on every display. Read once, when the first view starts the
  // engine; a value the user set is kept.
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
  // No first page: the history starts with the first page loaded.
  wxWebView* view = wxWebView::New(parent, id, wxString(), wxDefaultPosition,
                                   wxDefaultSize, wxWebViewBackendDefault, wxBORDER_NONE);
  if (!view) return false;
  view_->view = view;
  view->Bind(wxEVT_WEBVIEW_LOADED, &WebView::OnLoaded, this);
  view->Bind(wxEVT_WEBVIEW_ERROR, &WebView::OnError, this);
  g_signal_connect(view->GetNativeBackend(), "load-failed", G_CALLBACK(&WebView::OnEngineLoadFailed),
                   this);
  return true;
}

wxWindow* WebView::Window() const { return view_->view.get(); }

void WebView::Load(const std::string& url) {
  url_ = url;
  showing_error_ = false;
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
  zoom_level_ = std::clamp(level, 0.0, kMaxZoomLevel);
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
  // The blank page the view starts with is no load of ours.
  if (showing_error_ || url_.empty()) return;
  if (event.GetURL() == wxWebViewDefaultURLStr && url_ != wxWebViewDefaultURLStr) return;
  LoadResult result;
  result.url = url_.empty() ? event.GetURL().utf8_string() : url_;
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
