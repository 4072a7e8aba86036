/*
 * Owns a docking pane manager and the panelets in its panes, answers the manager's notifications,
 * and stores and loads the whole arrangement. A container may itself be a panelet in another one,
 * so containers form a tree, and a panelet is addressed by its pane ids from the root down, such
 * as "5.9". Loading runs in a fixed order: panelets with their own settings, then the pane
 * arrangement, then the links, which can be resolved only once the tree stands. The list of
 * panelets and the manager's panes are matched by pane id, so both must change together.
 */
#include "qv_orbisk/panels/panelet_container.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "kit/prop_exchange.h"
#include "qv_orbisk/common/attachable_observer.h"
#include "qv_orbisk/session/user_privileges.h"

namespace {

std::atomic<PaneletFactory*> g_factory{nullptr};

// The decimal pane id at the head of a path; nothing when it is not a number.
std::optional<int> parse_id(const std::string& text) {
  // At most nine digits are taken, so the largest value, 999999999, still fits an int and the loop
  // cannot overflow. Signs and blanks are refused too.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int id = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  return id;
}

// Only a panelet that is itself a container counts here. One whose nested_container() answers its
// window instead is not entered by the path walks below.
PaneletContainer* as_container(Panelet* panelet) {
  return dynamic_cast<PaneletContainer*>(panelet);
}

}  // namespace

// The pointer is kept but not owned, so the factory must outlive its use here. While it is null,
// load_layout makes no panelets.
void set_panelet_factory(PaneletFactory* factory) { g_factory = factory; }
PaneletFactory* panelet_factory() { return g_factory; }

PaneletContainer::PaneletContainer(std::unique_ptr<kit::DockingPaneManager> manager)
    : manager_(std::move(manager)) {
  if (manager_) manager_->SetSite(this);
}

PaneletContainer::~PaneletContainer() {
  // The manager goes first, while the list still stands. reset() clears the pointer before it
  // deletes, so a notification raised during the teardown finds no manager and no panelet.
  // Panelets are shared and may outlive the container, hence their back pointers are cleared next.
  manager_.reset();
  for (auto& panelet : panelets_)
    if (panelet) panelet->set_container(nullptr);
}

void PaneletContainer::add_panelet(const PaneletPtr& panelet, kit::DockDirection direction) {
  if (!panelet || !manager_) return;
  // A stored id is kept and pushes the counter past it: id 40 with the counter at 12 makes the
  // next one 41. A negative id asks for a fresh one, which apply_to_pane then hands to the
  // panelet.
  int id = panelet->get_pane_id();
  if (id >= 0)
    next_pane_id_ = std::max(next_pane_id_, id + 1);
  else
    id = next_pane_id_++;

  const kit::PaneSize screen = manager_->GetScreenSize();
  const kit::PaneSize size = panelet->get_default_size();
  // m is the smaller margin around a centred pane. New panes cascade by 4 pixels from 100 until
  // the step passes m, then start again near the corner. On a 1920 by 1080 screen with a 210 by
  // 120 panelet, m is 480: with 10 panelets present the offset is 140, with 121 it is 484 - 480 =
  // 4.
  const int m = std::min((screen.cx - size.cx) / 2, (screen.cy - size.cy) / 2);
  const int step = 4 * static_cast<int>(panelets_.size());
  const int offset = step <= m ? step + 100 : step - m;
  // An id whose pane exists already (the same panelet added twice, or a
  // stored id taken) would give two panelets one pane.
  if (!manager_->CreatePane(id, {offset, offset, offset + size.cx, offset + size.cy}, direction))
    return;

  // The container is set before apply_to_pane, which finds the manager through it. The window is
  // made hidden here and shown when the manager reports the pane as showing. The lock flags come
  // after the panelet's own flags, as they are added to them.
  panelet->set_container(this);
  panelet->apply_to_pane(id);
  panelet->show_window(get_wnd(), false);
  if (style_ & kLockedStyle) panelet->set_flags(panelet->get_flags() | Panelet::kLockedFlags);
  panelets_.push_back(panelet);
}

