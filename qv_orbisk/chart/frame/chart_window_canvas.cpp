/*
 * Carries each call of the frame's canvas interface to the method of the same name on one chart
 * window. Arguments and results pass through unaltered and nothing is cached, so a query such as
 * GetPanels or CanUndo reports the window's state at the moment of the call. No checks are added
 * here: a null pane, an index or a range reaches the window just as the caller gave it.
 */
#include "qv_orbisk/chart/frame/chart_window_canvas.h"

#include "qv_orbisk/chart/window/chart_window.h"

void ChartWindowCanvas::SetDataProvider(std::shared_ptr<DataProvider> provider) {
  // The parameter is already this call's own pointer, so it can be moved on instead of copied
  // again.
  window_.SetDataProvider(std::move(provider));
}
void ChartWindowCanvas::AddPanel(const PanePtr& pane, const PanePtr& before) {
  window_.AddPanel(pane, before);
}
void ChartWindowCanvas::RemovePanel(const PanePtr& pane) { window_.RemovePanel(pane); }
void ChartWindowCanvas::RemoveAllPanels() { window_.RemoveAllPanels(); }
// The return type needs the class name in front because it is read before the scope of
// ChartWindowCanvas opens; the parameters come after that point and need none.
ChartWindowCanvas::PanePtr ChartWindowCanvas::FindPanel(const std::string& name, int index) const {
  return window_.FindPanel(name, index);
}
ChartWindowCanvas::Panes ChartWindowCanvas::GetPanels() const { return window_.GetPanels(); }
void ChartWindowCanvas::SetPanelHeight(const PanePtr& pane, float share) {
  window_.SetPanelHeight(pane, share);
}
void ChartWindowCanvas::RecalculatePanel(const PanePtr& pane) { window_.RecalculatePanel(pane); }
void ChartWindowCanvas::SetVisibleRange(int first, int count) {
  window_.SetVisibleRange(first, count);
}
void ChartWindowCanvas::Zoom(double factor) { window_.Zoom(factor); }
void ChartWindowCanvas::ClearRangeLock() { window_.ClearRangeLock(); }
bool ChartWindowCanvas::CanUndo() const { return window_.CanUndo(); }
void ChartWindowCanvas::ClearUndoHistory() { window_.ClearUndoHistory(); }
void ChartWindowCanvas::RemoveAllDrawingObjects(bool record) {
  window_.RemoveAllDrawingObjects(record);
}
void ChartWindowCanvas::SerializeDrawingObjects(kit::PropExchange& px, bool record) {
  window_.SerializeDrawingObjects(px, record);
}
void ChartWindowCanvas::ShowDrawingObjects(bool on) { window_.ShowDrawingObjects(on); }
bool ChartWindowCanvas::AreDrawingObjectsVisible() const {
  return window_.AreDrawingObjectsVisible();
}
void ChartWindowCanvas::DoPropExchange(kit::PropExchange& px, int mode) {
  window_.DoPropExchange(px, mode);
}
bool ChartWindowCanvas::IsNewsShown() const { return window_.IsNewsShown(); }
void ChartWindowCanvas::ShowNews(bool on) { window_.ShowNews(on); }
bool ChartWindowCanvas::IsTransactionsShown() const { return window_.IsTransactionsShown(); }
void ChartWindowCanvas::ShowTransactions(bool on) { window_.ShowTransactions(on); }
void ChartWindowCanvas::EnablePatternMarking(bool on) { window_.EnablePatternMarking(on); }
std::shared_ptr<ChartTheme> ChartWindowCanvas::GetTheme() const { return window_.GetTheme(); }

void ChartWindowCanvas::SetTheme(std::shared_ptr<ChartTheme> theme) {
  // theme is moved from here, so no line added below may use it.
  window_.SetTheme(std::move(theme));
}
