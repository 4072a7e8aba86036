/*
 * Runs tasks on real worker threads while the test thread plays the user-interface thread.
 * Completions wait in a queue dispatcher until a test calls RunJobs() or RunPending(), so the test
 * decides when a delivery may happen. Tasks block on an event, which lets a test destroy, renew or
 * copy a runner while its task is known to be unfinished. The download tests add a local web
 * service and count the requests that reach it.
 */
#include "qv_orbisk/common/background_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "kit/event.h"
#include "kit/ui_dispatcher.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/common/background_task_url_download.h"
#include "testing/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// A task that waits for the test's go before it finishes, and tells when it
// has been freed.
class GatedTask : public CTaskTemplate {
 public:
  GatedTask(kit::Event& go, kit::Event* freed, bool fail = false)
      : go_(go), freed_(freed), fail_(fail) {}
  ~GatedTask() override {
    if (freed_) freed_->Set();
  }
  void Execute() override {
    executedOn = std::this_thread::get_id();
    // The limit keeps a test that never opens the gate from blocking its worker for good; the task
    // then goes on as if released.
    go_.WaitFor(10s);
    if (fail_) throw std::runtime_error("task failed");
  }
  // Written by the worker and read by the test after delivery, so the two do not overlap.
  std::thread::id executedOn;

 private:
  kit::Event& go_;
  // May be null, and then the destructor touches no event. Delivered tasks rely on this: they live
  // in an Owner that is declared before the events and so destroyed after them.
  kit::Event* freed_;
  bool fail_;
};

class Owner : public CAsyncRunner {
 public:
  Owner() = default;
  // Copies copy the runner, not the deliveries received.
  Owner(const Owner& other) : CAsyncRunner(other) {}
  Owner& operator=(const Owner& other) {
    CAsyncRunner::operator=(other);
    return *this;
  }

  // Filled together with doneOn, so the same index in both belongs to one delivery.
  std::vector<std::unique_ptr<CTaskTemplate>> done;
  std::vector<std::thread::id> doneOn;

 protected:
  void OnTaskDone(std::unique_ptr<CTaskTemplate> task) override {
    doneOn.push_back(std::this_thread::get_id());
    done.push_back(std::move(task));
  }
};

class BackgroundTaskTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::UiDispatcher::SetMain(dispatcher_); }
  // Leaves no dispatcher behind for tests that do not use this fixture.
  void TearDown() override { kit::UiDispatcher::SetMain(nullptr); }

  std::shared_ptr<kit::QueueDispatcher> dispatcher_ = std::make_shared<kit::QueueDispatcher>();
};

TEST_F(BackgroundTaskTest, FinishedTaskReachesItsOwnerOnTheOwnersThread) {
  Owner owner;
  kit::Event go;
  go.Set();
  auto task = std::make_unique<GatedTask>(go, nullptr);
  // Ownership moves into Run(), so the address is kept to show that the very same task comes back;
  // it stays valid because owner.done holds the task.
  auto* raw = task.get();
  ASSERT_TRUE(owner.Run(std::move(task)));
  ASSERT_TRUE(dispatcher_->RunJobs(1, 10s));
  ASSERT_EQ(owner.done.size(), 1u);
  EXPECT_EQ(owner.done[0].get(), raw);
  EXPECT_EQ(owner.doneOn[0], std::this_thread::get_id());
  EXPECT_NE(raw->executedOn, std::this_thread::get_id());
}

// All three tasks are held at the gate until one owner is destroyed and another has renewed its
// token, so these completions come too late for both.
TEST_F(BackgroundTaskTest, OwnerGoneOrRenewedReceivesNothingWhileOthersStillDo) {
  kit::Event go;
  kit::Event freedGone;
  kit::Event freedRenewed;
  Owner survivor;
  Owner renewing;
  {
    auto gone = std::make_unique<Owner>();
    gone->Run(std::make_unique<GatedTask>(go, &freedGone));
    renewing.Run(std::make_unique<GatedTask>(go, &freedRenewed));
    survivor.Run(std::make_unique<GatedTask>(go, nullptr));
    renewing.RenewToken();
  }  // the first owner dies before its task is done
  go.Set();
  // Three jobs, although one task is delivered: a worker posts its completion regardless, and the
  // job itself finds out whether the runner still wants it. The same job frees an unwanted task,
  // so the freed events are set without further waiting.
  ASSERT_TRUE(dispatcher_->RunJobs(3, 10s));
  EXPECT_EQ(survivor.done.size(), 1u);
  EXPECT_TRUE(renewing.done.empty());
  // Undelivered tasks are freed, not leaked.
  EXPECT_TRUE(freedGone.IsSet());
  EXPECT_TRUE(freedRenewed.IsSet());
}

TEST_F(BackgroundTaskTest, FailedTaskIsNotDelivered) {
  Owner owner;
  kit::Event go;
  kit::Event freed;
  go.Set();
  owner.Run(std::make_unique<GatedTask>(go, &freed, true));
  // The worker frees the task once it gave up; nothing was posted before that.
  ASSERT_TRUE(freed.WaitFor(10s));
  // Zero jobs shows that a throwing task posts nothing at all, rather than a completion that is
  // dropped later.
  EXPECT_EQ(dispatcher_->RunPending(), 0u);
  EXPECT_TRUE(owner.done.empty());
}

