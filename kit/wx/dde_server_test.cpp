#include "kit/wx/dde_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "testing/gui/gui_harness.h"

namespace {

using qv::testing::gui::RunUntil;

// A private folder for one test's socket.
class SocketFolder {
 public:
  SocketFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("qv_dde_" + std::to_string(::getpid()) + "_" + std::to_string(count_++));
    std::filesystem::remove_all(path_);
  }
  ~SocketFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  static inline int count_ = 0;
  std::filesystem::path path_;
};

// One market topic with items "d05" and "z74", each with "last" and "name".
class TestServer : public kit::CDDEServer {
 public:
  TestServer() {
    auto* topic = AddTopic(std::make_unique<kit::CDDETopic>("SG"));
    for (const char* code : {"D05", "Z74"}) {
      auto* item = topic->AddItem(std::make_unique<kit::CDDEItem>(code));
      last.push_back(static_cast<kit::CDDVariantSubItem*>(
          item->AddSubItem(std::make_unique<kit::CDDVariantSubItem>("Last"))));
      auto* name = static_cast<kit::CDDVariantSubItem*>(
          item->AddSubItem(std::make_unique<kit::CDDVariantSubItem>("Name")));
      name->SetText(code);
    }
  }
  bool OnConnectUnknownTopic(const std::string& topic) override {
    asked.push_back(topic);
    if (topic != "HK") return false;
    AddTopic(std::make_unique<kit::CDDETopic>("HK"));
    return true;
  }
  void OnConversationConfirmed(const std::string& topic) override { confirmed.push_back(topic); }
  bool Execute(std::string_view topic, const void* data, std::size_t size) override {
    const bool accepted = kit::CDDEServer::Execute(topic, data, size);
    refused_commands += accepted ? 0 : 1;
    return accepted;
  }
  bool Poke(wxIPCFormat format, std::string_view topic, std::string_view item, const void* data,
            std::size_t size) override {
    const bool accepted = kit::CDDEServer::Poke(format, topic, item, data, size);
    refused_commands += accepted ? 0 : 1;
    return accepted;
  }

  std::vector<kit::CDDVariantSubItem*> last;
  std::vector<std::string> asked;
  std::vector<std::string> confirmed;
  int refused_commands = 0;
};

// A client conversation that records what is advised to it.
class ClientConnection : public wxConnection {
 public:
  bool OnAdvise(const wxString&, const wxString& item, const void* data, size_t size,
                wxIPCFormat format) override {
    const char* text = static_cast<const char*>(data);
    received.push_back(item.utf8_string() + "=" +
                       std::string(text, size > 0 && text[size - 1] == '\0' ? size - 1 : size));
    EXPECT_EQ(format, wxIPC_TEXT);
    return true;
  }
  bool OnDisconnect() override {
    lost = true;
    return true;
  }
  std::vector<std::string> received;
  bool lost = false;
};

class Client : public wxClient {
 public:
  wxConnectionBase* OnMakeConnection() override { return new ClientConnection; }
};

ClientConnection* Connect(Client& client, const TestServer& server, const std::string& topic) {
  return static_cast<ClientConnection*>(client.MakeConnection(
      "localhost", wxString::FromUTF8(server.socket_path().string()), wxString::FromUTF8(topic)));
}

std::string RequestText(ClientConnection& connection, const std::string& item) {
  size_t size = 0;
  const void* data = connection.Request(wxString::FromUTF8(item), &size, wxIPC_TEXT);
  if (data == nullptr) return "<refused>";
  return std::string(static_cast<const char*>(data), size > 0 ? size - 1 : 0);
}

