/*
 * Stacks groups, each a caption over an optional client window, in a panel that scrolls
 * vertically. Calls that change the space a group takes update its Group and run Reposition, which
 * walks the groups from top to bottom, stores their rectangles in unscrolled coordinates and sets
 * the scrolled height. PlaceChildren then moves the real windows through the current scroll
 * offset, and painting and hit tests read the same rectangles through GetCaptionRect. An index
 * shifts when groups come or go while an id stays, so postponed work is tied to the id. Clicks
 * fold a group or leave as tool and check-box command events that travel up the parent windows.
 */
#include "kit/wx/task_panel.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace kit {

namespace {
constexpr int kButtonDip = 20;  // a caption button, its 16-pixel icon and room
constexpr int kIconDip = 16;
}  // namespace

// The small toolbar in a caption: icon-only buttons with tooltips, one
// command each.
class TaskPanel::CaptionToolbar : public wxWindow {
 public:
  struct Button {
    int commandId;
    wxBitmapBundle icon;
    std::string tooltip;
    bool enabled = true;
  };

  // The buffered paint DC requires the paint background style, which is set before the window is
  // created. Nothing erases the background separately, so OnPaint has to cover the whole area.
  explicit CaptionToolbar(TaskPanel* panel) : wxWindow() {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxWindow::Create(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    Bind(wxEVT_PAINT, &CaptionToolbar::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CaptionToolbar::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CaptionToolbar::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { SetHot(-1); });
  }

  // In order from left to right; At and hot_ hold places in this list. The toolbar gets wider with
  // it at the next Reposition.
  std::vector<Button> buttons;

  int Width() const { return static_cast<int>(buttons.size()) * FromDIP(kButtonDip); }
  // The pointer goes into the vector and holds until a button is added.
  Button* Find(int commandId) {
    for (Button& b : buttons)
      if (b.commandId == commandId) return &b;
    return nullptr;
  }

 private:
  // With cells 20 pixels wide, x = 45 is button 2, or -1 when there are two buttons. The test for
  // x below 0 is needed because -5 / 20 is 0 in C++ and would hit the first button.
  int At(const wxPoint& p) const {
    const int i = p.x / FromDIP(kButtonDip);
    return p.x >= 0 && i < static_cast<int>(buttons.size()) ? i : -1;
  }
  void SetHot(int i) {
    // Motion events arrive for each small move; the tooltip and the drawing are renewed just when
    // another button is reached.
    if (hot_ == i) return;
    hot_ = i;
    if (i >= 0)
      SetToolTip(wxString::FromUTF8(buttons[static_cast<std::size_t>(i)].tooltip));
    else
      UnsetToolTip();
    Refresh();
  }
  void OnMotion(wxMouseEvent& event) { SetHot(At(event.GetPosition())); }
  // The command event starts at the toolbar and goes up through the panel to its parents, so the
  // owner can bind the command id there.
  void OnLeftDown(wxMouseEvent& event) {
    const int i = At(event.GetPosition());
    if (i < 0 || !buttons[static_cast<std::size_t>(i)].enabled) return;
    wxCommandEvent command(wxEVT_TOOL, buttons[static_cast<std::size_t>(i)].commandId);
    command.SetEventObject(this);
    ProcessWindowEvent(command);
  }
  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const TaskPanelTheme& theme = static_cast<TaskPanel*>(GetParent())->GetTheme();
    // The same gradient and height as the caption behind it, so that the toolbar looks like part
    // of the bar.
    dc.GradientFillLinear(wxRect(size), theme.captionTop, theme.captionBottom, wxSOUTH);
    const int cell = FromDIP(kButtonDip);
    const int icon = FromDIP(kIconDip);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const wxRect r(static_cast<int>(i) * cell, 0, cell, size.y);
      if (static_cast<int>(i) == hot_ && buttons[i].enabled) {
        dc.SetPen(wxPen(theme.highlight));
        dc.SetBrush(wxBrush(theme.hotButton));
        dc.DrawRectangle(wxRect(r).Deflate(1));
      }
      wxBitmap bitmap = buttons[i].icon.GetBitmap(wxSize(icon, icon));
      // A button without a usable picture keeps its cell and still takes clicks.
      if (!bitmap.IsOk()) continue;
      if (!buttons[i].enabled) bitmap = bitmap.ConvertToDisabled();
      dc.DrawBitmap(bitmap, r.x + (cell - bitmap.GetWidth()) / 2, (size.y - bitmap.GetHeight()) / 2,
                    true);
    }
  }
  // -1 while the pointer is over no button.
  int hot_ = -1;
};

