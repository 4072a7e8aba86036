#include "kit/wx/aui_docking_pane_manager.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "kit/docking_perspective.h"
#include "kit/prop_exchange.h"
#include "kit/wx/canvas.h"
#include "kit/wx/iconize_alone.h"
#include "kit/wx/paint_cover.h"

namespace kit {

namespace {

constexpr long kFloatingStyle = wxRESIZE_BORDER | wxSYSTEM_MENU | wxCAPTION | wxMINIMIZE_BOX |
                                wxMAXIMIZE_BOX | wxCLOSE_BOX | wxFRAME_NO_TASKBAR |
                                wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN;

wxString GroupName(int key) { return wxString::Format("group%d", key); }

int AuiDirection(DockDirection direction) {
  switch (direction) {
    case DockDirection::Left:
      return wxAUI_DOCK_LEFT;
    case DockDirection::Right:
      return wxAUI_DOCK_RIGHT;
    case DockDirection::Top:
      return wxAUI_DOCK_TOP;
    case DockDirection::Bottom:
      break;
  }
  return wxAUI_DOCK_BOTTOM;
}

// Places `info` at the edge of `neighbour`: along its dock when the edge runs
// along it, else in a new row of that dock.
void PlaceBeside(wxAuiPaneInfo& info, const wxAuiPaneInfo& neighbour, DockDirection direction,
                 int& insertLevel) {
  const bool horizontalDock =
      neighbour.dock_direction == wxAUI_DOCK_TOP || neighbour.dock_direction == wxAUI_DOCK_BOTTOM;
  const bool alongEdge =
      horizontalDock ? (direction == DockDirection::Left || direction == DockDirection::Right)
                     : (direction == DockDirection::Top || direction == DockDirection::Bottom);
  const bool after = direction == DockDirection::Right || direction == DockDirection::Bottom;
  info.Direction(neighbour.dock_direction).Layer(neighbour.dock_layer).Dock();
  if (alongEdge) {
    info.Row(neighbour.dock_row).Position(neighbour.dock_pos + (after ? 1 : 0));
    insertLevel = wxAUI_INSERT_PANE;
  } else {
    // A dock's rows count from the window's edge inwards: towards that edge
    // the new row takes the neighbour's place and the neighbour's row moves
    // in (right of a pane in the right dock, below one in the bottom dock).
    const int edge = neighbour.dock_direction;
    const bool towardsEdge = (edge == wxAUI_DOCK_RIGHT && direction == DockDirection::Right) ||
                             (edge == wxAUI_DOCK_LEFT && direction == DockDirection::Left) ||
                             (edge == wxAUI_DOCK_TOP && direction == DockDirection::Top) ||
                             (edge == wxAUI_DOCK_BOTTOM && direction == DockDirection::Bottom);
    info.Row(neighbour.dock_row + (towardsEdge ? 0 : 1)).Position(0);
    insertLevel = wxAUI_INSERT_ROW;
  }
}

}  // namespace

int LeastDockedExtent(const wxAuiManager& aui, const wxAuiPaneInfo& pane) {
  wxAuiDockArt* art = aui.GetArtProvider();
  if (!art) return 0;
  const int caption = art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
  return (pane.HasCaption() ? caption : 0) +
         (pane.HasBorder() ? 2 * art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE) : 0) + caption;
}

