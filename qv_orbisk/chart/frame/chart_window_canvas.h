// The chart window as the frame's model drives it.
#pragma once

#include "qv_orbisk/chart/frame/chart_frame_parts.h"

// Declared only, since a reference member needs no complete type; the .cpp includes the full
// definition, which the forwarding calls do need.
class ChartWindow;

// Lets ChartFrameModel drive a real window through the same interface that a test can fill with a
// RecordingCanvas. A new virtual in ChartFrameCanvas needs its forwarding method here as well.
class ChartWindowCanvas : public ChartFrameCanvas {
 public:
  explicit ChartWindowCanvas(ChartWindow& window) : window_(window) {}

  void SetDataProvider(std::shared_ptr<DataProvider> provider) override;
  void AddPanel(const PanePtr& pane, const PanePtr& before) override;
  void RemovePanel(const PanePtr& pane) override;
  void RemoveAllPanels() override;
  PanePtr FindPanel(const std::string& name, int index) const override;
  Panes GetPanels() const override;
  void SetPanelHeight(const PanePtr& pane, float share) override;
  void RecalculatePanel(const PanePtr& pane) override;
  void SetVisibleRange(int first, int count) override;
  void Zoom(double factor) override;
  void ClearRangeLock() override;
  bool CanUndo() const override;
  void ClearUndoHistory() override;
  void RemoveAllDrawingObjects(bool record) override;
  void SerializeDrawingObjects(kit::PropExchange& px, bool record) override;
  void ShowDrawingObjects(bool on) override;
  bool AreDrawingObjectsVisible() const override;
  void DoPropExchange(kit::PropExchange& px, int mode) override;
  bool IsNewsShown() const override;
  void ShowNews(bool on) override;
  bool IsTransactionsShown() const override;
  void ShowTransactions(bool on) override;
  void EnablePatternMarking(bool on) override;
  std::shared_ptr<ChartTheme> GetTheme() const override;
  void SetTheme(std::shared_ptr<ChartTheme> theme) override;

 private:
  // Not owned: the window must outlive this adapter, which is why the window test declares its
  // window first.
  ChartWindow& window_;
};
