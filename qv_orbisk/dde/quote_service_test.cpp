// The quote service against the moving stand-in market, with the command-line
// client as a separate process: requests, advises of the moving market, two
// clients, a market switch, refused items and a market that never delivers.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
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

namespace {

using data_module::testing::Recorder;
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

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Number(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.4f", value);
  return buffer;
}

class QuoteServiceTest : public data_module::testing::MediatorTest {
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

TEST_F(QuoteServiceTest, AClientRequestsAndFollowsTenItemsOfTheMovingMarket) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ClientProcess& client = NewClient();
  const auto codes = Codes(qv::SI, 5);
  ASSERT_EQ(codes.size(), 5u);
  ASSERT_NO_FATAL_FAILURE(Connect(client, "SI"));
  const std::string first = qv::strip_market_suffix(codes[0]);
  const std::string answer = Ask(client, "request " + first + ";Last", "value");
  EXPECT_EQ(answer, "value " + first + ";Last " + Current("SI", first + ";Last"));
  EXPECT_NE(Current("SI", first + ";Last"), "");

  std::vector<std::string> items;
  for (const auto& code : codes) {
    for (const char* field : {";last", ";volume"}) items.push_back(Lower(qv::strip_market_suffix(code)) + field);
  }
  for (const auto& item : items) EXPECT_EQ(Ask(client, "advise " + item, "advising"), "advising " + item);
  std::map<std::string, std::string> start_value;
  for (const auto& item : items) start_value[item] = Current("SI", item);

  // Every update the market's monitors are told, from now on.
  Recorder<MarketInstrumentMonitor> told;
  ASSERT_TRUE(mediator_.subscribe_market_instrument(qv::SI, told));
  ASSERT_TRUE(Until([&] { return !told.calls.empty(); }));
  const auto trades_of = [&](const std::string& code) {
    std::size_t n = 0;
    for (const auto& call : told.calls) n += call.kind == 1 && call.records.front().code == code;
    return n;
  };
  generator_->start(400);
  EXPECT_TRUE(Until([&] {
    for (const auto& code : codes) {
      if (trades_of(code) < 2) return false;
    }
    return true;
  }));
  generator_->stop();

  // What each item went through, one value per change.
  std::map<std::string, std::vector<std::string>> expected;
  for (const auto& call : told.calls) {
    if (call.kind != 1) continue;
    const Instrument& r = call.records.front();
    const std::string name = Lower(qv::strip_market_suffix(r.code));
    for (const auto& [field, value] : {std::pair{";last", r.last_price}, {";volume", r.volume}}) {
      const std::string item = name + field;
      if (!start_value.count(item)) continue;
      auto& seen = expected[item];
      const std::string text = Number(value);
      if (text != (seen.empty() ? start_value[item] : seen.back())) seen.push_back(text);
    }
  }
  // Once the last value of each item has arrived, every change came, in order.
  EXPECT_TRUE(Until([&] {
    for (const auto& item : items) {
      const auto got = client.Advised(item);
      if (expected[item].empty() ? !got.empty() : (got.empty() || got.back() != expected[item].back()))
        return false;
    }
    return true;
  }));
  for (const auto& item : items) {
    EXPECT_EQ(client.Advised(item), expected[item]) << item;
    EXPECT_EQ(Current("SI", item), expected[item].empty() ? start_value[item] : expected[item].back());
  }
  for (const auto& code : codes) {
    EXPECT_FALSE(expected[Lower(qv::strip_market_suffix(code)) + ";volume"].empty()) << code;
  }
  mediator_.unsubscribe_market_instrument(told);
}

TEST_F(QuoteServiceTest, TwoClientsOnOneItemWhereOneStops) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ClientProcess& first = NewClient();
  ClientProcess& second = NewClient();
  const std::string item = Lower(qv::strip_market_suffix(Codes(qv::SI, 1)[0])) + ";volume";
  for (ClientProcess* client : {&first, &second}) {
    ASSERT_NO_FATAL_FAILURE(Connect(*client, "SI"));
    ASSERT_EQ(Ask(*client, "advise " + item, "advising"), "advising " + item);
  }
  // One topic and one market subscription serve both.
  EXPECT_EQ(service_->TopicNames(), std::vector<std::string>{"SI"});
  EXPECT_EQ(service_->item_table().listener_count(), 1u);
  ASSERT_EQ(Ask(first, "unadvise " + item, "stopped"), "stopped " + item);
  const std::size_t first_from = first.lines().size();
  const std::string before = Current("SI", item);

