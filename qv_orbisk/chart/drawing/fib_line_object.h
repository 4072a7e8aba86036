// Fibonacci retracement and projection: horizontal price levels at ratios
// of a move. The retracement spans the move from point 0 to point 1 (0% at
// point 1, 100% at point 0); the projection steps the move of points 0 and
// 1 from point 2's value, between the times of points 1 and 2. An object
// placed beyond the last bar keeps its distance from it as bars arrive.
#pragma once

#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"

class FibonacciLineObject : public DrawingObjectBase {
 public:
  // "Start Index" when nothing is recorded.
  static constexpr int kNoStartIndex = -32768;
  // The largest "Start Index" the editor offers; loads keep to it.
  static constexpr int kMostStartIndex = 32767;
  // Where a label goes ("Ratio Position", "Value Position").
  enum LabelPosition : int { kLeft = 0, kRight = 1, kHidden = 2 };

  FibonacciLineObject(bool openStart = false, bool openEnd = true, int pointCount = 2);

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  bool MovePoint(int index, float x, float y, bool andFollowing,
                 const DataProviderPtr& provider) override;
  void MoveBy(float dx, float dy, const DataProviderPtr& provider) override;
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  // Takes a retracement's or a projection's members.
  void CopyFrom(const DrawingObjectBase& other) override;

  // The levels in data coordinates, start and end of each, in ratio order
  // (as last computed).
  const std::vector<ValuePoint>& GetLevelStarts() const { return LevelStarts; }
  const std::vector<ValuePoint>& GetLevelEnds() const { return LevelEnds; }
  int GetStartIndex() const { return StartIndex; }

 protected:
  // Whether two points are both set and differ.
  bool Distinct(int a, int b) const;
  // Recomputes the level caches from the points' times and the values,
  // when they are stale; the points keep their own values until Draw
  // writes the values into them.
  virtual void ComputeLevels() const;
  // The caches hold the levels of the current points, values and list.
  bool LevelsCurrent() const;
  // The levels base + ratio × move, from startTime to endTime.
  void FillLevels(double base, double move, double startTime, double endTime) const;
  // Writes the values into the points they stand for, as the levels take
  // them: an edited value moves its point.
  virtual void ApplyValuesToPoints();
  virtual void SyncValuesFromPoints();
  // Records how many bars beyond the last bar the object's leftmost point
  // lies (previous = kNoStartIndex), or moves the object back to the
  // recorded distance when bars came or went (previous = StartIndex).
  void AnchorToLastBar(const DataProviderPtr& provider, int previous);
  // The points AnchorToLastBar measures.
  virtual int AnchoredPointCount() const { return 2; }
  void CopyLineMembersFrom(const FibonacciLineObject& other);
  static int SaneStartIndex(int index);

  std::vector<RatioLevel> Ratios;
  mutable bool LinesDirty = true;
  int StartIndex = kNoStartIndex;
  // Kept as doubles: a float here would cut the points' prices to seven
  // digits at every drawing.
  double StartValue;
  double EndValue;
  mutable std::vector<ValuePoint> LevelStarts;
  mutable std::vector<ValuePoint> LevelEnds;
  int OpenStart;
  int OpenEnd;
  int ValuePos = kLeft;
  int RatioPos = kLeft;
};

class FibonacciLineProjObject : public FibonacciLineObject {
 public:
  FibonacciLineProjObject();

  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  // Takes only a projection's members.
  void CopyFrom(const DrawingObjectBase& other) override;

 protected:
  void ComputeLevels() const override;
  void ApplyValuesToPoints() override;
  void SyncValuesFromPoints() override;
  int AnchoredPointCount() const override { return 3; }

 private:
  double MidValue;
};