class AuiDockingPaneManager::Aui : public wxAuiManager {
 public:
  explicit Aui(AuiDockingPaneManager& owner) : owner_(owner) {}
  using wxAuiManager::HitTest;
  wxAuiFloatingFrame* CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& p) override {
    // A pane floated by the user's drag may leave the middle empty.
    owner_.RefillLater();
    return owner_.CreateFloatingFrame(parent, p);
  }
  // The dock the pane sits in measures itself anew at the next update, as a
  // new dock does, instead of keeping the size it had.
  void ForgetDockSize(const wxAuiPaneInfo& pane) {
    for (std::size_t i = 0; i < m_docks.GetCount(); ++i) {
      wxAuiDockInfo& dock = m_docks.Item(i);
      if (dock.dock_direction == pane.dock_direction && dock.dock_layer == pane.dock_layer &&
          dock.dock_row == pane.dock_row)
        dock.size = 0;
    }
  }

  // Where a dock sits: the toolkit keeps a dock's size by this place.
  using DockPlace = std::tuple<int, int, int>;
  static DockPlace PlaceOf(const wxAuiDockInfo& dock) {
    return {dock.dock_direction, dock.dock_layer, dock.dock_row};
  }
  // The docks whose size the toolkit keeps: those it measures at the next
  // update are the others.
  std::set<DockPlace> MeasuredDocks() const {
    std::set<DockPlace> measured;
    for (std::size_t i = 0; i < m_docks.GetCount(); ++i)
      if (m_docks.Item(i).size > 0) measured.insert(PlaceOf(m_docks.Item(i)));
    return measured;
  }
  // A new dock takes its panes' best size, but at most a share of the host
  // (the toolkit's dock constraint): measured while the host is small (a
  // window not yet given its size, laid out while it is made), it keeps that
  // little size however large the host becomes. Of the docks measured since
  // `before`, those that got less than their panes ask for are noted, with
  // the size they got; so are those forgotten below once measured again, by
  // whichever update.
  void NoteTrimmedDocks(const std::set<DockPlace>& before) {
    for (std::size_t i = 0; i < m_docks.GetCount(); ++i) {
      const wxAuiDockInfo& dock = m_docks.Item(i);
      const bool remeasured = dock.size > 0 && forgotten_.erase(PlaceOf(dock)) > 0;
      if (dock.panes.IsEmpty() || dock.toolbar || dock.fixed ||
          dock.dock_direction == wxAUI_DOCK_CENTER || (before.count(PlaceOf(dock)) && !remeasured))
        continue;
      int asked = 0;
      for (std::size_t p = 0; p < dock.panes.GetCount(); ++p) {
        const wxAuiPaneInfo& pane = *dock.panes.Item(p);
        asked = std::max(asked, dock.IsHorizontal() ? pane.best_size.y : pane.best_size.x);
      }
      if (dock.size > 0 && dock.size < asked) trimmed_[PlaceOf(dock)] = dock.size;
    }
  }
  // The host grew: the noted docks that still have the size they were
  // trimmed to, or their least size (a pane's least size raised since),
  // measure themselves again at the next update; a dock the user or the
  // owner sized since keeps its size. True when one will.
  bool ForgetTrimmedDocks() {
    bool forgot = false;
    for (std::size_t i = 0; i < m_docks.GetCount(); ++i) {
      wxAuiDockInfo& dock = m_docks.Item(i);
      auto it = trimmed_.find(PlaceOf(dock));
      if (it == trimmed_.end() || (dock.size != it->second && dock.size != dock.min_size)) continue;
      dock.size = 0;
      forgotten_.insert(it->first);
      forgot = true;
    }
    trimmed_.clear();
    return forgot;
  }
  // Docks forgotten, not measured again yet.
  bool Remeasuring() const { return !forgotten_.empty(); }

  // A dock with less room than one of its panes is of use in (a stored
  // layout brings such slivers back: an older build saved its docks 10
  // pixels wide) measures itself from its panes at the next update, as a new
  // dock does; a dock the user made narrow but no narrower keeps its size.
  void ForgetSliverDocks() {
    for (std::size_t i = 0; i < m_docks.GetCount(); ++i) {
      wxAuiDockInfo& dock = m_docks.Item(i);
      if (dock.size <= 0 || dock.panes.IsEmpty() || dock.toolbar || dock.fixed ||
          dock.dock_direction == wxAUI_DOCK_CENTER)
        continue;
      int least = 0;
      for (std::size_t p = 0; p < dock.panes.GetCount(); ++p) {
        const wxAuiPaneInfo& pane = *dock.panes.Item(p);
        if (pane.IsToolbar()) continue;
        int room = LeastDockedExtent(*this, pane);
        // A pane its owner keeps lower (a caption strip) needs no more.
        const int most = dock.IsHorizontal() ? pane.max_size.y : pane.max_size.x;
        if (most > 0) room = std::min(room, most);
        least = std::max(least, room);
      }
      if (dock.size < least) dock.size = 0;
    }
  }

  // A row inserted into a dock moves the rows from it on one further in, but
  // the toolkit keeps the rows' sizes by number: each would take the size of
  // the row that stood there before (a pane below a caption in the bottom
  // dock, the caption's height). Those rows measure themselves anew.
  void ForgetRowSizesFrom(const wxAuiPaneInfo& inserted) {
    for (std::size_t i = 0; i < m_docks.GetCount(); ++i) {
      wxAuiDockInfo& dock = m_docks.Item(i);
      if (dock.dock_direction == inserted.dock_direction &&
          dock.dock_layer == inserted.dock_layer && dock.dock_row >= inserted.dock_row)
        dock.size = 0;
    }
  }

  // Paints `open` (an area of the managed window that its panes leave
  // open) where it holds only the docks' background, pane borders and
  // sashes, and says whether it did; false when a caption, gripper or pane
  // button lies in it, for the whole rendering to draw. The toolkit hands a
  // window the bounding box of what changed under it: two strips in
  // toolbars one above the other leave the gaps and borders between them
  // to paint, which need no pass over every caption.
  bool PaintPlainParts(const wxRegion& open) {
    const auto drawn = [&](const wxAuiDockUIPart& part) {
      const wxSizerItem* item = part.sizer_item;
      if (item && ((!item->IsWindow() && !item->IsSpacer() && !item->IsSizer()) ||
                   !item->IsShown() || part.rect.IsEmpty()))
        return false;
      return open.Contains(part.rect) != wxOutRegion;
    };
    for (std::size_t i = 0; i < m_uiParts.GetCount(); ++i) {
      const wxAuiDockUIPart& part = m_uiParts.Item(i);
      if ((part.type == wxAuiDockUIPart::typeCaption || part.type == wxAuiDockUIPart::typeGripper ||
           part.type == wxAuiDockUIPart::typePaneButton) &&
          drawn(part))
        return false;
    }
    wxPaintDC dc(m_frame);
    dc.SetDeviceClippingRegion(open);
    for (std::size_t i = 0; i < m_uiParts.GetCount(); ++i) {
      const wxAuiDockUIPart& part = m_uiParts.Item(i);
      if (!drawn(part)) continue;
      switch (part.type) {
        case wxAuiDockUIPart::typeDockSizer:
        case wxAuiDockUIPart::typePaneSizer:
          m_art->DrawSash(dc, m_frame, part.orientation, part.rect);
          break;
        case wxAuiDockUIPart::typeBackground:
          m_art->DrawBackground(dc, m_frame, part.orientation, part.rect);
          break;
        case wxAuiDockUIPart::typePaneBorder:
          m_art->DrawBorder(dc, m_frame, part.rect, *part.pane);
          break;
        default:
          break;
      }
    }
    return true;
  }

  // The middle, as last laid out, has less than `least` pixels of height:
  // the rows docked above and below it whose panes may change their height
  // give some up, the highest first, until they and the middle have even
  // shares of their height (the caption and other rows of a fixed height
  // keep theirs). True when a row's size changed; the next update lays the
  // rows out anew.
  bool ShareHeightWithMiddle(int least) {
    int middle = -1;
    std::vector<wxAuiDockInfo*> rows;
    for (std::size_t i = 0; i < m_docks.GetCount(); ++i) {
      wxAuiDockInfo& dock = m_docks.Item(i);
      if (dock.panes.IsEmpty()) continue;
      if (dock.dock_direction == wxAUI_DOCK_CENTER) {
        middle = std::max(middle, dock.rect.height);
        continue;
      }
      if ((dock.dock_direction != wxAUI_DOCK_TOP && dock.dock_direction != wxAUI_DOCK_BOTTOM) ||
          dock.toolbar || dock.fixed || !dock.resizable)
        continue;
      bool sizable = true;
      for (std::size_t p = 0; p < dock.panes.GetCount(); ++p) {
        const wxAuiPaneInfo& pane = *dock.panes.Item(p);
        if (pane.IsToolbar() || pane.IsFixed() || !pane.IsResizable() ||
            (pane.max_size.y > 0 && pane.max_size.y <= pane.min_size.y))
          sizable = false;
      }
      if (sizable) rows.push_back(&dock);
    }
    if (middle < 0 || middle >= least || rows.empty()) return false;
    std::sort(rows.begin(), rows.end(),
              [](const wxAuiDockInfo* a, const wxAuiDockInfo* b) { return a->size < b->size; });
    // The room is what the middle and these rows were laid out in, not the
    // heights the rows ask for: rows kept from a taller window ask for more
    // than there is, and the toolkit leaves those that do not fit none.
    int total = middle;
    for (const wxAuiDockInfo* row : rows) total += std::min(row->size, row->rect.height);
    std::size_t first = 0;
    int share = total / static_cast<int>(rows.size() + 1);
    // Rows already under the even share keep their height.
    while (first < rows.size() && rows[first]->size <= share) {
      total -= rows[first]->size;
      ++first;
      share = std::max(0, total) / static_cast<int>(rows.size() - first + 1);
    }
    bool changed = false;
    for (std::size_t r = first; r < rows.size(); ++r) {
      // A pixel or two of rounding is no reason to lay out again.
      if (rows[r]->size <= share + 2) continue;
      rows[r]->size = share;
      changed = true;
    }
    return changed;
  }

 private:
  AuiDockingPaneManager& owner_;
  std::map<DockPlace, int> trimmed_;
  std::set<DockPlace> forgotten_;
};

