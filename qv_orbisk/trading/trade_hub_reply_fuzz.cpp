// Any bytes from the hub: frames are cut, unframed and parsed without reading
// past their ends, every pair obeys the body syntax, and the client's
// dispatch takes every frame (an empty one is refused, nothing else throws).
#include <cstdlib>
#include <stdexcept>

#include "qv_orbisk/trading/trade_crypto.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/trading/trade_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A client of its own per input: the order list only grows.
  trading::CTradeSystemManager client({}, "/nonexistent/trade-fuzz/Log.txt");
  static const trading::TradeCipher cipher("ABCDEFGHIJ0123456789");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  trading::TradeFrameSplitter splitter(4096);
  splitter.append(bytes);
  while (auto frame = splitter.next_frame()) {
    const auto unframed = trading::unframe_trade_frame(*frame);
    if (!unframed) std::abort();
    for (std::string_view record : unframed->records) {
      for (const auto& field : trading::parse_trade_body(record)) {
        if (field.tag.empty() || field.tag.find('=') != std::string::npos ||
            field.value.find('|') != std::string::npos) {
          std::abort();
        }
      }
    }
    try {
      client.DispatchMessage(*frame);
    } catch (const std::out_of_range&) {
      std::abort();  // only an empty frame may be refused, and a cut frame is never empty
    }
  }
  // Whatever decrypts encrypts and decrypts again to the same body.
  if (const auto plain = cipher.Decrypt(bytes)) {
    if (cipher.Decrypt(cipher.Encrypt(*plain)) != plain) std::abort();
  }
  return 0;
}
