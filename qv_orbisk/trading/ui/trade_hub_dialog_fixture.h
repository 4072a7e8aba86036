#pragma once

// The trading dialogs' tests: a trade client on the user-interface thread
// against a running hub stand-in that knows alice (accounts A123 and B456),
// and the program's resource bundle for the dialogs' layouts.

#include <chrono>
#include <memory>

#include "kit/wx/resource_bundle.h"
#include "kit/wx/wx_ui_dispatcher.h"
#include "peers/trade_hub/trade_hub.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/trading/trade_user_interface.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"
#include "testing/temp_folder.h"

namespace trading {

class TradeHubDialogTest : public qv::testing::TempHomeTest {
 protected:
  static constexpr const char* kPassPhrase = "ABCDEFGHIJ0123456789";

  // What the client's requests to the user open.
  virtual std::shared_ptr<TradeUserInterface> MakeUserInterface() = 0;
  // Users of the hub beside alice.
  virtual void AddUsers(peers::TradeHub&) {}

  void SetUp() override {
    TempHomeTest::SetUp();
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    dispatcher_ = std::make_shared<kit::WxUiDispatcher>();
    peers::TradeHubOptions options;
    options.pass_phrase = kPassPhrase;
    options.heartbeat_interval = std::chrono::milliseconds(200);
    hub_ = std::make_unique<peers::TradeHub>(options);
    hub_->add_user("alice", "s3cret", {"A123", "B456"});
    AddUsers(*hub_);
    hub_->start();
    TradeHubTimings timings;
    timings.io_timeout = std::chrono::milliseconds(3000);
    timings.logon_timeout = std::chrono::milliseconds(1500);
    client_ = std::make_unique<CTradeSystemManager>(timings, Home() / "Log.txt");
    client_->SetUserInterface(MakeUserInterface(), dispatcher_);
    client_->SetPassPhrase(kPassPhrase);
    client_->SetHubAddress(hub_->address());
  }

  void TearDown() override {
    client_.reset();
    hub_->stop();
    qv::testing::gui::Flush();
    kit::ResourceBundle::SetCurrent(nullptr);
    TempHomeTest::TearDown();
  }

  std::shared_ptr<kit::WxUiDispatcher> dispatcher_;
  std::unique_ptr<peers::TradeHub> hub_;
  std::unique_ptr<CTradeSystemManager> client_;
};

}  // namespace trading