void AuiDockingPaneManager::RefitDock(int id) {
  if (const wxAuiPaneInfo* info = ShownInfo(id)) aui_->ForgetDockSize(*info);
}

FloatingPaneFrame::FloatingPaneFrame(wxWindow* parent, AuiDockingPaneManager& manager,
                                     const wxAuiPaneInfo& pane)
    : wxAuiFloatingFrame(parent, &manager.GetAuiManager(), pane, wxID_ANY, kFloatingStyle),
      manager_(manager),
      manager_alive_(manager.alive_),
      pane_id_(AuiDockingPaneManager::PaneIdOf(pane.name)) {
  Bind(wxEVT_CONTEXT_MENU, &FloatingPaneFrame::OnContextMenu, this);
  RefreshFromPane();
  // A layout's floating panes come before the main window is on the screen.
  StaysAboveItsOwner(*this);
}

FloatingPaneFrame::~FloatingPaneFrame() {
  // Docked again by the user's drag, the pane may take the middle.
  const std::shared_ptr<bool> alive = manager_alive_.lock();
  if (alive && *alive) manager_.RefillLater();
}

void FloatingPaneFrame::RefreshFromPane() {
  const int id = pane_id_;
  if (id < 0) return;
  const std::string title = manager_.GetTitle(id);
  // The window manager's caption shows the title; a tooltip of the whole
  // window would cover the menus and pictures inside it.
  SetTitle(wxString::FromUTF8(title));
  const wxBitmap bitmap = manager_.GetIconBitmap(manager_.GetIcon(id));
  if (bitmap.IsOk()) {
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    SetIcon(icon);
  }
}

void FloatingPaneFrame::OnContextMenu(wxContextMenuEvent& event) {
  const int id = GetPaneId();
  if (id < 0) {
    event.Skip();
    return;
  }
  manager_.ReportCaptionClick(id, PaneNotify::kPane);
}

AuiDockingPaneManager::AuiDockingPaneManager() : aui_(std::make_unique<Aui>(*this)) {}

AuiDockingPaneManager::~AuiDockingPaneManager() {
  *alive_ = false;
  Uninstall();
}

wxAuiManager& AuiDockingPaneManager::GetAuiManager() { return *aui_; }

void AuiDockingPaneManager::Install(wxWindow* host) {
  if (host_ || !host) return;
  host_ = host;
  aui_->SetManagedWindow(host_);
  aui_->Bind(wxEVT_AUI_PANE_CLOSE, &AuiDockingPaneManager::OnClose, this);
  aui_->Bind(wxEVT_PAINT, &AuiDockingPaneManager::OnHostPaint, this);
  aui_->Bind(wxEVT_AUI_RENDER, &AuiDockingPaneManager::OnRender, this);
  host_->Bind(wxEVT_RIGHT_DOWN, &AuiDockingPaneManager::OnRightDown, this);
  host_->Bind(wxEVT_SIZE, &AuiDockingPaneManager::OnHostSize, this);
  host_size_ = host_->GetClientSize();
}

void AuiDockingPaneManager::Uninstall() {
  if (!host_) return;
  host_->Unbind(wxEVT_RIGHT_DOWN, &AuiDockingPaneManager::OnRightDown, this);
  host_->Unbind(wxEVT_SIZE, &AuiDockingPaneManager::OnHostSize, this);
  aui_->Unbind(wxEVT_AUI_PANE_CLOSE, &AuiDockingPaneManager::OnClose, this);
  aui_->Unbind(wxEVT_PAINT, &AuiDockingPaneManager::OnHostPaint, this);
  aui_->Unbind(wxEVT_AUI_RENDER, &AuiDockingPaneManager::OnRender, this);
  aui_->UnInit();
  host_ = nullptr;
}

void AuiDockingPaneManager::OnHostPaint(wxPaintEvent& event) {
  // A pane that repaints asks the host to paint under it too; the docks'
  // frame is drawn only where some of it shows.
  if (!host_) return event.Skip();
  const wxRegion open = UpdateOutsideChildren(*host_);
  if (!open.IsEmpty() && !aui_->PaintPlainParts(open)) event.Skip();
}

wxBitmap AuiDockingPaneManager::GetIconBitmap(int icon) const {
  return icons_ && icon >= 0 ? icons_(icon) : wxBitmap();
}

wxString AuiDockingPaneManager::PaneName(int id) { return wxString::Format("pane%d", id); }

int AuiDockingPaneManager::PaneIdOf(const wxString& name) {
  long id = -1;
  if (!name.StartsWith("pane") || !name.Mid(4).ToLong(&id)) return -1;
  return static_cast<int>(id);
}

