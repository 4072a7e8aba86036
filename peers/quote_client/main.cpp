// qv_quote_client: talks to the terminal's quote service over its local
// socket and prints what comes back, one line each.
//
//   qv_quote_client [--socket PATH] [--topic T] [--request ITEM]...
//                   [--table ITEM]... [--advise ITEM]... [--once]
//
// The options are commands run in order at the start; then (unless --once
// ends it there) each line of the standard input is one more command, until
// "quit" or its end:
//   connect T          -> "connected T" | "refused T"
//   request ITEM       -> "value ITEM TEXT" | "refused ITEM"
//   table ITEM         -> "table ITEM HEX" (the spreadsheet table form) | "refused ITEM"
//   advise ITEM        -> "advising ITEM" | "refused ITEM"; then "advise ITEM TEXT" per change
//   unadvise ITEM      -> "stopped ITEM" | "refused ITEM"
//   disconnect         -> "disconnected"
// A server that goes away prints "lost". The socket defaults to "QVDE" in the
// terminal's folder of the user's runtime folder (<runtime>/Quorvex Orbisk/,
// ORBISK_HOME/runtime/Quorvex Orbisk/ when ORBISK_HOME is set).
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/ipc.h>

#include "kit/standard_folders.h"

namespace {

std::string TextOf(const void* data, size_t size) {
  const char* text = static_cast<const char*>(data);
  if (size > 0 && text[size - 1] == '\0') --size;
  return std::string(text, size);
}

void Say(const std::string& line) { std::cout << line << std::endl; }

class Connection : public wxConnection {
 public:
  bool OnAdvise(const wxString&, const wxString& item, const void* data, size_t size,
                wxIPCFormat) override {
    Say("advise " + item.utf8_string() + " " + TextOf(data, size));
    return true;
  }
  bool OnDisconnect() override {
    Say("lost");
    lost = true;
    return true;
  }
  bool lost = false;
};

class Client : public wxClient {
 public:
  wxConnectionBase* OnMakeConnection() override { return new Connection; }
};

class QuoteClientApp : public wxAppConsole {
 public:
  bool OnInit() override {
    std::string socket;
    try {
      socket = (kit::GetStandardFolder(kit::FolderKind::Runtime) / kit::kProgramFolderName / "QVDE")
                   .string();
    } catch (const std::exception&) {
    }
    for (int i = 1; i < argc; ++i) {
      const std::string name = argv[i].utf8_string();
      if (name == "--once") {
        once_ = true;
        continue;
      }
      if (i + 1 >= argc) return Usage("missing value after " + name);
      const std::string value = argv[++i].utf8_string();
      if (name == "--socket") {
        socket = value;
      } else if (name == "--topic") {
        startup_.push_back("connect " + value);
      } else if (name == "--request" || name == "--table" || name == "--advise") {
        startup_.push_back(name.substr(2) + " " + value);
      } else {
        return Usage("unknown option " + name);
      }
    }
    if (socket.empty()) return Usage("no --socket and no runtime folder");
    socket_ = socket;
    CallAfter([this] {
      for (const auto& command : startup_) Run(command);
      if (once_) {
        ExitMainLoop();
      } else {
        StartReader();
      }
    });
    return true;
  }

  int OnExit() override {
    if (connection_) {
      connection_->Disconnect();
      connection_.reset();
    }
    if (reader_.joinable()) reader_.join();
    return wxAppConsole::OnExit();
  }

 private:
  bool Usage(const std::string& why) {
    std::cerr << "qv_quote_client: " << why
              << "\nusage: qv_quote_client [--socket PATH] [--topic T] [--request ITEM]... "
                 "[--table ITEM]... [--advise ITEM]... [--once]\n";
    return false;
  }

  // Standard input is read on a thread of its own; each line runs here.
  void StartReader() {
    reader_ = std::thread([this] {
      std::string line;
      while (std::getline(std::cin, line)) {
        if (line == "quit") break;
        CallAfter([this, line] { Run(line); });
      }
      CallAfter([this] { ExitMainLoop(); });
    });
  }

  Connection* Live() {
    if (connection_ && connection_->lost) connection_.reset();
    return connection_.get();
  }

  void Run(const std::string& command) {
    const auto space = command.find(' ');
    const std::string verb = command.substr(0, space);
    const std::string arg = space == std::string::npos ? "" : command.substr(space + 1);
    const wxString item = wxString::FromUTF8(arg);
    if (verb == "connect") {
      if (connection_) connection_->Disconnect();
      connection_.reset(static_cast<Connection*>(
          client_.MakeConnection("localhost", wxString::FromUTF8(socket_), item)));
      Say((connection_ ? "connected " : "refused ") + arg);
    } else if (verb == "disconnect") {
      if (connection_) connection_->Disconnect();
      connection_.reset();
      Say("disconnected");
    } else if (Live() == nullptr) {
      Say("refused " + arg);
    } else if (verb == "request" || verb == "table") {
      size_t size = 0;
      const bool table = verb == "table";
      const void* data =
          connection_->Request(item, &size, table ? wxIPC_PRIVATE : wxIPC_TEXT);
      if (data == nullptr) {
        Say("refused " + arg);
      } else if (table) {
        std::string hex;
        char byte[3];
        for (size_t i = 0; i < size; ++i) {
          std::snprintf(byte, sizeof(byte), "%02x", static_cast<const unsigned char*>(data)[i]);
          hex += byte;
        }
        Say("table " + arg + " " + hex);
      } else {
        Say("value " + arg + " " + TextOf(data, size));
      }
    } else if (verb == "advise") {
      Say((connection_->StartAdvise(item) ? "advising " : "refused ") + arg);
    } else if (verb == "unadvise") {
      Say((connection_->StopAdvise(item) ? "stopped " : "refused ") + arg);
    } else if (!verb.empty()) {
      Say("unknown " + command);
    }
  }

  std::string socket_;
  bool once_ = false;
  std::vector<std::string> startup_;
  Client client_;
  std::unique_ptr<Connection> connection_;
  std::thread reader_;
};

}  // namespace

wxIMPLEMENT_APP_CONSOLE(QuoteClientApp);
