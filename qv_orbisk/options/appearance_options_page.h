// The appearance page of the options sheet: the appearance templates (the
// built-in looks and the user's own, kind "Appearance"), the colour table
// (button 2233 opens the colour settings), the lists' font, the water mark
// and the lists' switches.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/options/options_pages.h"
#include "qv_orbisk/session/template_store.h"

class wxListBox;

namespace qv2 {

class CAppearanceOptions : public COptionsPage {
 public:
  static constexpr int kLayout = 1296;
  static constexpr int kTemplateList = 2008;
  static constexpr int kSaveAsButton = 3088;
  static constexpr int kColorsButton = 2233;
  static constexpr int kFontButton = 2232;
  static constexpr int kWaterMarkText = 3242;
  static constexpr int kTransparency = 3243;
  static constexpr int kWaterMarkColour = 3244;
  static constexpr int kWaterMarkFontButton = 3245;
  static constexpr int kHorizontalLines = 2190;
  static constexpr int kVerticalLines = 2185;
  static constexpr int kAlwaysHighlight = 2191;
  static constexpr int kFreezeColumns = 2192;
  static constexpr int kAdvanceDocking = 2193;
  static constexpr const char* kTemplateKind = "Appearance";

  // The built-in looks, read-only, first in the list in this order.
  struct BuiltInTemplate {
    const char* name;
    unsigned short resource;
  };
  static const std::array<BuiltInTemplate, 7>& BuiltInTemplates();

  explicit CAppearanceOptions(COptionsPropShts& sheet);

  // The built-in looks, then the user's saved ones, as the list shows them.
  TemplateList& Templates() { return templates_; }
  // The list's entry `index` becomes the look: every window shows it, the
  // switches show its values. False when it cannot be read.
  bool ChooseTemplate(int index);
  // The look as it is now, saved under a name the template dialog asks for;
  // the list is read again.
  void OnSaveAs();
  // The colour settings dialog, modal; on OK every window is redrawn.
  void OnColors();
  // The font dialog on the lists' font, then on the water mark's font; a
  // chosen font is the look's at once.
  void OnFont();
  void OnWaterMarkFont();
  // Cancel of the sheet puts back the look as it was when it opened (or was
  // last applied), the water-mark colour and font chosen meanwhile among it.
  void OnCancel() override;
  void OnApply() override;

 private:
  void FillTemplates();
  void ReadSwitches();
  void OnWaterMarkText();
  void OnTransparency();
  void MarkChanged();

  TemplateList templates_{kTemplateKind};
  std::unique_ptr<CTemplateGroupHelper> group_;
  wxListBox* list_ = nullptr;
  // The look as the page found it (or last applied it).
  std::shared_ptr<kit::PropNode> look_;
  bool changed_ = false;
  // A click or a key in the list of looks came before its selection.
  bool user_pick_ = false;
  std::string text_;
  std::string transparency_;
};

// The lists' font (the report grids' shared font) as the appearance's custom
// font describes it; the description the program starts with leaves the
// system's font in place.
void ApplyCustomReportFont();

}  // namespace qv2
