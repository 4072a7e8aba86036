// Any instrument records from the data server written into the quote
// service's items, and any topic names and item texts other programs ask
// with: nothing may crash; a record of a topic's market is served under its
// code without the market suffix, and every value answers as one terminated
// text and as one of the two table forms.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/dde/dde_item_table.h"
#include "qv_orbisk/dde/qv_dde_server.h"
#include "qv_orbisk/session/user_privileges.h"

namespace {

// The service's answer to one item text, checked; empty when there is none.
std::string Ask(CQvDDEServer& server, const std::string& topic, const std::string& item_text) {
  std::string text;
  for (const wxIPCFormat format : {kit::kDdeTextFormat, kit::xltable_format_id}) {
    const void* data = nullptr;
    std::size_t size = 0;
    if (!server.Request(format, topic, item_text, &data, &size) || data == nullptr) continue;
    if (format == kit::kDdeTextFormat) {
      if (size == 0 || static_cast<const char*>(data)[size - 1] != 0) std::abort();
      text.assign(static_cast<const char*>(data), size - 1);
    } else if (size != 20 && (size < 13 || size > 13 + 255)) {
      std::abort();
    }
  }
  return text;
}

bool SameLetters(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Every market but the trading rights.
  static const bool granted = [] {
    UserPrivileges::instance().SetPrivileges(std::string(128, '0'), std::string(128, '1'), "");
    return true;
  }();
  (void)granted;
  static CDataMediator mediator;
  CQvDDEServer server(mediator, UserPrivileges::instance(), std::chrono::seconds(10));

  // Texts from the front of the input, operation codes and numbers from its end.
  FuzzedDataProvider in(data, size);
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegral<std::uint8_t>() % 3) {
      case 0:
        server.CreateTopicForMarket(in.ConsumeRandomLengthString(255));
        break;
      case 1: {
        Instrument r(in.ConsumeRandomLengthString(255));
        r.code = in.ConsumeRandomLengthString(255);
        r.short_name = in.ConsumeRandomLengthString(255);
        r.full_name = in.ConsumeRandomLengthString(255);
        r.currency = in.ConsumeRandomLengthString(255);
        r.status = in.ConsumeRandomLengthString(255);
        r.last_price = std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
        r.prev_close = std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
        r.change = std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
        r.turnover = std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
        r.updated_time = in.ConsumeIntegral<std::int64_t>();
        server.item_table().update_item(r);
        const std::string topic = qv::market_code(qv::market_of_instrument(r.code));
        const std::string code = qv::strip_market_suffix(r.code);
        if (server.FindTopic(topic) == nullptr || code.empty() || code.find(';') != code.npos)
          break;
        // Items are found whatever the case of their codes, so that codes
        // differing only in case share an item and its code.
        if (!SameLetters(Ask(server, topic, code + ";Code"), code) ||
            Ask(server, topic, code + ";ShortName") != r.short_name) {
          std::abort();
        }
        for (const DdeFieldInfo& field : server.item_table().fields())
          Ask(server, topic, code + ";" + field.key);
        break;
      }
      default: {
        const std::string topic = in.ConsumeRandomLengthString(255);
        Ask(server, topic, in.ConsumeRandomLengthString(255));
        break;
      }
    }
  }
  return 0;
}