  generator_->start(400);
  EXPECT_TRUE(Until([&] { return !second.Advised(item).empty(); }));
  generator_->stop();
  EXPECT_NE(second.Advised(item).front(), before);
  // What the server sent the first client before this answer has arrived
  // before it: no advise of the stopped item among it.
  const std::string now = Ask(first, "request " + item, "value");
  EXPECT_EQ(now.rfind("value " + item + " ", 0), 0u) << now;
  EXPECT_TRUE(first.Advised(item, first_from).empty());

  // The second client leaving ends nothing of the first's.
  second.Close();
  EXPECT_TRUE(Until([&] { return second.Ended() && service_->ConversationCount() == 1; }));
  EXPECT_EQ(Ask(first, "advise " + item, "advising"), "advising " + item);
}

TEST_F(QuoteServiceTest, MarketSwitchAndWhatIsRefused) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ClientProcess& client = NewClient();
  const std::string si = qv::strip_market_suffix(Codes(qv::SI, 1)[0]);
  const std::string my = qv::strip_market_suffix(Codes(qv::MY, 1)[0]);
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"connect si", "refused si"},  // market codes match in their case
      {"connect XX", "refused XX"},
      {"connect SI", ""},
      {"request " + si + ";Code", "value " + si + ";Code " + si},
      {"request NOSUCH;Last", "refused NOSUCH;Last"},
      {"request " + si + ";Bogus", "refused " + si + ";Bogus"},
      {"request " + si, "refused " + si},
      {"advise NOSUCH;Last", "refused NOSUCH;Last"},
      {"request " + my + ";Code", "refused " + my + ";Code"},  // not in this topic
      // Switching to another market subscribes it; its first request waits
      // for its delivery.
      {"connect MY", ""},
      {"request " + my + ";Code", "value " + my + ";Code " + my},
      {"request " + my + ";Type", "value " + my + ";Type I"},
      {"connect ALL", "connected ALL"},
  };
  for (const auto& [command, answer] : steps) {
    if (answer.empty()) {
      ASSERT_NO_FATAL_FAILURE(Connect(client, command.substr(command.find(' ') + 1)));
      continue;
    }
    const std::string expect_start = answer.substr(0, answer.find(' '));
    EXPECT_EQ(Ask(client, command, expect_start), answer) << command;
  }
  EXPECT_EQ(service_->item_table().listener_count(), 3u);  // SI, MY and all markets
  EXPECT_EQ(service_->FindTopic("ALL")->ItemCount(), 0u);
  EXPECT_EQ(service_->FindTopic("MY")->ItemCount(), 5u);
}

TEST_F(QuoteServiceTest, AMarketThatNeverDeliversReleasesClientsAfterTheTimeOut) {
  ASSERT_NO_FATAL_FAILURE(StartService(std::chrono::milliseconds(500)));
  ClientProcess& watcher = NewClient();
  ClientProcess& newcomer = NewClient();
  ASSERT_NO_FATAL_FAILURE(Connect(watcher, "SI"));
  const std::string si = qv::strip_market_suffix(Codes(qv::SI, 1)[0]);
  // From now on the server answers no instrument query: the next market
  // never delivers.
  server_->refuse_domain(0, "busy");
  ASSERT_EQ(Ask(newcomer, "connect MY", "connected"), "connected MY");
  EXPECT_FALSE(service_->CallbacksEnabled());
  EXPECT_EQ(service_->item_table().waiting_markets(), 1u);
  // Meanwhile what clients send waits, even on a market that has its items.
  const std::size_t from = watcher.lines().size();
  watcher.Send("request " + si + ";Code");
  EXPECT_TRUE(Until([&] { return service_->HeldEvents() == 1; }));
  EXPECT_EQ(watcher.Find("value", from), -1);
  // After the time-out both are answered, and the service goes on.
  EXPECT_TRUE(Until([&] { return watcher.Find("value", from) >= 0; }));
  EXPECT_EQ(watcher.lines().back(), "value " + si + ";Code " + si);
  EXPECT_TRUE(service_->CallbacksEnabled());
  EXPECT_EQ(service_->item_table().waiting_markets(), 0u);
  EXPECT_EQ(Ask(newcomer, "request MY0000;Code", "value"), "refused MY0000;Code");
  EXPECT_EQ(Ask(watcher, "request " + si + ";Type", "value"), "value " + si + ";Type I");
  server_->refuse_domain(0, "");
}

}  // namespace