FloatingPaneFrame* AuiDockingPaneManager::CreateFloatingFrame(wxWindow* parent,
                                                              const wxAuiPaneInfo& pane) {
  return new FloatingPaneFrame(parent, *this, pane);
}

wxAuiPaneInfo* AuiDockingPaneManager::Info(int id) {
  auto it = panes_.find(id);
  if (it == panes_.end() || it->second.group >= 0) return nullptr;
  wxAuiPaneInfo& info = aui_->GetPane(it->second.holder);
  return info.IsOk() ? &info : nullptr;
}

const wxAuiPaneInfo* AuiDockingPaneManager::Info(int id) const {
  return const_cast<AuiDockingPaneManager*>(this)->Info(id);
}

wxAuiPaneInfo* AuiDockingPaneManager::ShownInfo(int id) {
  auto it = panes_.find(id);
  if (it == panes_.end()) return nullptr;
  if (it->second.group < 0) return Info(id);
  wxAuiPaneInfo& info = aui_->GetPane(groups_[it->second.group].book);
  return info.IsOk() ? &info : nullptr;
}

PaneSize AuiDockingPaneManager::GetScreenSize() const {
  const int index = host_ ? wxDisplay::GetFromWindow(host_) : wxNOT_FOUND;
  const wxRect r =
      wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetGeometry();
  return {r.width, r.height};
}

bool AuiDockingPaneManager::CreatePane(int id, const PaneRect& floating, DockDirection direction,
                                       int neighbour) {
  if (!host_ || HasPane(id)) return false;
  Pane pane;
  pane.holder = new wxPanel(host_, wxID_ANY);
  pane.holder->SetSizer(new wxBoxSizer(wxVERTICAL));
  wxAuiPaneInfo info;
  info.Name(PaneName(id))
      .Caption(wxString::Format("%d", id))
      .FloatingPosition(floating.left, floating.top)
      .FloatingSize(floating.width(), floating.height())
      .BestSize(floating.width(), floating.height())
      .Direction(AuiDirection(direction))
      .CloseButton(true)
      .DestroyOnClose(false);
  Unfill();
  int level = wxAUI_INSERT_PANE;
  const wxAuiPaneInfo* next = ShownInfo(neighbour);
  if (next) PlaceBeside(info, *next, direction, level);
  if (level == wxAUI_INSERT_ROW) aui_->ForgetRowSizesFrom(info);
  panes_[id] = pane;
  order_.push_back(id);
  if (next)
    aui_->InsertPane(pane.holder, info, level);
  else
    aui_->AddPane(pane.holder, info);
  Fill();
  LayOut();
  DeferShowing(id);
  return true;
}

void AuiDockingPaneManager::DeferShowing(int id) {
  // The owner takes the pane over after creating it; its window is asked for
  // once the current work is done, as a toolkit reports a pane being shown.
  std::weak_ptr<bool> alive = alive_;
  host_->CallAfter([this, alive, id] {
    if (alive.expired() || !HasPane(id)) return;
    ApplyOptions(id);
    wxAuiPaneInfo* info = ShownInfo(id);
    if (info && info->IsShown() && !IsValid(id)) {
      PaneNotify data;
      data.pane = id;
      Notify(PaneNotify::kShowing, data);
      LayOut();
    }
  });
}

void AuiDockingPaneManager::DestroyPane(int id) {
  auto it = panes_.find(id);
  if (it == panes_.end()) return;
  Unfill();
  Leave(id);
  Pane& pane = it->second;
  // The owner's window is the owner's to destroy: hand it back to the host.
  if (pane.child && pane.child->GetParent() == pane.holder) {
    pane.holder->GetSizer()->Detach(pane.child);
    pane.child->Hide();
    pane.child->Reparent(host_);
  }
  aui_->DetachPane(pane.holder);
  pane.holder->Destroy();
  panes_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
  Fill();
  LayOut();
}

void AuiDockingPaneManager::ShowPane(int id, bool focus) {
  wxAuiPaneInfo* info = ShownInfo(id);
  if (!info) return;
  Unfill();
  info->Show();
  Fill();
  auto& pane = panes_[id];
  if (pane.group >= 0 && focus) {
    wxAuiNotebook* book = groups_[pane.group].book;
    const int page = book->GetPageIndex(pane.holder);
    if (page != wxNOT_FOUND) book->SetSelection(page);
  }
  LayOut();
  if (!IsValid(id)) {
    PaneNotify data;
    data.pane = id;
    Notify(PaneNotify::kShowing, data);
    LayOut();
  }
}

void AuiDockingPaneManager::ClosePane(int id) {
  if (!HasPane(id)) return;
  Unfill();
  Leave(id);
  if (wxAuiPaneInfo* info = Info(id)) info->Hide();
  Fill();
  LayOut();
}

void AuiDockingPaneManager::HidePane(int id) { ClosePane(id); }

bool AuiDockingPaneManager::IsClosed(int id) const {
  const wxAuiPaneInfo* info = const_cast<AuiDockingPaneManager*>(this)->ShownInfo(id);
  return !info || !info->IsShown();
}

wxWindow* AuiDockingPaneManager::FloatPane(int id, const PaneRect& rect) {
  if (!HasPane(id) || (panes_[id].options & kPaneNoFloatable)) return nullptr;
  Unfill();
  Leave(id);
  wxAuiPaneInfo* info = Info(id);
  if (!info) {
    Fill();
    return nullptr;
  }
  info->Float()
      .FloatingPosition(rect.left, rect.top)
      .FloatingSize(rect.width(), rect.height())
      .Show();
  Fill();
  LayOut();
  return info->frame;
}

bool AuiDockingPaneManager::IsFloating(int id) const {
  const wxAuiPaneInfo* info = Info(id);
  return info && info->IsFloating();
}

FloatingPaneFrame* AuiDockingPaneManager::GetFloatingFrame(int id) const {
  const wxAuiPaneInfo* info = Info(id);
  return info && info->IsFloating() ? dynamic_cast<FloatingPaneFrame*>(info->frame) : nullptr;
}

