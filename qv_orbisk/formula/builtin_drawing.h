#pragma once

#include <memory>
#include <string>

#include "qv_orbisk/formula/builtin_attributes.h"

// The drawing built-ins: each builds an output series whose values, draw
// kind, attribute series and objects tell the chart what to draw.

// The picture of an icon drawing, held in attribute object 13 by a shared
// pointer to a const picture. The runtime links no image library: it names
// the picture (one of the program's signal icons, or a file the script
// chose) and the chart loads it when drawing; a picture that cannot be
// loaded is drawn as nothing.
struct FormulaPicture {
  // Ids of the signal icons.
  static constexpr int kSignalUp = 10100;
  static constexpr int kSignalDown = 10130;
  static constexpr int kOtherSignalUp = 10178;
  static constexpr int kOtherSignalDown = 10179;

  int iconId = 0;        // a signal icon, or 0
  std::string fileName;  // a picture file, when iconId is 0
};
using FormulaPicturePtr = std::shared_ptr<const FormulaPicture>;

// "STOCK"(): the provider's candles.
FormulaValue builtin_stock(BuiltinProvider, BuiltinArguments&);
// "FILLRGN"(condition, a, b): the region between a and b where the
// condition holds. The three arguments are brought to one length in place.
FormulaValue builtin_fill_region(BuiltinProvider, BuiltinArguments&);
// "FILLAREA"(series): the area under the series.
FormulaValue builtin_fill_area(BuiltinProvider, BuiltinArguments&);
// "DRAWSIGNAL"(condition, price, kind) and "AC_DRAWSIGNAL": a signal icon
// at the price where the condition holds; kind 1 the first icon at the
// bottom, anything else the second at the top.
FormulaValue builtin_draw_signal(BuiltinProvider, BuiltinArguments&);
FormulaValue builtin_draw_other_signal(BuiltinProvider, BuiltinArguments&);
// "DRAWICON"(condition, price, file name): a picture file.
FormulaValue builtin_draw_icon(BuiltinProvider, BuiltinArguments&);
// "DRAWSHAPE"(condition, price, attribute text): a marker shape.
FormulaValue builtin_draw_shape(BuiltinProvider, BuiltinArguments&);
// "VOLUMEOVERPRICE"(buckets): closes and volumes for a volume-at-price
// profile.
FormulaValue builtin_volume_over_price(BuiltinProvider, BuiltinArguments&);
