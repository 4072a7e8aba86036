/*
 * Fills the chart menu from the chart container in the channel repository, which is looked up
 * again at each call. The fixed entries come first, then one entry per chart in the container's
 * order. Without the container nothing is added, the templates entry included.
 */
#include "qv_orbisk/listviews/chart_channel_control_button.h"

#include <wx/menu.h>

#include "qv_orbisk/channels/chart_channels.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv2 {

using qv::channels::ChannelPtr;

CChartChannelControlButton::CChartChannelControlButton(wxMenu& menu, wxMenuItem* placeholder,
                                                       wxWindow* target)
    : CGeneratedMenuButton(menu, placeholder, target, kFirstEntryId, kLastEntryId) {}

void CChartChannelControlButton::Generate() {
  const ChannelPtr container =
      qv::channels::ChannelRepository::instance().find_channel(qv::channels::kChartContainerCode);
  if (!container) return;
  auto* templates = new wxMenu;
  templates->Append(kExportCommand, "Export...");
  templates->Append(kImportCommand, "Import...");
  AddCommandEntry(kTemplatesMenu, "Export/Import Templates", true, templates);
  // At the limit the user can neither make a chart nor organize them here.
  if (static_cast<int>(container->size()) < UserPrivileges::GetMaxDynamicCharts()) {
    AddCommandEntry(kCreateCommand, "Create new ...", true);
    AddCommandEntry(kOrganizeCommand, "Organize ...", true);
  }
  const wxBitmap icon = LoadMenuIcon(kChartIcon);
  // Stays true until a chart is really added; null entries do not use it up, so the start of the
  // charts is marked once.
  bool first = true;
  for (const ChannelPtr& chart : *container) {
    if (!chart) continue;
    AddChannelEntry(chart->code(), chart->caption(), icon, first);
    first = false;
  }
}

}  // namespace qv2