void AuiDockingPaneManager::ToggleDocking(int id) {
  wxAuiPaneInfo* info = ShownInfo(id);
  if (!info) return;
  Unfill();
  if (info->IsFloating())
    info->Dock();
  else if (!(panes_[id].options & kPaneNoFloatable))
    info->Float();
  Fill();
  LayOut();
}

int AuiDockingPaneManager::GetTabGroup(int id) const {
  auto it = panes_.find(id);
  return it == panes_.end() ? -1 : it->second.group;
}

void AuiDockingPaneManager::AttachPane(int id, int neighbour) {
  if (id == neighbour || !HasPane(id) || !HasPane(neighbour)) return;
  PaneNotify data;
  data.pane = id;
  data.action = PaneNotify::kAttachToTabGroup;
  Notify(PaneNotify::kAction, data);
  if (data.cancel) return;
  int key = panes_[neighbour].group;
  if (key >= 0 && key == panes_[id].group) return;
  Unfill();
  Leave(id);
  if (key < 0) {
    key = neighbour;
    while (groups_.count(key)) ++key;
    Join(neighbour, key);
  }
  Join(id, key);
  Fill();
  LayOut();
}

void AuiDockingPaneManager::Join(int id, int key) {
  Pane& pane = panes_[id];
  Group& group = groups_[key];
  if (!group.book) {
    // The tab group takes the place of its first member.
    group.book = new wxAuiNotebook(
        host_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
        wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS | wxAUI_NB_CLOSE_ON_ACTIVE_TAB);
    group.book->Bind(wxEVT_AUINOTEBOOK_TAB_RIGHT_DOWN, &AuiDockingPaneManager::OnTabRightDown,
                     this);
    group.book->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &AuiDockingPaneManager::OnPageClose, this);
    wxAuiPaneInfo info = Info(id) ? *Info(id) : wxAuiPaneInfo().Bottom();
    // The member's floating frame goes with it; the group gets its own.
    info.frame = nullptr;
    info.Name(GroupName(key)).Caption(wxString::FromUTF8(pane.title)).CloseButton(false).Show();
    aui_->DetachPane(pane.holder);
    aui_->AddPane(group.book, info);
  } else {
    aui_->DetachPane(pane.holder);
  }
  pane.holder->Reparent(group.book);
  pane.holder->Show();
  group.book->AddPage(pane.holder, wxString::FromUTF8(pane.title), true);
  group.members.push_back(id);
  pane.group = key;
}

void AuiDockingPaneManager::Leave(int id) {
  auto it = panes_.find(id);
  if (it == panes_.end() || it->second.group < 0) return;
  const int key = it->second.group;
  Group& group = groups_[key];
  wxAuiPaneInfo place = aui_->GetPane(group.book);
  auto takeOut = [&](int member) {
    Pane& pane = panes_[member];
    const int page = group.book->GetPageIndex(pane.holder);
    if (page != wxNOT_FOUND) group.book->RemovePage(page);
    pane.holder->Reparent(host_);
    wxAuiPaneInfo info = place;
    info.frame = nullptr;
    info.Name(PaneName(member)).Caption(wxString::FromUTF8(pane.title)).CloseButton(true);
    aui_->AddPane(pane.holder, info);
    pane.group = -1;
    group.members.erase(std::remove(group.members.begin(), group.members.end(), member),
                        group.members.end());
  };
  takeOut(id);
  if (group.members.size() <= 1) {
    if (!group.members.empty()) takeOut(group.members.front());
    aui_->DetachPane(group.book);
    group.book->Destroy();
    groups_.erase(key);
  }
  ApplyOptions(id);
}

void AuiDockingPaneManager::DockPane(int id, DockDirection direction, int neighbour) {
  if (id == neighbour || !HasPane(id) || !HasPane(neighbour)) return;
  // Beside the pane the owner chose for the middle, while it fills it: into
  // the dock on that side of the middle, after the panes already there, so
  // that panes docked one below the other there form a column beside it.
  const bool besideMiddle = neighbour == fill_ && !filled_.empty() && filled_ == PaneName(neighbour);
  if (!besideMiddle) Unfill();
  Leave(id);
  wxAuiPaneInfo* next = ShownInfo(neighbour);
  wxAuiPaneInfo* info = Info(id);
  if (!next || !info) {
    Fill();
    return;
  }
  wxAuiPaneInfo moved = *info;
  moved.frame = nullptr;
  int level = wxAUI_INSERT_PANE;
  if (besideMiddle) {
    static constexpr int kSides[] = {wxAUI_DOCK_LEFT, wxAUI_DOCK_RIGHT, wxAUI_DOCK_TOP,
                                     wxAUI_DOCK_BOTTOM};
    const int side = kSides[std::clamp(static_cast<int>(direction), 0, 3)];
    int after = 0;
    const wxAuiPaneInfoArray& panes = aui_->GetAllPanes();
    for (std::size_t i = 0; i < panes.GetCount(); ++i) {
      const wxAuiPaneInfo& other = panes.Item(i);
      if (other.window != moved.window && other.IsShown() && other.IsDocked() &&
          other.dock_direction == side && other.dock_layer == 0 && other.dock_row == 0)
        after = std::max(after, other.dock_pos + 1);
    }
    moved.Direction(side).Layer(0).Row(0).Position(after).Dock();
  } else {
    PlaceBeside(moved, *next, direction, level);
    if (level == wxAUI_INSERT_ROW) aui_->ForgetRowSizesFrom(moved);
  }
  moved.Show();
  aui_->InsertPane(panes_[id].holder, moved, level);
  // Docked where the caller put it: it keeps that place.
  Fill(PaneName(id));
  LayOut();
}

std::string AuiDockingPaneManager::GetTitle(int id) const {
  auto it = panes_.find(id);
  return it == panes_.end() ? std::string() : it->second.title;
}

void AuiDockingPaneManager::SetTitle(int id, const std::string& title) {
  auto it = panes_.find(id);
  if (it == panes_.end()) return;
  it->second.title = title;
  const wxString text = wxString::FromUTF8(title);
  if (wxAuiPaneInfo* info = Info(id)) {
    info->Caption(text);
    if (auto* frame = GetFloatingFrame(id)) frame->RefreshFromPane();
  } else if (it->second.group >= 0) {
    wxAuiNotebook* book = groups_[it->second.group].book;
    const int page = book->GetPageIndex(it->second.holder);
    if (page != wxNOT_FOUND) book->SetPageText(page, text);
  }
  LayOut();
}