void PaneletContainer::remove_panelet(const PaneletPtr& panelet) {
  if (!panelet) return;
  try {
    if (manager_ && manager_->HasPane(panelet->get_pane_id()))
      manager_->DestroyPane(panelet->get_pane_id());
  } catch (...) {
    // The toolkit failing to destroy the pane does not keep the panelet.
  }
  auto it = std::find(panelets_.begin(), panelets_.end(), panelet);
  if (it == panelets_.end()) return;
  // The back pointer is cleared before the window goes, so whatever the panelet calls on itself
  // meanwhile finds no pane and leaves the manager alone.
  panelet->set_container(nullptr);
  panelet->destroy_window();
  panelets_.erase(it);
}

void PaneletContainer::remove_all_panelets() {
  if (manager_) {
    for (int id : manager_->GetPaneList()) {
      try {
        manager_->DestroyPane(id);
      } catch (...) {
      }
    }
  }
  next_pane_id_ = kFirstPaneId;
  // The list is emptied by the swap before any window is destroyed, so a call that comes back into
  // the container sees no panelets, while `gone` keeps them alive until the loop ends.
  Sequence gone;
  gone.swap(panelets_);
  for (auto& panelet : gone) {
    if (!panelet) continue;
    panelet->set_container(nullptr);
    panelet->destroy_window();
  }
}

void PaneletContainer::prepare_close() {
  // A step may remove panelets: the walk goes over a copy.
  const Sequence panelets = panelets_;
  for (const auto& panelet : panelets)
    if (panelet) panelet->on_container_closing();
}

void PaneletContainer::attach_panelet(const PaneletPtr& panelet, const PaneletPtr& neighbour) {
  if (panelet && neighbour && manager_)
    manager_->AttachPane(panelet->get_pane_id(), neighbour->get_pane_id());
}

void PaneletContainer::dock_panelet(const PaneletPtr& panelet, const PaneletPtr& neighbour,
                                    kit::DockDirection direction) {
  if (panelet && neighbour && manager_)
    manager_->DockPane(panelet->get_pane_id(), direction, neighbour->get_pane_id());
}

PaneletPtr PaneletContainer::get_panelet(int pane_id) const {
  auto it = find_panelet_index(pane_id);
  return it == panelets_.end() ? PaneletPtr() : *it;
}

PaneletContainer::Sequence::const_iterator PaneletContainer::find_panelet_index(int pane_id) const {
  return std::find_if(panelets_.begin(), panelets_.end(),
                      [&](const PaneletPtr& p) { return p && p->get_pane_id() == pane_id; });
}

std::string PaneletContainer::get_panelet_path(const Panelet* panelet) const {
  if (!panelet) return {};
  // Depth first: each child is compared, then searched if it is a container. For a panelet 9
  // inside child 5, the inner call answers "9" and this one "5.9". An empty string means it is not
  // in this tree.
  for (const auto& child : panelets_) {
    if (!child) continue;
    const std::string s = std::to_string(child->get_pane_id());
    if (child.get() == panelet) return s;
    if (auto* nested = as_container(child.get())) {
      const std::string rest = nested->get_panelet_path(panelet);
      if (!rest.empty()) return s + "." + rest;
    }
  }
  return {};
}

PaneletPtr PaneletContainer::find_panelet_by_path(const std::string& path) const {
  // "5.9" looks up 5 here and passes "9" on to that child. An empty or non-numeric part, an
  // unknown id, or a further part below a panelet that is no container gives null.
  const auto dot = path.find('.');
  const auto id = parse_id(path.substr(0, dot));
  if (!id) return {};
  PaneletPtr p = get_panelet(*id);
  if (dot == std::string::npos) return p;
  auto* nested = as_container(p.get());
  return nested ? nested->find_panelet_by_path(path.substr(dot + 1)) : PaneletPtr();
}

PaneletContainer* PaneletContainer::get_root_container() {
  PaneletContainer* c = this;
  // A container nested in itself would walk for ever; a tree is at most as
  // deep as there are containers, so the walk stops at a repeat.
  std::vector<PaneletContainer*> seen;
  // The walk ends at the first container that is not a panelet. One that is a panelet but has not
  // been placed in a container yet has no root, so callers must be ready for null.
  while (auto* as_panelet = dynamic_cast<Panelet*>(c)) {
    PaneletContainer* up = as_panelet->get_container();
    if (!up) return nullptr;
    if (std::find(seen.begin(), seen.end(), up) != seen.end()) break;
    seen.push_back(c);
    c = up;
  }
  return c;
}

