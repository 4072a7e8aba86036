/*
 * Keeps an activation history on top of a wxAuiNotebook whose pages hold a pointer back to it. A
 * tab change, whether from a click or from Activate, ends in NoteActivated, which moves the child
 * to the front of order_ and tells the owner if the front changed. A child being destroyed calls
 * Forget, which drops it from order_ and passes the activation on. Right clicks lead to
 * ShowChildMenu, which hands the chosen command back to the child.
 */
#include "kit/wx/mdi_tab_host.h"

#include <algorithm>

#include "kit/wx/canvas.h"

namespace kit {

MdiChildFrame::MdiChildFrame(MdiTabHost& host, const std::string& title, const wxBitmap& icon)
    : wxPanel(&host, wxID_ANY), host_(&host), title_(title) {
  wxPanel::SetName(wxString::FromUTF8(title));
  // The child has no page yet, so this only stores the icon; AddChild gives it to the tab.
  if (icon.IsOk()) SetIcon(icon);
}

MdiChildFrame::~MdiChildFrame() {
  // Without this order_ would keep a dangling pointer. host_ is null when the host is being
  // destroyed first.
  if (host_) host_->Forget(this);
}

void MdiChildFrame::SetTitle(const wxString& title) {
  title_ = title.utf8_string();
  if (!host_) return;
  const int page = host_->GetPageIndex(this);
  // Before AddChild there is no tab to relabel; title_ is kept and AddChild puts it on the tab.
  if (page == wxNOT_FOUND) return;
  host_->SetPageText(page, title);
  host_->SetPageToolTip(page, title);
  if (host_->on_title_ && host_->GetActiveChild() == this) host_->on_title_(this);
}

void MdiChildFrame::SetIcon(const wxBitmap& icon) {
  icon_ = icon;
  if (!host_) return;
  const int page = host_->GetPageIndex(this);
  if (page != wxNOT_FOUND) host_->SetPageBitmap(page, icon);
}

void MdiChildFrame::Activate() {
  if (!host_) return;
  const int page = host_->GetPageIndex(this);
  if (page == wxNOT_FOUND) return;
  if (host_->GetSelection() != page) host_->SetSelection(page);
  // SetSelection can already have led here through OnPageChanged; the child is then at the front
  // and the owner is not told twice. The call is needed when the tab was selected before and no
  // event comes.
  host_->NoteActivated(this);
}

void MdiChildFrame::BuildSystemMenu(wxMenu& menu) {
  // Greyed out with a single tab, where ActivateNext would return without doing anything.
  const bool several = host_ && host_->GetPageCount() > 1;
  menu.Append(kNextWindow, "Nex&t")->Enable(several);
  menu.Append(kPrevWindow, "&Previous")->Enable(several);
  menu.AppendSeparator();
  menu.Append(kClose, "&Close");
}

void MdiChildFrame::OnSystemCommand(int command) {
  if (!host_) return;
  switch (command) {
    case kNextWindow:
      host_->ActivateNext(false);
      break;
    case kPrevWindow:
      host_->ActivateNext(true);
      break;
    case kClose:
      // This object is destroyed during the call, so no member may be read after it.
      host_->CloseChild(this);
      break;
    default:
      break;
  }
}

MdiTabHost::MdiTabHost(wxWindow* parent, wxWindowID id)
    : wxAuiNotebook(parent, id, wxDefaultPosition, wxDefaultSize,
                    wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS |
                        wxAUI_NB_WINDOWLIST_BUTTON | wxAUI_NB_CLOSE_ON_ACTIVE_TAB | wxBORDER_NONE) {
  Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &MdiTabHost::OnPageChanged, this);
  Bind(wxEVT_AUINOTEBOOK_TAB_RIGHT_DOWN, &MdiTabHost::OnTabRightDown, this);
  Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &MdiTabHost::OnPageClose, this);
  // The docking manager clears and paints all the notebook shows, so the
  // toolkit need not erase it first. A page that repaints asks the notebook
  // to paint under it too; its frame around the tabs is drawn only where some
  // of it shows.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SkipPaintHiddenByChildren(m_mgr, *this);
}

MdiTabHost::~MdiTabHost() {
  // The pages die with the notebook's base, after this object's members.
  on_activated_ = {};
  // With host_ cleared, a page's destructor skips Forget, which would otherwise reach into an
  // order_ that no longer exists.
  for (size_t i = 0; i < GetPageCount(); ++i)
    if (auto* child = dynamic_cast<MdiChildFrame*>(GetPage(i))) child->host_ = nullptr;
  order_.clear();
}

void MdiTabHost::AddChild(MdiChildFrame* child, bool activate) {
  if (!child || GetPageIndex(child) != wxNOT_FOUND) return;
  const wxString title = wxString::FromUTF8(child->GetTitle());
  AddPage(child, title, false, child->GetIcon());
  SetPageToolTip(GetPageIndex(child), title);
  // The first child is activated even when `activate` is false, since no other child could be the
  // active one.
  if (activate || GetPageCount() == 1) {
    child->Activate();
  } else {
    // A child added in the background counts as the least recently activated: [B, A] becomes [B,
    // A, C].
    order_.push_back(child);
  }
}

void MdiTabHost::CloseChild(MdiChildFrame* child) {
  const int page = child ? GetPageIndex(child) : wxNOT_FOUND;
  if (page == wxNOT_FOUND) return;
  // DeletePage destroys the child, which forgets itself.
  DeletePage(page);
}