// The icon-grid client: command icons in rows, one highlighted.
class TaskPanel::IconGrid : public wxWindow {
 public:
  IconGrid(TaskPanel* panel, std::vector<IconButton> icons) : icons_(std::move(icons)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxWindow::Create(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    Bind(wxEVT_PAINT, &IconGrid::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &IconGrid::OnLeftDown, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
      const int i = At(event.GetPosition());
      // hot_ decides just the tooltip here; nothing drawn depends on it, so there is no repaint.
      if (i == hot_) return;
      hot_ = i;
      if (i >= 0)
        SetToolTip(wxString::FromUTF8(icons_[static_cast<std::size_t>(i)].tooltip));
      else
        UnsetToolTip();
    });
  }

  // Rounds the rows up: 7 icons at 3 per row give (7 + 2) / 3 = 3 rows. A width below one cell
  // still counts as one column, and a grid without icons is one row high.
  int HeightFor(int width) const {
    const int cell = FromDIP(kIconCellDip);
    const int perRow = std::max(1, width / cell);
    const int rows = (static_cast<int>(icons_.size()) + perRow - 1) / perRow;
    return std::max(1, rows) * cell;
  }
  int At(const wxPoint& p) const {
    const int cell = FromDIP(kIconCellDip);
    const int perRow = std::max(1, GetClientSize().x / cell);
    // The strip right of the last column belongs to no icon. Without this test, a point there in
    // the first of rows of 3 would give index 3, the first icon of the second row.
    if (p.x < 0 || p.y < 0 || p.x >= perRow * cell) return -1;
    const int i = (p.y / cell) * perRow + p.x / cell;
    return i < static_cast<int>(icons_.size()) ? i : -1;
  }
  // 0 stands for no icon, and OnLeftDown ignores it, so an icon needs another command id to be
  // clickable.
  int CommandAt(const wxPoint& p) const {
    const int i = At(p);
    return i < 0 ? 0 : icons_[static_cast<std::size_t>(i)].commandId;
  }
  std::string Tooltip(int commandId) const {
    const IconButton* button = Find(commandId);
    return button ? button->tooltip : std::string();
  }
  IconButton* Find(int commandId) {
    for (IconButton& b : icons_)
      if (b.commandId == commandId) return &b;
    return nullptr;
  }
  const IconButton* Find(int commandId) const {
    // The other Find changes nothing, so casting const away merely shares its search.
    return const_cast<IconGrid*>(this)->Find(commandId);
  }
  // The cell of the icon at a place of the grid.
  wxRect Cell(std::size_t i) const {
    const int cell = FromDIP(kIconCellDip);
    const int perRow = std::max(1, GetClientSize().x / cell);
    // At 3 per row, icon 5 is in column 5 % 3 = 2 and row 5 / 3 = 1. At is the inverse and has to
    // use the same cells per row.
    return {static_cast<int>(i) % perRow * cell, static_cast<int>(i) / perRow * cell, cell, cell};
  }
  wxRect CellOf(int commandId) const {
    for (std::size_t i = 0; i < icons_.size(); ++i)
      if (icons_[i].commandId == commandId) return Cell(i);
    return {};
  }
  // Takes any id; one that no icon has leaves the grid without a highlight. No event is sent,
  // unlike for a click.
  void Highlight(int commandId) {
    highlighted_ = commandId;
    Refresh();
  }
  int Highlighted() const { return highlighted_; }