void PaneletContainer::set_style(int style) {
  // Only direct children get the flags; a nested container keeps its own style for the panelets in
  // it. Panelets that come later get the lock flags in add_panelet.
  style_ = style;
  for (auto& panelet : panelets_) {
    if (!panelet) continue;
    const unsigned flags = panelet->get_flags();
    panelet->set_flags((style_ & kLockedStyle) ? flags | Panelet::kLockedFlags
                                               : flags & ~Panelet::kLockedFlags);
  }
}

bool PaneletContainer::post_install_panes() {
  if (manager_) manager_->HideClient(true);
  return true;
}

bool PaneletContainer::install_docking_panes() {
  // Only the answer 1 lets the setup go on; otherwise the manager is left untouched.
  if (pre_install_panes() != 1 || !manager_) return false;
  manager_->SetStandardDisplay();
  if (Panelet::advance_docking()) manager_->SetAdvancedDocking(true);
  return post_install_panes();
}

bool PaneletContainer::has_edition() const { return UserPrivileges::instance().HasEdition(); }

long PaneletContainer::on_docking_pane_notify(int code, kit::PaneNotify& data) {
  // A panelet is looked up only when its pane exists, so below a non-null `panelet` also means
  // that manager_ is set.
  const bool pane_exists = manager_ && manager_->HasPane(data.pane);
  PaneletPtr panelet = pane_exists ? get_panelet(data.pane) : PaneletPtr();
  switch (code) {
    case kit::PaneNotify::kShowing:
      if (!panelet || manager_->IsValid(data.pane)) return 0;
      // The settings are replayed and the window shown before Attach, which puts that window into
      // the pane.
      panelet->apply_to_pane(data.pane);
      panelet->show_window(get_wnd(), true);
      manager_->Attach(data.pane, panelet->get_wnd());
      return 1;
    case kit::PaneNotify::kCaptionClick: {
      if (!has_edition()) return 1;
      if (data.object_kind != kit::PaneNotify::kPane &&
          data.object_kind != kit::PaneNotify::kTabGroup)
        return 1;
      if (!pane_exists) return 1;
      if (!panelet || !(panelet->get_flags() & Panelet::kCaptionMenu)) return 0;
      CaptionMenu menu;
      panelet->append_caption_menu(menu);
      if (!menu.empty()) {
        // Zero means that nothing was chosen. The local `panelet` is a shared pointer, so the
        // panelet stays alive even if its command removes it from the list.
        const int command = track_caption_menu(menu);
        if (command != 0 && panelet->on_caption_menu_command(command)) manager_->Redraw();
      }
      return 0;
    }
    case kit::PaneNotify::kClosing:
      if (!panelet) return 0;
      // The removal is not done inside the closing notification but comes back as
      // kDeferredRemoval. There the panelet is looked up afresh, as it may be gone by then, and
      // one with kKeepWhenClosed stays in the list, ready to be shown again.
      post_notify(kDeferredRemoval, data.pane);
      return 1;
    case kit::PaneNotify::kAction:
      if (!panelet) return 0;
      // kNoDrag is one of the lock flags, so this is also where the children of a locked container
      // refuse to be dragged.
      if ((data.action == kit::PaneNotify::kAttachToTabGroup &&
           (panelet->get_flags() & Panelet::kNoTabGroup)) ||
          (data.action == kit::PaneNotify::kDrag && (panelet->get_flags() & Panelet::kNoDrag)))
        data.cancel = true;
      return 1;
    case kit::PaneNotify::kFloatingShown:
      return 1;
    case kDeferredRemoval:
      if (!panelet || (panelet->get_flags() & Panelet::kKeepWhenClosed)) return 0;
      remove_panelet(panelet);
      return 1;
    default:
      return 0;
  }
}

