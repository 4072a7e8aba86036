/*
 * Registers the makers of the caption and stock listings panels and gives the listings their link
 * to the channel tree. A scope is known by its kind and its position: the caption lists and the
 * follow hook run the same tree walk, so an index taken from one finds its channel in the other
 * while the tree is unchanged. Following yields an object that passes the channel's changes to the
 * list until it is released.
 */
#include "qv_orbisk/listviews/search_panels.h"

#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/listviews/stock_caption.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/widgets/ui/counter_list.h"

namespace qv2 {
namespace {

using qv::channels::ChannelPtr;
using qv::channels::SubscribableChannel;

constexpr int kCaptionType = 0;
constexpr int kStockListingsType = 34;

// The channels a scope can follow: the watchlists of "WATCHLISTS.ALL", and
// the channels of "CHANNELS.ALL" depth first.
std::vector<std::shared_ptr<SubscribableChannel>> ScopeChannels(int kind) {
  std::vector<std::shared_ptr<SubscribableChannel>> found;
  auto& repository = qv::channels::ChannelRepository::instance();
  const ChannelPtr root = repository.find_channel(
      kind == 0 ? qv::channels::kWatchlistContainerCode : qv::channels::kChannelsCode);
  if (!root) return found;
  // Filled in reverse, so that back() is the first child. With children A (holding A1 and A2) and
  // B the stack starts as B, A, and the channels come out as A, A1, A2, B.
  std::vector<ChannelPtr> stack(root->rbegin(), root->rend());
  while (!stack.empty()) {
    ChannelPtr channel = stack.back();
    stack.pop_back();
    if (!channel) continue;
    if (auto subscribable = std::dynamic_pointer_cast<SubscribableChannel>(channel)) {
      found.push_back(subscribable);
    }
    // Only kind 1 goes below the root's direct children. A channel that can't be subscribed to is
    // left out of the result, but its children are still visited.
    if (kind == 1) stack.insert(stack.end(), channel->rbegin(), channel->rend());
  }
  return found;
}

std::vector<std::string> Captions(int kind) {
  std::vector<std::string> captions;
  for (const auto& channel : ScopeChannels(kind)) captions.push_back(channel->caption());
  return captions;
}

// Keeps a listing following one channel while it lives.
class ScopeFollower : public qv::channels::ChannelListener {
 public:
  // The list is held by reference and must outlive the follower; the channel is shared and stays
  // alive with it.
  ScopeFollower(widget::CCounterList& list, std::shared_ptr<SubscribableChannel> channel)
      : list_(list), channel_(std::move(channel)) {}
  ~ScopeFollower() override {
    if (channel_) channel_->detach(this);
  }
  void Start() {
    // The scope is named before attaching, since the attach already delivers codes that belong to
    // it.
    list_.SetChannelScope(channel_->caption());
    channel_->attach(this);  // the codes come at once
  }
  void on_contents_changed(const qv::channels::CodeList& codes) override {
    list_.OnChannelContentsChanged(std::vector<std::string>(codes.begin(), codes.end()));
  }
  void on_caption_changed(const std::string& caption) override {
    list_.OnChannelCaptionChanged(caption);
  }

 private:
  widget::CCounterList& list_;
  std::shared_ptr<SubscribableChannel> channel_;
};

}  // namespace

// The hooks capture nothing and look the tree up when called, so registering may come before the
// channels are loaded.
void RegisterSearchPanels() {
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  factory.set_window_maker(kCaptionType, [](int type, int pane_id) -> PaneletPtr {
    return std::make_shared<CStockCaptionPanel>(type, pane_id);
  });
  factory.set_window_maker(kStockListingsType, [](int type, int pane_id) -> PaneletPtr {
    return std::make_shared<CWndPanel<widget::CCounterList>>(type, pane_id);
  });
  widget::CounterListHooks& hooks = widget::GetCounterListHooks();
  hooks.watchlists = [] { return Captions(0); };
  hooks.channels = [] { return Captions(1); };
  hooks.follow = [](widget::CCounterList& list, int kind, int index) -> std::shared_ptr<void> {
    const auto channels = ScopeChannels(kind);
    // The negative test comes first, as the cast would turn -1 into a huge index. A null result
    // means that nothing is followed.
    if (index < 0 || static_cast<std::size_t>(index) >= channels.size()) return nullptr;
    auto follower = std::make_shared<ScopeFollower>(list, channels[static_cast<std::size_t>(index)]);
    follower->Start();
    // Although returned as a shared_ptr<void>, it still runs ScopeFollower's destructor on the
    // last release, and that detaches from the channel.
    return follower;
  };
  hooks.row_menu = [](wxWindow& list, const std::string& code) {
    RunInstrumentMenu(list, nullptr, qv::channels::CodeList{code});
  };
}

}  // namespace qv2
