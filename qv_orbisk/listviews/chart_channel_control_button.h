// The chart menu of the command bars: "Export/Import Templates", "Create
// new ..." and "Organize ..." while the user may keep more charts, then the
// saved dynamic charts (the children of "DYNAMIC_CHARTS.ALL") as channel
// entries, regenerated at every opening.
#pragma once

#include "qv_orbisk/listviews/generated_menu_button.h"

namespace qv2 {

class CChartChannelControlButton : public CGeneratedMenuButton {
 public:
  // The owner's commands of the fixed entries; the templates sub-menu
  // carries the import command's id.
  static constexpr int kTemplatesMenu = 3202;
  static constexpr int kExportCommand = 3201;
  static constexpr int kImportCommand = 3202;
  static constexpr int kCreateCommand = 3122;
  static constexpr int kOrganizeCommand = 3189;
  // The picture of a chart entry.
  static constexpr int kChartIcon = 1263;
  // The ids of the generated chart entries.
  static constexpr int kFirstEntryId = 32100;
  static constexpr int kLastEntryId = 32299;

  // The button in `menu`, standing at the item `placeholder` (an item of
  // `menu`); chosen charts go to `target` as the channel command.
  CChartChannelControlButton(wxMenu& menu, wxMenuItem* placeholder, wxWindow* target);

 private:
  void Generate() override;
};

}  // namespace qv2