void AuiDockingPaneManager::SetIcon(int id, int icon) {
  auto it = panes_.find(id);
  if (it == panes_.end()) return;
  it->second.icon = icon;
  const wxBitmap bitmap = GetIconBitmap(icon);
  if (wxAuiPaneInfo* info = Info(id)) info->Icon(bitmap);
  if (auto* frame = GetFloatingFrame(id)) frame->RefreshFromPane();
}

int AuiDockingPaneManager::GetIcon(int id) const {
  auto it = panes_.find(id);
  return it == panes_.end() ? -1 : it->second.icon;
}

unsigned AuiDockingPaneManager::GetOptions(int id) const {
  auto it = panes_.find(id);
  return it == panes_.end() ? 0 : it->second.options;
}

void AuiDockingPaneManager::SetOptions(int id, unsigned options) {
  auto it = panes_.find(id);
  if (it == panes_.end()) return;
  it->second.options = options;
  ApplyOptions(id);
  LayOut();
}

void AuiDockingPaneManager::ApplyOptions(int id) {
  wxAuiPaneInfo* info = Info(id);
  if (!info) return;
  const unsigned options = panes_[id].options;
  info->CaptionVisible(!(options & kPaneNoCaption)).Floatable(!(options & kPaneNoFloatable));
  // Whether the pane may be dragged is the owner's rule: ask it.
  PaneNotify data;
  data.pane = id;
  data.action = PaneNotify::kDrag;
  Notify(PaneNotify::kAction, data);
  info->Movable(!data.cancel);
}

void AuiDockingPaneManager::SetMinTrackSize(int id, PaneSize size) {
  if (wxAuiPaneInfo* info = Info(id)) info->MinSize(size.cx, size.cy);
}

void AuiDockingPaneManager::SetMaxTrackSize(int id, PaneSize size) {
  if (wxAuiPaneInfo* info = Info(id)) info->MaxSize(size.cx, size.cy);
}

bool AuiDockingPaneManager::IsValid(int id) const {
  auto it = panes_.find(id);
  return it != panes_.end() && it->second.child;
}

void AuiDockingPaneManager::Attach(int id, wxWindow* window) {
  auto it = panes_.find(id);
  if (it == panes_.end() || !window) return;
  Pane& pane = it->second;
  if (window->GetParent() != pane.holder) window->Reparent(pane.holder);
  pane.holder->GetSizer()->Add(window, 1, wxEXPAND);
  window->Show();
  pane.child = window;
  pane.holder->Layout();
}

wxWindow* AuiDockingPaneManager::GetChild(int id) const {
  auto it = panes_.find(id);
  return it == panes_.end() ? nullptr : it->second.child;
}

void AuiDockingPaneManager::SetDockWidth(int id, int width) {
  const wxAuiPaneInfo* pane = Info(id);
  if (!pane || width <= 0 || !pane->IsDocked() ||
      (pane->dock_direction != wxAUI_DOCK_LEFT && pane->dock_direction != wxAUI_DOCK_RIGHT))
    return;
  const wxAuiPaneInfo dock = *pane;
  wxAuiPaneInfoArray& panes = aui_->GetAllPanes();
  for (std::size_t i = 0; i < panes.GetCount(); ++i) {
    wxAuiPaneInfo& other = panes.Item(i);
    if (!other.IsDocked() || other.dock_direction != dock.dock_direction ||
        other.dock_layer != dock.dock_layer || other.dock_row != dock.dock_row)
      continue;
    other.BestSize(width, other.best_size.GetHeight());
  }
  double height_share = 1.0;
  aui_->GetDockSizeConstraint(nullptr, &height_share);
  aui_->SetDockSizeConstraint(1.0, height_share);
  aui_->ForgetDockSize(dock);
  LayOut();
}

void AuiDockingPaneManager::Redraw() {
  LayOut();
  if (host_) host_->Refresh();
}

void AuiDockingPaneManager::RedrawPane(int /*id*/) { Redraw(); }

void AuiDockingPaneManager::SetStandardDisplay() {
  // Live resizing and a transparent hint while dragging.
  aui_->SetFlags(aui_->GetFlags() | wxAUI_MGR_LIVE_RESIZE | wxAUI_MGR_TRANSPARENT_HINT);
}

void AuiDockingPaneManager::SetAdvancedDocking(bool on) {
  // The docking guides and the rectangle hint with venetian blinds.
  const unsigned extra = wxAUI_MGR_VENETIAN_BLINDS_HINT | wxAUI_MGR_HINT_FADE;
  aui_->SetFlags(on ? aui_->GetFlags() | extra : aui_->GetFlags() & ~extra);
}

long AuiDockingPaneManager::ReportCaptionClick(int id, int objectKind) {
  PaneNotify data;
  data.pane = id;
  data.object_kind = objectKind;
  return Notify(PaneNotify::kCaptionClick, data);
}

void AuiDockingPaneManager::OnClose(wxAuiManagerEvent& event) {
  const int id = event.GetPane() ? PaneIdOf(event.GetPane()->name) : -1;
  if (id >= 0) {
    PaneNotify data;
    data.pane = id;
    Notify(PaneNotify::kClosing, data);
  }
  // The toolkit hides the pane after this.
  RefillLater();
  event.Skip();
}

void AuiDockingPaneManager::OnRightDown(wxMouseEvent& event) {
  wxAuiDockUIPart* part = aui_->HitTest(event.GetX(), event.GetY());
  if (!part || part->type != wxAuiDockUIPart::typeCaption || !part->pane) {
    event.Skip();
    return;
  }
  const int id = PaneIdOf(part->pane->name);
  if (id >= 0) {
    ReportCaptionClick(id, PaneNotify::kPane);
    return;
  }
  // A tab group's caption means its selected pane.
  for (auto& [key, group] : groups_) {
    if (part->pane->window != group.book) continue;
    const int page = group.book->GetSelection();
    for (int member : group.members)
      if (page != wxNOT_FOUND && group.book->GetPage(page) == panes_[member].holder)
        ReportCaptionClick(member, PaneNotify::kTabGroup);
    return;
  }
  event.Skip();
}

