// Any saved stock filter (an XML document over the settings exchange): it
// loads, or is refused as a filter that cannot be read, without crashing;
// what loads describes itself and becomes an expression, and it, its copy
// and what its saved form loads to all save to the same document.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/common/xml_prop_exchange.h"
#include "qv_orbisk/scanner/stock_filter.h"

namespace {

// Loads the filter from the document's root element; false when it is
// refused (or there is no root).
bool Load(std::string_view text, CFilterBase& filter) {
  XmlDocument doc;
  if (!doc.set_document(text)) return false;
  doc.reset_position();
  if (!doc.find_element()) return false;
  try {
    XmlPropExchange px(doc, doc.current(), true);
    filter.DoPropExchange(px);
  } catch (const FilterFormatError&) {
    return false;
  }
  return true;
}

std::string Save(CFilterBase& filter) {
  XmlDocument doc;
  doc.set_document("<Filters/>");
  doc.reset_position();
  doc.find_element();
  XmlPropExchange px(doc, doc.current(), false);
  filter.DoPropExchange(px);
  return doc.text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CCompositeFilter filter;
  if (!Load({reinterpret_cast<const char*>(data), size}, filter)) return 0;
  filter.IsValid();
  filter.GetFilterText();
  for (const FilterPtr& child : filter) child->GetFilterText();
  filter.CreateExpr();

  const std::string saved = Save(filter);
  if (Save(*filter.Clone()) != saved) std::abort();
  CCompositeFilter again;
  if (!Load(saved, again) || Save(again) != saved) std::abort();
  return 0;
}
