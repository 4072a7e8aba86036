// The user's watchlists as the menus, lists and dialogs of the program look
// them up: by caption or id among the children of "WATCHLISTS.ALL", and the
// move of a code from one watchlist to another. Without that container every
// look-up answers as when no watchlist matches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/channels/watchlist_channel.h"

namespace qv::channels {

// The user's Yes/No question: a box without owner window, with a question
// icon; true for Yes. The window layer installs the real box; without one the
// text is logged and the answer is No, so nothing changes unasked. Returns
// the function it replaces. User-interface thread.
using QuestionBoxFunction =
    std::function<bool(const std::string& text, const std::string& caption)>;
QuestionBoxFunction set_question_box(QuestionBoxFunction box);
bool ask_question_box(const std::string& text, const std::string& caption);

// Adds the code, with its note in `source`, to `destination` within the entry
// limit (add_codes_to_watchlist). When the destination already holds the code
// the user is asked first whether to merge, unless `silent`; No adds nothing.
// True when added.
bool move_counter_to_watchlist(const std::string& code, WatchlistChannel& source,
                               WatchlistChannel& destination, bool silent);
// The same, then the code leaves `source` when it was added; the same result.
bool move_counter_between_watchlists(const std::string& code, WatchlistChannel& source,
                                     WatchlistChannel& destination, bool silent);

// The id of the first watchlist with exactly this caption; 0 when none.
std::int64_t find_watchlist_id(const std::string& caption);
// The caption of the first watchlist with this id; empty when none.
std::string get_watchlist_name(std::int64_t id);
// The captions of all watchlists, in order.
std::vector<std::string> list_watchlist_names();
// True when the watchlist of this id holds no code, or no watchlist has it.
bool is_watchlist_empty(std::int64_t id);

}  // namespace qv::channels