 private:
  void OnLeftDown(wxMouseEvent& event) {
    const int command = CommandAt(event.GetPosition());
    if (!command) return;
    // Comes before the event, so a handler that asks for the highlighted icon gets the one just
    // clicked.
    Highlight(command);
    wxCommandEvent click(wxEVT_TOOL, command);
    click.SetEventObject(this);
    ProcessWindowEvent(click);
  }
  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    const int cell = FromDIP(kIconCellDip);
    const int icon = FromDIP(kIconDip);
    for (std::size_t i = 0; i < icons_.size(); ++i) {
      const wxRect r = Cell(i);
      if (icons_[i].commandId == highlighted_) {
        dc.SetPen(wxPen(static_cast<TaskPanel*>(GetParent())->GetTheme().highlight));
        dc.SetBrush(wxBrush(wxColour(204, 224, 248)));
        dc.DrawRectangle(wxRect(r).Deflate(1));
      }
      const wxBitmap bitmap = icons_[i].icon.GetBitmap(wxSize(icon, icon));
      if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, r.x + (cell - bitmap.GetWidth()) / 2,
                      r.y + (cell - bitmap.GetHeight()) / 2, true);
    }
  }

  std::vector<IconButton> icons_;
  int highlighted_ = 0;
  int hot_ = -1;
};

// What the panel knows of one group. The object is owned here, while client, icons and toolbar are
// child windows of the panel that wxWidgets destroys. In an icon group, client and icons point to
// the same window.
struct TaskPanel::Group {
  std::unique_ptr<TaskPanelGroup> object;
  int id = 0;
  std::string caption;
  wxWindow* client = nullptr;
  IconGrid* icons = nullptr;
  CaptionToolbar* toolbar = nullptr;
  bool fixed = false;
  bool expanded = true;
  bool checkBox = false;
  bool checked = false;
  // The client's height without the inner margins; it is kept while the group is folded, so
  // unfolding restores it.
  int height = 0;
  wxRect captionRect;  // in the scrolled area's coordinates
  // Empty while the group is folded or has no client.
  wxRect clientRect;
};

TaskPanel::TaskPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     long style) {
  Create(parent, id, pos, size, style);
}

// Left to the base class, the children would be destroyed after theme_ and groups_ are gone.
TaskPanel::~TaskPanel() {
  // The windows inside go while the theme they paint with is still here: a
  // property editor open in one hands the focus on as it goes, and the
  // caption bars repaint.
  DestroyChildren();
}

void TaskPanelTheme::RefreshMetrics(const wxWindow& panel) {
  background = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  clientBackground = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  clientBorder = captionTop;
  captionText = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
  disabledText = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
  highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  hotButton = wxColour(230, 238, 248);
  captionFont = panel.GetFont().Bold();
  // The DC is there to measure the bold font; its constructor wants a non-const window.
  wxClientDC dc(const_cast<wxWindow*>(&panel));
  dc.SetFont(captionFont);
  // The caption fits its font plus 5 pixels but does not fall below the minimum: a 16-pixel font
  // asks for 21.
  captionHeight = std::max(panel.FromDIP(TaskPanel::kMinCaptionHeightDip), dc.GetCharHeight() + 5);
}

// Looked up by id each time, because the index changes when groups are added or removed before
// this one. An object not yet given to a panel gets -1.
int TaskPanelGroup::GetIndex() const { return panel_ ? panel_->FindGroup(id_) : -1; }

// Takes ownership and destroys the group's earlier object; null just removes that one. For an
// index out of range the object passed is destroyed on return.
bool TaskPanel::SetGroupObject(int index, std::unique_ptr<TaskPanelGroup> object) {
  Group* g = At(index);
  if (!g) return false;
  if (object) {
    object->panel_ = this;
    object->id_ = g->id;
  }
  g->object = std::move(object);
  return true;
}

TaskPanelGroup* TaskPanel::GetGroupObject(int index) const {
  const Group* g = At(index);
  return g ? g->object.get() : nullptr;
}

