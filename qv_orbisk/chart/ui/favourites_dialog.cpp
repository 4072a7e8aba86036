#include "qv_orbisk/chart/ui/favourites_dialog.h"

#include <sstream>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/task_panel.h"
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"
#include "qv_orbisk/chart/ui/chart_frame_command_bars.h"
#include "qv_orbisk/chart/ui/chart_pro_frame.h"
#include "qv_orbisk/chart/ui/favourite_tools_bar.h"

namespace {

// The process's one dialog; cleared by the toolkit when the window goes.
wxWeakRef<FavouritesDialog>& open_dialog() {
  static wxWeakRef<FavouritesDialog> dialog;
  return dialog;
}

wxBitmapBundle Picture(int icon) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle) return {};
  const wxBitmap bitmap = kit::CommandIcons::Load(icon, *bundle);
  return bitmap.IsOk() ? wxBitmapBundle(bitmap) : wxBitmapBundle();
}

}  // namespace

FavouritesDialog* FavouritesDialog::Open(CChartProFrame& frame) {
  if (FavouritesDialog* open = Current()) {
    open->Raise();
    return open;
  }
  auto* dialog = new FavouritesDialog(frame);
  if (!dialog->Build()) {
    dialog->Destroy();
    return nullptr;
  }
  open_dialog() = dialog;
  dialog->Show();
  return dialog;
}

FavouritesDialog* FavouritesDialog::Current() { return open_dialog().get(); }

FavouritesDialog::FavouritesDialog(CChartProFrame& owner) : owner_(&owner) {}

bool FavouritesDialog::Build() {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, owner_.get(), kResource)) return false;
  wxWindow* host = FindWindow(kPanelHost);
  if (!host) return false;
  panel_ = new kit::TaskPanel(host, wxID_ANY);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel_, 1, wxEXPAND);
  host->SetSizer(sizer);
  // Room for the icons, kIconsPerRow a row, and the note wrapped above them.
  const int count = static_cast<int>(drawing_tool_table().size());
  const int cell = panel_->FromDIP(kit::TaskPanel::kIconCellDip);
  const int margins = 2 * panel_->FromDIP(kit::TaskPanel::kMarginDip) +
                      2 * panel_->FromDIP(kit::TaskPanel::kInnerMarginDip);
  const wxSize room(kIconsPerRow * cell + margins,
                    (count + kIconsPerRow - 1) / kIconsPerRow * cell + margins);
  host->SetMinSize(room);
  host->SetSize(room);
  if (auto* text = dynamic_cast<wxStaticText*>(FindWindow(kTextControl))) {
    text->Wrap(room.x);
    // Measured again for the dialog's fit, as the wrapped note.
    text->InvalidateBestSize();
  }

  // Every tool in command order, in one group without a caption.
  FavouriteToolsBar bar(owner_->CommandBars()->Bars());
  std::vector<kit::TaskPanel::IconButton> icons;
  for (const DrawingToolEntry& tool : drawing_tool_table()) {
    const int icon = bar.Has(tool.command) ? tool.favouriteIcon : tool.icon;
    icons_[tool.command] = icon;
    icons.push_back({tool.command, Picture(icon), tool.caption});
  }
  const int group = panel_->AddIconGroup(kToolsGroup, "", icons);
  panel_->SetGroupFixed(group, true);
  panel_->SetHighlightedIcon(group, kPointerToolCommand);

  // The icons' clicks; they end here, never reaching the chart as tool
  // commands.
  panel_->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { ClickTool(event.GetId()); });
  // Closed, not hidden: the next "Favourites" makes a new one.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE)
      Close();
    else
      event.Skip();
  });
  // The layout's first fit was for the note on one line.
  GetSizer()->SetSizeHints(this);
  CentreOnParent();
  AddProbe();
  return true;
}

int FavouritesDialog::IconOf(int command) const {
  const auto it = icons_.find(command);
  return it == icons_.end() ? 0 : it->second;
}

void FavouritesDialog::ClickTool(int command) {
  if (!owner_ || !owner_->CommandBars() || !find_drawing_tool(command)) return;
  ShowIcon(command, FavouriteToolsBar(owner_->CommandBars()->Bars()).Toggle(command));
}

void FavouritesDialog::ShowIcon(int command, bool favourite) {
  const DrawingToolEntry* tool = find_drawing_tool(command);
  if (!tool) return;
  const int icon = favourite ? tool->favouriteIcon : tool->icon;
  icons_[command] = icon;
  panel_->SetIcon(panel_->FindGroup(kToolsGroup), command, Picture(icon));
  // The chart's drawing panel shows the same picture.
  if (owner_) owner_->SyncFavouriteTools();
}

void FavouritesDialog::AddProbe() {
  // Pictured over the chart it serves, so that the picture shows the
  // drawing bar beside the dialog.
  probe_ = qv2::AddRoadProbe(
      {"favourites_dialog",
       [this] { return IsShownOnScreen() && panel_->GetGroupClientHeight(0) > 0; },
       [this] {
         std::ostringstream text;
         text << "favourites dialog: " << icons_.size() << " tools; drawing bar:";
         if (owner_ && owner_->CommandBars())
           for (int command : FavouriteToolsBar(owner_->CommandBars()->Bars()).Tools())
             text << ' ' << drawing_tool_key(command);
         return text.str();
       },
       owner_.get()});
}
