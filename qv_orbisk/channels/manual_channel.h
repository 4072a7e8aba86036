// Channels with a fixed list of their own instead of a subscription: quick
// search results and the server category entries that carry their codes.
#pragma once

#include <memory>
#include <string>

#include "qv_orbisk/channels/channel_object.h"

namespace data_module {
class InstrumentEngine;
}

namespace qv::channels {

class ManualContentChannel : public SubscribableChannel {
 public:
  // Keeps, in order, the codes of `codes` that the instrument cache knows;
  // the others are dropped. Later changes go through set_contents, add_code
  // and clear_contents, unfiltered.
  ManualContentChannel(std::string code, std::string caption, const CodeList& codes,
                       const data_module::InstrumentEngine& instruments,
                       std::string description = {}, std::string extra_text = {});
  // The same with the data mediator's instrument cache.
  ManualContentChannel(std::string code, std::string caption, const CodeList& codes,
                       std::string description = {}, std::string extra_text = {});

  int get_kind() const override { return kInstrumentListKind; }
};

// The first manual child whose caption equals `caption` ignoring case, given
// `codes` as its new list (unfiltered); else a new manual channel appended
// to `children`, with `created` set.
std::shared_ptr<ManualContentChannel> find_or_add_manual_channel(
    ChannelObject& children, const std::string& code, const std::string& caption,
    const CodeList& codes, const data_module::InstrumentEngine& instruments,
    const std::string& description, const std::string& extra_text, bool& created);
std::shared_ptr<ManualContentChannel> find_or_add_manual_channel(
    ChannelObject& children, const std::string& code, const std::string& caption,
    const CodeList& codes, const std::string& description, const std::string& extra_text,
    bool& created);

}  // namespace qv::channels
