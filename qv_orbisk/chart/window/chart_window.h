// The chart canvas: one instrument's bars in a vertical stack of panes that
// share one visible range, the user's drawing objects on them with their
// undo history, the pattern marks and the news and transaction markers on
// the price pane. The window lays the panes out, recalculates them when data,
// formulas or settings change (keeping the user's view once the user has
// chosen one), turns mouse and keyboard input into actions, paints the chart
// layers into a back buffer and the mouse-driven overlay onto a copy of it,
// renders images with a caption strip, and saves its panes as "QvChartWin".
//
// It has no window of its own: the frame's window forwards events as the
// On... calls and shows what it is handed through ChartWindowHost; the frame
// hears of changes through ChartFrameHooks. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/timer_service.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/drawing/action_history.h"
#include "qv_orbisk/chart/drawing/drawing_manager.h"
#include "qv_orbisk/chart/window/chart_frame_hooks.h"
#include "qv_orbisk/chart/window/chart_window_extras.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/formula/data_provider.h"

namespace kit {
class Canvas;
class OffscreenImage;
}  // namespace kit
class wxBitmap;
class wxGraphicsBitmap;
class wxImage;

using ChartObjectManager = DrawingObjectManager<FormulaPanel>;
using ChartActionHistory = DrawActionHistory<FormulaPanel>;

// What lies under a client point.
struct ChartHitInfo {
  enum Flag : int {
    kPane = 0x2,
    kPlot = 0x4,
    kGap = 0x8,
    kTimeAxis = 0x10,
    kValueAxis = 0x20,
    kOutput = 0x40,
    kObject = 0x80,
    kCloseBox = 0x100,
    kPatternMark = 0x200,
    kMarker = 0x400,
  };
  int flags = 0;
  // The point in the pane's coordinates.
  PointF local;
  // The point on the hit output series; invalid when none was hit.
  PointF series = kInvalidScreenPoint;
  std::shared_ptr<FormulaPanel> pane;  // also the pane below a gap
  // The pattern whose mark label was hit.
  std::shared_ptr<Formula> patternMark;
  std::shared_ptr<Formula> formula;
  std::shared_ptr<FormulaData> output;
  DrawingObjectPtr object;
  int closeBox = 0;
};

// The mouse action under way.
struct ChartMouseState {
  enum Mode : int {
    kIdle = 0,
    kResizePanes = 1,
    kDrawing = 2,
    kMoveObject = 3,
    kMovePoint = 4,
    kDragTimeAxis = 5,
    kDragValueAxis = 6,
    kPan = 7,
    kSelectRange = 8,
    kErase = 9,
  };
  int mode = kIdle;
  std::shared_ptr<FormulaPanel> pane;
  DrawingObjectPtr object;
  unsigned pointIndex = 0;
  // A range selection's press point, a move's press point, or the press
  // that placed a drawing's last point (pane coordinates).
  PointF start;
  // The press point and its snapped form: moves go by the drag since the
  // press, so figures that snap to bars do not lose the part of each step
  // below half a bar.
  PointF pressSnapped;
  DrawingObjectPtr moveOrigin;
  bool dragging = false;

  void Reset() { *this = ChartMouseState{}; }
};

// The flags of the input calls: the mouse buttons and keys held, as the
// system's mouse messages give them.
enum ChartInputFlag : int {
  kChartLeftButton = 0x1,
  kChartRightButton = 0x2,
  kChartShift = 0x4,
  kChartControl = 0x8,
};

// Cursors by id: the chart's own (12027-12035) and the system's.
enum ChartCursorId : int {
  kCursorSnap = 12027,
  kCursorResize = 12028,
  kCursorDraw = 12029,
  kCursorHandle = 12030,
  kCursorMove = 12031,
  kCursorErase = 12032,
  kCursorPan = 12033,
  kCursorPanReady = 12034,
  kCursorCopy = 12035,
  kCursorSystemArrow = 32512,
  kCursorSystemCross = 32515,
  kCursorSystemSizeWE = 32644,
  kCursorSystemSizeNS = 32645,
};

// Two points differ unless both coordinates are within 1e-7, or both are
// the invalid point.
bool PointsDiffer(PointF a, PointF b);

