// The user's brokers: a mirror of the user's rows of the server's broker
// settings, with the server's broker directory (names, trade links and flags
// of the brokers the service features) merged in, the choice of the broker
// for an instrument, and every add, change and delete forwarded to the
// server. The server's pushed rows are what change the list; the writes
// never touch it themselves.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/datacache/instrument_group_monitors.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/portfolio/broker_base.h"

class CDataMediator;

class BrokerListListener : public LinkableObject<0> {
 public:
  virtual ~BrokerListListener() = default;
  // After every batch of broker-setting rows.
  virtual void OnBrokerListChanged() = 0;
};

class BrokerManager : public BrokerSettingMonitor,
                      public SubjectSourceImpl<BrokerListListener>,
                      private data_module::QVQueryCallback {
 public:
  using BrokerPtr = std::shared_ptr<CBrokerBase>;
  using BrokerMap = std::map<std::int64_t, BrokerPtr>;

  // The command ids of the three kinds.
  static constexpr int kAddSingapore = 2000;
  static constexpr int kAddMalaysia = 2010;
  static constexpr int kAddOverseas = 2020;
  // The options sheet's broker fee page, and it with the featured-broker page.
  static constexpr unsigned kBrokerPage = 64;
  static constexpr unsigned kBrokerAndFeaturedPages = 1088;
  static constexpr const char* kNoBrokerText =
      "No default broker. Please set up your broker setting first";

  static BrokerManager& GetInstance();

  // Subscribes to the user's broker settings through `mediator`, or the
  // program's data mediator when none.
  explicit BrokerManager(CDataMediator* mediator = nullptr);
  ~BrokerManager() override;
  BrokerManager(const BrokerManager&) = delete;
  BrokerManager& operator=(const BrokerManager&) = delete;

  void on_records(const_iterator first, const_iterator last, int kind) override;

  // Asks the server for a new broker of the kind (default name and fees);
  // other command ids do nothing.
  void AddBroker(int command_id);
  void AddNamedBroker(int command_id, int flags, std::string name);
  void DeleteBroker(std::int64_t id);
  // Sends the broker's fields as an update; with `edit`, only after its
  // settings dialog was confirmed.
  void SaveBroker(bool edit, std::int64_t id);
  // Makes the broker the default of its country (and the old default not),
  // stored on the server; a directory broker is stored as a new one of the
  // user's own.
  void SetDefaultBroker(std::int64_t id);

  BrokerMap GetBrokerMap() const { return brokers_; }
  // For the Singapore (0) and Malaysian (1) markets their defaults, their
  // other brokers, then the overseas ones; for others the overseas ones.
  std::deque<BrokerPtr> GetBrokersOfMarket(int market) const;
  int CountFeaturedBrokers() const;
  // The default broker for the market of the code, else its first broker;
  // null when none.
  BrokerPtr FindBrokerFor(const std::string& code) const;
  BrokerPtr FindBrokerByName(const std::string& name) const;
  BrokerPtr FindBrokerById(std::int64_t id) const;
  std::string GetBrokerName(std::int64_t id) const;

  // Opens the trade page of the broker for the instrument in the browser
  // when its link is a web address; without a link, the options sheet on the
  // broker pages; without a broker, a warning.
  void OpenBrokerPage(const std::string& code);

  void NotifyBrokerListChanged();

  // True while the broker directory asked for after the last complete set
  // has not been merged yet.
  bool IsMergePending() const { return merge_pending_; }

 private:
  // Asks for the broker directory; its rows are merged when the answer is
  // complete, on this thread, unless a newer complete set asked again.
  void MergeBrokerInfo();
  void ApplyBrokerInfo(const qv::Records::List& rows);
  // A new server row of a broker the directory listed unconfigured: the
  // directory's entry goes, its link and flags go over to the row's broker.
  void AdoptDirectoryEntry(CBrokerBase& configured);
  data_module::BrokerSettingEngine& engine() const;
  // Writes only for brokers that exist on the server.
  static bool OnServer(std::int64_t id) { return id > 0; }

  CDataMediator* mediator_;
  bool subscribed_ = false;
  BrokerMap brokers_;
  std::uint64_t merge_generation_ = 0;
  bool merge_pending_ = false;
  qv::Records::List directory_rows_;
};
