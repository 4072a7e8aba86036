// The read-only view of a pattern's description (HTML from the formula
// library) on the pattern page: the kit's web view showing the text as a
// page of its own, with nothing fetched from the network, no script run and
// no link followed.
#pragma once

#include <memory>
#include <string>

class wxWindow;
namespace kit {
class WebView;
}

class PatternDescriptionView {
 public:
  static constexpr int kControlId = 12010;

  explicit PatternDescriptionView(wxWindow* parent);
  ~PatternDescriptionView();
  // Null when the system has no web engine (the page then shows none).
  wxWindow* Window() const;
  void SetHtml(const std::string& html);
  // What the view was last given.
  const std::string& GetHtml() const { return html_; }

 private:
  std::unique_ptr<kit::WebView> view_;
  std::string html_;
};
