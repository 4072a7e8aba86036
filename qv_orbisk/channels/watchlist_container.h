// The containers of watchlists: the user's own ("WATCHLISTS.ALL") and, for a
// user linked to a master account, the master's ("MASTERWATCHLISTS.ALL").
// A container subscribes to its account's folder records from the start,
// mirrors each record as one watchlist channel, keeps the children in
// position order, and creates and deletes watchlists on the server, queuing
// those requests until its first data have arrived. The user's own
// container never stays without a watchlist.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qv_orbisk/channels/monitor_channel.h"
#include "qv_orbisk/channels/watchlist_channel.h"

namespace qv::channels {

inline constexpr const char* kWatchlistContainerCode = "WATCHLISTS.ALL";
inline constexpr const char* kMasterWatchlistContainerCode = "MASTERWATCHLISTS.ALL";

// The watchlist a user without any gets.
inline constexpr const char* kDefaultWatchlistName = "My Watchlist";
inline constexpr const char* kDefaultWatchlistCurrency = "S";
inline constexpr const char* kDefaultWatchlistEmailFormat = "no";

class WatchlistContainerChannel : public MonitorChannel<InstrumentGroupMonitor> {
 public:
  // Subscribes at once, without waiting for a listener.
  WatchlistContainerChannel(std::string code, std::string caption);

  int get_kind() const override { return kFolderKind; }
  data_module::InstrumentGroupSubscription make_request() const override;

  // Mirrors the records: deletions remove their child (telling its
  // listeners), other records refresh or create theirs, a complete set also
  // drops (silently) the children it lacks. Then the queued requests run,
  // the children are sorted when they changed, and an own container left
  // without children asks for the default watchlist.
  void on_records(record_iterator first, record_iterator last, int kind) override;

  // Asks the server for a new watchlist (queued until the first data); at
  // the limit a warning instead.
  void create_watchlist(const std::string& name, const std::string& currency,
                        const std::string& email_format, std::int64_t position);
  // Asks the server to delete the watchlist (queued until the first data)
  // and its alerts; the child goes when the server's notice arrives.
  void delete_watchlist(const std::shared_ptr<WatchlistChannel>& watchlist);
  // Children by position (signed, ascending), the entries their codes; the
  // listeners hear of the children.
  void sort_watchlists();

  // The child of the server id; empty when none.
  std::shared_ptr<WatchlistChannel> find_watchlist(std::int64_t id) const;

  // Unlinks a listener that only watched for the watchlists (a window that
  // waits for their arrival): the container goes on following its folders
  // as it did before that listener came, even when it was the last one.
  void detach_watcher(ChannelListener* listener) { SubscribableChannel::detach(listener); }

 protected:
  // `key_kind`: 1 the user's own folders, 2 the master account's.
  WatchlistContainerChannel(std::string code, std::string caption, int key_kind);

 private:
  // The entries: the children's codes in their order (nobody is told).
  void refill_contents();

  int key_kind_;
};

class MasterWatchlistContainerChannel : public WatchlistContainerChannel {
 public:
  MasterWatchlistContainerChannel(std::string code, std::string caption);
};

}  // namespace qv::channels
