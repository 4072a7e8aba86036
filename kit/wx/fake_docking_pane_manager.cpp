/*
 * Keeps docking panes as plain records, so that code driving panes runs without windows. panes_
 * holds the records by id and order_ the ids in order of creation; CreatePane and DestroyPane
 * change both together, and SaveLayout relies on each id in order_ having a record. Setters such
 * as SetTitle and HidePane skip an unknown id. Notifications go out through Notify: from ShowPane
 * while a pane has no content attached, and from the User* calls, which play the user's part.
 */
#include "kit/wx/fake_docking_pane_manager.h"

#include <algorithm>
#include <stdexcept>

#include "kit/prop_exchange.h"

namespace kit {

bool FakeDockingPaneManager::CreatePane(int id, const PaneRect& floating, DockDirection direction,
                                        int neighbour) {
  if (HasPane(id)) return false;
  Pane pane;
  pane.id = id;
  pane.floating = floating;
  pane.direction = direction;
  // Looked up before the new pane is stored, so an unknown neighbour and the pane's own id both
  // become -1.
  pane.neighbour = HasPane(neighbour) ? neighbour : -1;
  panes_[id] = pane;
  order_.push_back(id);
  return true;
}

void FakeDockingPaneManager::DestroyPane(int id) {
  // The failure comes before any change, so the pane is still whole after the throw. With
  // FailNextDestroys(2) two calls throw and the third goes through; calls for an unknown id count
  // too.
  if (failing_destroys_ > 0) {
    --failing_destroys_;
    throw std::runtime_error("the pane cannot be destroyed");
  }
  if (!panes_.erase(id)) return;
  order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
  // Clears links to the id, so that a pane made later under it does not inherit them.
  for (auto& [other, pane] : panes_) {
    if (pane.neighbour == id) pane.neighbour = -1;
    if (pane.tab_group == id) pane.tab_group = -1;
  }
}

FakeDockingPaneManager::Pane* FakeDockingPaneManager::Get(int id) {
  auto it = panes_.find(id);
  return it == panes_.end() ? nullptr : &it->second;
}

const FakeDockingPaneManager::Pane* FakeDockingPaneManager::Find(int id) const {
  auto it = panes_.find(id);
  return it == panes_.end() ? nullptr : &it->second;
}

void FakeDockingPaneManager::ShowPane(int id, bool /*focus*/) {
  Pane* pane = Get(id);
  if (!pane) return;
  ++pane->shows;
  if (pane->state == State::Closed || pane->state == State::Hidden) pane->state = State::Docked;
  // The pane's state is already up to date when the handler runs, and pane is not used after
  // Notify. Each show repeats the notification until Attach has been called.
  if (!pane->attached) {
    PaneNotify data;
    data.pane = id;
    Notify(PaneNotify::kShowing, data);
  }
}

void FakeDockingPaneManager::ClosePane(int id) {
  if (Pane* pane = Get(id)) pane->state = State::Closed;
}

void FakeDockingPaneManager::HidePane(int id) {
  if (Pane* pane = Get(id)) pane->state = State::Hidden;
}

bool FakeDockingPaneManager::IsClosed(int id) const {
  const Pane* pane = Find(id);
  return !pane || pane->state == State::Closed;
}

// Null comes back on success as well, so IsFloating tells whether the pane floated.
wxWindow* FakeDockingPaneManager::FloatPane(int id, const PaneRect& rect) {
  Pane* pane = Get(id);
  if (!pane || (pane->options & kPaneNoFloatable)) return nullptr;
  pane->state = State::Floating;
  pane->floating = rect;
  pane->tab_group = -1;
  return nullptr;  // the fake has no windows
}

bool FakeDockingPaneManager::IsFloating(int id) const {
  const Pane* pane = Find(id);
  return pane && pane->state == State::Floating;
}

void FakeDockingPaneManager::ToggleDocking(int id) {
  Pane* pane = Get(id);
  if (!pane) return;
  if (pane->state == State::Floating)
    pane->state = State::Docked;
  else if (!(pane->options & kPaneNoFloatable))
    pane->state = State::Floating;
}

void FakeDockingPaneManager::AttachPane(int id, int neighbour) {
  Pane* pane = Get(id);
  if (!pane || id == neighbour || !HasPane(neighbour)) return;
  // This holds the id of the pane attached to, not of a shared group: with 2 attached to 1 and 3
  // to 2, pane 3 keeps 2.
  pane->tab_group = neighbour;
  pane->state = State::Docked;
}

void FakeDockingPaneManager::DockPane(int id, DockDirection direction, int neighbour) {
  Pane* pane = Get(id);
  if (!pane || id == neighbour || !HasPane(neighbour)) return;
  pane->direction = direction;
  pane->neighbour = neighbour;
  pane->tab_group = -1;
  pane->state = State::Docked;
}

std::string FakeDockingPaneManager::GetTitle(int id) const {
  const Pane* pane = Find(id);
  return pane ? pane->title : std::string();
}

void FakeDockingPaneManager::SetTitle(int id, const std::string& title) {
  if (Pane* pane = Get(id)) pane->title = title;
}

void FakeDockingPaneManager::SetIcon(int id, int icon) {
  if (Pane* pane = Get(id)) pane->icon = icon;
}

unsigned FakeDockingPaneManager::GetOptions(int id) const {
  const Pane* pane = Find(id);
  return pane ? pane->options : 0;
}

void FakeDockingPaneManager::SetOptions(int id, unsigned options) {
  if (Pane* pane = Get(id)) pane->options = options;
}

void FakeDockingPaneManager::SetMinTrackSize(int id, PaneSize size) {
  if (Pane* pane = Get(id)) pane->min_track = size;
}

void FakeDockingPaneManager::SetMaxTrackSize(int id, PaneSize size) {
  if (Pane* pane = Get(id)) pane->max_track = size;
}

bool FakeDockingPaneManager::IsValid(int id) const {
  const Pane* pane = Find(id);
  return pane && pane->attached;
}

// The flag, not the pointer, makes IsValid true, so a null window counts as attached content too.
void FakeDockingPaneManager::Attach(int id, wxWindow* window) {
  if (Pane* pane = Get(id)) {
    pane->child = window;
    pane->attached = true;
  }
}

wxWindow* FakeDockingPaneManager::GetChild(int id) const {
  const Pane* pane = Find(id);
  return pane ? pane->child : nullptr;
}

void FakeDockingPaneManager::RedrawPane(int id) {
  if (Pane* pane = Get(id)) ++pane->frame_redraws;
}

void FakeDockingPaneManager::SaveLayout(PropExchange& px) {
  PropEnumerator list = px.GetEnumerator("Pane");
  list.Begin(order_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) {
    Pane& pane = panes_[order_[i]];
    auto item = list.Item(i);
    int id = pane.id, state = static_cast<int>(pane.state),
        direction = static_cast<int>(pane.direction);
    item->Exchange("ID", id);
    item->Exchange("State", state);
    item->Exchange("Direction", direction);
    item->Exchange("Neighbour", pane.neighbour);
    item->Exchange("TabGroup", pane.tab_group);
    item->Exchange("Left", pane.floating.left);
    item->Exchange("Top", pane.floating.top);
    item->Exchange("Right", pane.floating.right);
    item->Exchange("Bottom", pane.floating.bottom);
  }
}

bool FakeDockingPaneManager::HasLayout(PropExchange& px) {
  return px.GetEnumerator("Pane").Begin() > 0;
}

// Works on copies and writes them back only at the end, so a false return leaves the panes as they
// were. If an id is stored twice, the later entry wins.
bool FakeDockingPaneManager::LoadLayout(PropExchange& px) {
  PropEnumerator list = px.GetEnumerator("Pane");
  const std::size_t count = list.Begin();
  std::map<int, Pane> loaded;
  for (std::size_t i = 0; i < count; ++i) {
    auto item = list.Item(i);
    int id = -1, state = 0, direction = 3;
    item->Exchange("ID", id, -1);
    // As the docking library does: a stored pane the owner did not make
    // again is passed over, and every pane there is needs its place.
    Pane* existing = Get(id);
    if (!existing) continue;
    // Starting from the live pane keeps what the layout does not store, such as title, options and
    // child.
    Pane pane = *existing;
    item->Exchange("State", state);
    item->Exchange("Direction", direction, 3);
    // Checked before the casts: the State values run from 0 to 3, and one bad number rejects the
    // whole layout.
    if (state < 0 || state > 3 || direction < 0 || direction > 3) return false;
    pane.state = static_cast<State>(state);
    pane.direction = static_cast<DockDirection>(direction);
    item->Exchange("Neighbour", pane.neighbour, -1);
    item->Exchange("TabGroup", pane.tab_group, -1);
    item->Exchange("Left", pane.floating.left);
    item->Exchange("Top", pane.floating.top);
    item->Exchange("Right", pane.floating.right);
    item->Exchange("Bottom", pane.floating.bottom);
    loaded[id] = pane;
  }
  // With panes 1, 2 and 3 here, a layout of 1 and 2 fails, while one of 1, 2, 3 and 4 loads and
  // passes over 4.
  for (const auto& [id, pane] : panes_)
    if (!loaded.count(id)) return false;
  for (auto& [id, pane] : loaded) panes_[id] = pane;
  return true;
}

long FakeDockingPaneManager::UserCloses(int id) {
  PaneNotify data;
  data.pane = id;
  const long result = Notify(PaneNotify::kClosing, data);
  // Closes whatever the handler answered, and only after it, so the handler still sees the pane's
  // earlier state.
  ClosePane(id);
  return result;
}

long FakeDockingPaneManager::UserRightClicksCaption(int id, int objectKind) {
  PaneNotify data;
  data.pane = id;
  data.object_kind = objectKind;
  return Notify(PaneNotify::kCaptionClick, data);
}

bool FakeDockingPaneManager::UserStartsAction(int id, int action) {
  PaneNotify data;
  data.pane = id;
  data.action = action;
  Notify(PaneNotify::kAction, data);
  // The refusal travels in data.cancel; the number Notify returns is not used.
  return data.cancel;
}

}  // namespace kit
