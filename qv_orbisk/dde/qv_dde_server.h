#pragma once
// The quote service "QVDE": a topic per market code a client connects to, an
// item per instrument of that market (its code without the market suffix)
// and, in every item, the values of the field table (qv_dde_item.h). The
// values come from the market-instrument monitors of the data cache through
// the service's item table. Everything runs on the user-interface thread.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "kit/wx/dde_server.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/dde/qv_dde_item.h"

class CDataMediator;
class DdeItemTable;
class UserPrivileges;

class CQvDDEServer : public kit::CDDEServer, public DdeItemHost {
 public:
  static constexpr const char* kServiceName = "QVDE";

  // The service over the data cache and the user's rights; `delivery_timeout`
  // is how long a newly subscribed market may keep clients waiting for its
  // first delivery.
  CQvDDEServer(CDataMediator& mediator, UserPrivileges& rights,
               std::chrono::milliseconds delivery_timeout);
  ~CQvDDEServer() override;

  // The process's service: the first call makes it and, when the user has
  // the right to it, starts it in the user's runtime folder. Kept until the
  // process ends.
  static CQvDDEServer& instance();

  // Registers the service in `folder` when the user has the right to it;
  // a failure is shown in a warning box. True when it serves.
  bool Start(const std::filesystem::path& folder);

  std::string GetServiceName() const { return kServiceName; }

  // A connection to a topic that does not exist yet: true when the name is
  // a market code (case matters; "ALL" is every market) the user may view,
  // and the topic then exists.
  bool CreateTopicForMarket(const std::string& topic);
  // The item of the code in the topic; null when there is none (a look-up
  // makes nothing).
  CQvDDEItem* FindItem(std::string_view topic, std::string_view code);
  // The same, the item made when missing; null when there is no such topic.
  CQvDDEItem* FindOrAddItem(std::string_view topic, std::string_view code) override;
  void EnableCallbacks(bool enable) override { EnableCallback(enable); }

  DdeItemTable& item_table() { return *table_; }

  bool OnConnectUnknownTopic(const std::string& topic) override;
  void OnConversationConfirmed(const std::string& topic) override;

 private:
  UserPrivileges& rights_;
  std::unique_ptr<DdeItemTable> table_;
};
