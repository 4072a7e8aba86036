// The channel tree: every list of instruments the user can open (a market's
// top lists, indices, scans, watchlists, alerts, saved charts, search results)
// is a channel with a code, a caption, ordered children and ordered entries.
// Channels whose entries or caption change tell their listeners. Everything
// here runs on the user-interface thread and carries no lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qv_orbisk/common/link_object_container.h"

class MarketInfo;
class UserPrivileges;

namespace qv::channels {

using CodeList = std::deque<std::string>;

// The kinds by which the channel manager picks the window for a channel.
enum ChannelKind : int {
  kAlertKind = 0,
  kWatchlistKind = 1,
  kIndexKind = 2,
  kInstrumentListKind = 3,
  kFolderKind = 4,
  kScannerKind = 5,
  kChartKind = 6,
  kPartnerKind = 7,
};

class ChannelObject;
using ChannelPtr = std::shared_ptr<ChannelObject>;

// The base of every channel; the channel is the ordered list of its children.
// A channel holds no reference to its parent. Every channel is owned by a
// shared pointer from its creation on (find_channel hands out shared pointers
// to itself).
class ChannelObject : public std::enable_shared_from_this<ChannelObject>,
                      public std::deque<ChannelPtr> {
 public:
  ChannelObject(std::string code, std::string caption, std::string description = {},
                std::string extra_text = {}, std::int32_t flags = 0);
  ChannelObject(const ChannelObject&) = delete;
  ChannelObject& operator=(const ChannelObject&) = delete;
  virtual ~ChannelObject() = default;

  virtual int get_kind() const { return kFolderKind; }
  // Store the text and tell nobody.
  virtual void set_caption(const std::string& caption) { caption_ = caption; }
  virtual void set_description(const std::string& description) { description_ = description; }
  // A scan's result time and the like, replaced as the server sends it anew.
  void set_extra_text(const std::string& text) { extra_text_ = text; }
  // Replaces the entries; the base tells nobody.
  virtual void set_contents(const CodeList& contents) { contents_ = contents; }
  // The first channel of this subtree (depth first, pre-order) whose code
  // equals `code` byte for byte; empty when none.
  virtual ChannelPtr find_channel(const std::string& code);

  const CodeList& contents() const noexcept { return contents_; }
  const std::string& caption() const noexcept { return caption_; }
  const std::string& code() const noexcept { return code_; }
  const std::string& description() const noexcept { return description_; }
  const std::string& extra_text() const noexcept { return extra_text_; }
  std::int32_t flags() const noexcept { return flags_; }
  void set_flags(std::int32_t flags) noexcept { flags_ = flags; }

 protected:
  CodeList contents_;

 private:
  std::string caption_;
  std::string code_;
  std::string description_;
  std::string extra_text_;
  std::int32_t flags_ = 0;
};

class SubscribableChannel;

// A listener of one channel at a time: attaching it elsewhere detaches it
// from the channel it was on first (which may then end its subscription).
class ChannelListener : public LinkableObject<0> {
 public:
  virtual ~ChannelListener() = default;
  // The entries changed; also sent to a listener when it attaches.
  virtual void on_contents_changed(const CodeList& /*codes*/) {}
  virtual void on_caption_changed(const std::string& /*caption*/) {}
  // The channel is being taken out of the tree.
  virtual void on_channel_removed() {}
  // A child was added or removed, or the children were reordered.
  virtual void on_children_changed() {}

 private:
  friend class SubscribableChannel;
  SubscribableChannel* channel_ = nullptr;  // the channel whose list holds it
};

// One entry of a content diff.
struct ContentChange {
  enum Kind : int { kRemoved = 0, kAdded = 1, kSwapped = 2 };
  int kind = kRemoved;
  std::string code;  // empty for a swap
  int first = 0;
  int second = 0;  // 0 except for a swap

  bool operator==(const ContentChange&) const = default;
};

// The two positions that traded places when they are all that differs
// between the lists (diff_contents tells it as one swap entry).
std::optional<std::pair<int, int>> swapped_pair(const CodeList& kept, const CodeList& next);

// The change list between the kept list and a new one: a single swap entry
// when exactly two positions traded places, else position by position a
// removal and an addition where they differ, additions past the kept end and
// removals of the kept tail.
std::vector<ContentChange> diff_contents(const CodeList& kept, const CodeList& next);

// The codes that really came and went between the kept list and a new one:
// the additions and removals of their change list (diff_contents) less the
// codes that appear in both (they only moved), each in list order. Found
// from the two lists without the change list: one pass over each list and a
// table of the removed codes, so a list of n codes costs about n steps
// however the codes moved.
void net_changes(const CodeList& kept, const CodeList& next, std::vector<std::string>& added,
                 std::vector<std::string>& removed);

// Turns whole-list notifications into per-code calls.
class ChannelContentListener : public ChannelListener {
 public:
  void on_contents_changed(const CodeList& codes) override;
  // clear_contents: the channel is gone.
  void on_channel_removed() override;
  // Every kept code is reported removed, then the kept list is empty (its
  // storage freed). Owners call it when they stop following a channel
  // before they follow another.
  void clear_contents();

