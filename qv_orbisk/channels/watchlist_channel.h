// One watchlist of the user: a named, ordered list of instrument codes with a
// note per code, kept on the server as a folder record. The channel does not
// feed itself: its container copies every record the server sends into it.
// Edits are written to the server as updates of the record and come back
// through the container's subscription.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "qv_orbisk/channels/channel_object.h"

namespace qv::channels {

// "*9WL" and the full server id, at least two digits ("*9WL05", "*9WL1234").
std::string make_watchlist_code(std::int64_t id);

// The user's warning: a box without owner window, captioned "Warning", with
// a warning icon. The window layer installs the real box; without one the
// text is logged. Returns the function it replaces. User-interface thread.
using WarningBoxFunction = std::function<void(const std::string& text, const std::string& caption)>;
WarningBoxFunction set_warning_box(WarningBoxFunction box);
void show_warning_box(const std::string& text);

// A name the user gives a watchlist: not blank (only white space counts as
// empty) and without "<" or ">".
inline constexpr const char* kBadWatchlistNameText =
    "The watchlist name cannot be blank or contain \"<\" or \">\".";
bool is_blank_name(const std::string& name);
bool is_storable_watchlist_name(const std::string& name);

// What the watchlists ask of the alert manager: alerts owned by a watchlist
// follow its entries. The alert manager installs itself; until then the
// calls do nothing.
class WatchlistAlerts {
 public:
  virtual ~WatchlistAlerts() = default;
  // Rebuilds the watchlist's alerts against its current entries.
  virtual void CreateAlerts(std::int64_t watchlist_id) = 0;
  virtual void DeleteAlertsOf(std::int64_t watchlist_id) = 0;
};
WatchlistAlerts* set_watchlist_alerts(WatchlistAlerts* alerts);
WatchlistAlerts* watchlist_alerts();

class WatchlistChannel : public SubscribableChannel {
 public:
  using Notes = std::map<std::string, std::string>;

  WatchlistChannel(std::int64_t position, std::string currency, std::string code,
                   std::string caption, std::int64_t watchlist_id, std::int64_t owner_id);

  int get_kind() const override { return kWatchlistKind; }

  std::int64_t get_id() const noexcept { return watchlist_id_; }
  std::int64_t get_owner_id() const noexcept { return owner_id_; }
  const std::string& get_currency() const noexcept { return currency_; }
  std::int64_t get_position() const noexcept { return position_; }
  const std::string& get_email_format() const noexcept { return email_format_; }
  const Notes& notes() const noexcept { return notes_; }

  // The code's note; a code without one gets an empty note recorded.
  std::string get_counter_note(const std::string& code);
  // The index of the first entry equal to the code; the length when absent.
  int find_counter(const std::string& code) const;

  // Writers: each sends one update of the record (no reply is awaited).
  void rename_watchlist(const std::string& name);
  void save_email_format(const std::string& format);
  void save_position(std::int64_t position);
  // Writes the list with the notes and tells the listeners of it; the
  // entries themselves follow when the server's copy comes back.
  void save_counters(const CodeList& list);
  // True while the watchlist holds fewer codes than the user's entry limit;
  // otherwise the limit warning and false.
  bool has_room() const;
  void add_counter(const std::string& code, const std::string& note);
  // Nothing for a position past the end, a code already listed or one that
  // the stored list form cannot hold ("<", ">" or empty); at the entry limit
  // a warning and nothing else.
  void insert_counter(int position, const std::string& code, const std::string& note);
  void remove_counter(const std::string& code);
  void remove_counter_at(int index);
  // Writes the list with the code at `from` moved to `to`.
  void move_counter(int from, int to);
  void set_counter_note(const std::string& code, const std::string& note);
  void clear_counters();

  // What the container copies from the server's record (nothing is written).
  void set_notes(Notes notes) { notes_ = std::move(notes); }
  void set_currency(std::string currency) { currency_ = std::move(currency); }
  void set_position(std::int64_t position) noexcept { position_ = position; }
  void set_email_format(std::string format) { email_format_ = std::move(format); }
  void set_owner_id(std::int64_t owner_id) noexcept { owner_id_ = owner_id; }

 private:
  void create_alerts() const;
  void delete_alerts() const;

  std::int64_t owner_id_;
  std::int64_t watchlist_id_;
  std::string currency_;
  std::int64_t position_;
  std::string email_format_;
  Notes notes_;
};

// Adds a code the user chose for the watchlist: at the end when the user
// option InsertAsLastEntry is on, else at the top; a code it already holds
// stays where it is. A watchlist at the entry limit refuses every code, even
// one it holds, with the limit warning. True when the limit allowed it.
bool add_codes_to_watchlist(WatchlistChannel& watchlist, const std::string& code,
                            const std::string& note);

}  // namespace qv::channels
