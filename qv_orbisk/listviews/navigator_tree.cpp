/*
 * Shows the channel repository as a tree and turns clicks, keys and menu commands on its items
 * into actions on channels. BuildTree walks the channels from the root and keeps two maps by
 * channel code, one of the items and one of the listeners. A listener calls back into BuildTree or
 * RenewTexts when its channel changes, which keeps the tree in step. Items carry only a code, and
 * the channel is looked up anew when it is needed, so a vanished channel gives null rather than a
 * stale pointer. Create must run before the tree is used, since it loads the pictures, builds the
 * items and binds the events.
 */
#include "qv_orbisk/listviews/navigator_tree.h"

#include <algorithm>
#include <vector>

#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/channels/chart_channels.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/listviews/generated_menu_button.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/portfolio/transaction_sets.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace qv2 {
namespace {

using qv::channels::ChannelObject;
using qv::channels::ChannelPtr;
using qv::channels::ChannelRepository;
using qv::channels::SubscribableChannel;
using qv::channels::WatchlistChannel;

constexpr int kNavigatorType = 10;
// The pictures of images 0 to 6.
constexpr int kFixedIcons[] = {1134, 1255, 1240, 1118, 1179, 1229, 1263};

// The channel code an item stands for.
class CodeData : public wxTreeItemData {
 public:
  explicit CodeData(std::string code) : code(std::move(code)) {}
  std::string code;
};

// Null for an empty code, an unknown one, or a channel that is no watchlist; callers use it both
// to fetch and to test the kind. FindChartContainer works the same way.
std::shared_ptr<WatchlistChannel> FindWatchlist(const std::string& code) {
  if (code.empty()) return nullptr;
  return std::dynamic_pointer_cast<WatchlistChannel>(
      ChannelRepository::instance().find_channel(code));
}

std::shared_ptr<qv::channels::ChartContainerChannel> FindChartContainer(const std::string& code) {
  if (code.empty()) return nullptr;
  return std::dynamic_pointer_cast<qv::channels::ChartContainerChannel>(
      ChannelRepository::instance().find_channel(code));
}

// FillChildren empties these two folders and fills them again on each build; elsewhere it keeps
// the items it finds.
bool IsRebuiltFolder(const std::string& code) {
  return code == qv::channels::kWatchlistContainerCode ||
         code == qv::channels::kChartContainerCode;
}

// Sub-menu `index` of the bundle's menu `id`, taken out of it; empty when the
// bundle or the sub-menu is missing.
std::unique_ptr<wxMenu> LoadSubMenu(int id, std::size_t index) {
  const auto bundle = kit::ResourceBundle::Current();
  if (!bundle) return nullptr;
  std::unique_ptr<wxMenu> menu(bundle->LoadMenu(id));
  if (!menu || index >= menu->GetMenuItemCount()) return nullptr;
  wxMenuItem* entry = menu->FindItemByPosition(index);
  wxMenu* sub = entry ? entry->GetSubMenu() : nullptr;
  if (!sub) return nullptr;
  // Remove hands the entry over to the caller, and a menu item deletes its sub-menu when it dies.
  // The link is therefore cut before `removed` goes out of scope, or the returned menu would be
  // deleted with it. The rest of the loaded menu is freed here.
  std::unique_ptr<wxMenuItem> removed(menu->Remove(entry));
  removed->SetSubMenu(nullptr);
  sub->SetParent(nullptr);
  return std::unique_ptr<wxMenu>(sub);
}

}  // namespace

