/*
 * Gives a script another instrument's provider, aligned to the current bars, whichever thread the
 * script runs on. On the user-interface thread, or with no dispatcher at all, the provider is
 * built directly; otherwise a posted job builds it while the caller blocks on a future. The
 * pointer a worker gets back sends its last release to that same thread.
 */
#include "qv_orbisk/chart/data/formula_data_access.h"

#include <exception>
#include <future>
#include <mutex>

#include "kit/ui_dispatcher.h"
#include "qv_orbisk/chart/data/data_source.h"
#include "qv_orbisk/chart/data/fundamental_data_service.h"
#include "qv_orbisk/chart/data/sync_data_provider.h"
#include "qv_orbisk/formula/formula_error.h"

namespace {

// The other instrument's provider on the current one's bars; user-interface
// thread only, as the data source is.
std::shared_ptr<DataProvider> synchronised(const std::shared_ptr<DataProvider>& current,
                                           const std::string& code) {
  const std::shared_ptr<DataSource> source = current->GetDataSource();
  if (!source) return nullptr;
  // The current provider's own cycle is passed on, so both instruments are asked for the same kind
  // of bars; refresh is false, so a repeated script run does not force a new download.
  std::shared_ptr<DataProvider> secondary =
      source->GetDataProvider(code, current->GetDataCycle(), -1, false);
  if (!secondary) return nullptr;
  return make_sync_data_provider(std::move(secondary), current);
}

}  // namespace

std::shared_ptr<DataProvider> ChartFormulaDataAccess::ProviderOf(
    const std::shared_ptr<DataProvider>& current, const std::string& code) {
  const std::shared_ptr<kit::UiDispatcher> ui = kit::UiDispatcher::Main();
  if (!ui || ui->IsOwnerThread()) return synchronised(current, code);

  // Shared with the posted job: after a timeout this function has already left, yet the job still
  // runs and needs somewhere to put its result.
  auto promise = std::make_shared<std::promise<std::shared_ptr<DataProvider>>>();
  std::future<std::shared_ptr<DataProvider>> answer = promise->get_future();
  ui->Post([promise, current, code] {
    try {
      promise->set_value(synchronised(current, code));
    } catch (...) {
      // Carries the exception over to the waiting thread, where answer.get() throws it again.
      promise->set_exception(std::current_exception());
    }
  });
  if (answer.wait_for(kProviderWait) != std::future_status::ready) {
    throw FormulaError("the data of " + code + " did not arrive in time");
  }
  std::shared_ptr<DataProvider> provider = answer.get();
  if (!provider) return nullptr;
  // The provider gives its instrument back to the data source when it dies:
  // that, too, happens on the user-interface thread.
  auto held = std::make_shared<std::shared_ptr<DataProvider>>(std::move(provider));
  DataProvider* raw = held->get();
  std::weak_ptr<kit::UiDispatcher> weakUi = ui;
  // The returned pointer has a count of its own, and its deleter ignores the raw pointer and
  // resets held instead. Posting a copy of held keeps the provider alive until the job has run.
  return std::shared_ptr<DataProvider>(raw, [held, weakUi](DataProvider*) {
    const std::shared_ptr<kit::UiDispatcher> owner = weakUi.lock();
    if (!owner || owner->IsOwnerThread()) {
      held->reset();
    } else {
      owner->Post([held] { held->reset(); });
    }
  });
}

void ChartFormulaDataAccess::LoadFundamentals(const std::vector<double>& dailyTimes,
                                              const std::shared_ptr<DataProvider>& provider) {
  FundamentalDataService::instance().LoadFor(dailyTimes, provider);
}

void install_formula_data_access() {
  static std::once_flag once;
  std::call_once(once, [] { set_other_data_access(std::make_shared<ChartFormulaDataAccess>()); });
}
