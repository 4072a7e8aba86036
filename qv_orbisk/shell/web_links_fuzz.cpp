// Any links document from the portal's redirect page: read without crashing
// however deep its folders nest; every link entry's description reads back as
// a link, and a link made from the document's texts reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qv_orbisk/shell/web_links.h"

namespace {

void Walk(const std::vector<WebLinkEntry>& entries, std::vector<std::string>& names) {
  for (const WebLinkEntry& entry : entries) {
    names.push_back(entry.name);
    if (entry.folder) {
      if (!entry.description.empty()) std::abort();
      Walk(entry.children, names);
    } else if (!entry.children.empty() || !read_link_description(entry.description)) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  Walk(parse_web_links(text), names);
  read_link_description(text);

  // A link whose texts are the document's names, and the document itself.
  names.resize(4);
  const WebLink link{names[0], names[1], names[2], names[3], std::string(text)};
  const auto again = read_link_description(make_link_description(link));
  if (!again) return 0;  // a text XML cannot carry (a control character) makes no description
  if (again->group != link.group || again->logon != link.logon || again->name != link.name ||
      again->type != link.type || again->url != link.url) {
    std::abort();
  }
  return 0;
}
