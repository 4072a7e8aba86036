/*
 * Records what the trading client does to its user interface and listener, and sets up the client
 * and hub that tests run against. The listener stores the latest data under a mutex and then
 * pushes an event, so a test can wait for the event and read a copy of the data. The fixtures
 * build on each other: the base one makes a client with default timings, and the hub one replaces
 * it with a faster client and starts the hub on demand. Teardown runs in the opposite order,
 * client first.
 */
#include "qv_orbisk/trading/trade_client_fixture.h"

#include <fstream>
#include <sstream>

namespace trading::testing {

bool RecordingUi::RunLoginDialog() {
  shown.push_back("login dialog");
  return login ? login() : false;
}

void RecordingUi::RunNewOrderDialog(const NewOrderDialogValues& values) {
  order_dialogs.push_back(values);
}

bool RecordingUi::AskErrorOkCancel(const std::string& text) {
  shown.push_back("ask: " + text);
  return answer_ok;
}

void RecordingUi::ShowError(const std::string& caption, const std::string& text) {
  shown.push_back(caption + ": " + text);
}

void RecordingUi::PostMainWindowCommand(int command) { commands.push_back(command); }

// The summary is stored before the event is pushed, so a test that has seen "S" reads this summary
// or a later one. The lock is released before the push, so it is not held while the collector
// works. The other handlers that store data keep the same order.
void RecordingListener::OnAccountSummary(const TradeAccountSummary& summary) {
  {
    std::lock_guard guard(lock_);
    summary_ = summary;
  }
  events.push("S");
}

void RecordingListener::OnClosedPositions(const TradePositionList& positions) {
  {
    std::lock_guard guard(lock_);
    closed_ = positions;
  }
  events.push("T");
}

void RecordingListener::OnActivePositions(const TradePositionList& positions) {
  {
    std::lock_guard guard(lock_);
    active_ = positions;
  }
  events.push("O");
}

// Only the event is recorded; the rows themselves are not kept.
void RecordingListener::OnOrderRows(const TradeOrderRowMap&) { events.push("P"); }

void RecordingListener::OnOrderList(const TradeOrderList& orders) {
  {
    std::lock_guard guard(lock_);
    orders_ = orders;
  }
  events.push("8");
}

void RecordingListener::OnConnectionLost(const std::string& reason) {
  events.push("lost: " + reason);
}

void RecordingListener::OnRequestRefused(const std::string& type, const std::string& text) {
  events.push("refused " + type + ": " + text);
}

TradeAccountSummary RecordingListener::summary() const {
  std::lock_guard guard(lock_);
  return summary_;
}

TradePositionList RecordingListener::closed() const {
  std::lock_guard guard(lock_);
  return closed_;
}

TradePositionList RecordingListener::active() const {
  std::lock_guard guard(lock_);
  return active_;
}

TradeOrderList RecordingListener::orders() const {
  std::lock_guard guard(lock_);
  return orders_;
}

// Each poll works on a copy from orders(), so the test function runs without the lock and may
// itself call the listener's getters.
bool RecordingListener::WaitForOrder(const std::function<bool(const TradeOrder&)>& test) {
  return WaitUntil([&] {
    for (const auto& order : orders()) {
      if (test(order)) return true;
    }
    return false;
  });
}

void TradeClientTest::SetUp() {
  TempHomeTest::SetUp();
  dispatcher_ = std::make_shared<kit::QueueDispatcher>();
  ui_ = std::make_shared<RecordingUi>();
  MakeClient({});
}

void TradeClientTest::TearDown() {
  client_.reset();
  TempHomeTest::TearDown();
}

// The old client is detached and destroyed before the new one is built, so two clients never have
// the same log path at once. On the first call there is none and both steps do nothing. The new
// client starts without a hub address, which the hub fixture supplies.
void TradeClientTest::MakeClient(TradeHubTimings timings) {
  if (client_) client_->Detach(&listener_);
  client_.reset();
  client_ = std::make_unique<CTradeSystemManager>(timings, LogPath());
  client_->SetUserInterface(ui_, dispatcher_);
  client_->SetPassPhrase(kPassPhrase);
  client_->Attach(&listener_);
}

// Binary mode keeps line ends as they were written, so a carriage return would show up at the end
// of a line.
std::vector<std::string> TradeClientTest::LogLines() const {
  std::ifstream in(LogPath(), std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TradeHubTimings FastTimings() {
  TradeHubTimings timings;
  timings.io_timeout = std::chrono::milliseconds(3000);
  timings.heartbeat_interval = std::chrono::milliseconds(50);
  // The hub's heartbeats vary by test (none at all in some); the tests of
  // the answer limit set it.
  timings.heartbeat_answer_limit = std::chrono::milliseconds(0);
  return timings;
}

void TradeHubClientTest::SetUp() {
  TradeClientTest::SetUp();
  MakeClient(FastTimings());
}

// The client goes before the hub stops, so the shutdown cannot reach the listener as a lost
// connection. The hub is null in a test that did not start one, and the base teardown then resets
// an already empty client.
void TradeHubClientTest::TearDown() {
  client_.reset();
  if (hub_) hub_->stop();
  TradeClientTest::TearDown();
}

void TradeHubClientTest::StartHub(std::chrono::milliseconds heartbeat) {
  peers::TradeHubOptions options;
  options.pass_phrase = kPassPhrase;
  options.heartbeat_interval = heartbeat;
  hub_ = std::make_unique<peers::TradeHub>(options);
  hub_->add_user("alice", "s3cret", {"A123", "B456"});
  hub_->add_user("bob", "b0b", {"C789"});
  hub_->start();
  client_->SetHubAddress(hub_->address());
}

// Starts a hub with the default heartbeat if the test has not done so. The address is set again
// even for a running hub, because MakeClient may have replaced the client since StartHub.
std::string TradeHubClientTest::LogOn(const std::string& user, const std::string& password) {
  if (!hub_) StartHub();
  client_->SetHubAddress(hub_->address());
  return client_->Connect(user, password);
}

std::size_t TradeHubClientTest::Requests(const std::string& type) const {
  return Bodies(type).size();
}

// Reads through hub_ without a null check, so StartHub or LogOn must have run before this and
// before Requests.
std::vector<std::string> TradeHubClientTest::Bodies(const std::string& type) const {
  std::vector<std::string> bodies;
  for (const auto& request : hub_->received()) {
    if (request.type == type) bodies.push_back(request.body);
  }
  return bodies;
}

}  // namespace trading::testing