// Runs the client side in a child process, as a client program would, while
// this process's event loop serves it; the child writes its lines to a pipe.
// Done when the child has ended and the server has seen its conversations end.
// `meanwhile`, when given, runs in this process while it waits.
std::vector<std::string> InClientProcess(const TestServer& server,
                                         const std::function<std::vector<std::string>()>& client,
                                         const std::function<void()>& meanwhile = {}) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {"<no pipe>"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string out;
    for (const auto& line : client()) out += line + "\n";
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
      const ssize_t n = ::write(pipe_fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  bool ended = false;
  EXPECT_TRUE(RunUntil([&] {
    if (meanwhile) meanwhile();
    if (!ended && ::waitpid(child, nullptr, WNOHANG) == child) ended = true;
    return ended && server.ConversationCount() == 0;
  }));
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(pipe_fds[0], buffer, sizeof(buffer))) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

TEST(DdeServerTest, TablesHoldTheCellAsTheSpreadsheetReadsIt) {
  const auto text = kit::XlTableOfText("DBS");
  ASSERT_EQ(text.size(), 13u + 3);
  const std::vector<std::uint8_t> head{0x10, 0, 4, 0, 1, 0, 1, 0, 2, 0, 4, 0, 3, 'D', 'B', 'S'};
  EXPECT_EQ(text, head);
  EXPECT_EQ(kit::XlTableOfText(std::string(300, 'x')).size(), 13u + 255);

  const auto number = kit::XlTableOfNumber(12.5);
  ASSERT_EQ(number.size(), 20u);
  EXPECT_EQ(number[8], 1);
  EXPECT_EQ(number[10], 8);
  double cell = 0;
  std::memcpy(&cell, number.data() + 12, 8);
  EXPECT_EQ(cell, 12.5);

  // Both forms of a value are served; an unchanged value is not rewritten.
  kit::CDDVariantSubItem value("Last");
  EXPECT_EQ(value.GetName(), "last");
  EXPECT_TRUE(value.SetNumber(1.25));
  EXPECT_FALSE(value.SetNumber(1.25));
  const void* data = nullptr;
  std::size_t size = 0;
  ASSERT_TRUE(value.Render(kit::kDdeTextFormat, &data, &size));
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), std::string("1.2500", 7));
  ASSERT_TRUE(value.Render(kit::xltable_format_id, &data, &size));
  EXPECT_EQ(size, 20u);

  // A price from the data server may be any double; its text is whole.
  for (const double number : {1e300, -std::numeric_limits<double>::max(), -0.00005}) {
    char expected[400];
    std::snprintf(expected, sizeof expected, "%.4f", number);
    ASSERT_TRUE(value.SetNumber(number));
    ASSERT_TRUE(value.Render(kit::kDdeTextFormat, &data, &size));
    EXPECT_EQ(std::string(static_cast<const char*>(data), size),
              std::string(expected, std::strlen(expected) + 1));
  }
}