void TaskPanel::SetGroupClient(int index, wxWindow* client) {
  Group* g = At(index);
  // An icon group keeps its grid, and a client has to be a child of this panel already, since the
  // layout places it in the panel's coordinates.
  if (!g || g->icons || (client && client->GetParent() != this)) return;
  // The former client is hidden but not destroyed: it stays a child of the panel, and the caller
  // may use it again.
  if (g->client && g->client != client) g->client->Hide();
  g->client = client;
  // The group takes the height the client has now, so the caller sizes it first.
  if (client) g->height = std::max(client->GetSize().y, 1);
  Reposition();
}

// One above the highest id in use: 0 and 4 give 5, gaps are not filled, and a panel without groups
// gives 0.
int TaskPanel::UnusedGroupId() const {
  int id = 0;
  for (const auto& g : groups_) id = std::max(id, g->id + 1);
  return id;
}

void TaskPanel::SetTheme(std::unique_ptr<TaskPanelTheme> theme) {
  // Null asks for the default theme, so theme_ is set from here on; painting relies on that.
  theme_ = theme ? std::move(theme) : std::make_unique<TaskPanelTheme>();
  RefreshTheme();
}

void TaskPanel::RefreshTheme() {
  // The metrics come first, because Reposition takes the caption height from them.
  theme_->RefreshMetrics(*this);
  Reposition();
}

bool TaskPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!FitsItsScrollBars::Create(parent, id, pos, size,
                                 style | wxVSCROLL | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE))
    return false;
  // A horizontal rate of 0 turns sideways scrolling off.
  SetScrollRate(0, FromDIP(8));
  // Needs the created window for its font and scaling, and comes before the handlers are bound, so
  // that OnPaint finds a theme.
  SetTheme(nullptr);
  Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
    RefreshTheme();
    event.Skip();
  });
  Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
    RefreshTheme();
    event.Skip();
  });
  Bind(wxEVT_PAINT, &TaskPanel::OnPaint, this);
  Bind(wxEVT_SIZE, &TaskPanel::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &TaskPanel::OnLeftDown, this);
  return true;
}

// Null for an index out of range, which the callers turn into doing nothing or an empty result. A
// Group keeps its address while others are inserted or removed, since the list holds pointers.
TaskPanel::Group* TaskPanel::At(int index) const {
  return index >= 0 && index < GetGroupCount() ? groups_[static_cast<std::size_t>(index)].get()
                                               : nullptr;
}

int TaskPanel::FindGroup(int id) const {
  for (std::size_t i = 0; i < groups_.size(); ++i)
    if (groups_[i]->id == id) return static_cast<int>(i);
  return -1;
}

int TaskPanel::GetGroupId(int index) const {
  const Group* g = At(index);
  return g ? g->id : -1;
}

wxWindow* TaskPanel::GetGroupClient(int index) const {
  const Group* g = At(index);
  return g ? g->client : nullptr;
}

int TaskPanel::AddGroup(int id, const std::string& caption, wxWindow* client, int position) {
  // A refused client is left as it was, for the caller to deal with.
  if (FindGroup(id) >= 0 || (client && client->GetParent() != this)) return -1;
  auto group = std::make_unique<Group>();
  group->id = id;
  group->caption = caption;
  group->client = client;
  group->height = client ? std::max(client->GetSize().y, 1) : 0;
  // A negative position, or one past the end, appends the group.
  const int at = position < 0 || position > GetGroupCount() ? GetGroupCount() : position;
  groups_.insert(groups_.begin() + at, std::move(group));
  Reposition();
  return at;
}

bool TaskPanel::RemoveGroup(int index) {
  if (index < 0 || index >= GetGroupCount()) return false;
  // The group leaves the list before its windows are destroyed, so a repaint or layout during that
  // no longer finds it. Its object goes when this function returns.
  std::unique_ptr<Group> group = std::move(groups_[static_cast<std::size_t>(index)]);
  groups_.erase(groups_.begin() + index);
  if (group->toolbar) group->toolbar->Destroy();
  if (group->client) group->client->Destroy();
  Reposition();
  Refresh();
  return true;
}

