/*
 * Keeps the transactions received for one instrument in a sorted list and passes the whole list,
 * regrouped, to the provider after each batch it accepts. Subscribe sets the provider and the
 * filter, on_records does the work, and Unsubscribe or destruction ends the delivery.
 */
#include "qv_orbisk/chart/data/chart_transaction_source.h"

#include <algorithm>

#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/wire_fields.h"

ChartTransactionDataSource::ChartTransactionDataSource() : ChartTransactionDataSource(Hooks{}) {}

// Each empty hook is filled separately, so the other methods can call both without testing them.
ChartTransactionDataSource::ChartTransactionDataSource(Hooks hooks) : hooks_(std::move(hooks)) {
  if (!hooks_.subscribe) {
    hooks_.subscribe = [](const data_module::TransactionSubscription& key, TransactionMonitor& m) {
      return CDataMediator::instance().subscribe_transaction(key, m);
    };
  }
  if (!hooks_.unsubscribe) {
    hooks_.unsubscribe = [](TransactionMonitor& m) {
      CDataMediator::instance().unsubscribe_transaction(m);
    };
  }
}

ChartTransactionDataSource::~ChartTransactionDataSource() { Unsubscribe(); }

std::shared_ptr<ChartTransactionDataSource> make_chart_transaction_data_source() {
  return std::make_shared<ChartTransactionDataSource>();
}

void ChartTransactionDataSource::Subscribe(const std::shared_ptr<DataProvider>& provider) {
  // Another kind of provider casts to null, which also lets go of the one kept before.
  provider_ = std::dynamic_pointer_cast<CommonDataProvider>(provider);
  if (!provider_) return;
  const std::string code = provider_->GetText(DataProvider::kCode);
  if (code.empty()) return;
  data_module::TransactionSubscription key;
  key.filter = qv::make_field_expr(data_module::wire::InstCode) == qv::make_code_expr(code);
  // A refused subscription leaves the flag false, so Unsubscribe will not call its hook.
  subscribed_ = hooks_.subscribe(key, *this);
}

void ChartTransactionDataSource::Unsubscribe() {
  if (subscribed_) hooks_.unsubscribe(*this);
  subscribed_ = false;
}

void ChartTransactionDataSource::on_records(const_iterator first, const_iterator last, int kind) {
  if (kind == 1 || kind == 2) return;
  if (kind == 3) transactions_.clear();
  transactions_.insert(transactions_.end(), first, last);
  // Stable, so transactions that compare equal stay in order of arrival.
  std::stable_sort(transactions_.begin(), transactions_.end(), data_module::transaction_earlier);
  if (!provider_) return;
  // SetTransactions replaces the provider's whole set, so the groups are built from the full list,
  // not just the new batch.
  DataProvider::TransactionItems groups;
  for (const data_module::Transaction& t : transactions_) {
    groups[t.activity_type].push_back(std::make_shared<const data_module::Transaction>(t));
  }
  provider_->SetTransactions(std::move(groups));
}
