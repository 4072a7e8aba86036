/*
 * Turns a SerializableUI object into a "Settings" document and back, for the layout files and the
 * layout templates. Saving runs the object's DoPropExchange into a document in memory and then
 * replaces the file with its text; reading checks the file step by step and only then runs the
 * same exchange in the loading direction. Exceptions from an exchange end as an error text or
 * false in the save and load functions, but StoreLayoutText lets them through. Nothing is
 * remembered between calls.
 */
#include "qv_orbisk/shell/ui/layout_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <wx/aui/aui.h>
#include <wx/aui/auibar.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "kit/file_replace.h"
#include "kit/prop_exchange.h"
#include "kit/wx/command_bars.h"
#include "qv_orbisk/common/data_folders.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/common/xml_prop_exchange.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/version_sync.h"

namespace fs = std::filesystem;

namespace {

// The root must be the one named by kLayoutRoot, or ReadLayoutFile would refuse what was saved.
constexpr const char* kFreshLayout = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings/>\n";

}  // namespace

std::string GetLayoutFileName(int slot) {
  const char* name = "Unknown";
  switch (slot) {
    case kBackupLayoutSlot: name = "Default.bak"; break;
    case kDefaultLayoutSlot: name = "Default"; break;
    case kFirstLayoutSlot: name = "1"; break;
    case kSecondLayoutSlot: name = "2"; break;
    default: break;
  }
  return std::string(name) + kLayoutExtension;
}

std::string GetLayoutFolder() { return get_layout_folder(); }

std::string GetLayoutFilePath(int slot) {
  const std::string folder = GetLayoutFolder();
  // Without this test an empty folder would give the bare "Default.qvl", a file in the current
  // directory.
  return folder.empty() ? std::string() : folder + GetLayoutFileName(slot);
}

std::string StoreLayoutText(SerializableUI& source) {
  XmlDocument doc;
  doc.set_document(kFreshLayout);
  doc.reset_position();
  // Moves onto the root element, so that doc.current() on the next line is "Settings" and the
  // object's sections land inside it.
  doc.find_element();
  // The last argument is the direction: false stores, true (in ReadLayoutFile) loads.
  XmlPropExchange px(doc, doc.current(), false);
  source.DoPropExchange(px, 0);
  return doc.text();
}

std::string SaveLayoutFile(SerializableUI& source, const std::string& path) {
  std::string error;
  try {
    // The text is complete before the file is touched, so an exchange that throws leaves the old
    // file as it was.
    error = kit::ReplaceFileContents(path, StoreLayoutText(source), kLayoutFileMode);
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  return error;
}

bool ReadLayoutFile(SerializableUI& target, const std::string& path, std::string* problem) {
  const auto refuse = [&](std::string why) {
    if (problem) *problem = std::move(why);
    return false;
  };
  // Cleared first, so the two quiet refusals below, a missing and an empty file, leave it empty.
  if (problem) problem->clear();
  // A file that cannot be read (mode 000, a folder in its place) is told
  // apart from one that is missing.
  std::string bytes, why;
  switch (kit::ReadWholeFile(path, bytes, why)) {
    case kit::FileRead::kMissing: return false;
    case kit::FileRead::kUnreadable: return refuse("it cannot be read: " + why);
    case kit::FileRead::kRead: break;
  }
  // The start-up's write probe leaves an empty file: nothing to tell or keep.
  if (bytes.empty()) return false;
  try {
    XmlDocument doc;
    // The document reads the path again by itself; `bytes` served only the checks above.
    if (!doc.load_file(path))
      return refuse("not a well-formed document: " + XmlDocument::describe_result(doc.result()));
    doc.reset_position();
    // Checked before the exchange, so a foreign document changes nothing in the target.
    if (!doc.find_element() || doc.get_tag_name(doc.current()) != kLayoutRoot)
      return refuse(std::string("its root is not \"") + kLayoutRoot + "\"");
    XmlPropExchange px(doc, doc.current(), true);
    // Values go straight into the target with no undo: if the exchange throws after the first of
    // two values, the first is new and the second old.
    target.DoPropExchange(px, 0);
    return true;
  } catch (const std::exception& e) {
    // "Incompatible Layout File", a pane arrangement that does not fit, among
    // others: the caller falls back.
    return refuse(e.what());
  } catch (...) {
    return refuse("it does not fit this program");
  }
}

std::string CopyLayoutFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  // Returns before `to` is touched, so a missing source does not cost an existing copy.
  if (!in) return "cannot read " + from;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return "cannot read " + from;
  return kit::ReplaceFileContents(to, bytes.str(), kLayoutFileMode);
}

std::uintmax_t LayoutFileSize(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // An empty file gives 0 as well, so 0 alone does not tell a missing file from an empty one.
  return ec ? 0 : size;
}

bool CanWriteLayoutFile(const std::string& path) {
  if (path.empty()) return false;
  // There is no O_TRUNC, which is what keeps an existing file's content. The mode counts only for
  // a file made here; an existing one keeps its rights. Opening a folder for writing fails, so a
  // folder in the file's place gives false.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kLayoutFileMode);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::vector<std::shared_ptr<CTemplateItem>> LayoutTemplates() {
  TemplateList list(kLayoutTemplateKind);
  CVersionTemplateGroupHelper helper(&list, "", get_template_extension());
  helper.Enumerate();
  // By name: the folder's order is the file system's, and the menu's
  // numbers must mean the same templates when one is chosen.
  std::vector<std::shared_ptr<CTemplateItem>> items;
  // Null entries are dropped here because the sort below dereferences both sides. The items are
  // shared pointers and outlive the local list.
  for (const auto& item : list.items)
    if (item) items.push_back(item);
  std::sort(items.begin(), items.end(),
            [](const auto& a, const auto& b) { return a->GetName() < b->GetName(); });
  return items;
}

bool LoadLayoutTemplate(CTemplateItem& item, SerializableUI& target) {
  try {
    return item.Load(&target);
  } catch (...) {
    return false;
  }
}

bool SaveLayoutTemplate(SerializableUI& source, const std::string& name) {
  try {
    TemplateList list(kLayoutTemplateKind);
    CVersionTemplateGroupHelper helper(&list, "", get_template_extension());
    helper.Enumerate();
    // A null result and an exception both come out as false.
    return helper.SaveAs(&source, name) != nullptr;
  } catch (...) {
    return false;
  }
}
