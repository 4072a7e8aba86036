/*
 * Shows a description as HTML in a child view made for the given parent, and keeps the text even
 * when there is no view.
 */
#include "qv_orbisk/chart/ui/pattern_description_view.h"

#include "qv_orbisk/formula/ui/html_edit_wnd.h"

PatternDescriptionView::PatternDescriptionView(wxWindow* parent)
    : view_(make_html_description(parent, kControlId)) {}

PatternDescriptionView::~PatternDescriptionView() = default;

wxWindow* PatternDescriptionView::Window() const { return view_; }

void PatternDescriptionView::SetHtml(const std::string& html) {
  html_ = html;
  if (view_) view_->SetHtml(html);
}