void AuiDockingPaneManager::OnTabRightDown(wxAuiNotebookEvent& event) {
  auto* book = dynamic_cast<wxAuiNotebook*>(event.GetEventObject());
  if (!book || event.GetSelection() == wxNOT_FOUND) return;
  wxWindow* page = book->GetPage(event.GetSelection());
  for (auto& [id, pane] : panes_)
    if (pane.holder == page) ReportCaptionClick(id, PaneNotify::kTabGroup);
}

void AuiDockingPaneManager::OnPageClose(wxAuiNotebookEvent& event) {
  auto* book = dynamic_cast<wxAuiNotebook*>(event.GetEventObject());
  event.Veto();  // the page is ours; the pane is closed below
  if (!book || event.GetSelection() == wxNOT_FOUND) return;
  wxWindow* page = book->GetPage(event.GetSelection());
  for (auto& [id, pane] : panes_) {
    if (pane.holder != page) continue;
    const int closing = id;
    PaneNotify data;
    data.pane = closing;
    Notify(PaneNotify::kClosing, data);
    std::weak_ptr<bool> alive = alive_;
    host_->CallAfter([this, alive, closing] {
      if (!alive.expired()) ClosePane(closing);
    });
    return;
  }
}

void AuiDockingPaneManager::HideClient(bool hide, int fill) {
  Unfill();
  client_hidden_ = hide;
  fill_ = fill;
  Fill();
  if (host_) LayOut();
}

wxAuiPaneInfo* AuiDockingPaneManager::PaneToFill(const wxString& except) {
  auto usable = [&except](wxAuiPaneInfo* pane) {
    return pane && MayFill(*pane) && pane->name != except;
  };
  if (wxAuiPaneInfo* named = ShownInfo(fill_); usable(named)) return named;
  for (auto it = order_.rbegin(); it != order_.rend(); ++it)
    if (wxAuiPaneInfo* pane = ShownInfo(*it); usable(pane)) return pane;
  // The only docked pane fills the middle wherever it was put.
  wxAuiPaneInfo* placed = except.empty() ? nullptr : &aui_->GetPane(except);
  return placed && MayFill(*placed) ? placed : nullptr;
}

bool AuiDockingPaneManager::MayFill(const wxAuiPaneInfo& pane) {
  return pane.IsOk() && pane.IsShown() && pane.IsDocked() && !pane.IsToolbar();
}

void AuiDockingPaneManager::PutBack(wxAuiPaneInfo& pane) {
  pane.Direction(home_.direction).Layer(home_.layer).Row(home_.row).Position(home_.position);
}

void AuiDockingPaneManager::Unfill() {
  if (filled_.empty()) return;
  wxAuiPaneInfo& pane = aui_->GetPane(filled_);
  filled_.clear();
  // Moved elsewhere by the user, it stays where it went.
  if (pane.IsOk() && pane.dock_direction == wxAUI_DOCK_CENTER) PutBack(pane);
}

void AuiDockingPaneManager::Fill(const wxString& except) {
  if (!client_hidden_ || holds_ > 0) return;
  wxAuiPaneInfoArray& panes = aui_->GetAllPanes();
  for (std::size_t i = 0; i < panes.GetCount(); ++i) {
    wxAuiPaneInfo& pane = panes.Item(i);
    if (!MayFill(pane) || pane.dock_direction != wxAUI_DOCK_CENTER) continue;
    // The middle is taken: by the owner's own window, or by one of ours a
    // stored layout put there, which gives it up as it would have.
    const bool ours = PaneIdOf(pane.name) >= 0 || pane.name.StartsWith("group");
    if (ours && filled_.empty()) {
      filled_ = pane.name;
      home_ = Home{};
    }
    return;
  }
  // The owner's choice takes the middle while it is docked and shown, also
  // where it was just docked.
  wxAuiPaneInfo* pane = ShownInfo(fill_);
  if (!pane || !MayFill(*pane)) pane = PaneToFill(except);
  if (!pane) return;
  home_ = {pane->dock_direction, pane->dock_layer, pane->dock_row, pane->dock_pos};
  filled_ = pane->name;
  pane->Center().Layer(0).Row(0).Position(0);
}

bool AuiDockingPaneManager::ShareMiddle() {
  // A pane filling the middle is the host's main content (a chart, a list):
  // the panes docked round it may not take all its room.
  constexpr int kLeastMiddleHeight = 120;
  return host_ && client_hidden_ && !filled_.empty() &&
         aui_->ShareHeightWithMiddle(kLeastMiddleHeight);
}

void AuiDockingPaneManager::LayOut() {
  // The rows' heights are evened in the same pass, so that no paint or
  // picture between two passes shows the middle without room (a layout kept
  // from a taller window brings the rows back at their old heights).
  // A row's share is reckoned from the last pass, so a pass or two more
  // may follow until the rows stop giving up height.
  constexpr int kPasses = 4;
  const bool outer = !laying_out_;
  laying_out_ = true;
  const std::set<Aui::DockPlace> measured = aui_->MeasuredDocks();
  aui_->Update();
  for (int pass = 1; outer && pass < kPasses && ShareMiddle(); ++pass) aui_->Update();
  aui_->NoteTrimmedDocks(measured);
  if (outer) laying_out_ = false;
}

void AuiDockingPaneManager::OnHostSize(wxSizeEvent& event) {
  event.Skip();
  if (!host_) return;
  const wxSize size = host_->GetClientSize();
  const bool grew = size.x > host_size_.x || size.y > host_size_.y;
  host_size_ = size;
  // Docks measured while the host was smaller take their panes' size now
  // there is room, once the toolkit has laid the host out at its new size.
  if (!grew || !aui_->ForgetTrimmedDocks()) return;
  std::weak_ptr<bool> alive = alive_;
  host_->CallAfter([this, alive] {
    if (!alive.expired() && host_) LayOut();
  });
}

