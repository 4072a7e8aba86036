// Feeds arbitrary bytes as a chart's saved drawings: a document whose root
// holds the section "QvObjects" (and the "DrawObj" entries of the stored
// default properties). Saved charts and study templates come from the
// template web service, so no damaged or hostile section (huge lists, NaN or
// infinite coordinates, unknown types, keys and panes) may crash, hang or
// read out of bounds. What loads is drawn, hit-tested, selected, saved,
// edited with undo and redo, and its pane closed.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/action_history.h"
#include "qv_orbisk/chart/drawing/default_object_settings.h"
#include "qv_orbisk/chart/drawing/drawing_manager.h"
#include "qv_orbisk/chart/drawing/root_exchange_document.h"

namespace {

// A pane of the chart: 9 px per bar from its left edge, 3 px per unit.
class ChartPane : public ScreenTranslator {
 public:
  ChartPane(std::string name, int index, float top) : name_(std::move(name)), index_(index), top_(top) {}

  const std::string& GetName() const { return name_; }
  int GetIndex() const { return index_; }
  RectF GetPlotRect() const { return {0, top_, 600, 200}; }
  int GetFirstBar() const { return 0; }
  int GetBarShown() const { return 66; }

  PointF DataToPoint(double time, double value) const override {
    if (std::isnan(time) || std::isnan(value)) return kInvalidScreenPoint;
    return {static_cast<float>(time * 9), static_cast<float>(top_ + (100 - value) * 3)};
  }
  ValuePoint PointToData(float x, float y) const override {
    if (std::isnan(x) || std::isnan(y)) return kUnsetValuePoint;
    return {x / 9.0, 100 - (y - top_) / 3.0};
  }
  int XToIndex(float x) const override { return static_cast<int>(std::floor(x / 9)); }
  float IndexToX(int index) const override { return static_cast<float>(index) * 9; }
  float GetBottom() const override { return top_ + 200; }

 private:
  std::string name_;
  int index_;
  float top_;
};

// Adds up what it is given, so nothing of the drawing is left out.
class SumPainter : public FigurePainter {
 public:
  void DrawLine(const FigurePen& pen, PointF from, PointF to) override {
    sum += pen.Width + from.X + to.Y;
  }
  void DrawEllipse(const FigurePen&, const RectF& bounds) override { sum += bounds.Width; }
  SizeF MeasureText(const std::string& text, const ChartFontPtr&) override {
    return {static_cast<float>(text.size()) * 7, 12};
  }
  void DrawText(const std::string& text, PointF topLeft, std::uint32_t, const ChartFontPtr&) override {
    sum += static_cast<float>(text.size()) + topLeft.X;
  }
  float sum = 0;
};

using Pane = std::shared_ptr<ChartPane>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RootExchangeDocument input({reinterpret_cast<const char*>(data), size}, true);
  XmlPropExchange* px = input.Exchange();
  if (!px) return 0;

  const std::vector<Pane> panes{std::make_shared<ChartPane>("MAIN", 0, 0),
                                std::make_shared<ChartPane>("VOL", 1, 200),
                                std::make_shared<ChartPane>("MACD", 2, 400)};
  DrawingObjectManager<ChartPane> manager;
  DrawActionHistory<ChartPane> history(8);
  DrawingActionObserver<ChartPane> observer(history);
  manager.attach(&observer);
  manager.Serialize(*px, [&](const std::string& name, int index) -> Pane {
    for (const Pane& pane : panes)
      if (pane->GetName() == name && pane->GetIndex() == index) return pane;
    return nullptr;
  });
  manager.detach(&observer);

  SumPainter painter;
  for (const Pane& pane : panes) {
    const DrawingObjectPtr hit = manager.HitTest(pane, 120, pane->GetPlotRect().Y + 90);
    manager.SelectObject(hit);
    manager.DrawPaneObjects(pane, painter, nullptr, nullptr);
    if (!hit) continue;
    history.BeginModify(pane, hit);
    hit->MoveBy(4, -6, nullptr);
    history.EndModify(pane, hit);
  }

  // The stored defaults of the same document given to new figures of each tool.
  DefaultDrawObjSetting defaults;
  defaults.DoPropExchange(*px, 0);
  for (const std::string& key : drawing_object_type_keys()) {
    DrawingObjectPtr fresh = create_drawing_object(key);
    defaults.ApplyTo(fresh);
    fresh->MovePoint(0, 50, 50, true, nullptr);
    manager.AddObject(panes[0], fresh, true);
    history.RecordAdd(panes[0], fresh);
  }

  RootExchangeDocument output("<Chart/>", false);
  manager.Serialize(*output.Exchange(), nullptr);

  while (history.Undo(manager).kind != kNoAction) {
  }
  history.Redo(manager);
  manager.RemovePanelObjects(panes[1], true);
  history.RemovePanelObjects(panes[1]);
  while (history.Redo(manager).kind != kNoAction) {
  }
  manager.RemoveAll(true);
  // The sum is only read so that the drawing cannot be left out.
  return std::isnan(painter.sum) ? 0 : 0;
}
