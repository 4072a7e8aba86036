#pragma once

#include <string>

#include "qv_orbisk/common/link_object_container.h"

// Told whenever the connection status changes: 0 not logged in or connection
// down, 3 program update required, 7 logged in, 8 restart pending, 9 forced
// out by the server.
class ConnectionStatusObserver : public LinkableObject<0> {
 public:
  virtual void on_connection_status(int status) = 0;
  virtual ~ConnectionStatusObserver() = default;
};

// The one connection status of the session: the single record of whether the
// user is logged in. Observers are called on the thread that sets the status
// (the user-interface thread), in attach order, once per change.
class CConnectStatusManager : public SubjectSourceImpl<ConnectionStatusObserver> {
 public:
  enum : int {
    kDisconnected = 0,
    kUpdateRequired = 3,
    kLoggedIn = 7,
    kRestartPending = 8,
    kForcedOut = 9,
  };

  static CConnectStatusManager& instance();

  // Nothing happens when the code is the current one (the text is not taken
  // either); otherwise code and text are stored and every observer is told.
  void SetStatus(int status, const std::string& text);
  int GetStatus() const noexcept { return status_; }
  const std::string& GetStatusText() const noexcept { return text_; }

 protected:
  // A new observer hears the current status at once.
  void on_attached(ConnectionStatusObserver* observer) override;

 private:
  int status_ = kDisconnected;
  std::string text_;
};
