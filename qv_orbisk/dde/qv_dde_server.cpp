#include "qv_orbisk/dde/qv_dde_server.h"

#include <cstdio>

#include <wx/defs.h>

#include "qv_orbisk/common/data_folders.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/dde/dde_item_table.h"
#include "qv_orbisk/session/user_privileges.h"

CQvDDEServer::CQvDDEServer(CDataMediator& mediator, UserPrivileges& rights,
                           std::chrono::milliseconds delivery_timeout)
    : rights_(rights),
      table_(std::make_unique<DdeItemTable>(*this, mediator, rights, delivery_timeout)) {}

CQvDDEServer::~CQvDDEServer() {
  // The listeners go before the conversations they might still advise.
  table_.reset();
  Shutdown();
}

CQvDDEServer& CQvDDEServer::instance() {
  // Made once and never destroyed: it outlives the toolkit at exit, where
  // the application shuts it down first.
  static CQvDDEServer* const server = [] {
    auto* made = new CQvDDEServer(CDataMediator::instance(), UserPrivileges::instance(),
                                  DdeItemTable::DeliveryTimeoutSetting());
    // Empty where it cannot be made: Start reports the folder as not private.
    made->Start(get_user_runtime_folder());
    return made;
  }();
  return *server;
}

bool CQvDDEServer::Start(const std::filesystem::path& folder) {
  // Without the right nothing is registered and nothing is said.
  if (!rights_.HasDdePrivilege()) return false;
  if (Create(kServiceName, folder)) return true;
  char text[96];
  std::snprintf(text, sizeof(text), "DDE Service failed to start. Error: %d", GetLastError());
  kit::MessageBox(text, "Warning", wxOK | wxICON_WARNING);
  return false;
}

bool CQvDDEServer::CreateTopicForMarket(const std::string& topic) {
  const qv::Market market = qv::market_from_code(topic);
  const bool allowed = rights_.CanViewMarket(market);
  if (allowed && FindTopic(topic) == nullptr) AddTopic(std::make_unique<CQvDDETopic>(topic));
  return allowed;
}

CQvDDEItem* CQvDDEServer::FindItem(std::string_view topic, std::string_view code) {
  kit::CDDETopic* found = FindTopic(topic);
  return found == nullptr ? nullptr : static_cast<CQvDDEItem*>(found->FindItem(code));
}

CQvDDEItem* CQvDDEServer::FindOrAddItem(std::string_view topic, std::string_view code) {
  kit::CDDETopic* found = FindTopic(topic);
  if (found == nullptr) return nullptr;
  if (auto* item = static_cast<CQvDDEItem*>(found->FindItem(code))) return item;
  return static_cast<CQvDDEItem*>(found->AddItem(std::make_unique<CQvDDEItem>(std::string(code))));
}

bool CQvDDEServer::OnConnectUnknownTopic(const std::string& topic) {
  return CreateTopicForMarket(topic);
}

void CQvDDEServer::OnConversationConfirmed(const std::string& topic) {
  table_->add_market_listener(qv::market_from_code(topic));
}