// Rebuilds the tree when the channel's children change and renews the texts
// when its caption does; unlinks itself when dropped.
class CNavigatorTreeCtrl::Listener : public qv::channels::ChannelListener {
 public:
  // The channel is given the address of this object, so a listener must not be copied or moved.
  // The shared pointer keeps the channel alive until the destructor has detached from it.
  Listener(CNavigatorTreeCtrl& tree, std::shared_ptr<SubscribableChannel> channel)
      : tree_(tree), channel_(std::move(channel)) {
    channel_->attach(this);
  }
  ~Listener() override { channel_->detach(this); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  void on_caption_changed(const std::string& /*caption*/) override { tree_.RenewTexts(); }
  void on_children_changed() override { tree_.BuildTree(); }

 private:
  CNavigatorTreeCtrl& tree_;
  std::shared_ptr<SubscribableChannel> channel_;
};

CNavigatorTreeCtrl::CNavigatorTreeCtrl() = default;

CNavigatorTreeCtrl::~CNavigatorTreeCtrl() {
  // The probe's callbacks read the tree, so it is dropped while the tree is still whole.
  probe_ = {};
  if (watched_) watched_->Unbind(wxEVT_SHOW, &CNavigatorTreeCtrl::OnShown, this);
  // The listeners go before the items they follow.
  listeners_.clear();
}

bool CNavigatorTreeCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                const wxSize& size, long style) {
  // Label editing is switched on for the whole tree; OnBeginLabelEdit then refuses it for items
  // that are not watchlists.
  style |= wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxTR_EDIT_LABELS;
  if (!FitsItsScrollBars::Create(parent, id, pos, size, style)) return false;
  SetLabel(kTitle);
  LoadImages();
  refresh();
  BuildTree();
  Bind(wxEVT_LEFT_DOWN, &CNavigatorTreeCtrl::OnLeftDown, this);
  Bind(wxEVT_KEY_DOWN, &CNavigatorTreeCtrl::OnKeyDown, this);
  Bind(wxEVT_RIGHT_DOWN, &CNavigatorTreeCtrl::OnRightClick, this);
  Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CNavigatorTreeCtrl::OnBeginLabelEdit, this);
  Bind(wxEVT_TREE_END_LABEL_EDIT, &CNavigatorTreeCtrl::OnEndLabelEdit, this);
  Bind(wxEVT_MENU, &CNavigatorTreeCtrl::OnMenu, this);
  // The pane opens when it is shown (it may be made hidden, with the layout).
  Bind(wxEVT_SHOW, &CNavigatorTreeCtrl::OnShown, this);
  WatchParent();
  // A tree that is already visible has had its show event before the binding above, so the probe
  // is added by hand.
  if (IsShown()) AddProbe();
  return true;
}

bool CNavigatorTreeCtrl::Reparent(wxWindowBase* parent) {
  // The old parent is let go before the move. WatchParent then asks for the parent again, so a
  // refused move simply binds the old one once more.
  if (watched_) watched_->Unbind(wxEVT_SHOW, &CNavigatorTreeCtrl::OnShown, this);
  watched_ = nullptr;
  const bool moved = FitsItsScrollBars::Reparent(parent);
  WatchParent();
  return moved;
}

// Binds without releasing an earlier parent; a caller that changes the parent must unbind watched_
// first, as Reparent does.
void CNavigatorTreeCtrl::WatchParent() {
  watched_ = GetParent();
  if (watched_) watched_->Bind(wxEVT_SHOW, &CNavigatorTreeCtrl::OnShown, this);
}

// Serves both the tree's own show event and its parent's. Hiding either one drops the probe. The
// second half of the show test accepts a visible tree in a visible parent even when a window
// further up is not on the screen yet.
void CNavigatorTreeCtrl::OnShown(wxShowEvent& event) {
  event.Skip();
  if (!event.IsShown())
    probe_ = {};
  else if (IsShownOnScreen() || (GetParent() && GetParent()->IsShown() && IsShown()))
    AddProbe();
}

// Assigning to probe_ replaces the registration held before, so repeated calls leave one. The
// probe counts as ready once there is more than the root item.
void CNavigatorTreeCtrl::AddProbe() {
  probe_ = AddRoadProbe(
      {"navigator",
       [this] { return GetCount() > 1; },
       [this] {
         const wxTreeItemId selected = GetSelection();
         return "navigator: " + std::to_string(GetCount()) + " items, " +
                std::to_string(ListenerCount()) + " channels followed" +
                (selected.IsOk() ? ", selected " + CodeOf(selected) : std::string());
       },
       this});
}

