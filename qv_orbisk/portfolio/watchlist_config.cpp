/*
 * Decides what the create-portfolio dialog may accept and keeps the organiser's editable copy of
 * the watchlists. The free functions hold no state; they read their arguments, the shared channel
 * repository or the currency table. Load fills the organiser's rows and, beside them, the codes
 * seen at opening. Edits change the rows alone, and Apply sets them against those codes to tell
 * which watchlists to keep, create or delete.
 */
#include "qv_orbisk/portfolio/watchlist_config.h"

#include <algorithm>
#include <memory>

#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/portfolio/currency_manager.h"

namespace qv2 {

using qv::channels::WatchlistChannel;
using qv::channels::WatchlistContainerChannel;

std::vector<std::string> NewPortfolioCurrencies(const CCurrencyManager& currencies) {
  std::vector<std::string> codes;
  for (const CurrencyPair& pair : currencies.GetSelectableCurrencies())
    codes.push_back(pair.second);
  return codes;
}

int CountWatchlists() {
  const auto container = qv::channels::ChannelRepository::instance().find_watchlist_container(
      qv::channels::kWatchlistContainerCode);
  return container ? static_cast<int>(container->size()) : 0;
}

std::vector<std::string> WatchlistNames() {
  std::vector<std::string> names;
  const auto container = qv::channels::ChannelRepository::instance().find_watchlist_container(
      qv::channels::kWatchlistContainerCode);
  if (!container) return names;
  for (const auto& child : *container) names.push_back(child->caption());
  return names;
}

std::string CheckNewPortfolio(const std::string& name, int watchlists, int max_watchlists,
                              const std::vector<std::string>& taken) {
  // The order picks the message: a name of blanks is not storable either, so it must be caught
  // here to get the text about an empty name.
  if (qv::channels::is_blank_name(name)) return kEmptyPortfolioNameText;
  if (!qv::channels::is_storable_watchlist_name(name)) return qv::channels::kBadWatchlistNameText;
  const std::string_view wanted = qv2::trim_blanks(name);
  for (const std::string& other : taken) {
    if (qv2::equal_ignoring_case(qv2::trim_blanks(other), wanted))
      return "A portfolio named \"" + std::string(wanted) + "\" already exists.";
  }
  if (watchlists >= max_watchlists) return kWatchlistLimitText;
  return {};
}

std::string NewPortfolioCurrency(const std::string& code) {
  return CCurrencyManager::GetCurrencySuffix(code);
}

std::string WatchlistOrganizer::EmailCaption(const std::string& stored) {
  for (const char* choice : kEmailChoices)
    if (stored == choice) return stored;
  return kEmailChoices[0];
}

void WatchlistOrganizer::Load(const WatchlistContainerChannel& container) {
  records_.clear();
  opened_codes_.clear();
  for (const auto& child : container) {
    const auto watchlist = std::dynamic_pointer_cast<WatchlistChannel>(child);
    if (!watchlist) continue;
    // The email setting is kept as stored, even when it is none of the choices, so that Apply
    // finds no difference and leaves it alone.
    records_.push_back({watchlist->caption(), watchlist->get_email_format(),
                        CCurrencyManager::FindCurrency(watchlist->get_currency()).second,
                        watchlist->code()});
    opened_codes_.push_back(watchlist->code());
  }
}

void WatchlistOrganizer::AddNew(const std::string& name, const std::string& currency_suffix) {
  // The empty code marks the row for creation in Apply. Inserting at the front raises the index of
  // each earlier row by one.
  records_.insert(records_.begin(), {name, kEmailChoices[0], currency_suffix, {}});
}

void WatchlistOrganizer::Remove(std::vector<int> rows) {
  // Each erase shifts the rows behind it, so duplicates go first and the highest index is erased
  // first. For {4, 0, 4}, row 4 goes and then row 0; a second 4 would take the row that slid into
  // its place.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (Valid(*it)) records_.erase(records_.begin() + *it);
}

int WatchlistOrganizer::Move(int focused, bool relative, int direction) {
  const int n = static_cast<int>(records_.size());
  if (!Valid(focused) || (direction != -1 && direction != 1)) return -1;
  // Valid has ruled out an empty list, so n - 1 is at least 0. A single step can still give -1 or
  // n, which the next test refuses.
  const int target = relative ? focused + direction : (direction < 0 ? 0 : n - 1);
  if (target == focused || target < 0 || target > n - 1) return -1;
  const auto from = records_.begin() + focused;
  const auto to = records_.begin() + target;
  // The rows passed over shift by one and keep their order. With rows 12345 and row 2 focused,
  // target 0 gives 31245 and target 4 gives 12453.
  if (target < focused)
    std::rotate(to, from, from + 1);
  else
    std::rotate(from, from + 1, to + 1);
  return target;
}

bool WatchlistOrganizer::Rename(int row, const std::string& text) {
  if (!Valid(row) || !qv::channels::is_storable_watchlist_name(text)) return false;
  records_[static_cast<std::size_t>(row)].name = text;
  return true;
}

bool WatchlistOrganizer::SetEmail(int row, const std::string& text) {
  if (!Valid(row) ||
      std::find(kEmailChoices.begin(), kEmailChoices.end(), text) == kEmailChoices.end())
    return false;
  records_[static_cast<std::size_t>(row)].email = text;
  return true;
}

// The rows and opened codes stay as they were, so a row made here still has no code afterwards.
// Load again before a second Apply, or that row is created twice.
void WatchlistOrganizer::Apply(WatchlistContainerChannel& container) const {
  auto& repository = qv::channels::ChannelRepository::instance();
  // Starts with each code seen at opening. A row that still finds its watchlist strikes its code
  // off, and the codes left over are deleted below.
  std::deque<std::string> deleted = opened_codes_;
  std::int64_t position = 0;
  for (const PortfolioRecord& record : records_) {
    ++position;
    const auto watchlist =
        record.code.empty()
            ? nullptr
            : std::dynamic_pointer_cast<WatchlistChannel>(repository.find_channel(record.code));
    if (!watchlist) {
      container.create_watchlist(record.name, record.currency, record.email, position);
      continue;
    }
    if (watchlist->caption() != record.name) watchlist->rename_watchlist(record.name);
    watchlist->save_position(position);
    if (watchlist->get_email_format() != record.email) watchlist->save_email_format(record.email);
    if (auto it = std::find(deleted.begin(), deleted.end(), record.code); it != deleted.end())
      deleted.erase(it);
  }
  for (const std::string& code : deleted)
    if (auto watchlist = std::dynamic_pointer_cast<WatchlistChannel>(repository.find_channel(code)))
      container.delete_watchlist(watchlist);
  container.sort_watchlists();
}

}  // namespace qv2