void AuiDockingPaneManager::OnRender(wxAuiManagerEvent& event) {
  event.Skip();  // the toolkit draws
  if (aui_->Remeasuring()) aui_->NoteTrimmedDocks(aui_->MeasuredDocks());
  // Laid out by the toolkit itself (the host resized) or by the owner: the
  // rows are evened at the next round, outside the drawing.
  if (laying_out_ || share_pending_ || !ShareMiddle()) return;
  share_pending_ = true;
  std::weak_ptr<bool> alive = alive_;
  host_->CallAfter([this, alive] {
    if (alive.expired() || !host_) return;
    share_pending_ = false;
    LayOut();
  });
}

void AuiDockingPaneManager::RefillLater() {
  if (!host_ || !*alive_ || !client_hidden_ || refill_pending_) return;
  refill_pending_ = true;
  std::weak_ptr<bool> alive = alive_;
  host_->CallAfter([this, alive] {
    if (alive.expired() || !host_) return;
    refill_pending_ = false;
    const wxAuiPaneInfo& filled = aui_->GetPane(filled_);
    if (MayFill(filled) && filled.dock_direction == wxAUI_DOCK_CENTER) return;
    Unfill();
    Fill();
    LayOut();
  });
}

void AuiDockingPaneManager::SaveLayout(PropExchange& px) {
  std::string perspective = aui_->SavePerspective().ToStdString();
  px.Exchange("Perspective", perspective);
  PropEnumerator groups = px.GetEnumerator("TabGroup");
  groups.Begin(groups_.size());
  std::size_t i = 0;
  for (auto& [key, group] : groups_) {
    auto item = groups.Item(i++);
    int k = key;
    std::string members;
    for (int id : group.members) members += std::to_string(id) + ",";
    item->Exchange("Key", k);
    item->Exchange("Members", members);
  }
  std::vector<int> floating;
  for (int id : order_)
    if (GetFloatingFrame(id)) floating.push_back(id);
  PropEnumerator frames = px.GetEnumerator("FloatingPane");
  frames.Begin(floating.size());
  for (std::size_t f = 0; f < floating.size(); ++f) {
    auto item = frames.Item(f);
    int id = floating[f];
    item->Exchange("PaneID", id);
    GetFloatingFrame(id)->SaveState(*item);
  }
}

bool AuiDockingPaneManager::HasLayout(PropExchange& px) {
  std::string perspective;
  px.Exchange("Perspective", perspective);
  return !perspective.empty();
}

bool AuiDockingPaneManager::LoadLayout(PropExchange& px) {
  std::string perspective;
  px.Exchange("Perspective", perspective);
  if (perspective.empty()) return false;
  // Checked whole first: the library takes a damaged arrangement in part.
  // Known are the panes there are, the tab groups made below from the
  // stored ones, and the shape of a pane name (a stored pane the owner did
  // not make again is passed over); every pane there is, outside the stored
  // tab groups, must have its place.
  std::set<wxString> groupNames;
  std::set<long> grouped;
  {
    PropEnumerator stored = px.GetEnumerator("TabGroup");
    const std::size_t count = stored.Begin();
    for (std::size_t i = 0; i < count; ++i) {
      auto item = stored.Item(i);
      int key = -1;
      std::string members;
      item->Exchange("Key", key, -1);
      item->Exchange("Members", members);
      if (key >= 0) groupNames.insert(GroupName(key));
      for (const std::string& piece : SplitMarkedList(members)) {
        long id = -1;
        if (wxString(piece).ToLong(&id)) grouped.insert(id);
      }
    }
  }
  const auto known = [&](std::string_view name) {
    const wxString pane = wxString::FromUTF8(name.data(), name.size());
    return groupNames.count(pane) > 0 || aui_->GetPane(pane).IsOk() || PaneIdOf(pane) >= 0;
  };
  std::vector<std::string> required;
  for (int id : order_)
    if (!grouped.count(id) && GetTabGroup(id) < 0) required.push_back(PaneName(id).utf8_string());
  if (!DockingPerspectiveProblem(perspective, known, required).empty()) return false;
  // The stored layout says which pane is in the middle, if any.
  Unfill();
  // Tab groups first, so that the perspective finds their notebooks.
  PropEnumerator groups = px.GetEnumerator("TabGroup");
  const std::size_t groupCount = groups.Begin();
  for (std::size_t i = 0; i < groupCount; ++i) {
    auto item = groups.Item(i);
    int key = -1;
    std::string members;
    item->Exchange("Key", key, -1);
    item->Exchange("Members", members);
    std::vector<int> ids;
    for (const std::string& piece : SplitMarkedList(members)) {
      long id = -1;
      if (wxString(piece).ToLong(&id) && HasPane(id) && GetTabGroup(id) < 0)
        ids.push_back(static_cast<int>(id));
    }
    if (key < 0 || groups_.count(key) || ids.size() < 2) continue;
    for (int id : ids) Join(id, key);
  }
  if (!aui_->LoadPerspective(wxString::FromUTF8(perspective), true)) {
    Fill();
    return false;
  }
  aui_->ForgetSliverDocks();
  // A toolbar keeps the size its items need: a stored layout may come from a
  // run whose bar held other or smaller controls, and would cut them off.
  wxAuiPaneInfoArray& panes = aui_->GetAllPanes();
  for (std::size_t i = 0; i < panes.GetCount(); ++i) {
    auto* bar = dynamic_cast<wxAuiToolBar*>(panes[i].window);
    if (!bar) continue;
    bar->Realize();
    bar->InvalidateBestSize();
    panes[i].BestSize(bar->GetBestSize());
  }
  for (int id : order_) ApplyOptions(id);
  Fill();
  LayOut();
  PropEnumerator frames = px.GetEnumerator("FloatingPane");
  const std::size_t frameCount = frames.Begin();
  for (std::size_t f = 0; f < frameCount; ++f) {
    auto item = frames.Item(f);
    int id = -1;
    item->Exchange("PaneID", id, -1);
    if (auto* frame = GetFloatingFrame(id)) frame->LoadState(*item);
  }
  return true;
}

}  // namespace kit
