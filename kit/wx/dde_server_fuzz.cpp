// Any sequence of what local clients send the live-value service: opening
// conversations on any topic name, requests, advise starts and stops, pokes
// and commands on any item text in any format, hang-ups, and values changing
// meanwhile. Nothing may crash or touch a conversation that has gone; a text
// answer is a terminated text, a table answer one of the two table forms.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "kit/wx/dde_server.h"

namespace {

wxIPCFormat FormatOf(std::uint8_t choice) {
  switch (choice % 4) {
    case 0:
      return kit::kDdeTextFormat;
    case 1:
      return kit::xltable_format_id;
    case 2:
      return wxIPC_UTF8TEXT;
    default:
      return static_cast<wxIPCFormat>(choice % 21);  // any format wx passes on
  }
}

void CheckAnswer(const void* data, std::size_t size, wxIPCFormat format) {
  if (data == nullptr) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (format == kit::kDdeTextFormat) {
    // A value's text may hold zero bytes of its own; the answer ends in one.
    if (size == 0 || bytes[size - 1] != 0) std::abort();
  } else if (format == kit::xltable_format_id) {
    if (size != 0 && size != 20 && (size < 13 || size > 13 + 255)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kit::CDDEServer server;
  std::vector<kit::CDDVariantSubItem*> values;
  for (const char* topic_name : {"SI", "MY"}) {
    kit::CDDETopic* topic = server.AddTopic(std::make_unique<kit::CDDETopic>(topic_name));
    for (const char* item_name : {"D05", "Z74"}) {
      kit::CDDEItem* item = topic->AddItem(std::make_unique<kit::CDDEItem>(item_name));
      for (const char* field : {"Last", "ShortName"}) {
        values.push_back(static_cast<kit::CDDVariantSubItem*>(
            item->AddSubItem(std::make_unique<kit::CDDVariantSubItem>(field))));
      }
    }
  }

  // Texts from the front of the input, operation codes and numbers from its end.
  FuzzedDataProvider in(data, size);
  std::vector<kit::CDDEConv*> open;
  const auto pick = [&]() -> kit::CDDEConv* {
    const std::uint8_t n = in.ConsumeIntegral<std::uint8_t>();
    return open.empty() ? nullptr : open[n % open.size()];
  };
  while (in.remaining_bytes() > 0) {
    const std::uint8_t op = in.ConsumeIntegral<std::uint8_t>();
    switch (op % 8) {
      case 0:
        if (kit::CDDEConv* conversation =
                server.AcceptConnection(in.ConsumeRandomLengthString(255)))
          open.push_back(conversation);
        break;
      case 1: {
        kit::CDDEConv* conversation = pick();
        const wxIPCFormat format = FormatOf(in.ConsumeIntegral<std::uint8_t>());
        const wxString item = wxString::FromUTF8(in.ConsumeRandomLengthString(255));
        if (!conversation) break;
        std::size_t answer_size = 0;
        const void* answer =
            conversation->OnRequest(conversation->topic(), item, &answer_size, format);
        CheckAnswer(answer, answer_size, format);
        break;
      }
      case 2:
      case 3: {
        kit::CDDEConv* conversation = pick();
        const wxString item = wxString::FromUTF8(in.ConsumeRandomLengthString(255));
        if (!conversation) break;
        if (op % 8 == 2)
          conversation->OnStartAdvise(conversation->topic(), item);
        else
          conversation->OnStopAdvise(conversation->topic(), item);
        break;
      }
      case 4:
      case 5: {
        kit::CDDEConv* conversation = pick();
        const wxIPCFormat format = FormatOf(in.ConsumeIntegral<std::uint8_t>());
        const wxString item = wxString::FromUTF8(in.ConsumeRandomLengthString(255));
        const std::string bytes = in.ConsumeRandomLengthString(255);
        if (!conversation) break;
        // The service takes neither pokes nor commands.
        if (op % 8 == 4 ? conversation->OnPoke(conversation->topic(), item, bytes.data(),
                                               bytes.size(), format)
                        : conversation->OnExecute(conversation->topic(), bytes.data(), bytes.size(),
                                                  format)) {
          std::abort();
        }
        break;
      }
      case 6: {
        kit::CDDEConv* conversation = pick();
        if (!conversation) break;
        std::erase(open, conversation);
        conversation->OnDisconnect();
        break;
      }
      default: {
        kit::CDDVariantSubItem* value = values[in.ConsumeIntegral<std::uint8_t>() % values.size()];
        if (in.ConsumeBool())
          value->SetText(in.ConsumeRandomLengthString(255));
        else
          value->SetNumber(std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>()));
        for (const wxIPCFormat format : {kit::kDdeTextFormat, kit::xltable_format_id}) {
          const void* answer = nullptr;
          std::size_t answer_size = 0;
          if (value->Render(format, &answer, &answer_size))
            CheckAnswer(answer, answer_size, format);
        }
        break;
      }
    }
  }
  if (server.ConversationCount() != open.size()) std::abort();
  return 0;
}
