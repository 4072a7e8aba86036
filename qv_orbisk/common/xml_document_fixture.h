// Helpers shared by the XML document tests.
#pragma once

#include "qv_orbisk/common/xml_document.h"

#include <filesystem>
#include <string>

namespace xml_test {

// Element names, attributes and texts of the whole tree, one element a line,
// indented by depth; read through the navigation interface. Attributes are
// listed in document order, or sorted by name.
std::string dump_tree(XmlDocument& doc, bool sort_attributes = false);

// Offsets and tag lengths of every element in document order, read from the
// element records.
std::string dump_layout(const XmlDocument& doc);

// A folder of its own under the system temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path path(const std::string& name) const { return root_ / name; }

 private:
  std::filesystem::path root_;
};

std::string read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, const std::string& bytes);

}  // namespace xml_test
