#pragma once
// The per-kind half of the data cache: one monitor group per key, shared by
// every monitor of that key (so one server subscription per key), the
// registration ids of the monitors, the groups to refresh at the next tick,
// and the restart of the groups when the connection comes back.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "qv_orbisk/datacache/monitor_group.h"

namespace data_module {

// What the mediator drives in every engine, whatever its kind.
class EngineBase : public Refreshable {
 public:
  // Status 7: every group that went offline starts again; all are queued.
  virtual void on_status_connected() = 0;
  // Status 0: the engine and its groups are offline; nothing is stopped.
  virtual void on_status_disconnected() = 0;
};

template <class Group>
class Engine : public EngineBase {
 public:
  using Key = typename Group::Key;
  using MonitorType = typename Group::MonitorType;
  using GroupPtr = std::shared_ptr<Group>;
  using GroupMap = std::map<Key, GroupPtr>;

  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Registers the monitor under the key, leaving the group it was in first.
  bool register_monitor(const Key& key, MonitorType& monitor) {
    unsubscribe(monitor);
    GroupPtr* slot = nullptr;
    const std::int64_t id = subscribe(key, monitor, slot);
    if (id <= 0) return false;
    monitor.set_registration_id(id);
    if (spare_registrations_.empty()) {
      registrations_.emplace(id, Registration{*slot});
    } else {
      auto node = std::move(spare_registrations_.back());
      spare_registrations_.pop_back();
      node.key() = id;
      node.mapped().group = *slot;
      registrations_.insert(std::move(node));
    }
    return true;
  }

  void unsubscribe(MonitorType& monitor) {
    const std::int64_t id = monitor.registration_id();
    if (id <= 0) return;
    const auto entry = registrations_.find(id);
    if (entry == registrations_.end()) return;
    if (const GroupPtr group = entry->second.group.lock()) {
      group->remove_monitor(monitor.reference(), true);
    }
    auto node = registrations_.extract(entry);
    node.mapped().group.reset();
    spare_registrations_.push_back(std::move(node));
    monitor.set_registration_id(0);
  }

  void refresh() override {
    std::deque<GroupPtr> taken;
    taken.swap(refresh_queue_);
    for (const auto& group : taken) {
      if (group) group->refresh();
    }
  }

  void on_status_connected() override {
    connected_ = true;
    refresh_queue_.clear();
    for (auto& [key, group] : groups_) {
      if (!group) continue;
      group->restart();
      refresh_queue_.push_back(group);
    }
  }

  void on_status_disconnected() override {
    connected_ = false;
    for (auto& [key, group] : groups_) {
      if (group) group->set_online(false);
    }
  }

  bool connected() const noexcept { return connected_; }
  const GroupMap& groups() const noexcept { return groups_; }
  // The group of the key; null when there is none.
  Group* find_group(const Key& key) const {
    if constexpr (kHashedKeys) {
      const auto it = index_.find(key);
      return it == index_.end() ? nullptr : it->second->get();
    } else {
      const auto it = groups_.find(key);
      return it == groups_.end() ? nullptr : it->second.get();
    }
  }
  std::size_t registration_count() const noexcept { return registrations_.size(); }

 protected:
  // The group of the key, made (and given the connection rule) when absent.
  Group& find_or_create_group(const Key& key, bool* created = nullptr) {
    return *group_slot(key, created);
  }

  virtual GroupPtr make_group(const Key& key) { return std::make_shared<Group>(key); }

  // Entries may change their group; none is added or erased through it.
  GroupMap& mutable_groups() noexcept { return groups_; }

 private:
  // The group the monitor joined, so that leaving it needs no look-up of
  // its key; a group the engine has since dropped has nobody to tell.
  struct Registration {
    std::weak_ptr<Group> group;
  };

  // The map's entry of the key's group, the group made when absent.
  GroupPtr& group_slot(const Key& key, bool* created = nullptr) {
    GroupPtr& slot = map_slot(key);
    if (created) *created = !slot;
    if (!slot) {
      slot = make_group(key);
      if (connected_) {
        slot->restart();
      } else {
        slot->set_online(false);
      }
    }
    return slot;
  }

  std::int64_t subscribe(const Key& key, MonitorType& monitor, GroupPtr*& joined) {
    // One look-up of the key for the group, the refresh queue and the
    // registration.
    GroupPtr& slot = group_slot(key);
    joined = &slot;
    Group& group = *slot;
    const auto reference = monitor.reference();
    if (!reference.expired()) {
      // A group nobody watches has no entry of the monitor to drop (a new
      // scan's codes join such groups by the thousand).
      if (group.has_monitors()) group.remove_monitor(reference, false);
      const bool was_empty = !group.has_monitors();
      group.newly_attached_monitors().push_back(reference);
      if (was_empty) {
        group.set_awaiting_first_snapshot(true);
        group.attach(group.key());
      }
    }
    refresh_queue_.push_back(slot);
    return ++counter_;
  }

  GroupPtr& map_slot(const Key& key) {
    if constexpr (kHashedKeys) {
      const auto it = index_.find(key);
      if (it != index_.end()) return *it->second;
      GroupPtr& slot = groups_[key];
      index_.emplace(key, &slot);
      return slot;
    } else {
      return groups_[key];
    }
  }

  // Instrument codes are looked up by the thousand (each row a list makes
  // reads its instrument and subscribes it): for text keys a hashed index of
  // the map's entries stands beside the ordered map. Entries of the map are
  // never erased, so the index stays valid.
  static constexpr bool kHashedKeys = std::is_same_v<Key, std::string>;
  struct NoIndex {};
  using Index =
      std::conditional_t<kHashedKeys, std::unordered_map<std::string, GroupPtr*>, NoIndex>;

  GroupMap groups_;
  Index index_;
  std::deque<GroupPtr> refresh_queue_;
  // Hashed: the ids only grow, and nothing walks them in order.
  using Registrations = std::unordered_map<std::int64_t, Registration>;
  Registrations registrations_;
  // The nodes of registrations that ended, taken by the next ones: a list
  // that follows a new scan ends and starts a thousand at once. They are
  // never more than the most registrations held at one time.
  std::vector<typename Registrations::node_type> spare_registrations_;
  std::int64_t counter_ = 0;
  bool connected_ = false;
};

}  // namespace data_module