// The order of adding is a contract with ImageOf, which returns bare indices. The fixed icons take
// 0 to 6, and channel icon i lands on 7 + i: i = 0 gives 7, and the last, i = kLastWatchlistImage
// - 7, gives kLastWatchlistImage.
void CNavigatorTreeCtrl::LoadImages() {
  int side = wxSystemSettings::GetMetric(wxSYS_SMALLICON_X, this);
  // The metric is negative where the platform does not know it; 16 pixels stand in.
  if (side <= 0) side = 16;
  images_ = std::make_unique<wxImageList>(side, side, true, kImageCount);
  auto add = [&](wxBitmap bitmap) {
    if (!bitmap.IsOk()) {
      // An image keeps its index even without a picture.
      wxImage blank(side, side);
      blank.InitAlpha();
      std::fill_n(blank.GetAlpha(), side * side, 0);
      bitmap = wxBitmap(blank);
    } else if (bitmap.GetWidth() != side || bitmap.GetHeight() != side) {
      // The images of one list share one size, so pictures of another size are scaled to it.
      bitmap = wxBitmap(bitmap.ConvertToImage().Rescale(side, side, wxIMAGE_QUALITY_HIGH));
    }
    images_->Add(bitmap);
  };
  for (const int id : kFixedIcons) add(LoadMenuIcon(id));
  for (int i = 0; i < kLastWatchlistImage - 6; ++i) add(load_channel_icon(i));
  // SetImageList does not take ownership; images_ must live as long as the tree draws from it.
  SetImageList(images_.get());
}

void CNavigatorTreeCtrl::refresh() {
  SetBackgroundColour(widget::ThemeColour(get_theme_color(4)));
  SetForegroundColour(widget::ThemeColour(get_theme_color(kThemeColorText)));
  Refresh();
}

// The kinds with a picture of their own are settled first. A watchlist's picture follows its place
// among its siblings: the first gets 7, the second 8, and those past the end share
// kLastWatchlistImage. For the rest, an unflagged channel with children gets 1, and an empty or
// flagged one gets 2 if it is of a list kind, otherwise 1.
int CNavigatorTreeCtrl::ImageOf(const ChannelObject& channel, int position) {
  if (channel.code() == qv::channels::kRootCode) return 0;
  const int kind = channel.get_kind();
  switch (kind) {
    case qv::channels::kAlertKind: return 4;
    case qv::channels::kScannerKind: return 5;
    case qv::channels::kChartKind: return 6;
    case qv::channels::kWatchlistKind:
      return position < kLastWatchlistImage - 7 ? 7 + position : kLastWatchlistImage;
    default: break;
  }
  // An open folder; leaves and flagged folders of the list kinds get the page.
  if (!channel.empty() && channel.flags() == 0) return 1;
  const bool list_kind = kind == qv::channels::kIndexKind ||
                         kind == qv::channels::kInstrumentListKind ||
                         kind == qv::channels::kFolderKind || kind == qv::channels::kPartnerKind;
  return list_kind ? 2 : 1;
}

// An invalid item and one without a code both give an empty string, which callers take as "no
// channel".
std::string CNavigatorTreeCtrl::CodeOf(const wxTreeItemId& item) const {
  if (!item.IsOk()) return {};
  const auto* data = dynamic_cast<const CodeData*>(GetItemData(item));
  return data ? data->code : std::string();
}

wxTreeItemId CNavigatorTreeCtrl::FindItem(const std::string& code) const {
  const auto found = items_.find(code);
  return found != items_.end() ? found->second : wxTreeItemId();
}

// Selects without opening: OpenItem is reached from the mouse and the Enter key only. False when
// the code has no item in the tree.
bool CNavigatorTreeCtrl::SelectChannel(const std::string& code) {
  const wxTreeItemId item = FindItem(code);
  if (!item.IsOk()) return false;
  EnsureVisible(item);
  SelectItem(item);
  // A road run sees the navigator as the window its command showed.
  AddProbe();
  return true;
}

