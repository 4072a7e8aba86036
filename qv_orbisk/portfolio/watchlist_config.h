// What the create-portfolio and organise-watchlists dialogs decide, without
// a window. Creating: the currencies offered, and whether OK may close the
// dialog (a name that is not blank, the user's watchlist limit). Organising:
// the rows of every watchlist under "WATCHLISTS.ALL" as a working copy that
// the user renames, reorders, adds to and deletes from; nothing reaches the
// server until Apply, which renames, positions, re-configures, creates and
// deletes through the watchlist channels and their container.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <vector>

namespace qv::channels {
class WatchlistContainerChannel;
}

class CCurrencyManager;

namespace qv2 {

inline constexpr const char* kEmptyPortfolioNameText = "Portfolio name cannot be empty.";
inline constexpr const char* kWatchlistLimitText = "Reach maximum number of available watchlist.";

// The codes of the selectable currencies, the default first.
std::vector<std::string> NewPortfolioCurrencies(const CCurrencyManager& currencies);
// The watchlists now under "WATCHLISTS.ALL"; 0 without that container.
int CountWatchlists();
// The captions of the watchlists now under "WATCHLISTS.ALL".
std::vector<std::string> WatchlistNames();
// Why the create dialog's OK is refused, empty when it closes: a name of
// blanks is empty (tested first), a name one of `taken` already has
// (ignoring case and the blanks around it), then the limit.
std::string CheckNewPortfolio(const std::string& name, int watchlists, int max_watchlists,
                              const std::vector<std::string>& taken = {});
// The suffix letter a new watchlist stores for the chosen code; "S" for a
// code the currency table lacks.
std::string NewPortfolioCurrency(const std::string& code);

// One row of the organiser.
struct PortfolioRecord {
  std::string name;
  std::string email;     // as stored: "no", "html", "plain" (or what the server holds)
  std::string currency;  // a stored code, or the suffix letter of a new row
  std::string code;      // the channel's code; empty for a row made here
  friend bool operator==(const PortfolioRecord&, const PortfolioRecord&) = default;
};

class WatchlistOrganizer {
 public:
  static constexpr std::array<const char*, 3> kEmailChoices = {"no", "html", "plain"};
  // The "Email Portfolio" cell's text: the stored setting when it is one of
  // the choices, else "no".
  static std::string EmailCaption(const std::string& stored);

  // Every watchlist of the container, in its order; forgets earlier rows.
  void Load(const qv::channels::WatchlistContainerChannel& container);
  const std::vector<PortfolioRecord>& Records() const { return records_; }

  // A row at the top for a watchlist to be created: email "no", no code.
  void AddNew(const std::string& name, const std::string& currency_suffix);
  // The rows at those indices go (their watchlists are deleted by Apply).
  void Remove(std::vector<int> rows);
  // The focused row one step (`relative`) or all the way up (direction -1)
  // or down (1). The row that is focused afterwards; -1 when nothing moved.
  int Move(int focused, bool relative, int direction);
  // A name typed into a row; a blank one keeps the old name (false).
  bool Rename(int row, const std::string& text);
  // The email setting chosen for a row; false for none of the choices.
  bool SetEmail(int row, const std::string& text);

  // The plan of OK, in row order with positions from 1: an existing row
  // renames its watchlist when its name differs, always saves its position
  // and saves the email setting when it differs; a new row is created; then
  // the watchlists whose rows were removed are deleted and the container
  // sorted.
  void Apply(qv::channels::WatchlistContainerChannel& container) const;

 private:
  bool Valid(int row) const { return row >= 0 && row < static_cast<int>(records_.size()); }

  std::vector<PortfolioRecord> records_;
  // The codes shown at opening; Apply deletes those no row holds any more.
  std::deque<std::string> opened_codes_;
};

}  // namespace qv2
