#include "qv_orbisk/chart/ui/pattern_description_view.h"

#include <wx/window.h>

#include "kit/wx/web_view.h"

PatternDescriptionView::PatternDescriptionView(wxWindow* parent)
    : view_(std::make_unique<kit::WebView>()) {
  if (!view_->Create(parent, kControlId)) {
    view_.reset();
    return;
  }
  // Only the page of our own is shown; a link in a description goes nowhere.
  view_->SetNavigatingHandler(
      [](const std::string& url) { return url.rfind("about:", 0) == 0 || url.empty(); });
  view_->SetNewWindowHandler([](const std::string&) {});
}

PatternDescriptionView::~PatternDescriptionView() = default;

wxWindow* PatternDescriptionView::Window() const { return view_ ? view_->Window() : nullptr; }

void PatternDescriptionView::SetHtml(const std::string& html) {
  html_ = html;
  if (!view_) return;
  // The policy keeps the page from loading anything or running script.
  view_->ShowPage(
      "<html><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">"
      "<style>body{font-family:sans-serif;font-size:9pt;margin:4px}</style></head><body>" +
          html + "</body></html>",
      "about:blank");
}
