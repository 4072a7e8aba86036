/*
 * Turns server category records into a tree of child channels, with folders for groups and lists
 * for records. The general container reads a record's name as colon-separated parts; the partner
 * one cuts service, info, group and result out of it. Both look for a child with the same caption
 * before making one, and one created flag gathers whether listeners must be told of children. A
 * sweeping folder also marks visited_ before the records are handled and reads it after them, so
 * those steps must keep their order.
 */
#include "qv_orbisk/channels/backend_container_channel.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/channels/manual_channel.h"
#include "qv_orbisk/channels/peloria_channel.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv::channels {
namespace {

std::string caption_prefix_of(const std::string& caption) {
  const std::size_t blank = caption.find(' ');
  return blank == std::string::npos || blank == 0 ? std::string() : caption.substr(0, blank + 1);
}

// Empty parts are kept, so "A:" gives "A" and an empty text. There is at least one part even for
// an empty name, which makes parts[0] valid.
std::vector<std::string> split_name(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t colon = name.find(':', from);
    // Without a further colon the count becomes very large, and substr stops at the end of the
    // name.
    parts.push_back(name.substr(from, colon - from));
    if (colon == std::string::npos) return parts;
    from = colon + 1;
  }
}

// The market code of the folder's market, or for a folder of no known
// market (the S&P 500 ones) the text after its code's last full stop.
std::string market_text_of(const std::string& folder_code) {
  const int market = static_cast<int>(qv::market_of_instrument(folder_code));
  return market == qv::UNKNOWN_MARKET ? qv::market_suffix_of(folder_code)
                                      : qv::market_code(static_cast<qv::Market>(market));
}

}  // namespace

// --- BackendContainerChannel

BackendContainerChannel::BackendContainerChannel(std::string code, std::string caption,
                                                 std::string code_prefix, bool sync_on_complete)
    : MonitorChannel(std::move(code), std::move(caption)),
      caption_prefix_(caption_prefix_of(this->caption())),
      code_prefix_(std::move(code_prefix)),
      sync_on_complete_(sync_on_complete) {}

// The flag is set when a folder is made and never cleared here, so one flag can serve a whole
// delivery.
ChannelPtr BackendContainerChannel::find_or_add_group(const std::string& caption, bool& created) {
  for (const ChannelPtr& child : *this)
    if (child && child->caption() == caption) return child;
  auto group = std::make_shared<ChannelObject>(code() + caption, caption);
  push_back(group);
  created = true;
  return group;
}

