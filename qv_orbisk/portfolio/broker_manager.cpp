/*
 * Keeps a map of the user's brokers that mirrors the rows the server pushes, and sends changes
 * back as write requests. Rows arrive in on_records, which rebuilds or patches the map and, after
 * a complete set, starts a query for the broker directory. That answer is collected piece by piece
 * and merged by name, so configured brokers gain links and flags while unknown ones get keys below
 * 0. Lookups by market, instrument, name or id all read this one map. Inserts and deletes show up
 * in it only when the server's rows come back, whereas flag changes show at once in the shared
 * broker objects.
 */
#include "qv_orbisk/portfolio/broker_manager.h"

#include <boost/algorithm/string/predicate.hpp>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <vector>

#include "kit/shell_open.h"
#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/wire/field_value.h"
#include "qv_orbisk/common/url_escape.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"
#include "qv_orbisk/session/connection/connection_shell.h"

namespace {

// The query in MergeBrokerInfo selects by these ids and ApplyBrokerInfo looks the values up by the
// same ones, so both must change together.
constexpr int kBrokerInfoDomain = 53;
constexpr int kBrokerName = 250;
constexpr int kBrokerTradeLink = 251;
constexpr int kBrokerFlag = 252;

log4cplus::Logger logger() { return log4cplus::Logger::getInstance("portfolio.brokers"); }

// A broker of the kind of a command id, or null for another id.
BrokerManager::BrokerPtr make_broker(int command_id, std::string name) {
  switch (command_id) {
    case BrokerManager::kAddSingapore: return std::make_shared<SGXBrokerBase>(std::move(name));
    case BrokerManager::kAddMalaysia: return std::make_shared<BursaBrokerBase>(std::move(name));
    case BrokerManager::kAddOverseas: return std::make_shared<OverseasBrokerBase>(std::move(name));
    default: return nullptr;
  }
}

// A broker of the kind of a server country, compared ignoring case; null for
// any other country.
BrokerManager::BrokerPtr make_broker_of_country(const std::string& country) {
  // The name stays empty here because LoadFromRecord fills the broker from the row afterwards.
  if (boost::algorithm::iequals(country, kSingaporeCountry))
    return make_broker(BrokerManager::kAddSingapore, {});
  if (boost::algorithm::iequals(country, kMalaysiaCountry))
    return make_broker(BrokerManager::kAddMalaysia, {});
  if (boost::algorithm::iequals(country, kOverseasCountry))
    return make_broker(BrokerManager::kAddOverseas, {});
  return nullptr;
}

// The result points into the row, so it is valid only as long as the row is.
const qv::FieldValue* find_field(const qv::Records::Record& row, int id) {
  for (const auto& [field, value] : row.fields)
    if (static_cast<int>(field) == id) return &value;
  return nullptr;
}

}  // namespace

BrokerManager& BrokerManager::GetInstance() {
  // The local static is set up once, on the first call. Since the object is never deleted, the
  // pointer captured by the finder below stays good until the process ends.
  static BrokerManager* const manager = [] {
    auto* created = new BrokerManager;  // kept for the process
    // Statistics without a broker of their own pay the fees of the default
    // broker of the instrument's market.
    set_broker_finder([created](const std::string& code) { return created->FindBrokerFor(code); });
    return created;
  }();
  return *manager;
}

BrokerManager::BrokerManager(CDataMediator* mediator) : mediator_(mediator) {
  CDataMediator& data = mediator_ != nullptr ? *mediator_ : CDataMediator::instance();
  // The result is kept so that the destructor unsubscribes only what was subscribed, and from the
  // same mediator.
  subscribed_ = data.subscribe_broker_setting(*this);
}

BrokerManager::~BrokerManager() {
  // An exception leaving a destructor would end the program, so whatever unsubscribing throws
  // stops here.
  try {
    if (subscribed_)
      (mediator_ != nullptr ? *mediator_ : CDataMediator::instance())
          .unsubscribe_broker_setting(*this);
  } catch (...) {
    // The group drops a monitor whose holder is gone.
  }
}

