#include "qv_orbisk/common/message_subject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

class Recorder : public CMessageObserver {
 public:
  Recorder(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  void on_message(CMessageSubject* subject, int code, int x, int y) override {
    log_.push_back(name_ + ":" + std::to_string(code) + "," + std::to_string(x) + "," +
                   std::to_string(y) + (subject == expected ? "" : " (other subject)"));
    if (on_call) on_call();
  }
  CMessageSubject* expected = nullptr;
  std::function<void()> on_call;

 private:
  std::string name_;
  Log& log_;
};

TEST(MessageSubjectTest, ObserversHearEveryEventInAttachOrderFromTheirSubject) {
  CMessageSubject subject;
  Log log;
  Recorder a("a", log), b("b", log);
  a.expected = b.expected = &subject;
  subject.attach(&a);
  subject.attach(&b);
  subject.attach(&a);  // again: moves to the end
  subject.notify(3, 10, -4);
  EXPECT_EQ(log, (Log{"b:3,10,-4", "a:3,10,-4"}));
  log.clear();
  subject.detach(&b);
  subject.notify(1, 120, 0);
  EXPECT_EQ(log, (Log{"a:1,120,0"}));
}

// A strip watches all its units; a unit or the strip may go at any time.
TEST(MessageSubjectTest, AnObserverWatchesManySubjectsAndLeavesThemAllWhenDestroyed) {
  Log log;
  CMessageSubject first, second;
  {
    Recorder strip("strip", log);
    first.attach(&strip);
    second.attach(&strip);
    strip.expected = &second;
    first.notify(6, 1, 2);
    second.notify(7, 3, 4);
    EXPECT_EQ(log, (Log{"strip:6,1,2 (other subject)", "strip:7,3,4"}));
  }
  EXPECT_TRUE(first.empty());
  EXPECT_TRUE(second.empty());
  log.clear();
  // An observer detaching the next one during a call: the next is not called.
  auto subject = std::make_unique<CMessageSubject>();
  Recorder a("a", log), b("b", log);
  a.expected = b.expected = subject.get();
  subject->attach(&a);
  subject->attach(&b);
  a.on_call = [&] { subject->detach(&b); };
  subject->notify(2, 0, 0);
  EXPECT_EQ(log, (Log{"a:2,0,0"}));
  // The subject destroyed during a call ends the walk.
  log.clear();
  subject->attach(&b);
  a.on_call = [&] { subject.reset(); };
  subject->notify(0, 5, 5);
  EXPECT_EQ(log, (Log{"a:0,5,5"}));
}

}  // namespace
