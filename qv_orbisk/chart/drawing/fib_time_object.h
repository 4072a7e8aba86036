// The Fibonacci time tools: vertical lines on future bars. The time zone
// counts Fibonacci numbers of bars from its anchor; the time extension
// steps ratios of the bars from A to B on from B; the time projection steps
// them on from C. Each line is labelled in vertical text with its level and,
// on request, the date and time of its bar.
#pragma once

#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"

// What the three tools share: the computed line positions, the extension
// flags, the label switches, the line hit test, bar-snapped placing and
// moving. Draws nothing by itself.
class FibonacciTimeObject : public DrawingObjectBase {
 public:
  explicit FibonacciTimeObject(int pointCount);

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  // Places the point on the centre of the bar under x (the first bar for a
  // place left of the data).
  bool MovePoint(int index, float x, float y, bool andFollowing,
                 const DataProviderPtr& provider) override;
  // Moves by whole bars only, horizontally only.
  void MoveBy(float dx, float dy, const DataProviderPtr& provider) override;
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  void CopyFrom(const DrawingObjectBase& other) override;

  // The lines' positions in data coordinates, one per level, as last computed.
  const std::vector<ValuePoint>& GetLineAnchors() const { return LineAnchors; }

 protected:
  virtual std::size_t LevelCount() const { return 0; }
  virtual std::uint32_t LevelColor(std::size_t /*level*/) const { return LineColor; }
  // The level's own part of the label.
  virtual std::string LevelText(std::size_t /*level*/) const { return {}; }

  // Whether the lines are to be recomputed now: the provider has closes and
  // the lines are stale or fewer or more than the levels.
  bool NeedsRebuild(const DataProviderPtr& provider) const;
  // The vertical lines and their labels.
  void DrawLines(FigurePainter& painter, const RectF& paneRect,
                 const DataProviderPtr& provider) const;
  // The line hit test.
  bool HitLines(const PointF& p) const;
  void CopyTimeMembersFrom(const FibonacciTimeObject& other);

  bool LinesDirty = true;
  int ShowLevelValue = 1;
  std::vector<ValuePoint> LineAnchors;
  int OpenTop = 1;
  int OpenBottom = 1;
  int ShowDateTime = 0;
};

class FibonacciTimeZoneObject : public FibonacciTimeObject {
 public:
  FibonacciTimeZoneObject();

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  void CopyFrom(const DrawingObjectBase& other) override;

  // The anchor itself, then a line `count - 1` bars after it per further level.
  void RebuildLines(const DataProviderPtr& provider);

 protected:
  std::size_t LevelCount() const override { return Intervals.size(); }
  std::uint32_t LevelColor(std::size_t level) const override;
  std::string LevelText(std::size_t level) const override;

 private:
  std::vector<IntervalLevel> Intervals;
};

class FibonacciTimeExtObject : public FibonacciTimeObject {
 public:
  FibonacciTimeExtObject();

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  // The lines, and while selected the construction of A, B (and C).
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  // Only from an object of exactly its own class.
  void CopyFrom(const DrawingObjectBase& other) override;

  // A line per ratio r on the bar (b − a) × r + origin, rounded half away
  // from zero: a and b the bars of A and B, the origin B's bar.
  virtual void RebuildLines(const DataProviderPtr& provider);

 protected:
  std::size_t LevelCount() const override { return Ratios.size(); }
  std::uint32_t LevelColor(std::size_t level) const override;
  std::string LevelText(std::size_t level) const override;
  // Lines from the bar of A to the bar of B, stepped on from `origin`, at
  // the height of A.
  void RebuildFrom(const PointF& a, const PointF& b, int origin);

  std::vector<RatioLevel> Ratios;
};

class FibonacciTimeProjObject : public FibonacciTimeExtObject {
 public:
  FibonacciTimeProjObject();

  std::unique_ptr<DrawingObjectBase> Clone() const override;
  // As the extension, stepped on from C's bar.
  void RebuildLines(const DataProviderPtr& provider) override;
};
