#pragma once
// The user's own domains on the stand-in: alerts (11), the history of
// triggered alerts (12, keyed on the alert's id and the trigger's time
// together), folders (30), transactions (33) and transaction groups (34),
// with the key and field lists of the domain dictionary. Alerts, history,
// folders and transactions are guarded by their UserID; transaction groups,
// which carry no owner, by the owner of the folder their FolderID names.

#include <string>

namespace peers {

class DataServer;

inline constexpr int kAlertDomain = 11;
inline constexpr int kAlertHistoryDomain = 12;
inline constexpr int kFolderDomain = 30;
inline constexpr int kTransactionDomain = 33;
inline constexpr int kTransactionGroupDomain = 34;

// Defines the five domains (empty) and their owner guards.
void add_account_domains(DataServer& server);

// The demo user's alerts, far from the generated prices so that none
// fires: a price alert on "SI0010.SI" repeated for ever with an e-mail, a
// news alert on any counter (daily), one on a code the market does not list
// ("XYZ99.SI"), one set inactive (status 2) and one that never repeats.
void add_demo_alerts(DataServer& server, long long user);
// History entries of the demo alerts, as if they had fired this morning: the
// news alert (2) twice with the news form of detail, the breakout alert (1)
// once; all unread.
void add_demo_alert_history(DataServer& server, long long user);
// A forever alert on `code` whose price is always met (id 6, "Any move"):
// it fires on the instrument's next quote and pops up.
void add_demo_firing_alert(DataServer& server, long long user, const std::string& code);

// The demo user's two watchlists ("Core" 901 and "Trading" 902, empty) and
// their transaction groups: "Dividends" and "Income" of Core, "Swing" of
// Trading.
void add_demo_transaction_groups(DataServer& server, long long user);

}  // namespace peers
