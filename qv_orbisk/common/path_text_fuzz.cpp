// Cleaning and taking apart any text stays within it and never fails.
#include "qv_orbisk/common/path_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0] | (static_cast<unsigned>(data[1]) << 8);
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  CPathText path(text, flags);
  path.GetFolder(true);
  path.GetFolder(false);
  path.GetTitle();
  path.GetExtension();
  path.CommonPrefix(CPathText(text, 0));
  path.RelativeTo(CPathText("/a/b", 0), true);
  std::string args;
  int index = 0;
  CPathText().SplitArgs(text, &args, flags);
  CPathText().SplitIconLocation(text, &index, flags);
  if (text.size() < 64) path.MatchesSpec(text);  // shell patterns get slow when long
  return 0;
}