  virtual void on_contents_diff(const std::vector<ContentChange>& /*changes*/) {}
  // The change from `kept` to `next`, told after the codes that came and
  // went: by default on_contents_diff with diff_contents(kept, next). A
  // listener that follows the two lists themselves (a list view that plans
  // its rows from them) can override it and make no change list.
  virtual void on_contents_diff_of(const CodeList& kept, const CodeList& next);
  virtual void on_code_removed(const std::string& code) = 0;
  virtual void on_code_added(const std::string& code) = 0;
  // The codes that came (went) with one change, in list order, before the
  // change itself is told. Each goes to on_code_added (on_code_removed);
  // a listener that can take a run of codes at once (subscribe them in one
  // go) overrides these.
  virtual void on_codes_added(const std::vector<std::string>& codes);
  virtual void on_codes_removed(const std::vector<std::string>& codes);

  const CodeList& kept_codes() const noexcept { return kept_codes_; }

 private:
  void apply(const CodeList& codes);

  CodeList kept_codes_;
  // Reused between notifications, so that a steady stream of changes does
  // not allocate the scratch lists each time.
  std::vector<std::string> added_;
  std::vector<std::string> removed_;
};

// A channel with a listener list.
class SubscribableChannel : public ChannelObject, public SubjectSourceImpl<ChannelListener> {
 public:
  SubscribableChannel(std::string code, std::string caption, std::string description = {},
                      std::string extra_text = {});
  ~SubscribableChannel() override;

  // A listener on another channel is detached from there first.
  void attach(ChannelListener* listener) override;
  void detach(ChannelListener* listener) override;
  // size() and empty() are the children's; the listeners are counted here.
  using std::deque<ChannelPtr>::size;
  using std::deque<ChannelPtr>::empty;
  std::size_t listener_count() const noexcept {
    return SubjectSourceImpl<ChannelListener>::size();
  }

  // Replaces the entries and tells the listeners, only when the list differs.
  void set_contents(const CodeList& contents) override;
  // Appends one code (no duplicate check) and tells the listeners.
  void add_code(const std::string& code);
  // Empties the entries and tells the listeners, even when already empty.
  void clear_contents();
  // Sets the caption and tells the listeners.
  void rename(const std::string& caption);

  // Each calls its listener operation on every listener, oldest first; a
  // listener may detach itself (or another) during its call.
  void notify_contents_changed(const CodeList& codes);
  void notify_caption_changed();
  void notify_channel_removed();
  void notify_children_changed();

 protected:
  // A new listener gets the current entries at once.
  void on_attached(ChannelListener* listener) override;
};

class WatchlistContainerChannel;

// The roots of the channel tree, keyed by code in byte order. One per process.
class ChannelRepository {
 public:
  static ChannelRepository& instance();

  // Stores the root under its code (replacing one with the same code); an
  // empty pointer is ignored.
  void add_root(const ChannelPtr& root);
  // The first hit of the roots, asked in key order; empty when none.
  ChannelPtr find_channel(const std::string& code) const;
  // The channel of the code when it is a watchlist container; empty when
  // there is none or it is of another class (watchlist_lookup.cpp).
  std::shared_ptr<WatchlistContainerChannel> find_watchlist_container(
      const std::string& code) const;
  // The predefined tree for the logged-in user, from the market table, the
  // privileges and the partner services (channel_catalogue.h). Once, after
  // login and the instrument lists.
  void build_channel_catalogue();
  // Drops every root (tests and a fresh catalogue).
  void clear() { roots_.clear(); }
  const std::map<std::string, ChannelPtr>& roots() const noexcept { return roots_; }

 private:
  std::map<std::string, ChannelPtr> roots_;
};

// "<name>.<market code>" of a market folder or market list.
std::string make_market_channel_code(int market_id, const std::string& name);

// Adds the folder of one market to `parent` and to `folders`, with its
// caption's availability suffix (none for a real-time service, " (EOD)" or
// " (Delayed)"), and its "[suffix] " to `prefixes`, so the two lists stay
// aligned. Nothing for the unknown market or one without data access.
void add_market_channel(ChannelObject& parent, std::vector<ChannelPtr>& folders,
                        std::vector<std::string>& prefixes, const MarketInfo& market,
                        const UserPrivileges& privileges);
void add_market_channel(ChannelObject& parent, std::vector<ChannelPtr>& folders,
                        std::vector<std::string>& prefixes, const MarketInfo& market);

}  // namespace qv::channels
