// The read-only view of a pattern's description (HTML from the formula
// library) on the pattern page: the program's description window
// (make_html_description), which fetches nothing from the network, runs no
// script and follows no link.
#pragma once

#include <string>

class CQvHtmlEditWnd;
class wxWindow;

class PatternDescriptionView {
 public:
  static constexpr int kControlId = 12010;

  explicit PatternDescriptionView(wxWindow* parent);
  ~PatternDescriptionView();
  // Null when the system has no web engine (the page then shows none); the
  // parent owns it.
  wxWindow* Window() const;
  void SetHtml(const std::string& html);
  // What the view was last given.
  const std::string& GetHtml() const { return html_; }

 private:
  CQvHtmlEditWnd* view_ = nullptr;
  std::string html_;
};
