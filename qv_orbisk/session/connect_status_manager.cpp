#include "qv_orbisk/session/connect_status_manager.h"

CConnectStatusManager& CConnectStatusManager::instance() {
  static CConnectStatusManager manager;
  return manager;
}

void CConnectStatusManager::SetStatus(int status, const std::string& text) {
  if (status == status_) return;
  status_ = status;
  text_ = text;
  // An observer may set the status again while it is told (a reconnect that
  // succeeds at once); the newer change then reaches everyone itself, and the
  // rest of this walk must not hand the older code on after it.
  for_each([this, status](ConnectionStatusObserver* o) {
    if (status == status_) o->on_connection_status(status);
  });
}

void CConnectStatusManager::on_attached(ConnectionStatusObserver* observer) {
  observer->on_connection_status(status_);
}
