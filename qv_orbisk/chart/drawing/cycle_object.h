// Cycle brackets: a row of half-circle arches standing on the bottom edge of
// the pane, one per cycle of a period in bars, repeated to the right and to
// the left of the first bar up to optional counts or to the ends of the
// data. The user picks the first and the second bar; their distance is the
// period. The arches' feet are its handles.
#pragma once

#include <climits>

#include "qv_orbisk/chart/drawing/drawing_object.h"

class CycleBracketObject : public DrawingObjectBase {
 public:
  static constexpr int kUnsetPeriod = INT_MIN;

  CycleBracketObject();

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  // Placing (andFollowing): point `index` goes to the centre of the bar
  // under x at the bottom edge. Dragging a foot (bracket index): point 1
  // goes there, which sets the period.
  bool MovePoint(int index, float x, float y, bool andFollowing,
                 const DataProviderPtr& provider) override;
  // By whole bars sideways only.
  void MoveBy(float dx, float dy, const DataProviderPtr& provider) override;
  bool HitTest(float x, float y, bool selected) const override;
  // The index of the first foot under (x, y), or -1.
  int HitTestHandle(float x, float y) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  // Circles around the feet.
  void DrawHighlight(FigurePainter& painter) const override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  void CopyFrom(const DrawingObjectBase& other) override;

  // Takes the feet again when a point or a setting changed or the value at
  // the bottom edge moved (the value axis was rescaled).
  void RebuildBrackets(const DataProviderPtr& provider);

  int GetPeriod() const { return Period; }
  const std::vector<ValuePoint>& GetBracketPoints() const { return BracketPoints; }

 private:
  // The data point at a bar's centre on the bottom edge.
  ValuePoint Foot(int bar) const;
  // The arch's width on the screen: the period's.
  float ArchWidth() const;

  bool LinesDirty = true;
  int Period = kUnsetPeriod;
  int RCycleCount = 0;
  int LCycleCount = 0;
  double BottomValue;
  std::vector<ValuePoint> BracketPoints;
};
