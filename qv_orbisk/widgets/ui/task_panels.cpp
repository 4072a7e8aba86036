/*
 * Fills in the toolbox colours and connects caption toolbars, check boxes and posted messages to
 * the kit's task panel. The group classes keep little state of their own: they pass their current
 * index to the panel that holds them, and do nothing or return an empty value while they have
 * none. Height requests and toolbar placement go through the panel's message map, so they run
 * after the call that asked for them has returned. Groups are made in two steps, first a slot in
 * the panel and then the object the panel takes over.
 */
#include "qv_orbisk/widgets/ui/task_panels.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "kit/wx/command_bars.h"
#include "qv_orbisk/widgets/task_panel_colors.h"

namespace {

widget::Rgb ToRgb(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }
wxColour ToColour(widget::Rgb c) { return {c.red, c.green, c.blue}; }
wxColour System(wxSystemColour which) { return wxSystemSettings::GetColour(which); }

}  // namespace

// The base refresh has to come first, because the values assigned after it are meant to replace
// the kit's own.
void CQVTaskPanelToolboxTheme::RefreshMetrics(const wxWindow& panel) {
  kit::TaskPanelTheme::RefreshMetrics(panel);
  const wxColour face = System(wxSYS_COLOUR_BTNFACE);
  background = face;
  clientBackground = face;
  captionText = System(wxSYS_COLOUR_BTNTEXT);
  highlight = System(wxSYS_COLOUR_HIGHLIGHT);
  // wxClientDC wants a non-const window; the cast serves only to measure text, and nothing is
  // drawn.
  wxClientDC dc(const_cast<wxWindow*>(&panel));
  dc.SetFont(captionFont);
  // Only the 18 is scaled for the display, the 5 is added as it is. At normal scale a blank 12
  // high gives 17, so 18 wins; a blank 16 high gives 21.
  captionHeight = std::max(panel.FromDIP(18), dc.GetTextExtent(" ").y + 5);
  const wxColour light = System(wxSYS_COLOUR_BTNHIGHLIGHT);
  tint = ToColour(widget::ToolboxTint(ToRgb(face), ToRgb(light)));
  gradient = ToColour(widget::MixColours(ToRgb(System(wxSYS_COLOUR_BTNSHADOW)), ToRgb(light), 0.5));
  // The tint frames the groups' clients; a hot caption button shows the
  // gradient's middle.
  clientBorder = tint;
  // Both copies must follow the mixing above, or they would keep the colours of the refresh
  // before.
  hotButton = gradient;
}

// ------------------------------------------------------------- the groups

void CToolbarTaskPanelGroup::AddToolbar(int commandId, const std::string& tooltip) {
  kit::TaskPanel* panel = GetPanel();
  if (!panel) return;
  wxBitmapBundle icon;
  // Without a toolbar panel, an icon set or a valid bitmap for the command, the bundle stays empty
  // and the button is still added.
  if (auto* owner = dynamic_cast<CToolbarTaskPanel*>(panel))
    if (const kit::CommandIcons* icons = owner->GetCommandIcons())
      if (const wxBitmap bitmap = icons->Get(commandId); bitmap.IsOk()) icon = bitmap;
  // The call stands on the left of the "or" so that it runs for each button; a button that is
  // refused later does not take the toolbar flag away again.
  hasToolbar_ = panel->AddCaptionButton(GetIndex(), commandId, icon, tooltip) || hasToolbar_;
}

void CToolbarTaskPanelGroup::EnableButton(int commandId, bool enable) {
  if (GetPanel()) GetPanel()->EnableCaptionButton(GetIndex(), commandId, enable);
}

wxRect CToolbarTaskPanelGroup::GetToolbarRect() const {
  return GetPanel() ? GetPanel()->GetToolbarRect(GetIndex()) : wxRect();
}

CCheckBoxTaskPanelGroup* CCheckBoxTaskPanelGroup::Create(kit::TaskPanel& panel, int position,
                                                         int icon, int) {
  const int index = panel.AddGroup(panel.UnusedGroupId(), std::string(), nullptr, position);
  if (index < 0) return nullptr;
  auto group = std::make_unique<CCheckBoxTaskPanelGroup>(icon);
  // The plain pointer is taken before the move, since the panel owns the group afterwards. Callers
  // may use it but must not delete it.
  CCheckBoxTaskPanelGroup* made = group.get();
  panel.SetGroupObject(index, std::move(group));
  panel.ShowCheckBox(index, true);
  return made;
}