MdiChildFrame* MdiTabHost::GetActiveChild() const {
  const int page = GetSelection();
  return page == wxNOT_FOUND ? nullptr : dynamic_cast<MdiChildFrame*>(GetPage(page));
}

std::vector<MdiChildFrame*> MdiTabHost::GetChildFrames() const {
  std::vector<MdiChildFrame*> children;
  for (size_t i = 0; i < GetPageCount(); ++i)
    if (auto* child = dynamic_cast<MdiChildFrame*>(GetPage(i))) children.push_back(child);
  return children;
}

void MdiTabHost::ActivateNext(bool previous) {
  const int count = static_cast<int>(GetPageCount());
  if (count < 2) return;
  // With nothing selected GetSelection is -1; counting from 0 keeps the sum below from going
  // negative.
  const int current = std::max(GetSelection(), 0);
  // Going back adds count - 1 instead of subtracting 1, so the remainder stays in range: of 3
  // tabs, back from 0 gives 2 % 3 = 2, and forward from 2 gives 3 % 3 = 0.
  const int next = (current + (previous ? count - 1 : 1)) % count;
  if (auto* child = dynamic_cast<MdiChildFrame*>(GetPage(next))) child->Activate();
}

void MdiTabHost::NoteActivated(MdiChildFrame* child) {
  if (!child) return;
  const bool already = !order_.empty() && order_.front() == child;
  if (!already) {
    // Erasing first keeps each child in the list once: activating A in [C, B, A] leaves [C, B],
    // then [A, C, B]. The list is complete before the handler runs, so the owner can read it
    // there.
    std::erase(order_, child);
    order_.insert(order_.begin(), child);
  }
  if (!already && on_activated_) on_activated_(child);
}

void MdiTabHost::Forget(MdiChildFrame* child) {
  // Read before the erase. If a page change has already put another child in front, this is false
  // and the owner hears nothing more.
  const bool was_active = !order_.empty() && order_.front() == child;
  std::erase(order_, child);
  if (!was_active) return;
  // The notebook has selected another page by now (it may not have said so);
  // with none left the owner hears that no child is active.
  MdiChildFrame* next = GetActiveChild();
  if (next && next != child)
    NoteActivated(next);
  else if (on_activated_)
    on_activated_(nullptr);
}

wxRect MdiTabHost::GetTabRect(const MdiChildFrame* child) const {
  auto* self = const_cast<MdiTabHost*>(this);
  wxAuiTabCtrl* ctrl = nullptr;
  int index = -1;
  if (!child || !self->FindTab(const_cast<MdiChildFrame*>(child), &ctrl, &index) || !ctrl)
    return wxRect();
  const wxRect rect = ctrl->GetPage(static_cast<size_t>(index)).rect;
  // A tab whose strip is not laid out or not on screen answers an empty rectangle, which contains
  // no point, so HitTestTab passes it over.
  if (rect.IsEmpty() || !ctrl->IsShownOnScreen()) return wxRect();
  return wxRect(ctrl->ClientToScreen(rect.GetTopLeft()), rect.GetSize());
}

MdiChildFrame* MdiTabHost::HitTestTab(const wxPoint& screen) const {
  for (MdiChildFrame* child : GetChildFrames()) {
    if (GetTabRect(child).Contains(screen)) return child;
  }
  return nullptr;
}

bool MdiTabHost::OnTabRightClick(const wxPoint& screen) {
  MdiChildFrame* child = HitTestTab(screen);
  if (!child) return false;
  ShowChildMenu(child, screen);
  return true;
}

void MdiTabHost::ShowChildMenu(MdiChildFrame* child, const wxPoint& screen) {
  // Comes before the menu because Next and Previous count from the selected tab, which must be the
  // one that was clicked.
  child->Activate();
  child->SetFocus();
  Refresh();
  wxMenu menu;
  child->BuildSystemMenu(menu);
  int chosen = 0;
  if (tracker_) {
    chosen = tracker_(menu, screen);
  } else {
    // The popup call wants client coordinates and answers wxID_NONE when dismissed; that becomes
    // 0, the same "nothing chosen" a tracker gives.
    const int answer = GetPopupMenuSelectionFromUser(menu, ScreenToClient(screen));
    chosen = answer == wxID_NONE ? 0 : answer;
  }
  // The command may close the child: nothing of it is touched afterwards.
  if (chosen != 0) child->OnSystemCommand(chosen);
  Refresh();
}

void MdiTabHost::OnPageChanged(wxAuiNotebookEvent& event) {
  event.Skip();
  const int page = event.GetSelection();
  if (page == wxNOT_FOUND || page >= static_cast<int>(GetPageCount())) return;
  // A page of another type casts to null, which NoteActivated ignores.
  NoteActivated(dynamic_cast<MdiChildFrame*>(GetPage(page)));
}

void MdiTabHost::OnTabRightDown(wxAuiNotebookEvent& event) {
  const int page = event.GetSelection();
  auto* child = page == wxNOT_FOUND || page >= static_cast<int>(GetPageCount())
                    ? nullptr
                    : dynamic_cast<MdiChildFrame*>(GetPage(page));
  if (!child) {
    // Without a child under the click the event passes on; otherwise it ends here, with the menu
    // shown.
    event.Skip();
    return;
  }
  ShowChildMenu(child, wxGetMousePosition());
}

void MdiTabHost::OnPageClose(wxAuiNotebookEvent& event) {
  // The notebook destroys the page after this; the child forgets itself then.
  event.Skip();
}

}  // namespace kit
