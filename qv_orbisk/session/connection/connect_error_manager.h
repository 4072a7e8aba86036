#pragma once
// Turns every failure of the market-data connection into one consequence for
// the user: a reconnection, a notice, an update request or a restart. Errors
// come from the protocol library's threads and from the interactive connect;
// each becomes a job run on the user-interface thread's dispatcher. Only the
// first job runs: every job but a successful reconnection closes the
// application, so later ones are dropped.

#include <exception>
#include <memory>
#include <string>

namespace kit {
class Event;
class UiDispatcher;
}  // namespace kit

class CConnectErrorManager {
 public:
  enum Kind : int {
    kUpdateRequired = 0,
    kNetworkError = 1,
    kWrongStatus = 2,
    kForcedOut = 3,
    kRestart = 4,
    kChangeUser = 5,
    kReconnect = 6,
    kOtherError = 7
  };

  struct AsyncMsgJob {
    int kind = kOtherError;
    std::string message;
    std::string server_name;
    void run(CConnectErrorManager& manager);
  };

  // Binds to the dispatcher of the user-interface thread (UiDispatcher::Main()
  // when none is given); std::runtime_error "Cannot create callback window"
  // without one.
  explicit CConnectErrorManager(std::shared_ptr<kit::UiDispatcher> dispatcher = {});

  // The process-wide manager; Install replaces it (tests).
  static CConnectErrorManager instance();
  static void Install(const CConnectErrorManager& manager);

  // The endpoints' connection-error handler (any thread); always true.
  bool OnConnectionError(std::exception& error, const std::string& server_name);
  // Posts the job of the error. The event is set once the job has run or was
  // dropped (the interactive connect waits for it).
  std::shared_ptr<kit::Event> ProcessExceptions(std::exception& error,
                                                const std::string& server_name);
  std::shared_ptr<kit::Event> Reconnect(const std::string& message, const std::string& server_name);
  std::shared_ptr<kit::Event> show_msg(int kind, const std::string& message,
                                       const std::string& server_name);

  // The network error dialog; true when it ended with OK (also by itself).
  bool ShowNetworkError(const std::string& message, const std::string& display_name);
  // True when a user of that name exists and may be changed to.
  bool QueryUserExists(const std::string& name);

  // True once a job has decided to close the application.
  bool IsClosing() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The main frame's change of user.
void change_user(const std::string& new_user);

// The kind of job an error of the data source leads to.
int connection_error_kind(const std::exception& error);