// Safe to repeat: the root item is made once, and known items are found again through items_. It
// does not renew the texts of items it keeps, which is the work of RenewTexts. The return for a
// missing root comes before Freeze, so Freeze and Thaw stay paired.
void CNavigatorTreeCtrl::BuildTree() {
  const ChannelPtr root = ChannelRepository::instance().find_channel(qv::channels::kRootCode);
  if (!root) return;
  Freeze();
  wxTreeItemId root_item = GetRootItem();
  if (!root_item.IsOk()) {
    root_item = AddRoot(wxString::FromUTF8(root->caption()), 0, 0, new CodeData(root->code()));
    items_[root->code()] = root_item;
  }
  FillChildren(root_item, *root, true);
  Expand(root_item);
  Thaw();
  Refresh();
}

// Goes through the channels depth first and makes items only for codes not yet in items_.
// `position` counts the children that exist, skipping null ones, and is passed to ImageOf.
void CNavigatorTreeCtrl::FillChildren(const wxTreeItemId& parent, ChannelObject& channel,
                                      bool expand) {
  int position = 0;
  for (const ChannelPtr& child : channel) {
    if (!child) continue;
    const std::string& code = child->code();
    auto known = items_.find(code);
    wxTreeItemId current = known != items_.end() ? known->second : wxTreeItemId();
    if (!current.IsOk()) {
      // Only watchlists, folders and charts are followed, and a code that already has a listener
      // does not get a second one.
      const int kind = child->get_kind();
      if ((kind == qv::channels::kWatchlistKind || kind == qv::channels::kFolderKind ||
           kind == qv::channels::kChartKind) &&
          !listeners_.count(code)) {
        if (auto subscribable = std::dynamic_pointer_cast<SubscribableChannel>(child))
          listeners_[code] = std::make_unique<Listener>(*this, std::move(subscribable));
      }
      current = AppendItem(parent, wxString::FromUTF8(child->caption()), -1, -1,
                           new CodeData(code));
      items_[code] = current;
    }
    // Set for kept items too, since a channel may have gained children or moved. A watchlist in
    // third place has position 2 and gets image 9, or the last image if that is lower.
    const int image = ImageOf(*child, position);
    SetItemImage(current, image, wxTreeItemIcon_Normal);
    SetItemImage(current, image, wxTreeItemIcon_Selected);
    if (expand) Expand(current);
    // Emptying the folder before the call below makes removed channels vanish and the rest follow
    // the channel's own order. Items under it are new after each build, so an item id must not be
    // kept across one; keep the code instead.
    if (IsRebuiltFolder(code)) DeleteChildItems(current);
    FillChildren(current, *child, false);
    ++position;
  }
}

// Takes everything below `parent` out of both maps and then out of the control. The parent keeps
// its own item and listener. The stack reaches items at any depth, not just direct children.
void CNavigatorTreeCtrl::DeleteChildItems(const wxTreeItemId& parent) {
  std::vector<wxTreeItemId> stack;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk();
       child = GetNextChild(parent, cookie))
    stack.push_back(child);
  while (!stack.empty()) {
    const wxTreeItemId item = stack.back();
    stack.pop_back();
    // Dropping the listener detaches it from its channel; without the erasing, the next
    // FillChildren would find the code known and make no new item.
    listeners_.erase(CodeOf(item));
    items_.erase(CodeOf(item));
    wxTreeItemIdValue inner;
    for (wxTreeItemId child = GetFirstChild(item, inner); child.IsOk();
         child = GetNextChild(item, inner))
      stack.push_back(child);
  }
  // Last, because the codes read above live in the item data, which is freed together with the
  // items.
  DeleteChildren(parent);
}

// Listeners do not say which caption changed, so the whole tree is compared. Before the first
// build there is no root and nothing to do.
void CNavigatorTreeCtrl::RenewTexts() {
  if (GetRootItem().IsOk()) RenewTexts(GetRootItem());
}

void CNavigatorTreeCtrl::RenewTexts(const wxTreeItemId& item) {
  // An item whose channel is gone shows no text.
  const ChannelPtr channel = ChannelRepository::instance().find_channel(CodeOf(item));
  const wxString text = channel ? wxString::FromUTF8(channel->caption()) : wxString();
  if (GetItemText(item) != text) SetItemText(item, text);
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk();
       child = GetNextChild(item, cookie))
    RenewTexts(child);
}