void PaneletContainer::append_caption_menu(CaptionMenu& menu) {
  if (style_ & kLockedStyle) {
    menu.append(kUnlock, "Unlock Children");
    return;
  }
  menu.append(kHideChildCaptions, "Hide Children Captions");
  menu.append(kShowChildCaptions, "Show Children Captions");
  menu.append_separator();
  menu.append(kLock, "Lock Children");
}

bool PaneletContainer::on_caption_menu_command(int id) {
  switch (id) {
    case kHideChildCaptions:
    case kShowChildCaptions:
      for (auto& panelet : panelets_) {
        // A child with a locked caption is passed over in both directions and keeps the caption
        // state it has.
        if (!panelet || (panelet->get_flags() & Panelet::kCaptionLocked)) continue;
        const unsigned flags = panelet->get_flags();
        panelet->set_flags(id == kHideChildCaptions ? flags | Panelet::kNoCaption
                                                    : flags & ~Panelet::kNoCaption);
      }
      if (manager_) manager_->Redraw();
      return true;
    case kLock:
      set_style(style_ | kLockedStyle);
      return true;
    case kUnlock:
      set_style(style_ & ~kLockedStyle);
      return true;
    default:
      return false;
  }
}

void PaneletContainer::DoPropExchange(kit::PropExchange& px, int mode) {
  if (px.IsLoading())
    load_layout(px, mode);
  else
    store_layout(px, mode);
}

void PaneletContainer::store_layout(kit::PropExchange& px, int mode) {
  auto setting = px.GetSection("PaneSetting");
  setting->Exchange("ContainerStyle", style_, 0);
  // Observer paths are written from the root, as a link may lead into another container. A
  // container not yet placed has no root and serves as its own.
  PaneletContainer* root = get_root_container();
  if (!root) root = this;
  kit::PropEnumerator list = setting->GetEnumerator("ChildPane");
  list.Begin(panelets_.size());
  for (std::size_t i = 0; i < panelets_.size(); ++i) {
    auto entry = list.Item(i);
    Panelet* panelet = panelets_[i].get();
    if (!panelet) continue;
    int type = panelet->get_type(), id = panelet->get_pane_id();
    long long flags = panelet->get_flags();
    entry->Exchange("PaneType", type);
    entry->Exchange("PaneID", id);
    entry->Exchange("PaneOptions", flags);
    if (auto* ui = dynamic_cast<SerializableUI*>(panelet)) ui->DoPropExchange(*entry, mode);
    if (auto* source = dynamic_cast<qv2::AttachEventSource*>(panelet)) {
      // The prefix is the path of the source's container, empty for a direct child of the root.
      // For a source at "5.9.12" it is "5.9".
      std::string prefix;
      if (panelet->get_container() != root) {
        prefix = root->get_panelet_path(panelet);
        const auto dot = prefix.rfind('.');
        prefix = dot == std::string::npos ? std::string() : prefix.substr(0, dot);
      }
      std::string observers;
      source->for_each([&](qv2::LinkableObserver* observer) {
        auto* linked = dynamic_cast<Panelet*>(observer);
        if (!linked) return;
        const std::string path = root->get_panelet_path(linked);
        if (path.empty()) return;
        // Observers under the source's own container are written from there with a leading dot,
        // the others from the root. With prefix "5.9", "5.9.14" becomes ".14" and "7" stays,
        // giving ".14,7,". The short form does not name the container's own place, so it holds
        // when the container is loaded under another path.
        if (!prefix.empty() && path != prefix && path.rfind(prefix + ".", 0) == 0)
          observers += path.substr(prefix.size());
        else
          observers += path;
        observers += ",";
      });
      if (!observers.empty()) entry->Exchange("PaneObservers", observers);
    }
  }
  auto layout = px.GetSection("PaneLayout");
  if (manager_) manager_->SaveLayout(*layout);
}

