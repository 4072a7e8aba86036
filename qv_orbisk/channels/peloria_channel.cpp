/*
 * Turns the semicolon-separated records of a partner scan into a channel's code list plus a row of
 * values per code. A repeated scan is matched by caption and refreshes the channel already there,
 * so its listeners stay attached.
 */
#include "qv_orbisk/channels/peloria_channel.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/regex.hpp>
#include <utility>

namespace qv::channels {

std::vector<std::string> parse_scan_fields(const std::string& description) {
  // Group 3 is the text inside the braces: "<a>{A}<b>{B}<c>{C}<d>" yields "A", "B", "C" and "", of
  // which "C" and "" are returned.
  static const boost::regex token("<([^>]+)>(\\{([^}]+)\\})?");
  std::vector<std::string> fields;
  for (boost::sregex_iterator it(description.begin(), description.end(), token), end; it != end;
       ++it)
    fields.push_back((*it)[3].matched ? (*it)[3].str() : std::string());
  fields.erase(fields.begin(), fields.begin() + std::min<std::size_t>(2, fields.size()));
  return fields;
}

PeloriaChannel::PeloriaChannel(std::string code, std::string caption, const CodeList& entries,
                               std::string description, std::string extra_text,
                               std::string info_text)
    : SubscribableChannel(std::move(code), std::move(caption), std::move(description),
                          std::move(extra_text)),
      info_text_(std::move(info_text)),
      fields_(parse_scan_fields(this->description())) {
  // Runs after fields_ is parsed, because a signal in the entries replaces the description the
  // titles come from.
  set_entries(entries);
}

void PeloriaChannel::set_entries(const CodeList& entries) {
  if (entries == raw_entries_) return;
  raw_entries_ = entries;
  CodeList codes;
  for (const std::string& entry : entries) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
      const std::size_t semicolon = entry.find(';', from);
      // For the last piece the length is larger than what remains, and substr stops at the end.
      // "X;Buy;1.5;20" gives code X, signal Buy and the row 1.5, 20.
      pieces.push_back(entry.substr(from, semicolon - from));
      if (semicolon == std::string::npos) break;
      from = semicolon + 1;
    }
    codes.push_back(pieces[0]);
    if (pieces.size() > 1) set_description(pieces[1]);
    // Codes that leave the list keep their rows: a view may still show them.
    entry_map_[pieces[0]].assign(pieces.begin() + std::min<std::size_t>(2, pieces.size()),
                                 pieces.end());
  }
  // Comes last, so listeners told of the new list find its rows in place.
  set_contents(codes);
}

std::shared_ptr<PeloriaChannel> find_or_add_scan_channel(
    ChannelObject& children, const std::string& code, const std::string& caption,
    const CodeList& entries, const std::string& description, const std::string& info_text,
    const std::string& extra_text, bool& created) {
  for (const ChannelPtr& child : children) {
    auto scan = std::dynamic_pointer_cast<PeloriaChannel>(child);
    // A match keeps its code, description argument and info text as they were, and leaves
    // `created` untouched, so the caller must set it beforehand.
    if (scan && boost::algorithm::iequals(scan->caption(), caption)) {
      // The result time first: the listeners of the new list read it.
      scan->set_extra_text(extra_text);
      scan->set_entries(entries);
      return scan;
    }
  }
  auto scan =
      std::make_shared<PeloriaChannel>(code, caption, entries, description, extra_text, info_text);
  children.push_back(scan);
  created = true;
  return scan;
}

}  // namespace qv::channels
