#include "qv_orbisk/channels/channel_object.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/channels/code_table.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/panels/singleton.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv::channels {

ChannelObject::ChannelObject(std::string code, std::string caption, std::string description,
                             std::string extra_text, std::int32_t flags)
    : caption_(std::move(caption)),
      code_(std::move(code)),
      description_(std::move(description)),
      extra_text_(std::move(extra_text)),
      flags_(flags) {}

ChannelPtr ChannelObject::find_channel(const std::string& code) {
  if (code_ == code) return shared_from_this();
  for (const ChannelPtr& child : *this) {
    if (!child) continue;
    if (ChannelPtr hit = child->find_channel(code)) return hit;
  }
  return {};
}

std::optional<std::pair<int, int>> swapped_pair(const CodeList& kept, const CodeList& next) {
  if (kept.size() != next.size()) return std::nullopt;
  std::size_t diffs = 0;
  std::size_t i = 0;
  std::size_t j = 0;
  for (std::size_t p = 0; p < next.size() && diffs <= 2; ++p) {
    if (kept[p] == next[p]) continue;
    (diffs == 0 ? i : j) = p;
    ++diffs;
  }
  if (diffs == 2 && next[i] == kept[j] && next[j] == kept[i])
    return std::pair{static_cast<int>(i), static_cast<int>(j)};
  return std::nullopt;
}

std::vector<ContentChange> diff_contents(const CodeList& kept, const CodeList& next) {
  std::vector<ContentChange> changes;
  const std::size_t n = next.size();
  const std::size_t k = kept.size();
  // Two positions that traded places make one swap entry.
  if (const auto swapped = swapped_pair(kept, next)) {
    changes.push_back({ContentChange::kSwapped, {}, swapped->first, swapped->second});
    return changes;
  }
  // Room for a removal and an addition at every position from the first
  // that differs: a new list of other codes (a scan's result) would
  // otherwise grow the list a dozen times, an appended code takes one.
  const std::size_t common = std::min(n, k);
  std::size_t same = 0;
  while (same < common && kept[same] == next[same]) ++same;
  changes.reserve(2 * (common - same) + (std::max(n, k) - common));
  // The lists walked by iterator: a step costs less than a deque's index.
  auto kept_at = kept.begin() + static_cast<std::ptrdiff_t>(same);
  auto next_at = next.begin() + static_cast<std::ptrdiff_t>(same);
  for (std::size_t p = same; p < n; ++p, ++next_at) {
    const int pos = static_cast<int>(p);
    if (p < k) {
      const std::string& old = *kept_at++;
      if (old == *next_at) continue;
      changes.push_back({ContentChange::kRemoved, old, pos, 0});
    }
    changes.push_back({ContentChange::kAdded, *next_at, pos, 0});
  }
  for (; kept_at != kept.end(); ++kept_at)
    changes.push_back({ContentChange::kRemoved, *kept_at, static_cast<int>(n), 0});
  return changes;
}

void net_changes(const CodeList& kept, const CodeList& next, std::vector<std::string>& added,
                 std::vector<std::string>& removed) {
  added.clear();
  removed.clear();
  // The change list removes and adds a code at every position where the two
  // lists differ (and at the positions only one list has): those are the
  // removals and additions matched here, without the list. An added code
  // that finds an unmatched removal of its code cancels the earliest one.
  // Per code of a removal, the removals still unmatched and those an
  // addition matched (the code only moved).
  struct Counts {
    std::uint32_t unmatched = 0;
    std::uint32_t moved = 0;
  };
  const std::size_t k = kept.size();
  const std::size_t n = next.size();
  const std::size_t common = std::min(k, n);
  // Whether a position holds the same code in both lists (no change there).
  std::vector<char> same(common);
  // Per removal, its position and its code's counts, in list order.
  std::vector<std::pair<std::size_t, Counts*>> removals;
  std::optional<ListCodeTable<Counts>> codes;  // made at the first removal
  {
    auto next_at = next.begin();
    auto kept_at = kept.begin();
    for (std::size_t p = 0; p < k; ++p, ++kept_at) {
      if (p < common && *kept_at == *next_at++) {
        same[p] = 1;
        continue;
      }
      if (!codes) {
        codes.emplace(kept, k - p);
        removals.reserve(k - p);
      }
      Counts* counts = codes->try_emplace(p, Counts{}).first;
      ++counts->unmatched;
      removals.emplace_back(p, counts);
    }
  }
  {
    auto next_at = next.begin();
    for (std::size_t p = 0; p < n; ++p, ++next_at) {
      if (p < common && same[p]) continue;
      Counts* counts = codes ? codes->find(*next_at) : nullptr;
      if (counts && counts->unmatched > 0) {
        --counts->unmatched;
        ++counts->moved;
      } else {
        added.push_back(*next_at);
      }
    }
  }
  for (const auto& [position, counts] : removals) {
    if (counts->moved > 0)
      --counts->moved;
    else
      removed.push_back(kept[position]);
  }
}

