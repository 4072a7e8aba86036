#pragma once
// The changes of the user's own rows that wait for the server (made while the
// connection was down, or lost with a connection that broke) in the forms
// they outlive the program in and are checked by: the text of the file the
// query pump keeps them in, and the read-back of an insert that tells whether
// an insert whose answer was lost reached the server.
//
// The file is one JSON document: {"kept_changes": 1, "writes": [...]}, each
// write its statement's kind ("insert", "update", "delete"), market and
// domain, its new values as [field, expression XML] pairs and its condition
// as expression XML, the change's name for the user, and how far it got.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib_qv_protocol/query/query.h"

namespace data_module {

struct KeptWrite {
  qv::Query query{qv::ALL_MARKETS};
  std::string change;  // its name for the user: "The new watchlist \"Tech\""
  // It went to the server at least once: the server may have applied it
  // even when its answer never came.
  bool sent = false;
  // An insert: the rows like it (rows_like_insert) the server held before
  // it was first sent, when that answer came.
  std::optional<std::size_t> rows_before;
};

// The file's text. A write whose statement this form cannot hold (no insert,
// update or delete, or clauses other than a condition) is left out.
std::string kept_writes_text(const std::vector<KeptWrite>& writes);

// The writes of a file's text. One that does not read is left out with the
// reason in `problems`; a text that is not such a document gives no write and
// one problem.
std::vector<KeptWrite> read_kept_writes(std::string_view text, std::vector<std::string>& problems);

// Empty when the bytes are a whole document of this kind, else what is wrong
// (the check the kept-file reader takes).
std::string kept_writes_problem(std::string_view bytes);

// The select of the rows that hold every value an insert gives (a key left to
// the server, the text "NULL", aside): more of them after the insert than
// before it means it was applied. Nothing for any other statement.
std::optional<qv::Query> rows_like_insert(const qv::Query& insert);

}  // namespace data_module