bool CCheckBoxTaskPanelGroup::HitCheckBox(const wxPoint& point) {
  return GetPanel() && GetPanel()->HitCheckBox(GetIndex(), point);
}

void CCheckBoxTaskPanelGroup::SetChecked(bool checked) {
  if (GetPanel()) GetPanel()->SetChecked(GetIndex(), checked);
}

bool CCheckBoxTaskPanelGroup::IsChecked() const {
  return GetPanel() && GetPanel()->IsChecked(GetIndex());
}

void CCheckBoxTaskPanelGroup::ShowCheckBox(bool show) {
  if (GetPanel()) GetPanel()->ShowCheckBox(GetIndex(), show);
}

// ------------------------------------------------------------- the panels

CAutoResizeTaskPanel::CAutoResizeTaskPanel(wxWindow* parent, wxWindowID id, long style)
    : kit::TaskPanel(parent, id, wxDefaultPosition, wxDefaultSize, style | wxCLIP_CHILDREN),
      messages_(*this) {
  // The index is checked when the message is handled, not when it is posted, because groups may
  // have come or gone in between. With four groups, a request for index 8 is dropped.
  messages_.On(kRequestGroupHeight, [this](std::uintptr_t index, std::intptr_t height) -> long {
    if (height > 0 && index < static_cast<std::uintptr_t>(GetGroupCount()))
      SetGroupClientHeight(static_cast<int>(index), static_cast<int>(height));
    return 0;
  });
}

void CAutoResizeTaskPanel::RequestGroupHeight(int index, int height) {
  // A negative index would turn into a huge unsigned number in the cast below.
  if (index < 0) return;
  messages_.PostMessage(kRequestGroupHeight, static_cast<std::uintptr_t>(index), height);
}

CToolbarTaskPanel::CToolbarTaskPanel(wxWindow* parent, wxWindowID id, long style)
    : CAutoResizeTaskPanel(parent, id, style) {
  // The posted group index is not used: a fold moves the groups below it too, so the toolbars are
  // placed again together.
  messages_.On(kPositionToolbars, [this](std::uintptr_t, std::intptr_t) -> long {
    PositionToolbars();
    return 1;
  });
}

CToolbarTaskPanelGroup* CToolbarTaskPanel::AddToolbarGroup(int id, int icon) {
  return InsertToolbarGroup(GetGroupCount(), icon, id);
}

CToolbarTaskPanelGroup* CToolbarTaskPanel::InsertToolbarGroup(int position, int icon, int id) {
  // A negative id asks for a free one. An id already in the panel makes AddGroup fail, and the
  // caller gets null.
  const int index = AddGroup(id < 0 ? UnusedGroupId() : id, std::string(), nullptr, position);
  if (index < 0) return nullptr;
  auto group = std::make_unique<CToolbarTaskPanelGroup>(icon);
  CToolbarTaskPanelGroup* made = group.get();
  SetGroupObject(index, std::move(group));
  return made;
}

CToolbarTaskPanelGroup* CToolbarTaskPanel::GetToolbarGroup(int index) const {
  // The cast gives null for a plain kit group as well as for an index without a group object, so
  // callers need one check for both.
  return dynamic_cast<CToolbarTaskPanelGroup*>(GetGroupObject(index));
}

void CToolbarTaskPanel::EnableToolbarButton(int index, int commandId, bool enable) {
  if (CToolbarTaskPanelGroup* group = GetToolbarGroup(index)) group->EnableButton(commandId, enable);
}

wxRect CToolbarTaskPanel::GetToolbarRect(int index) const {
  const CToolbarTaskPanelGroup* group = GetToolbarGroup(index);
  return group && group->HasToolbar() ? group->GetToolbarRect() : wxRect();
}

void CToolbarTaskPanel::OnGroupExpandedChanged(int index) {
  // Posted rather than called, so the toolbars are placed after the fold now under way has
  // returned.
  messages_.PostMessage(kPositionToolbars, static_cast<std::uintptr_t>(index), 0);
}
