// Any criterion form (from the screener's definitions), working texts (what
// the user typed) and indicator script, split at "|": the condition built is
// empty or one well-formed XML element, and the script's screened form is
// Base64 on one line.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/common/base64_coding.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/scanner/criterion_xml.h"

namespace {

std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t bar = text.find('|');
    parts.emplace_back(text.substr(0, bar));
    if (bar == std::string_view::npos) return parts;
    text.remove_prefix(bar + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> f = Split({reinterpret_cast<const char*>(data), size});
  const std::size_t given = f.size();
  f.resize(std::max<std::size_t>(given, 20));
  CriterionForm form{f[0], f[1], f[2], f[3]};
  const std::string key = f[4];
  const std::string script = f[5];
  CriterionWorkingTexts texts{f[6],  f[7],  f[8],  f[9],  f[10], f[11],          f[12],
                              f[13], f[14], f[15], f[16], f[17], !f[18].empty(), {}};
  for (std::size_t i = 19; i < given; ++i) texts.scriptParams.push_back(f[i]);
  const IndicatorScriptLookup scripts = [&](const std::string& name) -> std::optional<std::string> {
    if (name == key) return script;
    return std::nullopt;
  };

  const std::string xml = BuildCriterionXml(texts, form, key, scripts);
  if (!xml.empty()) {
    XmlDocument doc;
    if (!doc.set_document(xml)) std::abort();
    doc.reset_position();
    if (!doc.find_element()) std::abort();
  }
  const std::string encoded = EncodeScriptForScreen(script);
  CBase64Coding::Bytes bytes;
  if (encoded.find_first_of("\r\n") != std::string::npos ||
      !CBase64Coding().DecodeText(encoded, bytes)) {
    std::abort();
  }
  return 0;
}
