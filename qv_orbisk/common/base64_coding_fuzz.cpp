// Decodes any bytes: no crash or overread, and whatever decodes encodes and
// decodes again to the same bytes.
#include <cstdlib>

#include "qv_orbisk/common/base64_coding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CBase64Coding codec;
  CBase64Coding::Bytes out;
  codec.DecodeText(std::string_view(reinterpret_cast<const char*>(data), size), out);
  if (out.size() > size) std::abort();
  std::string text;
  codec.EncodeBytesToText(out, text);
  CBase64Coding::Bytes back;
  if (!codec.DecodeText(text, back) || back != out) std::abort();
  return 0;
}