void ChannelContentListener::apply(const CodeList& codes) {
  net_changes(kept_codes_, codes, added_, removed_);
  if (!added_.empty()) on_codes_added(added_);
  if (!removed_.empty()) on_codes_removed(removed_);
  on_contents_diff_of(kept_codes_, codes);
}

void ChannelContentListener::on_contents_diff_of(const CodeList& kept, const CodeList& next) {
  on_contents_diff(diff_contents(kept, next));
}

void ChannelContentListener::on_codes_added(const std::vector<std::string>& codes) {
  for (const std::string& code : codes) on_code_added(code);
}

void ChannelContentListener::on_codes_removed(const std::vector<std::string>& codes) {
  for (const std::string& code : codes) on_code_removed(code);
}

void ChannelContentListener::on_contents_changed(const CodeList& codes) {
  apply(codes);
  kept_codes_ = codes;
}

void ChannelContentListener::on_channel_removed() { clear_contents(); }

void ChannelContentListener::clear_contents() {
  apply(CodeList{});
  CodeList().swap(kept_codes_);
}

SubscribableChannel::SubscribableChannel(std::string code, std::string caption,
                                         std::string description, std::string extra_text)
    : ChannelObject(std::move(code), std::move(caption), std::move(description),
                    std::move(extra_text), 0) {}

void SubscribableChannel::set_contents(const CodeList& contents) {
  if (contents == contents_) return;
  contents_ = contents;
  notify_contents_changed(contents_);
}

void SubscribableChannel::add_code(const std::string& code) {
  contents_.push_back(code);
  notify_contents_changed(contents_);
}

void SubscribableChannel::clear_contents() {
  contents_.clear();
  notify_contents_changed(contents_);
}

void SubscribableChannel::rename(const std::string& caption) {
  ChannelObject::set_caption(caption);
  notify_caption_changed();
}

void SubscribableChannel::notify_contents_changed(const CodeList& codes) {
  // One copy for every listener: a listener that changes the entries during
  // its call does not change what the later ones receive.
  const CodeList copy = codes;
  for_each([&copy](ChannelListener* l) { l->on_contents_changed(copy); });
}

void SubscribableChannel::notify_caption_changed() {
  const std::string copy = caption();
  for_each([&copy](ChannelListener* l) { l->on_caption_changed(copy); });
}

void SubscribableChannel::notify_channel_removed() {
  for_each([](ChannelListener* l) { l->on_channel_removed(); });
}

void SubscribableChannel::notify_children_changed() {
  for_each([](ChannelListener* l) { l->on_children_changed(); });
}

SubscribableChannel::~SubscribableChannel() {
  for_each([this](ChannelListener* l) {
    if (l->channel_ == this) l->channel_ = nullptr;
  });
}

void SubscribableChannel::attach(ChannelListener* listener) {
  if (listener->channel_ != nullptr && listener->channel_ != this &&
      listener->channel_->contains(listener))
    listener->channel_->detach(listener);
  listener->channel_ = this;
  SubjectSourceImpl<ChannelListener>::attach(listener);
}

void SubscribableChannel::detach(ChannelListener* listener) {
  if (listener->channel_ == this) listener->channel_ = nullptr;
  SubjectSourceImpl<ChannelListener>::detach(listener);
}

void SubscribableChannel::on_attached(ChannelListener* listener) {
  listener->on_contents_changed(contents_);
}

ChannelRepository& ChannelRepository::instance() { return get_instance<ChannelRepository>(); }

void ChannelRepository::add_root(const ChannelPtr& root) {
  if (!root) return;
  roots_[root->code()] = root;
}

ChannelPtr ChannelRepository::find_channel(const std::string& code) const {
  for (const auto& [key, root] : roots_)
    if (ChannelPtr hit = root->find_channel(code)) return hit;
  return {};
}

std::string make_market_channel_code(int market_id, const std::string& name) {
  return instrument_code_with_market(static_cast<Market>(market_id), name);
}

void add_market_channel(ChannelObject& parent, std::vector<ChannelPtr>& folders,
                        std::vector<std::string>& prefixes, const MarketInfo& market,
                        const UserPrivileges& privileges) {
  const int id = market.get_id();
  if (id == UNKNOWN_MARKET || !privileges.HasMarketDataAccess(id)) return;
  std::string suffix;
  // Market 3 has no real-time service of its own, whatever the rights say.
  if (!(privileges.HasMarketBit0(id) && id != WLD)) {
    suffix = privileges.HasMarketBit2(id) || privileges.HasMarketBit4(id) ? " (EOD)"
                                                                          : " (Delayed)";
  }
  auto folder = std::make_shared<ChannelObject>(make_market_channel_code(id, market.get_code()),
                                                market.get_short_name() + suffix);
  parent.push_back(folder);
  folders.push_back(folder);
  prefixes.push_back("[" + market.get_suffix() + "] ");
}

void add_market_channel(ChannelObject& parent, std::vector<ChannelPtr>& folders,
                        std::vector<std::string>& prefixes, const MarketInfo& market) {
  add_market_channel(parent, folders, prefixes, market, UserPrivileges::instance());
}

}  // namespace qv::channels
