// A partner scan's result list: the instruments a partner study picked, each
// with the values of the scan's result columns.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/channels/channel_object.h"

namespace qv::channels {

class PeloriaChannel : public SubscribableChannel {
 public:
  using EntryMap = std::map<std::string, std::vector<std::string>>;

  // The column titles come from the description's "<name>{title}" tokens,
  // less the first two (the code and the signal columns).
  PeloriaChannel(std::string code, std::string caption, const CodeList& entries,
                 std::string description, std::string extra_text, std::string info_text);

  int get_kind() const override { return kPartnerKind; }

  // Each entry reads "<code>;<signal>;<value>;<value>...": the codes become
  // the contents (listeners hear only of a changed list), the signal of the
  // last entry that has one becomes the description, the values the code's
  // row of the entry map. The same list again changes nothing.
  void set_entries(const CodeList& entries);

  std::string get_info_text() const { return info_text_; }
  std::vector<std::string> get_fields() const { return fields_; }
  EntryMap get_entry_map() const { return entry_map_; }

 private:
  std::string info_text_;
  std::vector<std::string> fields_;
  EntryMap entry_map_;
  CodeList raw_entries_;
};

// The column titles of a scan description: the brace text of every
// "<name>{title}" token in order ("" for a token without braces), less the
// first two.
std::vector<std::string> parse_scan_fields(const std::string& description);

// The first partner scan child whose caption equals `caption` ignoring case,
// given the entries and the extra text (the result time) of the server's
// record anew; else a new one appended, with `created` set.
std::shared_ptr<PeloriaChannel> find_or_add_scan_channel(
    ChannelObject& children, const std::string& code, const std::string& caption,
    const CodeList& entries, const std::string& description, const std::string& info_text,
    const std::string& extra_text, bool& created);

}  // namespace qv::channels
