#include "kit/wx/command_bars.h"

#include "kit/prop_exchange.h"
#include "kit/wx/control_popup.h"
#include "kit/wx/default_attributes.h"
#include "kit/wx/paint_cover.h"
#include "kit/wx/part_tooltip.h"

#include <algorithm>

#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/toolbar.h>

#include <gtk/gtk.h>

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

// The menu a popup item names in the bundle; null when it names none or the
// bundle lacks it.
std::unique_ptr<wxMenu> BundleMenu(const ToolBarItem& item) {
  auto bundle = ResourceBundle::Current();
  if (!bundle || item.menu <= 0) return nullptr;
  if (item.submenu.empty()) return std::unique_ptr<wxMenu>(bundle->LoadMenu(item.menu));
  std::unique_ptr<wxMenuBar> menu_bar(bundle->LoadMenuBar(item.menu));
  if (!menu_bar) return nullptr;
  const int index = menu_bar->FindMenu(wxString::FromUTF8(item.submenu));
  if (index == wxNOT_FOUND) return nullptr;
  return std::unique_ptr<wxMenu>(menu_bar->Remove(static_cast<size_t>(index)));
}

// The picture of a button whose command has no icon: its text, drawn in the
// button text colour on a transparent ground at the icon height, so that the
// button can still be told apart from its neighbours. Invalid for no text.
wxBitmap LabelIcon(const wxString& text) {
  if (text.empty()) return wxBitmap();
  wxFont font = *wxNORMAL_FONT;
  wxBitmap probe(1, 1, 24);
  wxMemoryDC dc(probe);
  dc.SetFont(font);
  wxSize extent = dc.GetTextExtent(text);
  // The bar keeps its height: a font too tall for an icon is made smaller.
  while (extent.y > CommandIcons::kSize && font.GetFractionalPointSize() > 6) {
    font.SetFractionalPointSize(font.GetFractionalPointSize() - 0.5);
    dc.SetFont(font);
    extent = dc.GetTextExtent(text);
  }
  dc.SelectObject(wxNullBitmap);

  constexpr int kPad = 2;
  const int width = extent.x + 2 * kPad;
  const int height = CommandIcons::kSize;
  // Black on white gives the coverage of each pixel; it becomes the alpha of
  // the text colour.
  wxBitmap canvas(width, height, 24);
  {
    wxMemoryDC paint(canvas);
    paint.SetBackground(*wxWHITE_BRUSH);
    paint.Clear();
    paint.SetFont(font);
    paint.SetTextForeground(*wxBLACK);
    paint.DrawText(text, kPad, (height - extent.y) / 2);
  }
  wxImage coverage = canvas.ConvertToImage();
  wxImage image(width, height);
  image.InitAlpha();
  const wxColour colour = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
  const unsigned char* from = coverage.GetData();
  unsigned char* rgb = image.GetData();
  unsigned char* alpha = image.GetAlpha();
  for (int i = 0; i < width * height; ++i) {
    rgb[3 * i] = colour.Red();
    rgb[3 * i + 1] = colour.Green();
    rgb[3 * i + 2] = colour.Blue();
    alpha[i] = static_cast<unsigned char>(255 - from[3 * i]);
  }
  return wxBitmap(image);
}

// The button whose menu is down.
PopupButton* showing_button = nullptr;

}  // namespace

PopupButton::PopupButton(int command, std::unique_ptr<wxMenu> menu, bool split)
    : command_(command), menu_(menu ? std::move(menu) : std::make_unique<wxMenu>()), split_(split) {}

PopupButton::~PopupButton() {
  if (showing_button == this) showing_button = nullptr;
}

PopupButton* PopupButton::Showing() { return showing_button; }

wxRect ShownMenuScreenRect(const wxMenu& menu) {
  if (!menu.m_menu) return {};
  // The menu's own top-level popup window holds it on the screen.
  GtkWidget* popup = gtk_widget_get_toplevel(menu.m_menu);
  GdkWindow* window = popup ? gtk_widget_get_window(popup) : nullptr;
  if (!window || !gtk_widget_get_mapped(popup)) return {};
  int x = 0;
  int y = 0;
  gdk_window_get_origin(window, &x, &y);
  return {x, y, gdk_window_get_width(window), gdk_window_get_height(window)};
}

