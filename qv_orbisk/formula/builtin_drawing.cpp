/*
 * Turns script arguments or the provider's bars into a series the chart can draw. Each built-in
 * copies one input into a fresh FormulaData, whose values become the line or first boundary, and
 * then sets the draw kind, the companion series and the objects on that copy. The marker drawings
 * go through marked_copy, and the two signal built-ins share signal on top of it. Where several
 * series are combined, their lengths are made equal before anything is copied, so bar i means the
 * same bar in all of them.
 */
#include "qv_orbisk/formula/builtin_drawing.h"

#include <stdexcept>
#include <utility>

#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_error.h"

namespace {

// Refuses a null provider before it is dereferenced. The reference returned lasts only as long as
// the provider the caller holds.
DataProvider& provider_of(const BuiltinProvider& provider) {
  if (!provider) {
    throw FormulaError("no data provider for a built-in function");
  }
  return *provider;
}

// A copy of the price drawn at the bars where the condition holds, with no
// value label. Condition and price are brought to one length in place.
std::shared_ptr<FormulaData> marked_copy(BuiltinArguments& arguments, int drawKind) {
  const FormulaDataPtr condition = builtin_series_argument(arguments, 0);
  const FormulaDataPtr price = builtin_series_argument(arguments, 1);
  // Must run before the copies below, or the result would keep the old lengths. A condition {0, 1}
  // with a price {5, 6, 7} becomes {0, 1, NaN}.
  equalize_lengths(*condition, *price);
  // The copy takes over the price's name and visual attributes, so a script's own settings carry
  // through unless overwritten here; changes to the result leave the price's settings alone.
  auto result = std::make_shared<FormulaData>(*price);
  result->drawKind = drawKind;
  result->attributeSeries[FormulaData::kConditionSeries] = condition->values;
  result->visualAttribute.valueMode = 0;
  return result;
}

FormulaValue signal(BuiltinArguments& arguments, int upIcon, int downIcon) {
  const bool up = to_int(builtin_argument(arguments, 2)) == 1;
  auto result = marked_copy(arguments, kDrawIcon);
  // Replaces whatever alignment the copy brought along from the price.
  result->visualAttribute.verticalAlignment = up ? 2 : 1;  // BOTTOM : TOP
  auto picture = std::make_shared<FormulaPicture>();
  picture->iconId = up ? upIcon : downIcon;
  // The object is read back by its exact type, so the pointer is converted to the pointer-to-const
  // form first; stored as a plain shared_ptr<FormulaPicture>, the cast on reading would fail.
  result->attributeObjects[attribute_object::kPicture] = FormulaPicturePtr(std::move(picture));
  return result;
}

}  // namespace

FormulaValue builtin_stock(BuiltinProvider provider, BuiltinArguments&) {
  DataProvider& p = provider_of(provider);
  // The closes are the series' own values; open, high and low travel beside them as attribute
  // series.
  auto result = std::make_shared<FormulaData>(p.GetSeries(DataProvider::kClose));
  result->attributeSeries[FormulaData::kOpenSeries] = p.GetSeries(DataProvider::kOpen);
  result->attributeSeries[FormulaData::kHighSeries] = p.GetSeries(DataProvider::kHigh);
  result->attributeSeries[FormulaData::kLowSeries] = p.GetSeries(DataProvider::kLow);
  result->drawKind = kDrawStock;
  result->visualAttribute.stockStyle = 2;  // CANDLE
  result->visualAttribute.valueMode = 2;   // VALUELABELSYMBOL
  result->visualAttribute.textAttributes[VisualAttribute::kValueFormat] = "%.3f";
  result->attributeObjects[attribute_object::kInstrumentName] = p.GetText(DataProvider::kName);
  return result;
}

FormulaValue builtin_fill_region(BuiltinProvider, BuiltinArguments& arguments) {
  const FormulaDataPtr condition = builtin_series_argument(arguments, 0);
  const FormulaDataPtr a = builtin_series_argument(arguments, 1);
  const FormulaDataPtr b = builtin_series_argument(arguments, 2);
  // Comes before the copy of a, so that the result, the condition and the second boundary all end
  // at the same bar.
  equalize_lengths(*condition, *a, *b);
  auto result = std::make_shared<FormulaData>(*a);
  result->attributeSeries[FormulaData::kConditionSeries] = condition->values;
  result->attributeSeries[FormulaData::kSecondBoundarySeries] = b->values;
  result->drawKind = kDrawFillRgn;
  result->visualAttribute.valueMode = 0;
  return result;
}

FormulaValue builtin_fill_area(BuiltinProvider, BuiltinArguments& arguments) {
  auto result = std::make_shared<FormulaData>(*builtin_series_argument(arguments, 0));
  result->drawKind = kDrawFillArea;
  result->visualAttribute.valueMode = 0;
  return result;
}

FormulaValue builtin_draw_signal(BuiltinProvider, BuiltinArguments& arguments) {
  return signal(arguments, FormulaPicture::kSignalUp, FormulaPicture::kSignalDown);
}

FormulaValue builtin_draw_other_signal(BuiltinProvider, BuiltinArguments& arguments) {
  return signal(arguments, FormulaPicture::kOtherSignalUp, FormulaPicture::kOtherSignalDown);
}

FormulaValue builtin_draw_icon(BuiltinProvider, BuiltinArguments& arguments) {
  // Read before marked_copy lengthens the arguments, so an error here leaves the script's series
  // as they were.
  std::string fileName = to_text(builtin_argument(arguments, 2));
  auto result = marked_copy(arguments, kDrawIcon);
  auto picture = std::make_shared<FormulaPicture>();
  picture->fileName = std::move(fileName);
  result->attributeObjects[attribute_object::kPicture] = FormulaPicturePtr(std::move(picture));
  return result;
}

// The text works on top of marked_copy's settings: "circle" leaves the value mode at 0, while
// "VALUEONLY" raises it to 3.
FormulaValue builtin_draw_shape(BuiltinProvider, BuiltinArguments& arguments) {
  const std::string text = to_text(builtin_argument(arguments, 2));
  auto result = marked_copy(arguments, kDrawShape);
  result->SetAttributes(text);  // after the value mode, which the text may set again
  return result;
}

FormulaValue builtin_volume_over_price(BuiltinProvider provider, BuiltinArguments& arguments) {
  const int buckets = to_int(builtin_argument(arguments, 0));
  DataProvider& p = provider_of(provider);
  auto result = std::make_shared<FormulaData>(p.GetSeries(DataProvider::kClose));
  result->attributeSeries[FormulaData::kVolumeSeries] = p.GetSeries(DataProvider::kVolume);
  // Stored as an int, and has to be read back as exactly that type.
  result->attributeObjects[attribute_object::kCount] = buckets;
  result->drawKind = kDrawVolumeOverPrice;
  result->visualAttribute.valueMode = 0;
  return result;
}