int TaskPanel::AddIconGroup(int id, const std::string& caption,
                            const std::vector<IconButton>& icons, int position) {
  // Checked before the grid is made; otherwise a grid refused by AddGroup would stay behind as a
  // child of the panel.
  if (FindGroup(id) >= 0) return -1;
  auto* grid = new IconGrid(this, icons);
  const int at = AddGroup(id, caption, grid, position);
  At(at)->icons = grid;
  // AddGroup laid the group out with the grid window's initial height; now that icons is set, the
  // height follows from the number of rows.
  Reposition();
  return at;
}

void TaskPanel::SetGroupCaption(int index, const std::string& caption) {
  if (Group* g = At(index)) {
    // A fixed group gains or loses its caption bar with its text.
    const bool bar = g->caption.empty() != caption.empty() && g->fixed;
    g->caption = caption;
    if (bar)
      Reposition();
    else
      Refresh();
  }
}

std::string TaskPanel::GetGroupCaption(int index) const {
  const Group* g = At(index);
  return g ? g->caption : std::string();
}

void TaskPanel::SetGroupFixed(int index, bool fixed) {
  if (Group* g = At(index)) {
    g->fixed = fixed;
    // A fixed group cannot be folded by a click, so one that is folded now is opened first.
    if (fixed && !g->expanded) SetGroupExpanded(index, true);
    // Without a caption the group's bar comes or goes with it.
    if (g->caption.empty())
      Reposition();
    else
      Refresh();
  }
}

bool TaskPanel::IsGroupExpanded(int index) const {
  const Group* g = At(index);
  return g && g->expanded;
}

void TaskPanel::SetGroupExpanded(int index, bool expanded) {
  Group* g = At(index);
  // Returning when nothing changes keeps OnGroupExpandedChanged to real changes; it is called
  // after the new layout stands.
  if (!g || g->expanded == expanded || (g->fixed && !expanded)) return;
  g->expanded = expanded;
  Reposition();
  OnGroupExpandedChanged(index);
}

bool TaskPanel::AddCaptionButton(int index, int commandId, const wxBitmapBundle& icon,
                                 const std::string& tooltip) {
  Group* g = At(index);
  if (!g) return false;
  if (!g->toolbar) g->toolbar = new CaptionToolbar(this);
  // A command already in the toolbar gets the new icon and tooltip in place and keeps its enabled
  // state.
  if (CaptionToolbar::Button* b = g->toolbar->Find(commandId)) {
    b->icon = icon;
    b->tooltip = tooltip;
  } else {
    g->toolbar->buttons.push_back({commandId, icon, tooltip});
  }
  Reposition();
  return true;
}

void TaskPanel::EnableCaptionButton(int index, int commandId, bool enable) {
  Group* g = At(index);
  if (!g || !g->toolbar) return;
  if (CaptionToolbar::Button* b = g->toolbar->Find(commandId)) {
    b->enabled = enable;
    g->toolbar->Refresh();
  }
}

bool TaskPanel::IsCaptionButtonEnabled(int index, int commandId) const {
  const Group* g = At(index);
  if (!g || !g->toolbar) return false;
  const CaptionToolbar::Button* b = g->toolbar->Find(commandId);
  return b && b->enabled;
}

wxRect TaskPanel::GetToolbarRect(int index) const {
  const Group* g = At(index);
  if (!g || !g->toolbar) return {};
  // In screen coordinates, unlike GetCaptionRect, which answers in the panel's own.
  return g->toolbar->GetScreenRect();
}

