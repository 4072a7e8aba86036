// Any id (an instrument code or an article id from outside) in a redirect
// link: the link stays a web address of the portal's redirect page, the id
// is one query value that reads back as it was, and nothing else of the
// query changes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qv_orbisk/common/url_escape.h"
#include "qv_orbisk/shell/redirect_links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int type = data[0];  // known and unknown types alike
  const bool platform = type % 2 == 1;
  const std::string id(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string url = build_redirect_url(type, id, platform);
  if (!is_web_address(url)) std::abort();

  const std::string prefix = build_redirect_url(type, std::nullopt, false) + "&id=";
  if (!url.starts_with(prefix)) std::abort();
  std::string value = url.substr(prefix.size());
  if (platform) {
    if (!value.ends_with("&platform=orbisk")) std::abort();
    value.resize(value.size() - std::string_view("&platform=orbisk").size());
  }
  if (value.find_first_of("&#=? ") != std::string::npos || url_unescape(value) != id) std::abort();
  return 0;
}