void CloseShownMenu(wxMenu& menu) {
  if (menu.m_menu) gtk_menu_shell_cancel(GTK_MENU_SHELL(menu.m_menu));
}

wxRect PopupButton::MenuScreenRect() const {
  return showing_button == this ? ShownMenuScreenRect(*menu_) : wxRect();
}

void PopupButton::CloseMenu() {
  if (showing_button == this) CloseShownMenu(*menu_);
}

bool PopupButton::Drop(wxAuiToolBar& bar, const wxRect& button) {
  if (fill_controls_) {
    auto* popup = new ControlPopup(&bar);
    fill_controls_(*popup);
    ++drops_;
    popup->ShowAt(bar.ClientToScreen(button.GetBottomLeft()));
    return true;
  }
  PrepareMenu();
  if (menu_->GetMenuItemCount() == 0) return false;
  ++drops_;
  // The button stays pressed while its menu is down.
  bar.SetToolSticky(command_, true);
  bar.Refresh(false);
  PopupButton* const outer = std::exchange(showing_button, this);
  bar.PopupMenu(menu_.get(), button.GetBottomLeft());
  showing_button = outer;
  bar.SetToolSticky(command_, false);
  bar.Refresh(false);
  return true;
}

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
  // The row fit and the stretched controls watch the one managed window.
  if (wxWindow* watched = fitted_ ? fitted_.get() : stretch_window_.get())
    watched->Unbind(wxEVT_SIZE, &CommandBars::OnManagedSize, this);
  for (auto& [id, bar] : bars_) {
    if (!bar) continue;
    bar->Unbind(wxEVT_UPDATE_UI, &CommandBars::OnUpdateUi, this);
    bar->Unbind(wxEVT_TOOL, &CommandBars::OnTool, this);
    bar->Unbind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &CommandBars::OnDropDown, this);
  }
}

void UpdateFlaggedWindowsOnly() { wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED); }

wxString CommandBars::PaneName(int bar_id) { return wxString::Format("bar%d", bar_id); }

wxAuiToolBar* CommandBars::AddToolBar(int bar_id, int resource, const std::string& caption,
                                      const EditLayout& edit, const MakeBar& make) {
  auto bundle = ResourceBundle::Current();
  const ToolBarLayout* stored = bundle ? bundle->ToolBar(resource) : nullptr;
  wxWindow* parent = aui_.GetManagedWindow();
  if (!stored || !parent || bars_.count(bar_id)) return nullptr;
  ToolBarLayout layout = *stored;
  if (edit) edit(layout);
  return AddToolBar(bar_id, layout, caption, make);
}