TEST(DdeServerTest, ClientRequestsValuesAndUnknownNamesAreRefused) {
  SocketFolder folder;
  TestServer server;
  ASSERT_TRUE(server.Create("QVDE", folder.path()));
  // The socket and its folder are the user's alone.
  struct stat info {};
  ASSERT_EQ(::stat(server.socket_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);
  ASSERT_EQ(::stat(folder.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);
  // One server per process.
  TestServer second;
  EXPECT_FALSE(second.Create("QVDE2", folder.path()));
  EXPECT_EQ(second.GetLastError(), kit::kDdeAlreadyRunning);

  server.last[0]->SetNumber(31.5);
  struct Case {
    std::string item;
    std::string answer;
  };
  const std::vector<Case> cases{
      {"D05;Last", "31.5000"}, {"d05;LAST", "31.5000"}, {"z74;name", "Z74"},
      {"D05", "<refused>"},    {";last", "<refused>"},  {"D05;Last;X", "<refused>"},
      {"X99;last", "<refused>"}, {"D05;bid", "<refused>"}, {"Z74;last", ""},
  };
  const auto lines = InClientProcess(server, [&] {
    std::vector<std::string> out;
    Client client;
    ClientConnection* connection = Connect(client, server, "SG");
    out.push_back(connection != nullptr ? "connected" : "refused");
    if (connection == nullptr) return out;
    for (const auto& c : cases) out.push_back(RequestText(*connection, c.item));
    size_t table_size = 0;
    connection->Request("D05;last", &table_size, kit::xltable_format_id);
    out.push_back(std::to_string(table_size));
    // Commands and pokes are sent without an answer; the server refuses them.
    connection->Execute("anything");
    connection->Poke("D05;last", "1");
    ClientConnection* unknown = Connect(client, server, "XX");
    out.push_back(unknown != nullptr ? "XX connected" : "XX refused");
    ClientConnection* made = Connect(client, server, "HK");
    out.push_back(made != nullptr ? "HK connected" : "HK refused");
    connection->Disconnect();
    if (made != nullptr) made->Disconnect();
    return out;
  });
  std::vector<std::string> expected{"connected"};
  for (const auto& c : cases) expected.push_back(c.answer);
  // The table form of a number; a topic the service refuses to make refuses
  // the connection, one it makes is served.
  for (const char* line : {"20", "XX refused", "HK connected"})
    expected.push_back(line);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(server.asked, (std::vector<std::string>{"XX", "HK"}));
  EXPECT_EQ(server.confirmed, (std::vector<std::string>{"SG", "HK"}));
  EXPECT_EQ(server.refused_commands, 2);
}

TEST(DdeServerTest, AdviseLoopsAreKeptPerConversation) {
  SocketFolder folder;
  TestServer server;
  ASSERT_TRUE(server.Create("QVDE", folder.path()));
  // Two conversations as the server keeps them (no socket: what is sent to
  // them is counted by the server).
  kit::CDDEConv* first = server.AcceptConnection("SG");
  kit::CDDEConv* second = server.AcceptConnection("SG");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const std::vector<bool> started{
      server.AdviseStart(kit::kDdeTextFormat, "SG", "d05;last", *first),
      server.AdviseStart(kit::kDdeTextFormat, "SG", "z74;last", *first),
      server.AdviseStart(kit::kDdeTextFormat, "SG", "d05;last", *second),
      server.AdviseStart(kit::kDdeTextFormat, "SG", "d05;nothing", *second),
      server.AdviseStart(kit::kDdeTextFormat, "SG", "nothing", *second),
      server.AdviseStart(wxIPC_BITMAP, "SG", "d05;last", *second)};
  EXPECT_EQ(started, (std::vector<bool>{true, true, true, false, false, false}));
  EXPECT_EQ(server.last[0]->AdviserCount(), 2u);
  EXPECT_EQ(server.last[1]->AdviserCount(), 1u);

  // The first client's stop leaves the second's loop on the same value.
  EXPECT_TRUE(server.AdviseStop(kit::kDdeTextFormat, "SG", "d05;last", *first));
  EXPECT_EQ(server.last[0]->AdviserCount(), 1u);

  // Each change goes once to each conversation advising it; an unchanged
  // value is not sent again.
  server.last[0]->SetNumber(1);
  server.last[0]->SetNumber(1);
  server.last[1]->SetNumber(2);
  EXPECT_EQ(server.AdvisesSent(), 2u);

  // A conversation that ends ends its loops; the other's stay.
  delete second;
  EXPECT_EQ(server.last[0]->AdviserCount(), 0u);
  EXPECT_EQ(server.last[1]->AdviserCount(), 1u);
  EXPECT_EQ(server.ConversationCount(), 1u);

  // Shutting the server down ends the remaining conversation and its socket.
  server.Shutdown();
  EXPECT_FALSE(std::filesystem::exists(server.socket_path()));
  EXPECT_EQ(server.last[1]->AdviserCount(), 0u);
  EXPECT_EQ(server.ConversationCount(), 0u);
}

TEST(DdeServerTest, WhileCallbacksAreSuspendedRequestsWaitAndAreAnsweredOnResume) {
  SocketFolder folder;
  TestServer server;
  ASSERT_TRUE(server.Create("QVDE", folder.path()));
  server.last[0]->SetNumber(31.5);
  server.EnableCallback(false);
  bool resumed = false;
  std::size_t held_at_resume = 0;
  const auto lines = InClientProcess(
      server,
      [&] {
        std::vector<std::string> out;
        Client client;
        ClientConnection* connection = Connect(client, server, "SG");
        if (connection == nullptr) return std::vector<std::string>{"refused"};
        out.push_back(RequestText(*connection, "D05;Last"));
        out.push_back(RequestText(*connection, "Z74;Name"));
        connection->Disconnect();
        return out;
      },
      [&] {
        // The request waits unread; the value it gets is the one at resume.
        if (resumed || server.HeldEvents() == 0) return;
        held_at_resume = server.HeldEvents();
        server.last[0]->SetNumber(42);
        server.EnableCallback(true);
        resumed = true;
      });
  EXPECT_EQ(held_at_resume, 1u);
  EXPECT_EQ(lines, (std::vector<std::string>{"42.0000", "Z74"}));
  EXPECT_TRUE(server.CallbacksEnabled());
  EXPECT_EQ(server.HeldEvents(), 0u);
}

TEST(DdeServerTest, LiveSocketIsNeverTakenOverAndAPrivateFolderIsRequired) {
  SocketFolder folder;
  std::filesystem::create_directories(folder.path());
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  TestServer server;
  EXPECT_FALSE(server.Create("QVDE", folder.path()));  // others may write there
  EXPECT_EQ(server.GetLastError(), kit::kDdeFolderNotPrivate);
  EXPECT_FALSE(server.Create("../QVDE", folder.path()));
  EXPECT_EQ(server.GetLastError(), kit::kDdeBadServiceName);

  // A socket another server still listens on is not taken over.
  std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
  const std::string path = (folder.path() / "QVDE").string();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  EXPECT_FALSE(server.Create("QVDE", folder.path()));
  EXPECT_EQ(server.GetLastError(), kit::kDdeSocketInUse);
  ::close(fd);
  // Once that server is gone, its stale socket is replaced.
  EXPECT_TRUE(server.Create("QVDE", folder.path()));
  EXPECT_EQ(server.GetLastError(), kit::kDdeNoError);
}

}  // namespace
