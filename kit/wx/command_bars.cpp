#include "kit/wx/command_bars.h"

#include <wx/image.h>

namespace kit {

namespace {

// A transparent stand-in for a command without an icon, so that every button
// of a bar keeps the bar's button size.
wxBitmap BlankIcon() {
  wxImage image(CommandIcons::kSize, CommandIcons::kSize);
  image.InitAlpha();
  unsigned char* alpha = image.GetAlpha();
  std::fill(alpha, alpha + CommandIcons::kSize * CommandIcons::kSize, 0);
  return wxBitmap(image);
}

}  // namespace

wxBitmap CommandIcons::Load(int icon, const ResourceBundle& bundle) {
  wxImage picture = bundle.Picture(icon);
  if (!picture.IsOk()) return wxBitmap();
  if (picture.GetWidth() != kSize || picture.GetHeight() != kSize)
    picture.Rescale(kSize, kSize, wxIMAGE_QUALITY_HIGH);
  return wxBitmap(picture);
}

bool CommandIcons::Register(int icon, int command, const ResourceBundle& bundle) {
  wxBitmap bitmap = Load(icon, bundle);
  if (!bitmap.IsOk()) return false;
  Set(command, icon, bitmap);
  return true;
}

void CommandIcons::Register(const std::vector<Pair>& table, const ResourceBundle& bundle) {
  // One picture often serves several commands: each is loaded once.
  std::map<int, wxBitmap> loaded;
  for (const Pair& pair : table) {
    auto it = loaded.find(pair.icon);
    if (it == loaded.end()) it = loaded.emplace(pair.icon, Load(pair.icon, bundle)).first;
    if (it->second.IsOk()) Set(pair.command, pair.icon, it->second);
  }
}

void CommandIcons::Set(int command, int icon, const wxBitmap& bitmap) {
  icons_[command] = {icon, bitmap};
}

wxBitmap CommandIcons::Get(int command) const {
  auto it = icons_.find(command);
  return it == icons_.end() ? wxBitmap() : it->second.second;
}

int CommandIcons::IconOf(int command) const {
  auto it = icons_.find(command);
  return it == icons_.end() ? -1 : it->second.first;
}

CommandBars::CommandBars(wxAuiManager& aui) : aui_(aui) {}

CommandBars::~CommandBars() {
  for (auto& [id, bar] : bars_)
    if (bar) bar->Unbind(wxEVT_UPDATE_UI, &CommandBars::OnUpdateUi, this);
}

wxString CommandBars::PaneName(int bar_id) { return wxString::Format("bar%d", bar_id); }

wxAuiToolBar* CommandBars::AddToolBar(int bar_id, int resource, const std::string& caption) {
  auto bundle = ResourceBundle::Current();
  const ToolBarLayout* layout = bundle ? bundle->ToolBar(resource) : nullptr;
  wxWindow* parent = aui_.GetManagedWindow();
  if (!layout || !parent || bars_.count(bar_id)) return nullptr;

  auto* bar = new wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_PLAIN_BACKGROUND);
  bar->SetName(PaneName(bar_id));
  bar->SetToolBitmapSize(wxSize(CommandIcons::kSize, CommandIcons::kSize));
  const wxBitmap blank = BlankIcon();
  for (const ToolBarItem& item : layout->items) {
    if (item.kind == ToolBarItem::Kind::Separator) {
      bar->AddSeparator();
      continue;
    }
    if (item.kind == ToolBarItem::Kind::Control && create_control_) {
      if (wxControl* control = create_control_(*bar, item)) {
        control->SetId(item.id);
        if (!item.tip.empty()) control->SetToolTip(wxString::FromUTF8(item.tip));
        bar->AddControl(control, wxString::FromUTF8(item.label));
        continue;
      }
    }
    const wxBitmap icon = icons_.Get(item.id);
    bar->AddTool(item.id, wxString::FromUTF8(item.label), icon.IsOk() ? icon : blank,
                 wxString::FromUTF8(item.tip.empty() ? item.label : item.tip));
  }
  bar->Realize();
  bar->Bind(wxEVT_UPDATE_UI, &CommandBars::OnUpdateUi, this);
  aui_.AddPane(bar, wxAuiPaneInfo()
                        .Name(PaneName(bar_id))
                        .Caption(wxString::FromUTF8(caption))
                        .ToolbarPane()
                        .Top()
                        .Row(0)
                        .Position(static_cast<int>(bars_.size()))
                        .LeftDockable(false)
                        .RightDockable(false));
  bars_[bar_id] = bar;
  return bar;
}

wxAuiToolBar* CommandBars::GetToolBar(int bar_id) const {
  auto it = bars_.find(bar_id);
  return it == bars_.end() ? nullptr : it->second.get();
}

std::vector<int> CommandBars::GetBarIds() const {
  std::vector<int> ids;
  for (const auto& [id, bar] : bars_)
    if (bar) ids.push_back(id);
  return ids;
}

wxAuiToolBarItem* CommandBars::FindButton(int command, wxAuiToolBar** found) const {
  for (const auto& [id, bar] : bars_) {
    if (!bar) continue;
    if (wxAuiToolBarItem* item = bar->FindTool(command)) {
      if (item->GetWindow()) continue;
      if (found) *found = bar;
      return item;
    }
  }
  return nullptr;
}

void CommandBars::RefreshIcons() {
  for (auto& [id, bar] : bars_) {
    if (!bar) continue;
    bool changed = false;
    for (size_t i = 0; i < bar->GetToolCount(); ++i) {
      wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
      if (!item || item->GetWindow() || item->GetKind() == wxITEM_SEPARATOR)
        continue;
      const wxBitmap icon = icons_.Get(item->GetId());
      if (!icon.IsOk()) continue;
      item->SetBitmap(icon);
      item->SetDisabledBitmap(wxBitmapBundle());
      changed = true;
    }
    if (changed) bar->Refresh();
  }
}

void CommandBars::EnableButton(int command, bool enable) {
  for (auto& [id, bar] : bars_) {
    if (!bar) continue;
    wxAuiToolBarItem* item = bar->FindTool(command);
    if (!item || item->GetWindow()) continue;
    bar->EnableTool(command, enable);
    bar->Refresh();
  }
}

bool CommandBars::IsButtonEnabled(int command) const {
  wxAuiToolBar* bar = nullptr;
  return FindButton(command, &bar) && bar->GetToolEnabled(command);
}

void CommandBars::SetManualUpdate(int command, bool manual) {
  if (manual)
    manual_.insert(command);
  else
    manual_.erase(command);
}

void CommandBars::OnUpdateUi(wxUpdateUIEvent& event) {
  // Handled here without a state: the bar keeps what the owner set.
  if (manual_.count(event.GetId())) return;
  event.Skip();
}

void CommandBars::DockToolBars(const std::vector<std::vector<int>>& rows) {
  int row = 0;
  for (const auto& ids : rows) {
    int position = 0;
    bool used = false;
    for (int id : ids) {
      wxAuiToolBar* bar = GetToolBar(id);
      if (!bar) continue;
      wxAuiPaneInfo& pane = aui_.GetPane(bar);
      if (!pane.IsOk()) continue;
      pane.Top().Layer(0).Row(row).Position(position++).Show();
      used = true;
    }
    if (used) ++row;
  }
  aui_.Update();
}

}  // namespace kit