void PaneletContainer::load_layout(kit::PropExchange& px, int mode) {
  // The old panelets go before anything is read, so the test for taken ids below sees only
  // panelets of this layout.
  remove_all_panelets();
  try {
    auto setting = px.GetSection("PaneSetting");
    setting->Exchange("ContainerStyle", style_, 0);
    kit::PropEnumerator list = setting->GetEnumerator("ChildPane");
    const std::size_t count = list.Begin();
    PaneletFactory* factory = panelet_factory();
    for (std::size_t i = 0; i < count; ++i) {
      auto entry = list.Item(i);
      int type = -1, id = -1;
      long long flags = 0;
      entry->Exchange("PaneType", type, -1);
      entry->Exchange("PaneID", id, -1);
      entry->Exchange("PaneOptions", flags, 0);
      if (id < kFirstPaneId || id > kLastStoredPaneId || !factory) continue;
      // A pane id already taken would give two panelets one pane.
      if (get_panelet(id)) continue;
      PaneletPtr panelet = factory->create_panelet(type, static_cast<unsigned>(flags), id);
      if (!panelet) continue;
      // The panelet is placed before its own settings are read, so that they reach an existing
      // pane and a nested container can already find its root.
      add_panelet(panelet, kit::DockDirection::Bottom);
      if (auto* ui = dynamic_cast<SerializableUI*>(panelet.get())) {
        auto* nested = as_container(panelet.get());
        // The flag tells the nested load to leave its links to the outermost one, since their
        // targets may be in entries not read yet. It is cleared on failure too; left set, a later
        // load of that container alone would skip its links.
        if (nested) nested->loading_as_part_ = true;
        try {
          ui->DoPropExchange(*entry, mode);
        } catch (...) {
          if (nested) nested->loading_as_part_ = false;
          throw;
        }
        if (nested) nested->loading_as_part_ = false;
      }
    }
    auto layout = px.GetSection("PaneLayout");
    // A stored arrangement that does not fit as a whole (damaged, or of
    // other panes) refuses the layout: taken in part, it would re-dock the
    // panes where they were added.
    if (manager_ && !manager_->LoadLayout(*layout) && manager_->HasLayout(*layout))
      throw std::runtime_error("the pane arrangement does not fit the panes");

    // The outermost container restores the links of the whole tree. A nested one does so only when
    // loaded by itself, with its own path as prefix; without a root no links are made.
    PaneletContainer* root = get_root_container();
    if (root == this) {
      restore_links(px, {});
    } else if (root && !loading_as_part_) {
      restore_links(px, root->get_panelet_path(dynamic_cast<Panelet*>(this)));
    }
  } catch (...) {
    // A failed load leaves an empty container instead of part of a layout, and the caller still
    // gets the exception.
    remove_all_panelets();
    throw;
  }
}

void PaneletContainer::restore_links(kit::PropExchange& px, const std::string& prefix) {
  PaneletContainer* root = get_root_container();
  if (!root) return;
  auto setting = px.GetSection("PaneSetting");
  kit::PropEnumerator list = setting->GetEnumerator("ChildPane");
  const std::size_t count = list.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    auto entry = list.Item(i);
    int id = -1;
    std::string observers;
    entry->Exchange("PaneID", id, -1);
    // Entries hold only their own id, so the full path is built on the way down: prefix "5" and id
    // 9 give "5.9".
    const std::string path =
        prefix.empty() ? std::to_string(id) : prefix + "." + std::to_string(id);
    entry->Exchange("PaneObservers", observers);
    // Nested containers first, so that their links are in place before their
    // own. Only entries that are containers in the loaded tree are entered, so a
    // stored text nests no deeper than the panels that were made from it.
    PaneletPtr source = root->find_panelet_by_path(path);
    if (as_container(source.get())) restore_links(*entry, path);

    for (const std::string& piece : kit::SplitMarkedList(observers)) {
      if (!source || piece.empty()) continue;
      PaneletPtr target;
      // The counterpart of the two forms in store_layout: ".14" is looked up as "14" in the
      // source's container, "7" from the root.
      if (piece[0] == '.') {
        if (PaneletContainer* own = source->get_container())
          target = own->find_panelet_by_path(piece.substr(1));
      } else {
        target = root->find_panelet_by_path(piece);
      }
      // A target that was not found, or a link that would close a cycle, is dropped here without
      // failing the load. Of stored links that form a circle, the one tried last is refused.
      link_panelets(source, target);
    }
  }
}