// False for an item without a code, a channel that is gone, a folder, or a channel of kind 255;
// otherwise the channel manager opens the code.
bool CNavigatorTreeCtrl::OpenItem(const wxTreeItemId& item) {
  const std::string code = CodeOf(item);
  if (code.empty()) return false;
  const ChannelPtr channel = ChannelRepository::instance().find_channel(code);
  if (!channel || channel->get_kind() == qv::channels::kFolderKind ||
      channel->get_kind() == 255)
    return false;
  qv::channels::CChannelManager::instance().OpenChannel(code);
  return true;
}

// The caller owns the menu; null means that no menu pops up. The tests run from containers to
// single channels, and the first match decides: a watchlist container with another code gets no
// menu rather than trying the later cases.
std::unique_ptr<wxMenu> CNavigatorTreeCtrl::MenuFor(const wxTreeItemId& item) const {
  const std::string code = CodeOf(item);
  if (code.empty()) return nullptr;
  auto& repository = ChannelRepository::instance();
  std::unique_ptr<wxMenu> menu;
  if (auto container = repository.find_watchlist_container(code)) {
    if (wxString::FromUTF8(container->code())
            .IsSameAs(qv::channels::kWatchlistContainerCode, false))
      menu = LoadSubMenu(kMenuResource, 1);
  } else if (auto watchlist = FindWatchlist(code)) {
    // Watchlists of another owner have no menu, so clearing, deleting and renaming are not offered
    // for them.
    if (watchlist->get_owner_id() == static_cast<std::int64_t>(LoginProfile::instance().user_key))
      menu = LoadSubMenu(kMenuResource, 2);
  } else if (FindChartContainer(code)) {
    menu = std::make_unique<wxMenu>();
    menu->Append(kNewChart, "Create New Charts");
    menu->Append(kOrganizeCharts, "Organize Charts");
  } else if (std::dynamic_pointer_cast<qv::channels::ChartChannel>(repository.find_channel(code))) {
    menu = std::make_unique<wxMenu>();
    menu->Append(kDeleteChart, "Delete");
  }
  // The new-watchlist, organise and "Organize Charts" commands go on to the
  // main frame, which runs their dialogs.
  return menu;
}

// False makes OnEndLabelEdit veto the edit, which puts the old text back. A name that cannot be
// stored is refused with a warning before the channel is touched.
bool CNavigatorTreeCtrl::RenameItem(const wxTreeItemId& item, const std::string& name) {
  const auto watchlist = FindWatchlist(CodeOf(item));
  if (!watchlist) return false;
  if (!qv::channels::is_storable_watchlist_name(name)) {
    kit::ShowWarning(qv::channels::kBadWatchlistNameText, this);
    return false;
  }
  watchlist->rename_watchlist(name);
  Refresh();
  return true;
}

// Works on the item of the last right click, not on the selection. Each case looks its channels up
// again and does nothing if one is missing.
void CNavigatorTreeCtrl::RunCommand(int id) {
  const std::string code = CodeOf(right_clicked_);
  auto& repository = ChannelRepository::instance();
  // Only wxID_OK counts as consent; closing or cancelling the box stops the command. The callers
  // hold their channels by shared pointer while the box is open.
  auto ask = [this](const std::string& text) {
    return kit::MessageBox(text, kit::kWarningCaption, wxOK | wxCANCEL | wxICON_WARNING, this) ==
           wxID_OK;
  };
  switch (id) {
    case kClearWatchlist: {
      const auto watchlist = FindWatchlist(code);
      if (!watchlist) return;
      if (!ask("Remove every counter and transaction of the watchlist \"" + watchlist->caption() +
               "\"?"))
        return;
      watchlist->clear_counters();
      // The question names counters and transactions, and each is cleared by a call of its own.
      FolderTransactionHistory(watchlist).RemoveAll();
      return;
    }
    case kDeleteWatchlist: {
      const auto watchlist = FindWatchlist(code);
      const auto container =
          repository.find_watchlist_container(qv::channels::kWatchlistContainerCode);
      if (!watchlist || !container) return;
      if (!ask("Delete the watchlist \"" + watchlist->caption() + "\"?")) return;
      container->delete_watchlist(watchlist);
      return;
    }
    case kRenameWatchlist:
      if (!FindWatchlist(code)) return;
      SetFocus();
      // Only starts the edit. The new name comes back through OnEndLabelEdit, which hands it to
      // RenameItem.
      EditLabel(right_clicked_);
      return;
    case kNewChart:
      if (auto container = FindChartContainer(qv::channels::kChartContainerCode))
        if (const auto chart = container->create_chart_channel()) SelectChannel(chart->code());
      return;
    case kDeleteChart: {
      const auto container = FindChartContainer(qv::channels::kChartContainerCode);
      const auto chart = std::dynamic_pointer_cast<qv::channels::ChartChannel>(
          code.empty() ? nullptr : repository.find_channel(code));
      if (container && chart) container->delete_chart_channel(chart);
      return;
    }
    default: return;
  }
}

