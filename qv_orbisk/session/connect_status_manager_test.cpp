/*
 * Checks who hears which status, and in what order, when observers are attached, leave, set the
 * status again or throw. Each test builds its own manager instead of using the shared instance, so
 * no observer carries over. The observers write to one common log, which makes the order between
 * them visible.
 */
#include "qv_orbisk/session/connect_status_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

struct Observer : ConnectionStatusObserver {
  Observer(std::string n, Log& l) : name(std::move(n)), log(l) {}
  void on_connection_status(int status) override {
    log.push_back(name + " " + std::to_string(status));
    // The entry is logged before the action runs, so it stays even if the action throws or
    // destroys this observer.
    if (action) action(status);
  }
  std::string name;
  Log& log;
  std::function<void(int)> action;
};

TEST(ConnectStatusManager, EachChangeNotifiesOnceInAttachOrder) {
  CConnectStatusManager manager;
  Log log;
  Observer a("a", log), b("b", log);
  manager.attach(&a);
  manager.attach(&b);
  EXPECT_EQ(log, (Log{"a 0", "b 0"}));  // each hears the current status when attached
  log.clear();
  manager.SetStatus(7, "logged in");
  manager.SetStatus(7, "again");  // no change: nobody is told, the text stays
  manager.SetStatus(0, "");
  manager.SetStatus(9, "forced out");
  EXPECT_EQ(log, (Log{"a 7", "b 7", "a 0", "b 0", "a 9", "b 9"}));
  EXPECT_EQ(manager.GetStatus(), 9);
  EXPECT_EQ(manager.GetStatusText(), "forced out");
  manager.SetStatus(9, "other");
  EXPECT_EQ(manager.GetStatusText(), "forced out");
}

TEST(ConnectStatusManager, ObserverAttachedWhileLoggedInHearsItAtOnce) {
  CConnectStatusManager manager;
  manager.SetStatus(7, "");
  Log log;
  Observer late("late", log);
  manager.attach(&late);
  manager.attach(&late);  // attached once; hears the status again
  EXPECT_EQ(log, (Log{"late 7", "late 7"}));
  EXPECT_EQ(manager.size(), 1u);
}

TEST(ConnectStatusManager, ObserversMayLeaveOrDieDuringANotification) {
  CConnectStatusManager manager;
  Log log;
  Observer a("a", log), c("c", log);
  auto b = std::make_unique<Observer>("b", log);
  manager.attach(&a);
  manager.attach(b.get());
  manager.attach(&c);
  // The actions are set after attaching, because attach already calls the observer and would run
  // them too early.
  a.action = [&](int) { manager.detach(&a); };
  b->action = [&](int) { b.reset(); };
  log.clear();
  manager.SetStatus(7, "");
  manager.SetStatus(0, "");
  // The walk for 7 still reaches c after a has detached and b has been destroyed; only c is left
  // to hear 0.
  EXPECT_EQ(log, (Log{"a 7", "b 7", "c 7", "c 0"}));
}

TEST(ConnectStatusManager, StatusSetDuringANotificationIsTheLastEveryoneHears) {
  CConnectStatusManager manager;
  Log log;
  Observer reconnect("reconnect", log), view("view", log);
  manager.attach(&reconnect);
  manager.attach(&view);
  // A reconnect that succeeds at once, while the loss is being told.
  reconnect.action = [&](int status) {
    if (status == 0) manager.SetStatus(7, "");
  };
  manager.SetStatus(7, "");
  log.clear();
  manager.SetStatus(0, "");
  // The nested call tells both observers 7. The outer walk then finds that its 0 is no longer
  // current and skips view, which never hears 0.
  EXPECT_EQ(log, (Log{"reconnect 0", "reconnect 7", "view 7"}));
  EXPECT_EQ(manager.GetStatus(), 7);
}

TEST(ConnectStatusManager, ThrowingObserverPassesTheErrorOnWithTheStatusStored) {
  CConnectStatusManager manager;
  Log log;
  Observer a("a", log), b("b", log);
  manager.attach(&a);
  manager.attach(&b);
  a.action = [](int status) {
    if (status == 7) throw std::runtime_error("observer failed");
  };
  log.clear();
  EXPECT_THROW(manager.SetStatus(7, ""), std::runtime_error);
  // The status is stored before the observers are told, so it is 7 although b never heard it. The
  // throw ends that one walk only; the next change reaches both.
  EXPECT_EQ(manager.GetStatus(), 7);
  manager.SetStatus(0, "");
  EXPECT_EQ(log, (Log{"a 7", "a 0", "b 0"}));
}

}  // namespace
