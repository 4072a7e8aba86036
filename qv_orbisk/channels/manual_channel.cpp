/*
 * Builds channels whose codes are handed in directly, and finds or adds such a channel under a
 * parent. Codes are checked against the instrument cache only while a channel is constructed; a
 * channel that is found again takes its new list unchecked. The overloads without an engine pass
 * on the data mediator's own cache.
 */
#include "qv_orbisk/channels/manual_channel.h"

#include <boost/algorithm/string/predicate.hpp>
#include <utility>

#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/instrument_engine.h"

namespace qv::channels {

ManualContentChannel::ManualContentChannel(std::string code, std::string caption,
                                           const CodeList& codes,
                                           const data_module::InstrumentEngine& instruments,
                                           std::string description, std::string extra_text)
    : SubscribableChannel(std::move(code), std::move(caption), std::move(description),
                          std::move(extra_text)) {
  // The order is kept and nothing is deduplicated: a known code given twice stays twice.
  for (const std::string& c : codes)
    if (instruments.has_instrument(c)) contents_.push_back(c);
}

ManualContentChannel::ManualContentChannel(std::string code, std::string caption,
                                           const CodeList& codes, std::string description,
                                           std::string extra_text)
    : ManualContentChannel(std::move(code), std::move(caption), codes,
                           CDataMediator::instance().instrument_engine(), std::move(description),
                           std::move(extra_text)) {}

// `created` is only ever set to true, so the caller has to clear it before the call.
std::shared_ptr<ManualContentChannel> find_or_add_manual_channel(
    ChannelObject& children, const std::string& code, const std::string& caption,
    const CodeList& codes, const data_module::InstrumentEngine& instruments,
    const std::string& description, const std::string& extra_text, bool& created) {
  for (const ChannelPtr& child : children) {
    // Children of other classes give null here and are passed over, even when their caption
    // matches.
    auto manual = std::dynamic_pointer_cast<ManualContentChannel>(child);
    if (manual && boost::algorithm::iequals(manual->caption(), caption)) {
      // Only the list changes; the existing channel keeps its code, description and extra text,
      // and the arguments for those are ignored.
      manual->set_contents(codes);
      return manual;
    }
  }
  auto manual = std::make_shared<ManualContentChannel>(code, caption, codes, instruments,
                                                       description, extra_text);
  children.push_back(manual);
  created = true;
  return manual;
}

std::shared_ptr<ManualContentChannel> find_or_add_manual_channel(
    ChannelObject& children, const std::string& code, const std::string& caption,
    const CodeList& codes, const std::string& description, const std::string& extra_text,
    bool& created) {
  return find_or_add_manual_channel(children, code, caption, codes,
                                    CDataMediator::instance().instrument_engine(), description,
                                    extra_text, created);
}

}  // namespace qv::channels
