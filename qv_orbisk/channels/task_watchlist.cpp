/*
 * Waits on a worker thread for the user's watchlists, up to a time limit. The constructors take
 * the container's state signal and share its ownership, so Execute works from that signal alone
 * and does not go back to the container. Execute sets gave_up_ only when the limit ends the wait.
 */
#include "qv_orbisk/channels/task_watchlist.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <utility>

#include "qv_orbisk/channels/watchlist_container.h"

namespace qv::channels {
namespace {

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.channels");
  return instance;
}

}  // namespace

// The cast gives null when the repository has no such channel or holds one of another type, and a
// null container means no wait.
CTaskWatchlist::CTaskWatchlist(std::deque<std::string> codes)
    : CTaskWatchlist(std::move(codes),
                     dynamic_cast<const WatchlistContainerChannel*>(
                         ChannelRepository::instance().find_channel(kWatchlistContainerCode).get()),
                     std::chrono::seconds(channel_setting("WatchlistWaitSeconds",
                                                          kDefaultWatchlistWaitSeconds))) {}

CTaskWatchlist::CTaskWatchlist(std::deque<std::string> codes,
                               const WatchlistContainerChannel* container,
                               std::chrono::milliseconds limit)
    : codes_(std::move(codes)),
      state_(container ? container->state_signal() : nullptr),
      limit_(limit) {}

void CTaskWatchlist::Execute() {
  if (!state_) return;
  if (state_->wait_while(ChannelState::kWaiting, limit_)) return;
  gave_up_ = true;
  LOG4CPLUS_WARN(logger(), "The watchlists did not arrive within " << limit_.count()
                                                                   << " ms; not waiting longer");
}

}  // namespace qv::channels