void TaskPanel::PositionToolbars() {
  for (const auto& g : groups_) {
    if (!g->toolbar) continue;
    const wxRect caption = GetCaptionRect(FindGroup(g->id));
    const int width = g->toolbar->Width();
    // Aligned to the right: for a caption from x = 4 with a width of 200, GetRight() + 1 is 204,
    // and two 20-pixel buttons start at 204 - 40 - 2 = 162, leaving 2 pixels free.
    g->toolbar->SetSize(caption.GetRight() + 1 - width - FromDIP(2), caption.y, width,
                        caption.height);
    g->toolbar->Refresh();
  }
}

void TaskPanel::ShowCheckBox(int index, bool show) {
  if (Group* g = At(index)) {
    g->checkBox = show;
    Refresh();
  }
}

bool TaskPanel::IsChecked(int index) const {
  const Group* g = At(index);
  return g && g->checked;
}

void TaskPanel::SetChecked(int index, bool checked) {
  if (Group* g = At(index)) g->checked = checked;
}

wxRect TaskPanel::GetCheckBoxRect(int index) const {
  const Group* g = At(index);
  if (!g || !g->checkBox) return {};
  // The steps of 3 and 14 DIP below match those in OnPaint, where the arrow takes 12 and a gap 2;
  // change them together or the box and the arrow overlap.
  const wxRect caption = GetCaptionRect(index);
  const int box = FromDIP(kCheckBoxDip);
  // After the fold arrow of a group that folds.
  const int left = caption.x + FromDIP(3) + (g->fixed ? 0 : FromDIP(14));
  return {left, caption.y + (caption.height - box) / 2, box, box};
}

// True means the click is used up. The state changes before the event goes out, so a handler
// reading IsChecked gets the new one; the event carries the group's id rather than the panel's.
bool TaskPanel::HitCheckBox(int index, const wxPoint& point) {
  Group* g = At(index);
  if (!g || !g->checkBox || !GetCheckBoxRect(index).Contains(point)) return false;
  g->checked = !g->checked;
  Refresh();
  wxCommandEvent event(wxEVT_CHECKBOX, g->id);
  event.SetInt(g->checked ? 1 : 0);
  event.SetEventObject(this);
  ProcessWindowEvent(event);
  return true;
}

void TaskPanel::RequestGroupHeight(int index, int height) {
  // By id, so that a group inserted before the request is handled does not
  // take another group's height.
  const int id = GetGroupId(index);
  if (index < 0 || index >= GetGroupCount()) return;
  // Runs from the event loop later, so a client can ask for a height during its own layout without
  // starting another one inside it. A group removed by then is not found, and the request lapses.
  CallAfter([this, id, height] {
    const int now = FindGroup(id);
    if (now < 0 || height <= 0) return;
    SetGroupClientHeight(now, height);
  });
}

void TaskPanel::SetGroupClientHeight(int index, int height) {
  Group* g = At(index);
  if (!g || height <= 0) return;
  // Lasts for ordinary clients; for an icon group Reposition computes the height anew from the
  // icons.
  g->height = height;
  Reposition();
}

int TaskPanel::GetGroupClientHeight(int index) const {
  const Group* g = At(index);
  return g ? g->height : 0;
}

int TaskPanel::GetCaptionHeight() const {
  return theme_ ? theme_->captionHeight : FromDIP(kMinCaptionHeightDip);
}

// The panel's width less both margins on either side, and at least 1 in a very narrow panel.
int TaskPanel::GetGroupClientWidth() const {
  return std::max(1, GetClientSize().x - 2 * FromDIP(kMarginDip) - 2 * FromDIP(kInnerMarginDip));
}

// What an expanded group with a caption, alone in the panel, needs besides its client; adding the
// client's height gives the scrolled height Reposition sets.
int TaskPanel::GetMarginsHeight() const {
  return 2 * FromDIP(kMarginDip) + GetCaptionHeight() + 2 * FromDIP(kInnerMarginDip);
}

void TaskPanel::SetHighlightedIcon(int index, int commandId) {
  Group* g = At(index);
  if (g && g->icons) g->icons->Highlight(commandId);
}

int TaskPanel::GetHighlightedIcon(int index) const {
  const Group* g = At(index);
  return g && g->icons ? g->icons->Highlighted() : 0;
}