// The workers are owned, not detached: once JoinTasks() returns every task has
// run to its end, so its completion is queued (or, failed, it is freed)
// without any further wait.
TEST_F(BackgroundTaskTest, JoinTasksReturnsOnlyOnceEveryWorkerHasEnded) {
  Owner owner;
  kit::Event go;
  kit::Event freedFailed;
  // Opened before JoinTasks(), which would otherwise sit out the time limit of the tasks.
  go.Set();
  for (int i = 0; i < 3; ++i) owner.Run(std::make_unique<GatedTask>(go, nullptr));
  owner.Run(std::make_unique<GatedTask>(go, &freedFailed, true));
  CAsyncRunner::JoinTasks();
  // Joining ends the workers but delivers nothing: the three completions stay queued until
  // RunPending() runs them on this thread.
  EXPECT_EQ(dispatcher_->QueuedCount(), 3u);
  EXPECT_TRUE(freedFailed.IsSet());
  EXPECT_EQ(dispatcher_->RunPending(), 3u);
  EXPECT_EQ(owner.done.size(), 3u);
}

// The copy is made and then assigned while the task is still blocked, and neither step may pass on
// the pending completion or take it from the original.
TEST_F(BackgroundTaskTest, CopyOfARunnerHasATokenOfItsOwn) {
  Owner original;
  kit::Event go;
  original.Run(std::make_unique<GatedTask>(go, nullptr));
  Owner copy(original);
  copy = original;
  go.Set();
  ASSERT_TRUE(dispatcher_->RunJobs(1, 10s));
  EXPECT_EQ(original.done.size(), 1u);
  EXPECT_TRUE(copy.done.empty());
}

// Run() looks for the dispatcher before it starts a thread, so the task never executes and the
// gate can stay closed.
TEST(BackgroundTaskWithoutDispatcher, RunFailsWhenNoDispatcherIsInstalled) {
  kit::UiDispatcher::SetMain(nullptr);
  Owner owner;
  kit::Event go;
  EXPECT_THROW(owner.Run(std::make_unique<GatedTask>(go, nullptr)), std::runtime_error);
}

class UrlDownloadTest : public BackgroundTaskTest {
 protected:
  void SetUp() override {
    BackgroundTaskTest::SetUp();
    root_ = qv::testing::MakeTempFolder("download");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the service starts.
    std::ofstream(root_ / "list.txt") << "A1;B2;C3";
    peers::WebService::Options options;
    options.fileRoot = root_;
    service_ = std::make_unique<peers::WebService>(options);
  }
  void TearDown() override {
    // The service goes first, since it serves files from the folder removed next.
    service_.reset();
    std::filesystem::remove_all(root_);
    BackgroundTaskTest::TearDown();
  }

  // Runs one download to its delivery and hands the task back.
  std::unique_ptr<CTaskUrlDownload> Download(const std::string& path, bool useCache) {
    // Lives only for this download; the task is released from it before it is destroyed.
    Owner owner;
    auto task = std::make_unique<CTaskUrlDownload>(useCache);
    task->SetUrl(service_->BaseUrl() + path);
    owner.Run(std::move(task));
    EXPECT_TRUE(dispatcher_->RunJobs(1, 20s));
    // Null tells the caller that nothing was delivered.
    if (owner.done.size() != 1) return nullptr;
    return std::unique_ptr<CTaskUrlDownload>(
        dynamic_cast<CTaskUrlDownload*>(owner.done[0].release()));
  }

  std::filesystem::path root_;
  std::unique_ptr<peers::WebService> service_;
};

TEST_F(UrlDownloadTest, DownloadIsDeliveredWithItsText) {
  const auto task = Download("/files/list.txt", false);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->GetResult(), "A1;B2;C3");
  EXPECT_EQ(task->GetStatus(), 1);
  const auto missing = Download("/files/none.txt", false);
  ASSERT_TRUE(missing);
  // An HTTP error does not make the task throw, so it is delivered like a success and the owner
  // has to look at the status.
  EXPECT_EQ(missing->GetStatus(), 404);
  EXPECT_EQ(missing->GetResult(), "");
}

TEST_F(UrlDownloadTest, CacheAnswersRepeatsOfSuccessesOnly) {
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(Download("/files/list.txt?c", true)->GetResult(), "A1;B2;C3");
  EXPECT_EQ(service_->CountRequests("/files/list.txt?c"), 1u);
  // Without the flag the cache is neither read nor written.
  Download("/files/list.txt?c", false);
  // The count goes from 1 to 2 although the text is already cached.
  EXPECT_EQ(service_->CountRequests("/files/list.txt?c"), 2u);
  // A failed download is tried again by the next task.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Download("/status/503", true)->GetStatus(), 503);
  EXPECT_EQ(service_->CountRequests("/status/503"), 2u);
}

}  // namespace