// Skipped first, so the control still does its own selecting and expanding. Only the picture, the
// label and the state icon open a channel; the expand button and the empty space do not.
void CNavigatorTreeCtrl::OnLeftDown(wxMouseEvent& event) {
  event.Skip();
  int flags = 0;
  const wxTreeItemId item = HitTest(event.GetPosition(), flags);
  if (!item.IsOk() ||
      !(flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                 wxTREE_HITTEST_ONITEMSTATEICON)))
    return;
  // After the click has selected the item; by code, as a rebuild may replace it.
  CallAfter([this, code = CodeOf(item)] { OpenItem(FindItem(code)); });
}

void CNavigatorTreeCtrl::OnKeyDown(wxKeyEvent& event) {
  if (event.GetKeyCode() != WXK_RETURN && event.GetKeyCode() != WXK_NUMPAD_ENTER) {
    event.Skip();
    return;
  }
  // The focused item goes before the selected one. Enter is not skipped, so the control does not
  // act on it as well.
  const wxTreeItemId item = GetFocusedItem().IsOk() ? GetFocusedItem() : GetSelection();
  if (item.IsOk()) OpenItem(item);
}

void CNavigatorTreeCtrl::OnRightClick(wxMouseEvent& event) {
  int flags = 0;
  const wxTreeItemId item = HitTest(event.GetPosition(), flags);
  // Stored before the tests, so a right click on empty space clears the earlier target.
  right_clicked_ = item;
  if (!item.IsOk() ||
      !(flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                 wxTREE_HITTEST_ONITEMSTATEICON)))
    return;
  // PopupMenu returns when the menu has closed, so the menu can be freed at the end of this
  // statement.
  if (std::unique_ptr<wxMenu> menu = MenuFor(item)) PopupMenu(menu.get(), event.GetPosition());
}

void CNavigatorTreeCtrl::OnBeginLabelEdit(wxTreeEvent& event) {
  if (!FindWatchlist(CodeOf(event.GetItem()))) event.Veto();
}

void CNavigatorTreeCtrl::OnEndLabelEdit(wxTreeEvent& event) {
  // A cancelled edit must not reach RenameItem, as no new name was given.
  if (event.IsEditCancelled()) return;
  // The item shows the server's name when it comes back.
  if (!RenameItem(event.GetItem(), event.GetLabel().utf8_string())) event.Veto();
}

void CNavigatorTreeCtrl::OnMenu(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kClearWatchlist:
    case kDeleteWatchlist:
    case kRenameWatchlist:
    case kNewChart:
    case kDeleteChart: RunCommand(event.GetId()); break;
    // Commands not run here, such as kOrganizeCharts, travel on to the parent windows.
    default: event.Skip(); break;
  }
}

// Must run before the factory is asked for a window of this type. Each request makes a new panel
// around its own tree.
void RegisterNavigatorPanel() {
  PaneletFactoryImpl::instance().set_window_maker(kNavigatorType, [](int type, int pane_id) {
    return std::make_shared<CWndPanel<CNavigatorTreeCtrl>>(type, pane_id);
  });
}

}  // namespace qv2