// The point is relative to the grid window, not to the panel; 0 means no icon there or no icon
// group.
int TaskPanel::IconAt(int index, const wxPoint& clientPoint) const {
  const Group* g = At(index);
  return g && g->icons ? g->icons->CommandAt(clientPoint) : 0;
}

std::string TaskPanel::IconTooltip(int index, int commandId) const {
  const Group* g = At(index);
  return g && g->icons ? g->icons->Tooltip(commandId) : std::string();
}

bool TaskPanel::SetIcon(int index, int commandId, const wxBitmapBundle& icon) {
  Group* g = At(index);
  IconButton* button = g && g->icons ? g->icons->Find(commandId) : nullptr;
  if (!button) return false;
  button->icon = icon;
  // One cell is repainted instead of the whole grid.
  g->icons->RefreshRect(g->icons->CellOf(commandId));
  return true;
}

wxBitmapBundle TaskPanel::GetIcon(int index, int commandId) const {
  const Group* g = At(index);
  const IconButton* button = g && g->icons ? g->icons->Find(commandId) : nullptr;
  return button ? button->icon : wxBitmapBundle();
}

wxRect TaskPanel::GetIconRect(int index, int commandId) const {
  const Group* g = At(index);
  return g && g->icons ? g->icons->CellOf(commandId) : wxRect();
}

wxRect TaskPanel::GetCaptionRect(int index) const {
  const Group* g = At(index);
  if (!g) return {};
  // Turns the stored place into the one on view: a caption stored at y = 300 is at 220 after
  // scrolling down by 80.
  return {CalcScrolledPosition(g->captionRect.GetPosition()), g->captionRect.GetSize()};
}

// A caption of height 0 contains no point, so a fixed group without a caption is not hit.
int TaskPanel::HitCaption(const wxPoint& point) const {
  for (int i = 0; i < GetGroupCount(); ++i)
    if (GetCaptionRect(i).Contains(point)) return i;
  return -1;
}

void TaskPanel::Reposition() {
  if (!theme_) return;  // not created yet
  const int margin = FromDIP(kMarginDip);
  const int inner = FromDIP(kInnerMarginDip);
  const int captionHeight = GetCaptionHeight();
  const int width = std::max(1, GetClientSize().x);
  const int clientWidth = GetGroupClientWidth();
  // An example with a margin of 4, an inner margin of 2, captions of 22 and a spacing of 6: the
  // first caption is at 4, its 50-high client at 4 + 22 + 2 = 28, and the next caption at 26 + 54
  // + 6 = 86.
  int y = margin;
  for (const auto& g : groups_) {
    // An icon group's height depends on the width, as a narrower panel wraps its icons into more
    // rows, so it is renewed on each layout.
    if (g->icons) g->height = g->icons->HeightFor(clientWidth);
    // A fixed group without a caption has no caption bar: nothing to read
    // or click there.
    const int height = g->fixed && g->caption.empty() ? 0 : captionHeight;
    g->captionRect = wxRect(margin, y, std::max(1, width - 2 * margin), height);
    y += height;
    if (g->expanded && g->client) {
      g->clientRect = wxRect(margin + inner, y + inner, clientWidth, g->height);
      y += g->height + 2 * inner;
    } else {
      g->clientRect = wxRect();
    }
    y += FromDIP(kGroupSpacingDip);
  }
  // The loop added a spacing after the last group too; the bottom margin replaces it. The children
  // are placed afterwards, because a new virtual size can move the scroll position they are placed
  // by.
  SetVirtualSize(width, y - FromDIP(kGroupSpacingDip) + margin);
  PlaceChildren();
  Refresh();
}

void TaskPanel::PlaceChildren() {
  for (const auto& g : groups_) {
    if (!g->client) continue;
    if (g->expanded) {
      g->client->SetSize(
          wxRect(CalcScrolledPosition(g->clientRect.GetPosition()), g->clientRect.GetSize()));
      g->client->Show();
    } else {
      g->client->Hide();
    }
  }
  // Outside the loop, since a folded group or one without a client still shows its caption
  // buttons.
  PositionToolbars();
}

