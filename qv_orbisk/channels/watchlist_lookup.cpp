/*
 * Answers look-ups by walking the children of the user's watchlist container afresh on each call,
 * and moves codes between watchlists. The look-ups share one walk that stops at the first match,
 * so among equal captions the order of the children decides. A move asks if the destination
 * already holds the code, then adds it with its note, and only then takes it from the source. The
 * question goes through a replaceable function kept for the whole process.
 */
#include "qv_orbisk/channels/watchlist_lookup.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <utility>

#include "qv_orbisk/channels/monitor_channel.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/datacache/data_mediator.h"

namespace qv::channels {
namespace {

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.channels");
  return instance;
}

// Returned by reference so that set_question_box() can swap the function in place. An empty
// function means that no box is installed.
QuestionBoxFunction& installed_question_box() {
  static QuestionBoxFunction box;
  return box;
}

// Calls `visit` with each watchlist of the user's container in order until it
// returns true; the watchlist it stopped at, or null.
template <class Visit>
const WatchlistChannel* find_watchlist_if(Visit visit) {
  // The result is a plain pointer to a child that the container owns; the callers here read it at
  // once and don't keep it.
  const auto container = ChannelRepository::instance().find_watchlist_container(
      kWatchlistContainerCode);
  if (!container) return nullptr;
  for (const ChannelPtr& child : *container) {
    const auto* watchlist = dynamic_cast<const WatchlistChannel*>(child.get());
    if (watchlist && visit(*watchlist)) return watchlist;
  }
  return nullptr;
}

const WatchlistChannel* watchlist_of_id(std::int64_t id) {
  return find_watchlist_if([id](const WatchlistChannel& w) { return w.get_id() == id; });
}

}  // namespace

std::shared_ptr<WatchlistContainerChannel> ChannelRepository::find_watchlist_container(
    const std::string& code) const {
  // The cast gives null both for an unknown code and for a channel of another class, so callers
  // have one case to handle.
  return std::dynamic_pointer_cast<WatchlistContainerChannel>(find_channel(code));
}

QuestionBoxFunction set_question_box(QuestionBoxFunction box) {
  return std::exchange(installed_question_box(), std::move(box));
}

bool ask_question_box(const std::string& text, const std::string& caption) {
  if (installed_question_box()) return installed_question_box()(text, caption);
  LOG4CPLUS_WARN(logger(), caption << ": " << text << " (no one to ask: No)");
  return false;
}

bool move_counter_to_watchlist(const std::string& code, WatchlistChannel& source,
                               WatchlistChannel& destination, bool silent) {
  // An index below the entry count means held: with two entries, 0 and 1 lead to the question, and
  // a miss has to answer 2 or more.
  const int length = static_cast<int>(destination.contents().size());
  if (destination.find_counter(code) < length && !silent) {
    const std::string name =
        channel_mediator().instrument_engine().get_instrument(code).short_name;
    const std::string question = "The destination folder already have " + name + "(" + code +
                                 "). Continue to merge trading data?";
    if (!ask_question_box(question, "Warning")) return false;
  }
  // The note is read while the source still holds the code, so the removal has to come after this
  // call.
  return add_codes_to_watchlist(destination, code, source.get_counter_note(code));
}

bool move_counter_between_watchlists(const std::string& code, WatchlistChannel& source,
                                     WatchlistChannel& destination, bool silent) {
  // After a No or a refusal at the entry limit the result is false and the source keeps its code,
  // so it can't vanish from both.
  const bool moved = move_counter_to_watchlist(code, source, destination, silent);
  // A move within one watchlist keeps the code where it is.
  if (moved && &source != &destination) source.remove_counter(code);
  return moved;
}

std::int64_t find_watchlist_id(const std::string& caption) {
  const WatchlistChannel* hit =
      find_watchlist_if([&](const WatchlistChannel& w) { return w.caption() == caption; });
  return hit ? hit->get_id() : 0;
}

std::string get_watchlist_name(std::int64_t id) {
  const WatchlistChannel* hit = watchlist_of_id(id);
  return hit ? hit->caption() : std::string();
}

std::vector<std::string> list_watchlist_names() {
  std::vector<std::string> names;
  // The visitor returns false each time, so the walk covers all watchlists and its null result is
  // of no interest.
  find_watchlist_if([&](const WatchlistChannel& w) {
    names.push_back(w.caption());
    return false;
  });
  return names;
}

bool is_watchlist_empty(std::int64_t id) {
  const WatchlistChannel* hit = watchlist_of_id(id);
  return hit == nullptr || hit->contents().empty();
}

}  // namespace qv::channels
