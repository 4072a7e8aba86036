// Test helpers of the trading core: a user interface that records what it
// was asked to show, a listener that records what it was told, and a
// fixture with a trade-hub stand-in and a client logged on to it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/ui_dispatcher.h"
#include "peers/trade_hub/trade_hub.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "testing/collector.h"
#include "testing/temp_folder.h"
#include "testing/wait.h"

namespace trading::testing {

inline constexpr const char* kPassPhrase = "ABCDEFGHIJ0123456789";

using qv::testing::WaitUntil;

class RecordingUi : public TradeUserInterface {
 public:
  bool RunLoginDialog() override;
  void RunNewOrderDialog(const NewOrderDialogValues& values) override;
  bool AskErrorOkCancel(const std::string& text) override;
  void ShowError(const std::string& caption, const std::string& text) override;
  void PostMainWindowCommand(int command) override;

  // What RunLoginDialog does; false when none is set.
  std::function<bool()> login;
  bool answer_ok = true;
  std::vector<std::string> shown;  // "kind: text" in call order
  std::vector<NewOrderDialogValues> order_dialogs;
  std::vector<int> commands;
};

class RecordingListener : public CTradeSystemMsgListener {
 public:
  void OnAccountSummary(const TradeAccountSummary& summary) override;
  void OnClosedPositions(const TradePositionList& positions) override;
  void OnActivePositions(const TradePositionList& positions) override;
  void OnOrderRows(const TradeOrderRowMap& rows) override;
  void OnOrderList(const TradeOrderList& orders) override;
  void OnRequestRefused(const std::string& type, const std::string& text) override;
  void OnConnectionLost(const std::string& reason) override;

  // "S", "T", "O", "P", "8", "refused D: text" or "lost: reason", in call
  // order.
  qv::testing::Collector<std::string> events;

  TradeAccountSummary summary() const;
  TradePositionList closed() const;
  TradePositionList active() const;
  TradeOrderList orders() const;
  // Waits until the last order list holds an order that passes the test.
  bool WaitForOrder(const std::function<bool(const TradeOrder&)>& test);

 private:
  mutable std::mutex lock_;
  TradeAccountSummary summary_;
  TradePositionList closed_;
  TradePositionList active_;
  TradeOrderList orders_;
};

// A client in a temporary home, its user interface on a queue dispatcher
// owned by the test thread, and its listener.
class TradeClientTest : public qv::testing::TempHomeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the client (again) with these timings.
  void MakeClient(TradeHubTimings timings);
  std::filesystem::path LogPath() const { return Home() / "TradeSystem" / "Log.txt"; }
  std::vector<std::string> LogLines() const;

  std::shared_ptr<kit::QueueDispatcher> dispatcher_;
  std::shared_ptr<RecordingUi> ui_;
  RecordingListener listener_;
  std::unique_ptr<CTradeSystemManager> client_;
};

// ... with a trade-hub stand-in: user "alice", password "s3cret", accounts
// A123 and B456; user "bob", password "b0b", account C789.
class TradeHubClientTest : public TradeClientTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the hub; then the client is pointed at it.
  void StartHub(std::chrono::milliseconds heartbeat = std::chrono::milliseconds(100));
  std::string LogOn(const std::string& user = "alice", const std::string& password = "s3cret");
  std::size_t Requests(const std::string& type) const;
  std::vector<std::string> Bodies(const std::string& type) const;

  std::unique_ptr<peers::TradeHub> hub_;
};

// Short time-outs for the tests against the hub.
TradeHubTimings FastTimings();

}  // namespace trading::testing