// Kind 2 makes and removes no children but still sets the folder ready. Children are removed only
// when a complete set (kind 3) reaches a folder with sync_on_complete_.
void BackendContainerChannel::on_data_updated(record_iterator first, record_iterator last,
                                              int kind) {
  try {
    bool created = false;
    const bool sweep = kind == 3 && sync_on_complete_;
    if (sweep) {
      visited_.clear();
      reset_visited(*this);
    }
    if (kind != 2) {
      const int market = static_cast<int>(qv::market_of_instrument(code()));
      const std::string suffix = "." + market_text_of(code());
      const bool technical_scan = code().find("TASCANNER") != std::string::npos;
      const data_module::InstrumentEngine& instruments = channel_mediator().instrument_engine();
      std::vector<ChannelPtr> made;
      for (auto it = first; it != last; ++it) {
        const data_module::InstrumentGroupRecord& record = *it;
        const std::string& name = record.name;
        if (name.empty()) continue;
        // Scans with tags need the market's real-time service.
        if (technical_scan && !record.tag_list.empty() &&
            !UserPrivileges::instance().HasMarketBit0(market))
          continue;
        // The marks below belong to the current record, so channels of the previous one must not
        // remain here.
        made.clear();
        // The code holds the whole name while the caption depends on the branch: with prefix
        // "_Warrant_" and suffix ".SI", a record "Top" gets the code "_Warrant_Top.SI".
        const auto make = [&](ChannelObject& parent, const std::string& caption) {
          made.push_back(find_or_add_manual_channel(parent, code_prefix_ + name + suffix, caption,
                                                    record.items, instruments, record.description,
                                                    record.tag_list, created));
        };
        const std::size_t colon = name.find(':');
        if (colon == std::string::npos || colon == 0) {
          make(*this, caption_prefix_ + name);
        } else {
          const std::vector<std::string> parts = split_name(name);
          const ChannelPtr group = find_or_add_group(parts[0], created);
          if (parts.size() == 2) {
            // The caption keeps the whole "A:B", because the three-part case below finds its
            // parents by that text.
            make(*group, caption_prefix_ + name);
            made.back()->set_flags(1);
          } else if (parts.size() == 3) {
            const std::string whole = caption_prefix_ + name;
            // With the prefix "[sg] ", the text "[sg] A:B:C" contains the caption "[sg] A:B", so C
            // goes under that list. The list must already exist when the longer name is handled.
            // Children are added to the list and not to the group, so the group's iterators stay
            // valid.
            for (auto x = group->rbegin(); x != group->rend(); ++x) {
              if (*x && whole.find((*x)->caption()) != std::string::npos)
                make(**x, caption_prefix_ + parts[2]);
            }
          }
        }
        for (const ChannelPtr& channel : made) {
          // The mark for an empty record comes second so that it overrides this one. Outside a
          // sweep such a mark has no effect, since the next sweep clears the map first.
          if (sweep) visited_[channel] = true;
          // A category brought empty goes at the end of a sweep.
          if (record.items.empty()) visited_[channel] = false;
        }
      }
      if (sweep) {
        // A failure while removing is logged here on its own, so the folder still becomes ready
        // and new children are still announced.
        try {
          remove_unvisited(*this);
        } catch (...) {
          data_module::QueryPump::instance().post_error_log(
              "Catch the exception in the BackendContainerChannel::remove_unvisited function");
        }
      }
    }
    set_state(ready);
    if (created) notify_children_changed();
  } catch (...) {
    data_module::QueryPump::instance().post_error_log(
        "Catch the exception in the BackendContainerChannel::on_data_updated function");
  }
}

// A leaf is any channel without children, so a group folder that holds nothing is marked as well.
// A channel with children gets no mark of its own; its fate depends on what is left below it.
void BackendContainerChannel::reset_visited(ChannelObject& channel) {
  for (const ChannelPtr& child : channel) {
    if (!child) continue;
    if (!child->empty())
      reset_visited(*child);
    else
      visited_[child] = false;
  }
}

