#include "qv_orbisk/shell/ui/startup_template_sync.h"

#include <chrono>
#include <exception>
#include <thread>

#include "kit/event.h"
#include "kit/ui_dispatcher.h"
#include "qv_orbisk/formula/stores/template_script_storage.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/version_sync.h"
#include "qv_orbisk/shell/ui/layout_files.h"

std::string template_sync_user(const LoginProfile& profile) {
  const std::string alternate = profile.GetAlternateUser();
  return alternate.empty() ? profile.user_id : alternate;
}

StartupTemplateSync::StartupTemplateSync(CVersionSynchronizer& sync, Progress progress)
    : sync_(sync), progress_(std::move(progress)) {}

void StartupTemplateSync::SetUser(const std::string& service_url, const std::string& user) {
  sync_.SetServiceUrl(service_url);
  sync_.SetUser(user);
}

void StartupTemplateSync::SyncBrokerSettings() {
  if (!OptionManagerImpl::instance().IsEnableTemplateSync()) return;
  SyncNow(kBrokerSettingTemplateKind);
}

void StartupTemplateSync::SyncTemplates() {
  if (!OptionManagerImpl::instance().IsEnableTemplateSync()) return;
  const char* const now[] = {kStockChartTemplateKind, kStockChartStudyTemplateKind,
                             TemplateScriptItemStorage::kTemplateKind};
  int step = 0;
  for (const char* kind : now) {
    if (progress_) progress_("Synchronize templates..." + std::to_string(++step));
    SyncNow(kind);
  }
  // The layouts are not needed before the main frame restores its own file:
  // start-up does not wait for them.
  if (progress_) progress_("Synchronize templates..." + std::to_string(++step));
  sync_.Enqueue(kLayoutTemplateKind, true);
}

void StartupTemplateSync::SyncNow(const std::string& kind) {
  if (gave_up_ || sync_.ServiceUnanswered()) {
    // Said in the log already; the worker tries while start-up goes on.
    sync_.Enqueue(kind, true);
    return;
  }
  const auto dispatcher = kit::UiDispatcher::Main();
  if (!dispatcher || !dispatcher->IsOwnerThread()) {
    sync_.Enqueue(kind, false);
    return;
  }
  // The exchanges run beside this thread, which keeps dispatching its events
  // until they are done; the helper is joined before this returns.
  kit::Event done;
  std::exception_ptr failure;
  std::thread helper([&] {
    try {
      sync_.Enqueue(kind, false);
    } catch (...) {
      failure = std::current_exception();
    }
    done.Set();
  });
  // Joined however this ends (an event handler may throw out of the wait).
  struct Joiner {
    std::thread& thread;
    ~Joiner() {
      if (thread.joinable()) thread.join();
    }
  } joiner{helper};
  if (started_ == std::chrono::steady_clock::time_point{})
    started_ = std::chrono::steady_clock::now();
  const auto deadline = started_ + deadline_;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (dispatcher->WaitFor(done, left)) break;
  }
  if (!done.IsSet()) {
    // Past the deadline: the exchanges give up (within a second) and the
    // kinds left go to the worker.
    gave_up_ = true;
    sync_.CancelExchanges(true);
    while (!dispatcher->WaitFor(done, std::chrono::hours(1))) {
    }
    sync_.CancelExchanges(false);
    if (progress_) progress_(kGaveUpText);
    sync_.Enqueue(kind, true);
  }
  helper.join();
  if (failure) std::rethrow_exception(failure);
}

void StartupTemplateSync::TellOnStatusLine(std::function<std::string()> text,
                                           std::function<void(const std::string&)> show) {
  CVersionSynchronizer& sync = sync_;
  // Only a text of this service's silence gives way: a newer message on the
  // line (a lost connection, say) stays.
  const auto tell = [&sync, text, show](bool answered) {
    const std::string now = text();
    const bool told_silent = now == kGaveUpText || now == kNoAnswerText;
    if (answered && told_silent && !sync.ServiceUnanswered()) show(kAnswersAgainText);
    if (!answered && !told_silent && sync.ServiceUnanswered()) show(kNoAnswerText);
  };
  const auto dispatcher = kit::UiDispatcher::Main();
  if (!dispatcher) return;
  sync.SetAnswerListener([dispatcher, tell](bool answered) {
    dispatcher->Post([tell, answered] { tell(answered); });
  });
  if (!gave_up_) return;
  show(kGaveUpText);
  // The service may have answered while the main frame was made.
  dispatcher->Post([tell] { tell(true); });
}