wxAuiToolBar* CommandBars::AddToolBar(int bar_id, const ToolBarLayout& layout,
                                      const std::string& caption, const MakeBar& make) {
  wxWindow* parent = aui_.GetManagedWindow();
  if (!parent || bars_.count(bar_id)) return nullptr;
  long style = wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_PLAIN_BACKGROUND;
  // Labels beside the icons; buttons without one keep the icon's width.
  const bool text = std::any_of(layout.items.begin(), layout.items.end(),
                                [](const ToolBarItem& item) { return item.text; });
  if (text) style |= wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT;
  wxAuiToolBar* bar = make ? make(*parent, style)
                           : new CachedDefaultAttributes<wxAuiToolBar>(parent, wxID_ANY, wxDefaultPosition,
                                                                wxDefaultSize, style);
  if (!bar) return nullptr;
  bar->SetExtraStyle(bar->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
  bar->SetName(PaneName(bar_id));
  bar->SetToolBitmapSize(wxSize(CommandIcons::kSize, CommandIcons::kSize));
  const wxBitmap blank = BlankIcon();
  for (const ToolBarItem& item : layout.items) AddItem(*bar, item, blank);
  bar->Realize();
  // A strip or clock in the bar that changes asks the bar to paint under
  // it first: the bar's whole face (its gripper a dot at a time) for an area
  // its control then paints over.
  SkipPaintHiddenByChildren(*bar, *bar, ChildCover::SelfPainted);
  SetToolTipPartsOfToolBar(*bar);
  bar->Bind(wxEVT_UPDATE_UI, &CommandBars::OnUpdateUi, this);
  bar->Bind(wxEVT_TOOL, &CommandBars::OnTool, this);
  bar->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &CommandBars::OnDropDown, this);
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

wxToolBar* CommandBars::MakePlainToolBar(wxWindow& parent, int resource, const CommandIcons& icons,
                                         wxWindowID id) {
  const auto bundle = ResourceBundle::Current();
  const ToolBarLayout* layout = bundle ? bundle->ToolBar(resource) : nullptr;
  if (!layout) return nullptr;
  auto* bar = new wxToolBar(&parent, id, wxDefaultPosition, wxDefaultSize,
                            wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER | wxTAB_TRAVERSAL);
  bar->SetExtraStyle(bar->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
  bar->SetToolBitmapSize(wxSize(CommandIcons::kSize, CommandIcons::kSize));
  const wxBitmap blank = BlankIcon();
  for (const ToolBarItem& item : layout->items) {
    if (item.kind == ToolBarItem::Kind::Separator) {
      bar->AddSeparator();
      continue;
    }
    if (item.kind != ToolBarItem::Kind::Button) continue;
    const wxString label = wxString::FromUTF8(item.label);
    wxBitmap icon = icons.Get(item.id);
    if (!icon.IsOk()) icon = LabelIcon(item.label.empty() ? wxString::FromUTF8(item.tip) : label);
    bar->AddTool(item.id, label, icon.IsOk() ? icon : blank,
                 wxString::FromUTF8(item.tip.empty() ? item.label : item.tip));
  }
  bar->Realize();
  return bar;
}

void CommandBars::AddItem(wxAuiToolBar& bar, const ToolBarItem& item, const wxBitmap& blank) {
  const wxString label = wxString::FromUTF8(item.label);
  const wxString tip = wxString::FromUTF8(item.tip.empty() ? item.label : item.tip);
  switch (item.kind) {
    case ToolBarItem::Kind::Separator:
      bar.AddSeparator();
      return;
    case ToolBarItem::Kind::Control:
      if (!create_control_) break;
      if (wxControl* control = create_control_(bar, item)) {
        control->SetId(item.id);
        if (!item.tip.empty()) control->SetToolTip(tip);
        if (item.text && !item.label.empty()) bar.AddLabel(wxID_ANY, label);
        bar.AddControl(control, label);
        // The owner's control keeps the state the owner gives it.
        manual_.insert(item.id);
        return;
      }
      break;
    case ToolBarItem::Kind::Popup:
      // A split button's state is its command's, as the frame's update
      // handlers give it.
      if (!MakePopup(bar, item).split()) manual_.insert(item.id);
      break;
    case ToolBarItem::Kind::Button:
      break;
  }
  wxBitmap icon = icons_.Get(item.id);
  // Without its picture a button shows its label, or its tooltip, in the
  // picture's place; one that shows its label beside the picture anyway
  // keeps the blank.
  if (!icon.IsOk() && !(item.text && !item.label.empty()))
    icon = LabelIcon(item.label.empty() ? wxString::FromUTF8(item.tip) : label);
  bar.AddTool(item.id, item.text ? label : wxString(), icon.IsOk() ? icon : blank, tip);
  if (item.kind == ToolBarItem::Kind::Popup) bar.SetToolDropDown(item.id, true);
}

PopupButton& CommandBars::MakePopup(wxAuiToolBar& bar, const ToolBarItem& item) {
  // One popup per command, shared by every bar that shows it.
  auto& popup = popups_[item.id];
  if (popup) return *popup;
  std::unique_ptr<wxMenu> menu = BundleMenu(item);
  const bool from_bundle = menu != nullptr;
  popup = std::make_unique<PopupButton>(item.id, std::move(menu), item.split);
  if (!from_bundle && item.menu <= 0 && create_popup_) create_popup_(bar, item, *popup);
  return *popup;
}

PopupButton* CommandBars::GetPopup(int command) const {
  auto it = popups_.find(command);
  return it == popups_.end() ? nullptr : it->second.get();
}

bool CommandBars::DropOn(wxAuiToolBar& bar, int command) {
  PopupButton* popup = GetPopup(command);
  if (!popup || !bar.FindTool(command)) return false;
  return popup->Drop(bar, bar.GetToolRect(command));
}

bool CommandBars::DropPopup(int command) {
  wxAuiToolBar* bar = nullptr;
  if (!FindButton(command, &bar)) return false;
  return DropOn(*bar, command);
}

void CommandBars::OnTool(wxCommandEvent& event) {
  // A click on a popup button (or on its arrow) drops its menu; the bar is
  // the sender of a click, the menu that of a chosen entry.
  auto* bar = dynamic_cast<wxAuiToolBar*>(event.GetEventObject());
  const PopupButton* popup = GetPopup(event.GetId());
  // A split button's click is its command's, for the frame to run.
  if (!bar || !popup || popup->split()) {
    event.Skip();
    return;
  }
  DropOn(*bar, event.GetId());
}

void CommandBars::OnDropDown(wxAuiToolBarEvent& event) {
  // The bar tells every press on a drop-down button; on a split one only the
  // arrow drops the menu, and the button part goes on to be a click.
  auto* bar = dynamic_cast<wxAuiToolBar*>(event.GetEventObject());
  const PopupButton* popup = GetPopup(event.GetId());
  if (!bar || !popup || (popup->split() && !event.IsDropDownClicked())) {
    event.Skip();
    return;
  }
  DropOn(*bar, event.GetId());
}

void CommandBars::Relayout(wxAuiToolBar& bar) {
  bar.Realize();
  bar.InvalidateBestSize();
  wxAuiPaneInfo& pane = aui_.GetPane(&bar);
  if (pane.IsOk()) {
    pane.BestSize(bar.GetBestSize());
    aui_.Update();
  }
  bar.Refresh();
  // A wider bar may no longer fit its row.
  FitRows();
}

void CommandBars::SetButtonText(int command, const std::string& text) {
  for (auto& [id, bar] : bars_) {
    if (!bar) continue;
    wxAuiToolBarItem* item = bar->FindTool(command);
    if (!item || item->GetWindow() || item->GetLabel() == wxString::FromUTF8(text)) continue;
    item->SetLabel(wxString::FromUTF8(text));
    Relayout(*bar);
  }
}

std::string CommandBars::GetButtonText(int command) const {
  wxAuiToolBarItem* item = FindButton(command);
  return item ? item->GetLabel().utf8_string() : std::string();
}

wxAuiToolBar* CommandBars::GetToolBar(int bar_id) const {
  auto it = bars_.find(bar_id);
  return it == bars_.end() ? nullptr : it->second.get();
}

bool CommandBars::IsToolBarShown(int bar_id) const {
  wxAuiToolBar* bar = GetToolBar(bar_id);
  if (!bar) return false;
  const wxAuiPaneInfo& pane = aui_.GetPane(bar);
  return pane.IsOk() && pane.IsShown();
}

void CommandBars::ShowToolBars(const std::vector<int>& bar_ids, bool shown) {
  bool changed = false;
  for (int id : bar_ids) {
    wxAuiToolBar* bar = GetToolBar(id);
    if (!bar) continue;
    wxAuiPaneInfo& pane = aui_.GetPane(bar);
    if (!pane.IsOk() || pane.IsShown() == shown) continue;
    pane.Show(shown);
    changed = true;
  }
  if (changed) aui_.Update();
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

bool CommandBars::AppendButton(int bar_id, const ToolBarItem& item) {
  wxAuiToolBar* bar = GetToolBar(bar_id);
  if (!bar || (item.kind != ToolBarItem::Kind::Separator && bar->FindTool(item.id))) return false;
  AddItem(*bar, item, BlankIcon());
  Relayout(*bar);
  return true;
}

bool CommandBars::RemoveButton(int bar_id, int command) {
  wxAuiToolBar* bar = GetToolBar(bar_id);
  if (!bar || !bar->DeleteTool(command)) return false;
  manual_.erase(command);
  Relayout(*bar);
  return true;
}

bool CommandBars::ClickButton(int command) {
  wxAuiToolBar* bar = nullptr;
  wxAuiToolBarItem* item = FindButton(command, &bar);
  if (!item || item->GetWindow() || !bar->GetToolEnabled(command)) return false;
  wxCommandEvent click(wxEVT_TOOL, command);
  click.SetEventObject(bar);
  bar->ProcessWindowEvent(click);
  return true;
}

void CommandBars::RefreshIcons() {
  for (auto& [id, bar] : bars_) {
    if (!bar) continue;
    bool changed = false, resized = false;
    for (size_t i = 0; i < bar->GetToolCount(); ++i) {
      wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
      if (!item || item->GetWindow() || item->GetKind() == wxITEM_SEPARATOR)
        continue;
      const wxBitmap icon = icons_.Get(item->GetId());
      if (!icon.IsOk()) continue;
      // A label shown in place of the picture is wider than the icon.
      if (item->GetBitmapBundle().GetDefaultSize() != icon.GetSize()) resized = true;
      item->SetBitmap(icon);
      item->SetDisabledBitmap(wxBitmapBundle());
      changed = true;
    }
    if (resized)
      Relayout(*bar);
    else if (changed)
      bar->Refresh();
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
  if (fitted_) {
    wanted_ = TopRows();
    FitRows();
  }
  if (!stretched_.empty()) FitStretchedControls();
}

std::vector<CommandBars::Row> CommandBars::TopRows() const {
  // (layer, row) -> (position, bar): the docked rows as the manager holds them.
  std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> rows;
  for (const auto& [id, bar] : bars_) {
    if (!bar) continue;
    const wxAuiPaneInfo& pane = aui_.GetPane(bar.get());
    if (!pane.IsOk() || !pane.IsShown() || pane.IsFloating() || pane.dock_direction != wxAUI_DOCK_TOP)
      continue;
    rows[{pane.dock_layer, pane.dock_row}].emplace_back(pane.dock_pos, id);
  }
  std::vector<Row> out;
  for (auto& [place, members] : rows) {
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Row row{place.first, {}};
    for (const auto& member : members) row.bars.push_back(member.second);
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<std::vector<int>> CommandBars::DockedRows() const {
  std::vector<std::vector<int>> rows;
  for (const Row& row : TopRows()) rows.push_back(row.bars);
  return rows;
}

void CommandBars::KeepRowsInWidth() {
  wxWindow* window = aui_.GetManagedWindow();
  if (!window || fitted_) return;
  fitted_ = window;
  if (!stretch_window_) window->Bind(wxEVT_SIZE, &CommandBars::OnManagedSize, this);
  wanted_ = TopRows();
  FitRows();
}

wxWindow* CommandBars::FindControl(int command, wxAuiToolBar** found) const {
  for (const auto& [id, bar] : bars_) {
    if (!bar) continue;
    wxAuiToolBarItem* item = bar->FindTool(command);
    if (!item || !item->GetWindow()) continue;
    *found = bar;
    return item->GetWindow();
  }
  return nullptr;
}

void CommandBars::StretchControl(int command, int min_width) {
  stretched_[command] = min_width;
  wxWindow* managed = aui_.GetManagedWindow();
  if (managed && !stretch_window_) {
    stretch_window_ = managed;
    if (!fitted_) managed->Bind(wxEVT_SIZE, &CommandBars::OnManagedSize, this);
  }
  FitStretchedControls();
}

void CommandBars::OnManagedSize(wxSizeEvent& event) {
  event.Skip();
  // The docking manager has laid the window out by now; only a new width
  // can change which bars fit.
  if (fitted_ && fitted_->GetClientSize().x != fitted_width_) FitRows();
  // The stretched controls once the docking manager has laid the bars out
  // for the new size.
  if (stretch_pending_ || !stretch_window_) return;
  stretch_pending_ = true;
  std::weak_ptr<bool> alive = alive_;
  stretch_window_->CallAfter([this, alive] {
    if (alive.expired()) return;
    stretch_pending_ = false;
    FitStretchedControls();
  });
}

void CommandBars::FitRows() {
  wxWindow* window = fitted_.get();
  if (!window || fitting_) return;
  const int width = window->GetClientSize().x;
  if (width <= 0) return;
  fitted_width_ = width;
  const std::vector<Row> current = TopRows();
  // Rows that are not the ones the last fit made were placed by somebody
  // else (the user's drag, a loaded layout): those are the wanted ones now.
  if (current != laid_) wanted_ = current;
  std::vector<Row> laid;
  Row line{0, {}};
  int used = 0;
  // Whether the line holds bars its wanted row had no room for: the next
  // row's bars go on after them while they fit, so that the bars take no
  // more rows than the width needs.
  bool carried = false;
  for (const Row& row : wanted_) {
    if (!line.bars.empty() && (!carried || line.layer != row.layer)) {
      laid.push_back(std::move(line));
      line = Row{row.layer, {}};
      used = 0;
    }
    line.layer = row.layer;
    carried = false;
    for (int id : row.bars) {
      wxAuiToolBar* bar = GetToolBar(id);
      if (!bar) continue;
      const wxAuiPaneInfo& pane = aui_.GetPane(bar);
      if (!pane.IsOk()) continue;
      // The bar and its pane's border on either side.
      const int wide = std::max(pane.best_size.x, bar->GetBestSize().x) + 2;
      if (!line.bars.empty() && used + wide > width) {
        laid.push_back(std::move(line));
        line = Row{row.layer, {}};
        used = 0;
        carried = true;
      }
      line.bars.push_back(id);
      used += wide;
    }
  }
  if (!line.bars.empty()) laid.push_back(std::move(line));
  laid_ = laid;
  if (laid == current) return;
  fitting_ = true;
  std::map<int, int> next_row;  // per layer
  for (const Row& row : laid) {
    const int number = next_row[row.layer]++;
    int position = 0;
    for (int id : row.bars)
      aui_.GetPane(GetToolBar(id)).Top().Layer(row.layer).Row(number).Position(position++);
  }
  aui_.Update();
  fitting_ = false;
}

namespace {

// Whether the pane is a shown, docked bar of the given row of a side.
bool InDockRow(const wxAuiPaneInfo& pane, int direction, int layer, int row) {
  return pane.IsShown() && !pane.IsFloating() && pane.dock_direction == direction &&
         pane.dock_layer == layer && pane.dock_row == row;
}

}  // namespace

int CommandBars::RowWidthOfOthers(const wxAuiPaneInfo& pane, int row) const {
  int others = 0;
  const wxAuiPaneInfoArray& panes = aui_.GetAllPanes();
  for (std::size_t i = 0; i < panes.GetCount(); ++i) {
    const wxAuiPaneInfo& other = panes.Item(i);
    if (other.window == pane.window || !InDockRow(other, pane.dock_direction, pane.dock_layer, row))
      continue;
    // What the bar needs: a bar alone in its row is laid out across it.
    others += other.best_size.x > 0 ? other.best_size.x : other.rect.width;
  }
  return others;
}

bool CommandBars::DockedPlace(int bar_id, int* row, int* position) const {
  wxAuiToolBar* bar = GetToolBar(bar_id);
  if (!bar) return false;
  for (const auto& [command, home] : wrapped_) {
    wxAuiToolBar* holder = nullptr;
    if (!FindControl(command, &holder) || holder != bar) continue;
    *row = home.row;
    *position = home.position;
    return true;
  }
  return false;
}

int CommandBars::LastPositionInRow(const wxAuiPaneInfo& pane, int row) const {
  int last = 0;
  const wxAuiPaneInfoArray& panes = aui_.GetAllPanes();
  for (std::size_t i = 0; i < panes.GetCount(); ++i) {
    const wxAuiPaneInfo& other = panes.Item(i);
    if (other.window != pane.window && InDockRow(other, pane.dock_direction, pane.dock_layer, row))
      last = std::max(last, other.dock_pos);
  }
  return last;
}

int CommandBars::LastRowOfSide(const wxAuiPaneInfo& pane) const {
  int last = pane.dock_row;
  const wxAuiPaneInfoArray& panes = aui_.GetAllPanes();
  for (std::size_t i = 0; i < panes.GetCount(); ++i) {
    const wxAuiPaneInfo& other = panes.Item(i);
    if (other.IsToolbar() && other.dock_direction == pane.dock_direction &&
        other.dock_layer == pane.dock_layer && !other.IsFloating())
      last = std::max(last, other.dock_row);
  }
  return last;
}

void CommandBars::FitStretchedControls() {
  wxWindow* managed = aui_.GetManagedWindow();
  if (!managed) return;
  const int client = managed->GetClientSize().x;
  for (const auto& [command, min_width] : stretched_) {
    wxAuiToolBar* bar = nullptr;
    wxWindow* control = FindControl(command, &bar);
    if (!control) continue;
    wxAuiPaneInfo& pane = aui_.GetPane(bar);
    if (!pane.IsOk() || !pane.IsShown() || pane.IsFloating()) continue;
    if (pane.dock_direction != wxAUI_DOCK_TOP && pane.dock_direction != wxAUI_DOCK_BOTTOM) continue;
    const int current = control->GetSize().x;
    // The rest of the bar: its gripper, its other items, the pane's border.
    const int rest = (pane.rect.width > 0 ? pane.rect.width : bar->GetBestSize().x) - current;
    // Rows are judged once laid out. A bar moved to a row of its own goes
    // back to the row it was docked in once that row has its least width
    // free again.
    const bool laid_out = pane.rect.width > 0;
    const auto free_in = [&](int row) { return client - RowWidthOfOthers(pane, row) - rest; };
    int row = pane.dock_row;
    int position = pane.dock_pos;
    // A bar docked elsewhere since (by the user, a restored layout or the
    // owner's docking) stays where it was put.
    if (auto home = wrapped_.find(command); home != wrapped_.end() && home->second.into != row)
      wrapped_.erase(home);
    if (auto home = wrapped_.find(command); laid_out && home != wrapped_.end()) {
      if (free_in(home->second.row) >= min_width) {
        row = home->second.row;
        position = std::max(home->second.position, LastPositionInRow(pane, row) + 1);
        wrapped_.erase(home);
      }
    } else if (laid_out && RowWidthOfOthers(pane, row) > 0 && free_in(row) < min_width) {
      // A row too full to leave the control its least width: the bar wraps
      // to a row of its own below the others, as a user would move it,
      // rather than showing a few letters at the window's edge.
      const int into = LastRowOfSide(pane) + 1;
      wrapped_[command] = {row, position, into};
      row = into;
      position = 0;
    }
    const int width = std::max(min_width, free_in(row));
    if (width == current && row == pane.dock_row) continue;
    // The control's width first, so that the row is laid out once.
    pane.Row(row).Position(position);
    const wxSize size(width, control->GetSize().y);
    control->SetSize(size);
    control->SetMinSize(size);
    if (wxAuiToolBarItem* item = bar->FindTool(command)) item->SetMinSize(size);
    Relayout(*bar);
  }
}

namespace {

constexpr int kCommandBarsVersion = 2;

// Docked sides of a toolbar, as the docking manager numbers them.
bool MayDockAt(const wxAuiPaneInfo& pane, int direction) {
  switch (direction) {
    case wxAUI_DOCK_TOP: return pane.IsTopDockable();
    case wxAUI_DOCK_BOTTOM: return pane.IsBottomDockable();
    case wxAUI_DOCK_LEFT: return pane.IsLeftDockable();
    case wxAUI_DOCK_RIGHT: return pane.IsRightDockable();
    default: return false;
  }
}

// Rows and layers beyond this are no layout anybody made; a toolbar's
// position in its row is its offset in pixels.
constexpr int kMaxDockIndex = 99;
constexpr int kMaxDockOffset = 1 << 16;

bool InRange(int value, int limit = kMaxDockIndex) { return value >= 0 && value <= limit; }

bool OnSomeDisplay(const wxPoint& point) { return wxDisplay::GetFromPoint(point) != wxNOT_FOUND; }

}  // namespace

void ExchangeCommandBars(PropExchange& px, CommandBars& bars) {
  int version = kCommandBarsVersion;
  px.Exchange("Version", version, kCommandBarsVersion);
  if (!px.IsStoring() && version > kCommandBarsVersion) return;
  PropEnumerator list = px.GetEnumerator("Bar");
  if (px.IsStoring()) {
    std::vector<std::pair<int, wxAuiPaneInfo>> panes;
    for (int id : bars.GetBarIds()) {
      wxAuiToolBar* bar = bars.GetToolBar(id);
      wxAuiManager* aui = bar ? wxAuiManager::GetManager(bar) : nullptr;
      if (!aui || !aui->GetPane(bar).IsOk()) continue;
      panes.emplace_back(id, aui->GetPane(bar));
    }
    list.Begin(panes.size());
    for (std::size_t i = 0; i < panes.size(); ++i) {
      auto [id, pane] = panes[i];
      // A bar that wrapped for its stretched control is kept where it was
      // docked: it wraps again when the window is still too narrow.
      bars.DockedPlace(id, &pane.dock_row, &pane.dock_pos);
      auto entry = list.Item(i);
      bool shown = pane.IsShown(), floating = pane.IsFloating();
      entry->Exchange("BarID", id);
      entry->Exchange("Visible", shown);
      entry->Exchange("Floating", floating);
      entry->Exchange("Direction", pane.dock_direction);
      entry->Exchange("Layer", pane.dock_layer);
      entry->Exchange("Row", pane.dock_row);
      entry->Exchange("Position", pane.dock_pos);
      entry->Exchange("FloatX", pane.floating_pos.x);
      entry->Exchange("FloatY", pane.floating_pos.y);
    }
    return;
  }

  const std::size_t count = list.Begin();
  std::vector<wxAuiManager*> changed;
  for (std::size_t i = 0; i < count; ++i) {
    auto entry = list.Item(i);
    int id = -1, direction = 0, layer = -1, row = -1, position = -1;
    bool shown = true, floating = false;
    wxPoint at(wxDefaultPosition);
    entry->Exchange("BarID", id, -1);
    entry->Exchange("Visible", shown, true);
    entry->Exchange("Floating", floating, false);
    entry->Exchange("Direction", direction, 0);
    entry->Exchange("Layer", layer, -1);
    entry->Exchange("Row", row, -1);
    entry->Exchange("Position", position, -1);
    entry->Exchange("FloatX", at.x, wxDefaultPosition.x);
    entry->Exchange("FloatY", at.y, wxDefaultPosition.y);
    wxAuiToolBar* bar = bars.GetToolBar(id);
    wxAuiManager* aui = bar ? wxAuiManager::GetManager(bar) : nullptr;
    if (!aui) continue;
    wxAuiPaneInfo& pane = aui->GetPane(bar);
    if (!pane.IsOk() || !MayDockAt(pane, direction) || !InRange(layer) || !InRange(row) ||
        !InRange(position, kMaxDockOffset))
      continue;
    pane.Direction(direction).Layer(layer).Row(row).Position(position);
    // A floating bar goes back to its dock when its place is on no display.
    if (floating && pane.IsFloatable() && OnSomeDisplay(at))
      pane.Float().FloatingPosition(at);
    else
      pane.Dock();
    pane.Show(shown);
    if (std::find(changed.begin(), changed.end(), aui) == changed.end()) changed.push_back(aui);
  }
  for (wxAuiManager* aui : changed) aui->Update();
  // The loaded rows are the wanted ones, fitted to this window's width.
  bars.FitRows();
  // The rows as restored leave the stretched controls other room.
  if (!changed.empty()) bars.FitStretchedControls();
}

}  // namespace kit
