// The data label: a callout pinned to one bar. Its anchor sits on the bar
// just under the bar's low; a line, with an arrow head at either end if
// wished, leads to the text block with the bar's date, open, high, low,
// close and volume. The text is taken from the bars when a point moved and
// then kept, so a live bar's label keeps the values it showed.
#pragma once

#include "qv_orbisk/chart/drawing/drawing_object.h"

class DataLabelObject : public DrawingObjectBase {
 public:
  DataLabelObject();

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  // Point 0 snaps under the bar's low; point 1 goes where it is put. Unset
  // points follow, so the first click puts both on the anchor.
  bool MovePoint(int index, float x, float y, bool andFollowing,
                 const DataProviderPtr& provider) override;
  // The anchor moves by whole bars only, staying under the low; the text
  // point moves freely.
  void MoveBy(float dx, float dy, const DataProviderPtr& provider) override;
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  void CopyFrom(const DrawingObjectBase& other) override;

  // The centre of the bar under x, 5 pixels below its low; where clicked
  // when there is no such bar or no data.
  ValuePoint SnapToBarLow(float x, float y, const DataProviderPtr& provider) const;

  const std::string& GetText() const { return Text; }
  bool IsTextDirty() const { return TextDirty; }
  const RectF& GetLabelBox() const { return LabelBox; }

 private:
  int ShowValue = 1;
  bool StartArrow = false;
  bool EndArrow = false;
  bool TextDirty = true;
  std::string Text;
  RectF LabelBox;
};
