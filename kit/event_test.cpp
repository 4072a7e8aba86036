#include "kit/event.h"

#include <gtest/gtest.h>

namespace {

// A waker runs under the event's waker lock: touching the same event from it
// would wait for that lock forever; debug builds stop there at once.
TEST(EventDeathTest, AWakerThatTouchesItsOwnEventIsCaught) {
#ifdef NDEBUG
  GTEST_SKIP() << "without the asserts these calls would deadlock";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    void (*touch)(kit::Event&);
  };
  const Case cases[] = {
      {"sets it", [](kit::Event& e) { e.Set(); }},
      {"adds a waker", [](kit::Event& e) { e.AddWaker([] {}); }},
      {"removes a waker", [](kit::Event& e) { e.RemoveWaker(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEBUG_DEATH(
        {
          kit::Event event;
          event.AddWaker([&event, touch = c.touch] { touch(event); });
          event.Set();
        },
        "own event");
  }
}

// Another event may be set from a waker: a nested wait set off by the first.
TEST(Event, AWakerMaySetAnotherEvent) {
  kit::Event first;
  kit::Event second;
  first.AddWaker([&] { second.Set(); });
  first.Set();
  EXPECT_TRUE(second.IsSet());
}

}  // namespace
