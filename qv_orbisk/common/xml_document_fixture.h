// Helpers shared by the XML document tests.
#pragma once

#include "qv_orbisk/common/xml_document.h"

#include <string>

namespace xml_test {

// Element names, attributes and texts of the whole tree, one element a line,
// indented by depth; read through the navigation interface. Attributes are
// listed in document order, or sorted by name.
std::string dump_tree(XmlDocument& doc, bool sort_attributes = false);

// Offsets and tag lengths of every element in document order, read from the
// element records.
std::string dump_layout(const XmlDocument& doc);

}  // namespace xml_test