data_module::BrokerSettingEngine& BrokerManager::engine() const {
  return (mediator_ != nullptr ? *mediator_ : CDataMediator::instance()).broker_setting_engine();
}

void BrokerManager::on_records(const_iterator first, const_iterator last, int kind) {
  // This also drops the directory's entries with keys below 0; the merge started further down
  // brings them back.
  if (kind == data_module::kCompleteSet) brokers_.clear();
  if (kind == data_module::kCompleteSet || kind == data_module::kNewRecords) {
    for (auto it = first; it != last; ++it) {
      BrokerPtr broker = make_broker_of_country(it->country);
      if (!broker) continue;
      broker->LoadFromRecord(*it);
      // Must run after LoadFromRecord, since the entry is matched by name. A complete set needs no
      // such step: its map was just cleared, and the merge matches names itself.
      if (kind == data_module::kNewRecords) AdoptDirectoryEntry(*broker);
      brokers_[it->id] = std::move(broker);
    }
  } else if (kind == data_module::kRecordDeleted) {
    for (auto it = first; it != last; ++it) brokers_.erase(it->id);
  }
  if (kind == data_module::kCompleteSet) {
    // Only a request goes out here. The map stays empty until the server pushes the new row as
    // kNewRecords.
    if (brokers_.empty())
      AddNamedBroker(kAddSingapore, broker_flags::kDefault, "Custom Broker");
    MergeBrokerInfo();
  }
  // Listeners hear of each batch, even an update that leaves the map as it was. After a complete
  // set they are told now, and again once directory rows have been merged.
  NotifyBrokerListChanged();
}

void BrokerManager::AddBroker(int command_id) {
  const BrokerPtr broker = make_broker(command_id, {});
  if (broker) engine().insert_broker_setting(broker->MakeAssignList());
}

void BrokerManager::AddNamedBroker(int command_id, int flags, std::string name) {
  const BrokerPtr broker = make_broker(command_id, std::move(name));
  if (!broker) return;
  broker->SetFlags(flags);
  engine().insert_broker_setting(broker->MakeAssignList());
}

void BrokerManager::DeleteBroker(std::int64_t id) {
  // Directory brokers have ids below 0, so a delete request for one is silently ignored.
  if (OnServer(id)) engine().delete_broker_setting(id);
}

void BrokerManager::SaveBroker(bool edit, std::int64_t id) {
  const BrokerPtr broker = FindBrokerById(id);
  if (!broker) return;
  if (edit && !broker->ShowSettingDialog()) return;
  if (OnServer(id)) engine().update_broker_setting(broker->MakeAssignList(), id);
}

void BrokerManager::SetDefaultBroker(std::int64_t id) {
  const BrokerPtr target = FindBrokerById(id);
  if (!target) return;
  const std::string country = target->GetCountry();
  // The loop only changes flags inside the broker objects. The writes it sends do not touch the
  // map, so the iteration stays valid.
  for (const auto& [key, broker] : brokers_) {
    if (broker->GetCountry() != country) continue;
    const int flags = broker->GetFlags();
    if (broker->GetId() == id) {
      // Clears one bit and sets the other, leaving the rest alone. With kNotDefault 1 and kDefault
      // 2, flags 13 become 14 here, and an old default with 10 becomes 9 below.
      broker->SetFlags((flags & ~broker_flags::kNotDefault) | broker_flags::kDefault);
      // A directory broker is not on the server: it becomes one of the
      // user's own so that the choice is stored; its row replaces the
      // directory's entry when it comes (AdoptDirectoryEntry).
      if (!OnServer(id)) {
        engine().insert_broker_setting(broker->MakeAssignList());
        continue;
      }
    } else if (flags & broker_flags::kDefault) {
      broker->SetFlags((flags & ~broker_flags::kDefault) | broker_flags::kNotDefault);
    } else {
      // Neither the target nor an old default: nothing changed, so no update is sent.
      continue;
    }
    SaveBroker(false, broker->GetId());
  }
}