void TaskPanel::ScrollWindow(int dx, int dy, const wxRect* rect) {
  wxScrolledWindow::ScrollWindow(dx, dy, rect);
  // The view's new origin is recorded only after the children moved; place
  // them (and the caption toolbars) once it is.
  CallAfter([this] { PlaceChildren(); });
}

void TaskPanel::OnSize(wxSizeEvent& event) {
  Reposition();
  event.Skip();
}

void TaskPanel::OnLeftDown(wxMouseEvent& event) {
  const wxPoint point = event.GetPosition();
  // The check boxes lie inside the captions and are tried first; otherwise a click on one would
  // fold its group.
  for (int i = 0; i < GetGroupCount(); ++i)
    if (HitCheckBox(i, point)) return;
  const int caption = HitCaption(point);
  if (caption >= 0) {
    if (!At(caption)->fixed) SetGroupExpanded(caption, !At(caption)->expanded);
    // A fixed group's caption uses up the click as well; clicks beside the captions are passed on.
    return;
  }
  event.Skip();
}

void TaskPanel::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const TaskPanelTheme& theme = *theme_;
  dc.SetBackground(wxBrush(theme.background));
  dc.Clear();
  dc.SetFont(theme.captionFont);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  wxRendererNative& renderer = wxRendererNative::Get();
  // A group's client area, under its caption.
  const auto drawBody = [&](const Group& g, const wxRect& caption) {
    if (!g.expanded || !g.client) return;
    // Starts from the caption already moved by scrolling, and reaches one inner margin above and
    // below the client, the room Reposition left. The client window paints itself on top.
    const wxRect body(caption.x, caption.y + caption.height, caption.width,
                      g.clientRect.height + 2 * FromDIP(kInnerMarginDip));
    dc.SetPen(wxPen(theme.clientBorder));
    dc.SetBrush(wxBrush(theme.clientBackground));
    dc.DrawRectangle(body);
  };
  for (int i = 0; i < GetGroupCount(); ++i) {
    const Group& g = *At(i);
    const wxRect caption = GetCaptionRect(i);
    if (caption.height == 0) {
      drawBody(g, caption);
      continue;
    }
    dc.GradientFillLinear(caption, theme.captionTop, theme.captionBottom, wxSOUTH);
    int left = caption.x + FromDIP(3);
    if (!g.fixed) {
      const wxRect arrow(left, caption.y + (caption.height - FromDIP(12)) / 2, FromDIP(12),
                         FromDIP(12));
      renderer.DrawTreeItemButton(this, dc, arrow, g.expanded ? int(wxCONTROL_EXPANDED) : 0);
      left += FromDIP(14);
    }
    if (g.checkBox) {
      renderer.DrawCheckBox(this, dc, GetCheckBoxRect(i), g.checked ? int(wxCONTROL_CHECKED) : 0);
      // Steps past the box that GetCheckBoxRect placed, so the caption text starts behind it.
      left += FromDIP(17);
    }
    int right = caption.GetRight() - FromDIP(3);
    // The text ends before the toolbar, a child window that would cover it.
    if (g.toolbar) right -= g.toolbar->Width() + FromDIP(2);
    dc.SetTextForeground(IsEnabled() ? theme.captionText : theme.disabledText);
    wxRect textRect(left, caption.y, std::max(0, right - left), caption.height);
    // The group's object may move or narrow the text's place; the ellipsis and the drawing below
    // both follow its answer.
    if (g.object) textRect = g.object->AdjustCaptionText(textRect);
    // Measured with the DC's current font, so the caption font has to be set before this.
    const wxString text = wxControl::Ellipsize(wxString::FromUTF8(g.caption), dc, wxELLIPSIZE_END,
                                               std::max(0, textRect.width));
    dc.DrawLabel(text, textRect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    drawBody(g, caption);
  }
}

}  // namespace kit