// Works from the bottom up: children are swept before their parent is judged. The index moves on
// only when nothing was erased, because an erase brings the next child to the same place.
void BackendContainerChannel::remove_unvisited(ChannelObject& channel) {
  for (std::size_t i = 0; i < channel.size();) {
    // The copied pointer keeps the child alive while it is erased from its parent.
    const ChannelPtr child = channel[i];
    if (child && !child->empty()) {
      remove_unvisited(*child);
      // A list that had lists below it stays after losing them as long as it has contents of its
      // own.
      if (child->empty() && child->contents().empty()) {
        channel.erase(channel.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
    } else {
      // Uses find because operator[] would enter an unknown channel as unseen and so erase it. A
      // leaf without a mark, such as a group folder made in this delivery, is kept.
      const auto seen = visited_.find(child);
      if (seen != visited_.end() && !seen->second) {
        channel.erase(channel.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
    }
    ++i;
  }
}

// --- CategoryContainerChannel

CategoryContainerChannel::CategoryContainerChannel(std::string code, std::string caption,
                                                   std::string category_word, bool sync_on_complete)
    : BackendContainerChannel(std::move(code), std::move(caption), "_" + category_word + "_",
                              sync_on_complete),
      category_word_(std::move(category_word)) {}

data_module::InstrumentGroupSubscription CategoryContainerChannel::make_request() const {
  return {category_word_ + "." + qv::market_code(qv::market_of_instrument(code())), 0, ""};
}

// --- PeloriaContainerChannel

PeloriaContainerChannel::PeloriaContainerChannel(std::string code, std::string caption,
                                                 std::string scan_word, std::string market_prefix,
                                                 bool sync_on_complete, std::string market_text)
    : BackendContainerChannel(std::move(code), std::move(caption), "_" + scan_word + "_",
                              sync_on_complete),
      scan_word_(std::move(scan_word)),
      market_text_(std::move(market_text)) {
  // Replaces the prefix the base constructor took from the caption; a base member cannot be set in
  // this class's initializer list.
  caption_prefix_ = std::move(market_prefix);
}

data_module::InstrumentGroupSubscription PeloriaContainerChannel::make_request() const {
  return {scan_word_ + "." + market_text_of(code()), 0, market_text_};
}

// Filters the records down to this folder's service, then takes each title apart. A record that
// fails a check is skipped without affecting the others, and the folder becomes ready even if none
// fits.
void PeloriaContainerChannel::on_data_updated(record_iterator first, record_iterator last,
                                              int kind) {
  using boost::algorithm::trim_copy;
  bool created = false;
  if (kind != 2) {
    const std::string& folder_code = code();
    const int market = static_cast<int>(qv::market_of_instrument(folder_code));
    // The service is the code between its first character and its first full stop: "_ABC_EOD.SI"
    // gives "ABC_EOD".
    const std::string service = trim_copy(folder_code.substr(1, folder_code.find('.') - 1));
    const std::string suffix = "." + market_text_of(folder_code);
    const UserPrivileges& rights = UserPrivileges::instance();
    for (auto it = first; it != last; ++it) {
      const data_module::InstrumentGroupRecord& record = *it;
      std::string title = record.name;
      const std::size_t comma = title.find(',');
      if (comma == std::string::npos) continue;
      std::string code_part = trim_copy(title.substr(0, comma));
      if (!rights.HasStudyServicePrivilege(code_part, market) || code_part != service) continue;
      const std::size_t hash = title.find('#');
      // A hash before the comma would make the length of the info text below wrap around.
      if (hash == std::string::npos || hash < comma) continue;
      const std::string info = trim_copy(title.substr(comma + 1, hash - comma - 1));
      title.erase(0, hash + 1);
      boost::algorithm::replace_all(title, "&amp;", "&");
      // The scan title names the service without its end-of-day mark.
      const std::size_t eod = code_part.find("_EOD", 1);
      if (eod != std::string::npos) code_part.resize(eod);
      const std::size_t colon = title.find(':');
      if (colon == std::string::npos || colon == 0) continue;
      // The group follows the title's own service word: the service code when
      // the title starts with it, else the title's first word (a title may
      // name its service shorter than the code does).
      std::size_t from = 0;
      // For "ABC_EOD,daily#ABC Bull:Up" the code part is now "ABC" and the title "ABC Bull:Up", so
      // the group starts at 3 and becomes "Bull", with the result "Up". The minimum keeps the
      // start from passing the colon.
      if (title.compare(0, code_part.size(), code_part) == 0) {
        from = std::min(code_part.size(), colon);
      } else if (const std::size_t space = title.find(' '); space < colon) {
        from = space;
      }
      const std::string group = trim_copy(title.substr(from, colon - from));
      const std::string result = trim_copy(title.substr(colon + 1));
      const std::string result_code = title + suffix;
      // Comparing with this folder's own caption avoids a subfolder that would repeat its name.
      if (group != caption()) {
        const ChannelPtr folder = find_or_add_group(group, created);
        find_or_add_scan_channel(*folder, result_code, caption_prefix_ + group + ": " + result,
                                 record.items, record.description, info, record.tag_list, created);
      } else {
        created = true;
        find_or_add_scan_channel(*this, result_code, caption_prefix_ + code_part + ": " + result,
                                 record.items, record.description, info, record.tag_list, created);
      }
    }
  }
  set_state(ready);
  if (created) notify_children_changed();
}

}  // namespace qv::channels