// Example for Singapore: A (id 1), B (id 2, default) and overseas C (id 3) come out as B, A, C.
// For a market other than the two, only C is returned.
std::deque<BrokerManager::BrokerPtr> BrokerManager::GetBrokersOfMarket(int market) const {
  std::deque<BrokerPtr> result;
  std::deque<BrokerPtr> overseas;
  const char* own = market == qv::SI ? kSingaporeCountry
                    : market == qv::MY ? kMalaysiaCountry
                                       : nullptr;
  for (const auto& [key, broker] : brokers_) {
    const std::string country = broker->GetCountry();
    if (own != nullptr && country == own) {
      if (broker->IsDefault())
        result.push_front(broker);
      else
        result.push_back(broker);
    } else if (country == kOverseasCountry) {
      overseas.push_back(broker);
    }
  }
  result.insert(result.end(), overseas.begin(), overseas.end());
  return result;
}

int BrokerManager::CountFeaturedBrokers() const {
  int count = 0;
  for (const auto& [key, broker] : brokers_)
    if (broker->GetFlags() & broker_flags::kFeatured) ++count;
  return count;
}

BrokerManager::BrokerPtr BrokerManager::FindBrokerFor(const std::string& code) const {
  const auto list = GetBrokersOfMarket(qv::market_of_instrument(code));
  // The whole list is searched for a default, overseas brokers included, before the first entry is
  // taken as a fallback.
  for (const auto& broker : list)
    if (broker->IsDefault()) return broker;
  return list.empty() ? nullptr : list.front();
}

BrokerManager::BrokerPtr BrokerManager::FindBrokerByName(const std::string& name) const {
  for (const auto& [key, broker] : brokers_)
    if (boost::algorithm::iequals(broker->GetName(), name)) return broker;
  return nullptr;
}

// Compares the broker's own id rather than the map key, so the two must agree for each entry.
BrokerManager::BrokerPtr BrokerManager::FindBrokerById(std::int64_t id) const {
  for (const auto& [key, broker] : brokers_)
    if (broker->GetId() == id) return broker;
  return nullptr;
}

std::string BrokerManager::GetBrokerName(std::int64_t id) const {
  const BrokerPtr broker = FindBrokerById(id);
  return broker ? broker->GetName() : std::string();
}

void BrokerManager::OpenBrokerPage(const std::string& code) {
  ConnectionShell& shell = ConnectionShell::Program();
  const BrokerPtr broker = FindBrokerFor(code);
  if (!broker) {
    if (shell.message_box)
      shell.message_box(kNoBrokerText, "Warning", ConnectionShell::Icon::Warning);
    return;
  }
  const std::string& link = broker->GetTradeLink();
  if (link.empty()) {
    // The featured page is added only while some broker carries the featured flag; 1088 already
    // contains the 64 of the broker page.
    if (shell.show_options_dialog)
      shell.show_options_dialog(CountFeaturedBrokers() > 0 ? kBrokerAndFeaturedPages : kBrokerPage,
                                true);
    return;
  }
  // The link comes from the server: only a web address goes to the browser,
  // never a command, a file or another scheme.
  if (!is_web_address(link)) {
    LOG4CPLUS_WARN(logger(), "The trade link of the broker \"" << broker->GetName()
                                                                << "\" is not a web address; not opened");
    if (shell.message_box)
      shell.message_box("The trade link of " + broker->GetName() + " is not a web address.",
                        "Warning", ConnectionShell::Icon::Warning);
    return;
  }
  kit::ShellOpen(link);
}

void BrokerManager::AdoptDirectoryEntry(CBrokerBase& configured) {
  // The map is sorted by key, so directory entries come first and the loop can stop at the first
  // key that is not negative.
  for (auto it = brokers_.begin(); it != brokers_.end() && it->first < 0; ++it) {
    if (!boost::algorithm::iequals(it->second->GetName(), configured.GetName())) continue;
    // The directory's link and flags stay with the broker; whether it is the
    // default is the server row's.
    constexpr int kDefaultBits = broker_flags::kDefault | broker_flags::kNotDefault;
    configured.SetTradeLink(it->second->GetTradeLink());
    // Example: a row's broker with flags 1 and a directory entry with 13 give 1 | 12 = 13; a
    // default row with 2 gives 14.
    configured.SetFlags(configured.GetFlags() | (it->second->GetFlags() & ~kDefaultBits));
    // Erasing invalidates the iterator, so the method must return right after it.
    brokers_.erase(it);
    return;
  }
}