class ChartWindow : public DataProviderListener,
                    public FmlPanelListener,
                    public DrawingObjectListener<FormulaPanel>,
                    public SerializableUI,
                    public PatternDialogListener,
                    public NewsSelectionEventListener {
 public:
  using PanePtr = std::shared_ptr<FormulaPanel>;
  using Panes = std::vector<PanePtr>;

  struct PaneLayout {
    RectF rect;
    float share = 1.0f;
  };

  static constexpr const char* kSectionName = "QvChartWin";
  static constexpr int kCrosshairTimer = 3272;
  static constexpr int kStatisticTimer = 3273;
  static constexpr int kCrosshairTimerMs = 1500;
  static constexpr int kStatisticTimerMs = 800;
  static constexpr int kCaptionStrip = 25;
  static constexpr float kPaneGap = 3.0f;
  static constexpr int kUndoCapacity = 200;
  // The least share a pane keeps when its neighbour is dragged over it.
  static constexpr float kMinimumShare = 0.1f;
  // Stored per-mille heights outside (0, kMaximumHeightPct] load as 1000.
  static constexpr int kMaximumHeightPct = 100000;
  static constexpr const char* kCaptionText = "Powered by Quorvex Orbisk (www.quorvex-orbisk.com)";

  ChartWindow();
  ~ChartWindow() override;
  ChartWindow(const ChartWindow&) = delete;
  ChartWindow& operator=(const ChartWindow&) = delete;

  // Neither is owned; both may be null (notices are then dropped).
  void SetFrameHooks(ChartFrameHooks* frame) { frame_ = frame; }
  void SetHost(ChartWindowHost* host) { host_ = host; }
  ChartWindowHost* Host() const { return host_; }
  // The timers run on this service (the process's by default).
  void SetTimerService(std::shared_ptr<kit::TimerService> timers) { timers_ = std::move(timers); }
  // Handed to every pane the window makes when it loads its section, so that
  // a stored layout cannot bring back a partner study the user may not load.
  void SetStudyEntitlement(FormulaPanel::StudyEntitlement test) { entitlement_ = std::move(test); }
  // The market clock (a market time: the market's wall clock in seconds,
  // read with the UTC calendar) for the time stamp under a copied picture;
  // without one the stamp reads the machine's UTC clock.
  void SetServerClock(std::function<std::int64_t()> clock) { serverClock_ = std::move(clock); }

  // The window on screen exists at that size: the timers start.
  void OnCreate(int width, int height);
  void OnSize(int width, int height);
  int GetClientWidth() const { return clientWidth_; }
  int GetClientHeight() const { return clientHeight_; }

  // Data and panes.
  void SetDataProvider(std::shared_ptr<DataProvider> provider);
  const std::shared_ptr<DataProvider>& GetDataProvider() const { return provider_; }
  void AddPanel(const PanePtr& pane, const PanePtr& before = nullptr);
  void RemovePanel(const PanePtr& pane);
  void RemoveAllPanels();
  PanePtr FindPanel(const std::string& name, int index) const;
  const Panes& GetPanels() const { return panes_; }
  void SetPanelHeight(const PanePtr& pane, float share);
  // A width or height below 1 takes the client area.
  void RecalcLayout(int left = 0, int top = 0, int width = 0, int height = 0);
  // The layout of a pane; nullptr when it has none.
  const PaneLayout* GetPaneLayout(const PanePtr& pane) const;
  void Recalculate(bool keepRange);
  void RecalculatePanel(const PanePtr& pane);
  void SetVisibleRange(int first, int count);
  void GetVisibleRange(int& first, int& count) const {
    first = firstBar_;
    count = barCount_;
  }
  int GetScrollExtent() const { return scrollExtent_; }
  bool IsRangeLocked() const { return rangeLock_; }
  void Zoom(double factor);
  void ClearRangeLock() { rangeLock_ = false; }
  void EnableScrollBar(bool on) { scrollBarEnabled_ = on; }
  const std::shared_ptr<ChartTheme>& GetTheme() const { return theme_; }
  void SetTheme(std::shared_ptr<ChartTheme> theme);
  const FormulaPanel::ExternalCounts& GetExternalCounts() const { return externalCounts_; }

  // Marks, markers and pop-outs.
  bool IsPatternMarkingEnabled() const;
  void EnablePatternMarking(bool on);
  bool IsNewsShown() const;
  void ShowNews(bool on);
  void SetNewsSources(const std::vector<std::string>& sources);
  ChartMarkerSettings GetNewsSettings() const;
  bool IsTransactionsShown() const;
  void ShowTransactions(bool on);
  void SetTransactionTypes(const std::vector<int>& types);
  ChartMarkerSettings GetTransactionSettings() const;
  void ShowStatistic(int mode);
  int GetStatisticMode() const;
  void ShowConfigurationDialog(int flags, const std::string& patternName);
  CCandleStickPatternManager& PatternMarks() { return *patterns_; }
  ChartEventMarkers& NewsMarkers() { return *news_; }
  ChartEventMarkers& TransactionMarkers() { return *transactions_; }
  CStatisticWnd& StatisticPopOut() { return *statistics_; }

  // Saving and loading "QvChartWin". Loading throws std::runtime_error
  // "no panels" or "no formula in first panel" for a layout the caller
  // should replace by its default.
  void DoPropExchange(kit::PropExchange& px, int mode) override;
  // The drawing objects ("QvObjects"); with `record` a load can be undone.
  void SerializeDrawingObjects(kit::PropExchange& px, bool record);

  // Drawing objects and undo.
  ChartObjectManager& DrawingObjects() { return objects_; }
  ChartActionHistory& UndoHistory() { return *history_; }
  void BeginDrawing(const std::string& toolKey);
  void BeginErase();
  void ResetMouseState();
  void SetPointerMode(int mode);
  int GetPointerMode() const { return pointerMode_; }
  void ShowDrawingObjects(bool on);
  bool AreDrawingObjectsVisible() const { return objects_.IsVisible(); }
  void SelectDrawingObject(const DrawingObjectPtr& object);
  void DeleteSelectedDrawingObject(const DrawingObjectPtr& object);
  void RemoveAllDrawingObjects(bool record);
  void BeginModifyDrawingObject(const DrawingObjectPtr& object);
  void EndModifyDrawingObject(const DrawingObjectPtr& object);
  void Undo();
  void Redo();
  bool CanUndo() const { return !history_->IsUndoEmpty(); }
  void ClearUndoHistory() { history_->Clear(); }
  void SetSelectionRange(int first, int count);
  void ClearFormulaSelection();

  // Input, in client coordinates; flags are ChartInputFlag bits.
  ChartHitInfo HitTest(float x, float y);
  PointF GetSnappedPoint(const ChartHitInfo& hit) const;
  PointF ToPaneCoordinates(const PanePtr& pane, float x, float y) const;
  void OnLeftDown(float x, float y, int flags);
  void OnLeftUp(float x, float y, int flags);
  void OnMouseMove(float x, float y, int flags);
  void OnMouseLeave();
  void OnRightUp(float x, float y, int flags);
  void OnDoubleClick(float x, float y, int flags);
  // Key codes are the toolkit's (WXK_..., letters as upper-case ASCII).
  // True when the key was handled.
  bool OnKeyDown(int keyCode, int flags);
  bool OnKeyUp(int keyCode, int flags);
  // A key pressed with Alt.
  bool OnSysKeyDown(int keyCode);
  void OnMouseWheel(int delta);
  // The scroll bar: the kinds of the system's scroll messages.
  enum ScrollKind : int {
    kLineLeft = 0,
    kLineRight = 1,
    kPageLeft = 2,
    kPageRight = 3,
    kThumbTrack = 5,
    kLeftEnd = 6,
    kRightEnd = 7,
  };
  void OnScroll(int kind, int trackPosition);
  void OnTimer(int timerId);
  // The cursor for the pointer at the client point.
  int GetCursorId(float x, float y);
  void MoveCrosshairTo(double time, double value);
  PointF GetLastMousePosition() const { return lastMouse_; }
  PointF GetCrosshairPoint() const { return crosshair_; }
  const ChartMouseState& GetMouseState() const { return mouse_; }

  // Painting and pictures.
  // The chart layers into the back buffer.
  void DrawChart();
  // The overlay onto a canvas that shows a copy of the back buffer.
  void DrawOverlay(kit::Canvas& canvas);
  // The back buffer with a fresh overlay, handed to the host at once.
  void RepaintNow();
  // What a paint shows: the chart layers drawn afresh, then the overlay.
  // The picture is the window's own and is drawn over by the next paint or
  // move: a caller that keeps it keeps a copy.
  wxBitmap Paint();
  // The chart and its caption strip into the target at (left, top), scaled
  // to the width right - left with the aspect kept.
  void RenderImage(kit::Canvas& target, int left, int top, int right, int bottom);
  // The client size plus the 25-pixel strip.
  wxImage RenderToImage();
  // Empty on success, else why nothing was written.
  std::string SaveImage(const std::string& fileName);
  const kit::OffscreenImage* GetBackBuffer() const { return backBuffer_.get(); }

  // Listener slots.
  void OnDataChanged() override;
  void OnFormulaAdded(const PanePtr& pane, const FormulaPtr& formula) override;
  void OnFormulaReplaced(const PanePtr& pane, const FormulaPtr& old,
                         const FormulaPtr& replacement) override;
  void OnFormulaRemoved(const PanePtr& pane, const FormulaPtr& formula) override;
  void OnExternalDataChanged(const PanePtr& pane) override;
  void OnPanelChanged(const PanePtr& pane) override;
  void OnObjectAdded(const PanePtr& pane, const DrawingObjectPtr& object, bool flag) override;
  void OnObjectRemoved(const PanePtr& pane, const DrawingObjectPtr& object, bool flag) override;
  void OnObjectSelected(const PanePtr& pane, const DrawingObjectPtr& object, bool flag) override;
  void OnPatternsChanged(const CandlePatterns& patterns) override;
  void OnPatternColorsChanged(const CandlePatternColors& colors) override;
  void OnNewsSelected(const std::shared_ptr<const ChartNewsItem>& item) override;

 private:
  void Invalidate();
  void UpdateScrollBar();
  void PublishCrosshair();
  void StartTimer(int id, int milliseconds);
  void StopTimers();
  void ArrowStep(int bars);
  void Step(int bars);
  void DropPaneRecords(const PanePtr& pane);
  int IndexOfPane(const PanePtr& pane) const;
  int BarCount() const;
  bool InPlotOf(const ChartHitInfo& hit, const PanePtr& pane) const;
  void EnsureBackBuffer();
  // Every figure, or only one, or all but one.
  void DrawFigures(kit::Canvas& canvas, const DrawingObjectBase* only = nullptr,
                   const DrawingObjectBase* except = nullptr);
  void DrawCrosshairs(kit::Canvas& canvas);

  ChartFrameHooks* frame_ = nullptr;
  ChartWindowHost* host_ = nullptr;
  std::shared_ptr<kit::TimerService> timers_;
  std::function<std::int64_t()> serverClock_;
  FormulaPanel::StudyEntitlement entitlement_;
  std::map<int, kit::TimerService::TimerId> timerIds_;
  // Lets timer jobs already posted find out that the window is gone.
  std::shared_ptr<ChartWindow*> self_;

  bool rangeLock_ = false;
  int firstBar_ = 0;
  int barCount_ = 0;
  int scrollExtent_ = 0;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  int bufferWidth_ = 0;
  int bufferHeight_ = 0;
  Panes panes_;
  FormulaPanel::ExternalCounts externalCounts_;
  std::recursive_mutex calculationLock_;
  std::map<PanePtr, PaneLayout, std::owner_less<PanePtr>> layouts_;
  std::shared_ptr<DataProvider> provider_;
  PointF lastMouse_{0, 0};
  PointF crosshair_ = kInvalidScreenPoint;
  bool pointerInside_ = false;
  int modifiers_ = 0;
  ChartObjectManager objects_;
  std::unique_ptr<ChartActionHistory> history_;
  std::shared_ptr<ChartTheme> theme_;
  int pointerMode_ = 0;
  bool scrollBarEnabled_ = false;
  bool created_ = false;
  PanePtr highlightedPane_;
  ChartMouseState mouse_;
  std::unique_ptr<kit::OffscreenImage> backBuffer_;
  std::unique_ptr<kit::OffscreenImage> overlay_;
  // The back buffer as the drawing layer's own picture, made at the first
  // mouse move after a DrawChart: copying it under the overlay of every move
  // then costs a plain pixel copy instead of a conversion of the whole bitmap.
  std::shared_ptr<wxGraphicsBitmap> backImage_;
  // The back buffer with the figures over it that mouse moves leave as they
  // are (all but the one being drawn or dragged); dropped by every other
  // change of the chart or its figures.
  std::unique_ptr<kit::OffscreenImage> figureImage_;
  std::shared_ptr<wxGraphicsBitmap> figureLayer_;
  const DrawingObjectBase* figureLayerExcept_ = nullptr;
  std::unique_ptr<CStatisticWnd> statistics_;
  std::unique_ptr<CCandleStickPatternManager> patterns_;
  std::unique_ptr<ChartEventMarkers> news_;
  std::unique_ptr<ChartEventMarkers> transactions_;
  std::unique_ptr<CNewsFrame> newsFrame_;
};
