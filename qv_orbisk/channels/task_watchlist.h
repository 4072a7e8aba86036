// Lets a view wait on a worker thread until the user's watchlists have
// arrived (the ticker list restoring the watchlist it showed last time). The
// wait ends when the container leaves its waiting state, or at a time limit
// (setting "Channels"/"WatchlistWaitSeconds").
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "qv_orbisk/channels/monitor_channel.h"
#include "qv_orbisk/common/background_task.h"

namespace qv::channels {

inline constexpr int kDefaultWatchlistWaitSeconds = 30;

class WatchlistContainerChannel;

class CTaskWatchlist : public CTaskTemplate {
 public:
  // On the user-interface thread: waits on the repository's
  // "WATCHLISTS.ALL" for as long as the setting says.
  explicit CTaskWatchlist(std::deque<std::string> codes);
  // Waits on `container` (none: no wait) at most `limit`.
  CTaskWatchlist(std::deque<std::string> codes, const WatchlistContainerChannel* container,
                 std::chrono::milliseconds limit);

  std::deque<std::string> get_codes() const { return codes_; }
  // Runs on the worker thread; touches nothing of the channel tree but the
  // container's state.
  void Execute() override;
  // Whether the wait ended at the time limit.
  bool gave_up() const noexcept { return gave_up_.load(); }

 private:
  std::deque<std::string> codes_;
  std::shared_ptr<const ChannelState> state_;
  std::chrono::milliseconds limit_;
  std::atomic<bool> gave_up_{false};
};

}  // namespace qv::channels
