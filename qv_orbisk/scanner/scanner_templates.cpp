/*
 * Maps saved scans to menu commands, loads and stores them through an adapter, and copies their
 * files out of and into the template folder. The constructor enumerates the templates once, and a
 * command id is an offset into that list. Export and import share CopyWithoutOverwrite, so both
 * leave existing files alone and count just the copies made.
 */
#include "qv_orbisk/scanner/scanner_templates.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "qv_orbisk/scanner/scan_request.h"

namespace fs = std::filesystem;

namespace {

// A plain file (no link, no folder) whose name does not mark it hidden.
bool IsPlainVisibleFile(const fs::directory_entry& entry) {
  std::error_code ec;
  const std::string name = entry.path().filename().string();
  // symlink_status looks at the entry itself, so a link to a regular file is refused. An entry
  // that cannot be read has another type and is refused too, without an exception.
  return !name.starts_with(".") && !name.ends_with("~") &&
         fs::symlink_status(entry.path(), ec).type() == fs::file_type::regular;
}

// Copies the file unless the destination exists; the copy is writable by
// its owner alone, whatever the source's mode was.
bool CopyWithoutOverwrite(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // A link at the destination counts as existing even when its target is gone, so the copy does
  // not write through it.
  if (fs::exists(fs::symlink_status(to, ec))) return false;
  if (!fs::copy_file(from, to, fs::copy_options::none, ec) || ec) return false;
  // The replace option sets exactly 0644: a source at 0777 loses its execute bits as well as the
  // write bits of group and others.
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                          fs::perms::others_read,
                  fs::perm_options::replace, ec);
  return true;
}

}  // namespace

ScannerTemplates::ScannerTemplates()
    : list_(kScannerTemplateKind), helper_(&list_, std::string(), get_template_extension()) {
  // The helper was given the address of list_, which is declared before it and so already exists;
  // this call fills that list.
  helper_.Enumerate();
}

std::shared_ptr<CTemplateItem> ScannerTemplates::ItemOfCommand(int command) const {
  // Command 9839 gives position 2. The last command, 10837, gives position 1000, so at most 1001
  // templates can be reached.
  const int at = command - kTemplateFirstLoadCommand;
  if (at < 0 || command > kTemplateLastLoadCommand || at >= Count()) return {};
  return list_.items[static_cast<std::size_t>(at)];
}

std::vector<TemplateMenuEntry> TemplateMenuEntries(const ScannerTemplates& templates) {
  std::vector<TemplateMenuEntry> entries;
  for (int i = 0; i < templates.Count(); ++i) {
    const int command = kTemplateFirstLoadCommand + i;
    if (command > kTemplateLastLoadCommand) break;
    // The item is not checked for null because the loop and the break keep the command within what
    // ItemOfCommand accepts.
    entries.push_back(
        {command, "&" + std::to_string(i + 1) + " " + templates.ItemOfCommand(command)->GetName()});
  }
  return entries;
}

SerializableUIAdapter FilterTreeAdapter(const std::shared_ptr<CCompositeFilter>& tree) {
  // The lambda holds the tree by shared pointer, so the tree lives at least as long as the
  // adapter's function.
  return SerializableUIAdapter([tree](kit::PropExchange& px) {
    std::shared_ptr<CCompositeFilter> loaded = tree;
    // Storing leaves this pointer as it was, while loading puts another tree in it. The comparison
    // below therefore tells the two directions apart.
    ExchangeFilterSetting(px, loaded);
    // The view keeps its tree object: the template replaces its children.
    if (loaded != tree) {
      tree->clear();
      for (auto& child : *loaded) tree->push_back(child);
    }
  });
}

int ExportScannerTemplates(const ScannerTemplates& templates, const std::string& folder) {
  if (folder.empty()) return 0;
  int copied = 0;
  for (const auto& item : templates.List().items) {
    const auto* file = dynamic_cast<const CFileTemplateItem*>(item.get());
    // Items that are not backed by a file have nothing to copy and are not counted.
    if (!file) continue;
    const fs::path from = file->GetFilePath(file->GetName());
    if (CopyWithoutOverwrite(from, fs::path(folder) / from.filename())) ++copied;
  }
  return copied;
}

int ImportScannerTemplates(const ScannerTemplates& templates, const std::string& folder) {
  const std::string kind_folder = templates.KindFolder();
  if (folder.empty() || kind_folder.empty()) return 0;
  const std::string extension = get_template_extension();
  int copied = 0;
  std::error_code ec;
  // The error_code forms keep a missing or unreadable folder from throwing. An error ends the
  // loop, and the copies made so far still count.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsPlainVisibleFile(*it)) continue;
    const std::string name = it->path().filename().string();
    // The name needs at least one character in front of the extension.
    if (name.size() <= extension.size() || !name.ends_with(extension)) continue;
    if (CopyWithoutOverwrite(it->path(), fs::path(kind_folder) / name)) ++copied;
  }
  return copied;
}
