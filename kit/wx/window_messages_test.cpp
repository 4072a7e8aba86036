/*
 * Checks a window's numbered messages and timers against a real frame. Posted messages and timer
 * expiries reach their handlers only while the event loop runs, which the tests bring about with
 * RunUntil and Flush; SendMessage calls the handler at once. Each map is local to its test, so it
 * is gone before TearDown destroys the frame it is bound to.
 */
#include "kit/wx/window_messages.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <chrono>
#include <thread>
#include <vector>

#include "testing/gui/gui_harness.h"

namespace {

using namespace std::chrono_literals;
using qv::testing::gui::RunUntil;

class WindowMessagesTest : public ::testing::Test {
 protected:
  void TearDown() override { frame_->Destroy(); }
  wxFrame* frame_ = new wxFrame(nullptr, wxID_ANY, "messages");
};

TEST_F(WindowMessagesTest, WorkerMessagesAreHandledOnTheUiThreadInOrder) {
  kit::WindowMessageMap map(*frame_);
  const auto uiThread = std::this_thread::get_id();
  std::vector<std::pair<std::uintptr_t, std::intptr_t>> seen;
  bool allOnUi = true;
  map.On(1760, [&](std::uintptr_t w, std::intptr_t l) {
    allOnUi = allOnUi && std::this_thread::get_id() == uiThread;
    seen.emplace_back(w, l);
    return 0L;
  });
  const kit::MessageTarget target = map.Target();
  std::thread worker([target] {
    // The second parameter mirrors the first, so a mixed-up pair would show. The cast comes before
    // the minus because negating the unsigned index would wrap.
    for (std::uintptr_t i = 0; i < 200; ++i) target.PostMessage(1760, i, -static_cast<long>(i));
  });
  // The UI thread blocks here, so all 200 messages are queued before the first is handled.
  worker.join();
  ASSERT_TRUE(RunUntil([&] { return seen.size() == 200; }));
  EXPECT_TRUE(allOnUi);
  for (std::uintptr_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, i);
    EXPECT_EQ(seen[i].second, -static_cast<long>(i));
  }
}

TEST_F(WindowMessagesTest, MessagesFindTheirOwnHandlerOrTheFallback) {
  kit::WindowMessageMap map(*frame_);
  std::vector<unsigned> handled, unhandled;
  map.On(4850, [&](std::uintptr_t, std::intptr_t) {
    handled.push_back(4850);
    return 7L;
  });
  map.OnUnhandled([&](const kit::WindowMessage& m) { unhandled.push_back(m.id); });
  EXPECT_EQ(map.SendMessage(4850), 7);
  // A sent message without a handler returns 0 and does not go to the fallback, so the wait below
  // counts one unhandled id, 4851, beside two runs of 4850.
  EXPECT_EQ(map.SendMessage(99), 0);
  map.PostMessage(4851);
  map.PostMessage(4850);
  ASSERT_TRUE(RunUntil([&] { return handled.size() == 2 && unhandled.size() == 1; }));
  map.On(4850, {});
  map.PostMessage(4850);
  ASSERT_TRUE(RunUntil([&] { return unhandled.size() == 2; }));
  EXPECT_EQ(handled.size(), 2u);
  EXPECT_EQ(unhandled, (std::vector<unsigned>{4851, 4850}));
}

TEST_F(WindowMessagesTest, PostingAfterTheMapIsGoneIsRefused) {
  kit::MessageTarget target;
  EXPECT_FALSE(target.PostMessage(1));
  int handled = 0;
  {
    kit::WindowMessageMap map(*frame_);
    map.On(1, [&](std::uintptr_t, std::intptr_t) { return long(++handled); });
    target = map.Target();
    // True means queued, not handled.
    EXPECT_TRUE(target.PostMessage(1));
  }
  // The message queued before the map went is dropped with it.
  EXPECT_FALSE(target.PostMessage(1));
  qv::testing::gui::Flush();
  EXPECT_EQ(handled, 0);
}

TEST_F(WindowMessagesTest, TimerFiresAtItsPeriodUntilKilled) {
  kit::WindowMessageMap map(*frame_);
  std::vector<std::chrono::steady_clock::time_point> ticks;
  std::vector<unsigned> ids;
  map.OnTimer([&](unsigned id) {
    ids.push_back(id);
    ticks.push_back(std::chrono::steady_clock::now());
    if (ticks.size() == 4) map.KillTimer(id);
  });
  EXPECT_FALSE(map.SetTimer(100, 0ms));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(map.SetTimer(3823, 100ms));
  EXPECT_TRUE(map.IsTimerRunning(3823));
  ASSERT_TRUE(RunUntil([&] { return !map.IsTimerRunning(3823); }));
  ASSERT_EQ(ticks.size(), 4u);
  EXPECT_EQ(ids, (std::vector<unsigned>(4, 3823)));
  // Four periods have passed, and no tick came before its period.
  EXPECT_GE(ticks.back() - start, 4 * 100ms - 10ms);
  // A late tick shortens the gap to the next one, so single gaps may fall to 50 ms while the four
  // periods together must reach 390 ms.
  for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i] - ticks[i - 1], 50ms);
  EXPECT_FALSE(map.KillTimer(5));
}

}  // namespace
