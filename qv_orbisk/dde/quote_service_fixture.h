// The quote service against the moving stand-in market, with the
// command-line client as a separate process: what the service's tests and
// the spreadsheet link's tests share.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/wx/wx_ui_dispatcher.h"
#include "peers/data_server/market_generator.h"
#include "qv_orbisk/datacache/market_data_test_fixture.h"
#include "qv_orbisk/dde/dde_item_table.h"
#include "qv_orbisk/dde/qv_dde_server.h"
#include "testing/gui/gui_harness.h"
#include "testing/build_paths.h"

extern char** environ;

namespace dde::testing {

using qv::testing::gui::RunUntil;

// qv_quote_client as a child process: commands go to its standard input,
// its output lines are collected as they come.
class ClientProcess {
 public:
  explicit ClientProcess(const std::filesystem::path& socket) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = qv::testing::BuildPath("quote_client");
    const std::string socket_text = socket.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--socket"),
                    const_cast<char*>(socket_text.c_str()), nullptr};
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
    ::fcntl(from_, F_SETFL, ::fcntl(from_, F_GETFL) | O_NONBLOCK);
  }
  ~ClientProcess() {
    if (to_ >= 0) ::close(to_);
    if (pid_ > 0 && !Ended()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (from_ >= 0) ::close(from_);
  }
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  bool started() const { return pid_ > 0; }
  void Send(const std::string& command) {
    const std::string line = command + "\n";
    ASSERT_EQ(::write(to_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // Ends its input: the client quits.
  void Close() {
    ::close(to_);
    to_ = -1;
  }
  // Takes what it wrote so far.
  void Poll() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(from_, buffer, sizeof(buffer));
      if (n <= 0) break;
      partial_.append(buffer, static_cast<std::size_t>(n));
    }
    for (auto p = partial_.find('\n'); p != std::string::npos; p = partial_.find('\n')) {
      lines_.push_back(partial_.substr(0, p));
      partial_.erase(0, p + 1);
    }
  }
  bool Ended() {
    if (pid_ > 0 && !ended_ && ::waitpid(pid_, nullptr, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  const std::vector<std::string>& lines() const { return lines_; }
  // The index of the first line from `from` on that starts with `prefix`, or -1.
  int Find(const std::string& prefix, std::size_t from = 0) const {
    for (std::size_t i = from; i < lines_.size(); ++i) {
      if (lines_[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  // The texts advised for the item (as the server names it: lower case).
  std::vector<std::string> Advised(const std::string& item, std::size_t from = 0) const {
    std::vector<std::string> texts;
    const std::string prefix = "advise " + item + " ";
    for (std::size_t i = from; i < lines_.size(); ++i) {
      if (lines_[i].rfind(prefix, 0) == 0) texts.push_back(lines_[i].substr(prefix.size()));
    }
    return texts;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  bool ended_ = false;
  std::string partial_;
  std::vector<std::string> lines_;
};


inline std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

inline std::string Number(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.4f", value);
  return buffer;
}

class QuoteServiceFixture : public data_module::testing::MediatorTest {
 protected:
  void SetUp() override {
    MediatorTest::SetUp();
    // The service and the data cache share the toolkit's event loop, as in
    // the program.
    kit::UiDispatcher::SetMain(std::make_shared<kit::WxUiDispatcher>());
    peers::MarketGeneratorOptions options;
    options.instruments_per_market = 5;
    options.news_every = 0;
    generator_ = std::make_unique<peers::MarketGenerator>(*server_, options);
    generator_->populate();
    const std::string data = data_module::testing::data_bits({0, 1, 16, 17});
    go_live({.data_privileges = data,
             .markets = {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1),
                         MarketInfo(qv::MY, "KLSE", "Malaysia", "my", "KLSE_EXCH", 100, 1)},
             .load_instruments = true});
    if (HasFatalFailure()) return;
    std::string features(32, '0');
    features[17] = '1';  // the right to the service
    UserPrivileges::instance().SetPrivileges(features, data, "");
    folder_ = std::filesystem::temp_directory_path() / ("qv_quote_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
  }

  void TearDown() override {
    clients_.clear();
    if (generator_) generator_->stop();
    service_.reset();
    generator_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    MediatorTest::TearDown();
  }

  void StartService(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    service_ = std::make_unique<CQvDDEServer>(mediator_, UserPrivileges::instance(), timeout);
    ASSERT_TRUE(service_->Start(folder_));
  }

  ClientProcess& NewClient() {
    clients_.push_back(std::make_unique<ClientProcess>(service_->socket_path()));
    EXPECT_TRUE(clients_.back()->started());
    return *clients_.back();
  }

  // Runs the event loop, with the data cache's tick, until `done` holds.
  bool Until(const std::function<bool()>& done) {
    return RunUntil([&] {
      mediator_.on_timer();
      for (auto& client : clients_) client->Poll();
      return done();
    });
  }
  // Connects the client to the topic and waits until the market's
  // instruments are its items (the stand-in sends them a few a message).
  void Connect(ClientProcess& client, const std::string& topic) {
    ASSERT_EQ(Ask(client, "connect " + topic, "connected"), "connected " + topic);
    const std::size_t n = Codes(qv::market_from_code(topic), 100).size();
    ASSERT_TRUE(Until([&] {
      const kit::CDDETopic* found = service_->FindTopic(topic);
      return found != nullptr && found->ItemCount() == n;
    }));
  }

  // Sends the command and waits for the client's line that starts with `answer`.
  std::string Ask(ClientProcess& client, const std::string& command, const std::string& answer) {
    const std::size_t from = client.lines().size();
    client.Send(command);
    int at = -1;
    if (!Until([&] { return (at = client.Find(answer, from)) >= 0 || client.Find("refused", from) >= 0; })) {
      return "<no answer to " + command + ">";
    }
    if (at < 0) at = client.Find("refused", from);
    return client.lines()[static_cast<std::size_t>(at)];
  }

  // The SI instruments of the stand-in's market, first `n`.
  std::vector<std::string> Codes(int market, std::size_t n) const {
    std::vector<std::string> codes;
    for (const auto& g : generator_->instruments()) {
      if (g.market == market && codes.size() < n) codes.push_back(g.code);
    }
    return codes;
  }

  // The service's current text of "item;field" in the topic.
  std::string Current(const std::string& topic, const std::string& item) {
    const void* data = nullptr;
    std::size_t size = 0;
    if (!service_->Request(kit::kDdeTextFormat, topic, Lower(item), &data, &size)) return "<none>";
    return std::string(static_cast<const char*>(data), size - 1);
  }

  std::unique_ptr<peers::MarketGenerator> generator_;
  std::unique_ptr<CQvDDEServer> service_;
  std::filesystem::path folder_;
  std::vector<std::unique_ptr<ClientProcess>> clients_;
};

}  // namespace dde::testing
