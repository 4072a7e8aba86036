#pragma once
// The user's own domains on the stand-in: alerts (11), the history of
// triggered alerts (12, keyed on the alert's id and the trigger's time
// together), folders (30), transactions (33) and transaction groups (34),
// with the key and field lists of the domain dictionary. Alerts, history,
// folders and transactions are guarded by their UserID; transaction groups,
// which carry no owner, by the owner of the folder their FolderID names.

namespace peers {

class DataServer;

inline constexpr int kAlertDomain = 11;
inline constexpr int kAlertHistoryDomain = 12;
inline constexpr int kFolderDomain = 30;
inline constexpr int kTransactionDomain = 33;
inline constexpr int kTransactionGroupDomain = 34;

// Defines the five domains (empty) and their owner guards.
void add_account_domains(DataServer& server);

}  // namespace peers