void BrokerManager::NotifyBrokerListChanged() {
  for_each([](BrokerListListener* listener) { listener->OnBrokerListChanged(); });
}

void BrokerManager::MergeBrokerInfo() {
  qv::Query select(qv::ALL_MARKETS);
  select.select({qv::FieldID(kBrokerName), qv::FieldID(kBrokerTradeLink), qv::FieldID(kBrokerFlag)})
      .domain(kBrokerInfoDomain);
  // Raising the number makes callbacks of earlier requests recognisable as outdated, so their rows
  // are neither collected nor applied.
  const std::uint64_t generation = ++merge_generation_;
  merge_pending_ = true;
  directory_rows_.clear();
  // Both run on this thread; only the answer to the latest request counts.
  auto finish = [this, generation] {
    // Both the result and the error callback can end up here; the pending flag lets only the first
    // one through for a request.
    if (generation != merge_generation_ || !merge_pending_) return;
    merge_pending_ = false;
    const qv::Records::List rows = std::move(directory_rows_);
    directory_rows_.clear();
    if (rows.empty()) return;
    ApplyBrokerInfo(rows);
    NotifyBrokerListChanged();
  };
  query(
      select,
      [this, generation, finish](qv::AsyncQueryResult result) {
        if (generation != merge_generation_) return;
        if (result.records)
          for (const auto& row : *result.records) directory_rows_.push_back(row);
        // An answer may come in several parts, so rows pile up until the last one. After a
        // failure, the rows received so far are still merged.
        if (result.last || !result.success) finish();
      },
      [finish](const std::string& /*error*/) { finish(); });
}

void BrokerManager::ApplyBrokerInfo(const qv::Records::List& rows) {
  // Directory brokers that the user has not configured are not on the
  // server: each gets a key of its own below 0, so that none hides another,
  // counting up to -1 in the directory's order.
  std::vector<BrokerPtr> unconfigured;
  for (const auto& row : rows) {
    const qv::FieldValue* name_value = find_field(row, kBrokerName);
    const qv::FieldValue* link_value = find_field(row, kBrokerTradeLink);
    const qv::FieldValue* flag_value = find_field(row, kBrokerFlag);
    const std::string name = name_value ? qv::field_value_to_string(*name_value) : std::string();
    const std::string link = link_value ? qv::field_value_to_string(*link_value) : std::string();
    int flag = 0;
    try {
      if (flag_value) flag = qv::field_value_to_long(*flag_value);
    } catch (...) {
      flag = 0;  // a flag that is no number carries no bits
    }
    if (name.empty()) continue;  // a row without a name names no broker
    if (const BrokerPtr known = FindBrokerByName(name)) {
      known->SetTradeLink(link);
      // Bits are only added, so the user's default choice survives: flags 2 with a directory flag
      // of 8 become 10.
      known->SetFlags(known->GetFlags() | flag);
      continue;
    }
    // The queried fields hold no country, so a directory broker the user lacks is listed as a
    // Singapore one.
    auto broker = std::make_shared<SGXBrokerBase>(name);
    broker->SetTradeLink(link);
    broker->SetFlags(broker_flags::kNotDefault | flag);
    unconfigured.push_back(std::move(broker));
  }
  // Three brokers get the keys -3, -2 and -1. The complete set that led to this merge cleared
  // earlier entries, so these keys are free.
  auto key = -static_cast<std::int64_t>(unconfigured.size());
  for (auto& broker : unconfigured) {
    // The id must equal the key, because lookups go by GetId and a negative id is what keeps
    // server updates and deletes away.
    broker->SetId(key);
    brokers_[key++] = std::move(broker);
  }
}
