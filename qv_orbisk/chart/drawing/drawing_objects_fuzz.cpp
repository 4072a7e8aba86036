// Feeds arbitrary bytes as a saved list of drawing objects ("Object"
// elements with a "Type"): saved charts and study templates come from the
// template web service, so no damaged or hostile list may crash, hang or
// read out of bounds. Every figure that loads is then drawn, hit-tested,
// moved, edited through its properties, cloned and saved again.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/root_exchange_document.h"

namespace {

// A pane of 7 px per bar and 2 px per unit, with no screen behind it.
class FuzzPane : public ScreenTranslator {
 public:
  PointF DataToPoint(double time, double value) const override {
    if (std::isnan(time) || std::isnan(value)) return kInvalidScreenPoint;
    return {static_cast<float>(time * 7), static_cast<float>((50 - value) * 2)};
  }
  ValuePoint PointToData(float x, float y) const override {
    if (std::isnan(x) || std::isnan(y)) return kUnsetValuePoint;
    return {x / 7.0, 50 - y / 2.0};
  }
  int XToIndex(float) const override { return 0; }
  float IndexToX(int index) const override { return static_cast<float>(index) * 7; }
  float GetBottom() const override { return 480; }
};

// Measures every text as some pixels and draws nothing.
class FuzzPainter : public FigurePainter {
 public:
  void DrawLine(const FigurePen&, PointF, PointF) override {}
  void DrawEllipse(const FigurePen&, const RectF&) override {}
  SizeF MeasureText(const std::string& text, const ChartFontPtr&) override {
    return {static_cast<float>(text.size()) * 6, 11};
  }
  void DrawText(const std::string&, PointF, std::uint32_t, const ChartFontPtr&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RootExchangeDocument input({reinterpret_cast<const char*>(data), size}, true);
  XmlPropExchange* px = input.Exchange();
  if (!px) return 0;
  kit::PropEnumerator objects = px->GetEnumerator("Object");
  const std::size_t count = objects.Begin();

  auto translator = std::make_shared<FuzzPane>();
  RootExchangeDocument output("<QvObjects/>", false);
  XmlPropExchange& store = *output.Exchange();
  kit::PropEnumerator saved = store.GetEnumerator("Object");
  saved.Begin(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto entry = objects.Item(i);
    const DrawingObjectPtr object = entry ? load_drawing_object(*entry) : nullptr;
    if (!object) continue;
    object->SetScreenTranslator(translator);
    FuzzPainter painter;
    object->Draw(painter, {0, 0, 640, 480}, true, nullptr, 0, 100);
    object->DrawHighlight(painter);
    object->HitTest(100, 100, true);
    object->HitTestHandle(100, 100);
    object->MoveBy(3, -4, nullptr);
    object->MovePoint(object->GetPointCount() - 1, 20, 30, false, nullptr);
    for (const PropertyItem& item : object->GetProperties()) {
      object->SetProperty(item.Name, object->GetProperty(item.Name));
    }
    const std::unique_ptr<DrawingObjectBase> clone = object->Clone();
    clone->CopyFrom(*object);
    if (auto item = saved.Item(i)) clone->DoPropExchange(*item, 0);
  }
  return 0;
}
