/*
 * Saves an object's settings under a name and loads them back, from a file, memory, the settings
 * store or a read-only resource. The public operations of CTemplateItem test the permission and
 * then call the form's own Do method; except for the settings-section form, these turn the object
 * into XML text and back with store_template_text and load_template_text. File saves end in
 * write_template_file, which deals with the old file before replacing it. CTemplateGroupHelper
 * maps file names to items and fills the TemplateList, which SaveAs searches, so Enumerate has to
 * come first. The warning handler, resource reader and dialog hooks are shared by the whole
 * process and may be unset.
 */
#include "qv_orbisk/session/template_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <utility>

#include "kit/file_replace.h"
#include "kit/settings_store.h"
#include "qv_orbisk/common/data_folders.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/common/xml_file_transfer.h"
#include "qv_orbisk/common/xml_prop_exchange.h"
#include "qv_orbisk/session/template_config.h"
#include "qv_orbisk/session/user_options.h"

namespace fs = std::filesystem;

namespace {

// Root tag of the documents written, checked and loaded here. kFreshDocument spells the same tag
// out again, so the two must change together.
constexpr const char* kRootSection = "Setting";
constexpr const char* kTemplatesFolderName = "templates";

// Guards g_reader, which is copied out under the lock and called without it.
std::mutex g_reader_lock;
TemplateResourceReader g_reader;

// "A/B/C" -> ("A/B", "C"); no parent for a name without "/".
std::pair<std::string, std::string> SplitSection(const std::string& key) {
  const auto slash = key.rfind('/');
  if (slash == std::string::npos) return {{}, key};
  return {key.substr(0, slash), key.substr(slash + 1)};
}

// Clears only the write bit for others and keeps the remaining mode: 0666 becomes 0664, while 0644
// is left alone. The 07777 mask drops the file type bits that stat puts into st_mode. A failure is
// not reported.
void TakeWriteFromOthers(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return;
  if ((info.st_mode & S_IWOTH) != 0)
    ::chmod(path.c_str(), info.st_mode & 07777 & ~static_cast<mode_t>(S_IWOTH));
}

// Callers do not test FindSettingRoot after loading this text, so it must stay well-formed with
// "Setting" as its root.
constexpr const char* kFreshDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Setting/>\n";

// Makes the document's root element current; false when it is no "Setting".
bool FindSettingRoot(XmlDocument& doc) {
  doc.reset_position();
  return doc.find_element() && doc.get_tag_name(doc.current()) == kRootSection;
}

std::mutex g_warning_lock;
std::function<void(const std::string&)> g_warning;

void WarnAboutTemplateFile(const std::string& text) {
  // The handler is copied under the lock and called after it is released, so a handler that itself
  // calls set_template_file_warning does not deadlock on the non-recursive mutex.
  std::function<void(const std::string&)> warning;
  {
    std::lock_guard lock(g_warning_lock);
    warning = g_warning;
  }
  if (warning) warning(text);
}

}  // namespace

std::string template_file_problem(std::string_view text) {
  return whole_document_problem(text, kRootSection);
}

namespace {

// A template file's check: its text as the document reader decodes it (any
// encoding it declares) must make a whole template document. `doc` keeps
// what was read.
kit::WholeFileCheck TemplateFileCheck(const std::string& path, XmlDocument& doc) {
  // The returned check holds `doc` by reference, so the document must outlive it; the path is held
  // by value. An empty string means the file is whole, any other text is the reason it is not.
  return [&doc, path](std::string_view bytes) -> std::string {
    // A file of 8-bit units holds no NUL byte (the reader would stop at it);
    // one of 16 or 32-bit units starts with its mark or a "<" unit.
    const bool wide = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
                      bytes.starts_with(std::string_view("<\0", 2)) ||
                      bytes.starts_with(std::string_view("\0<", 2)) ||
                      bytes.starts_with(std::string_view("\0\0", 2));
    // The explicit length 2 above matters, as a plain literal would end at its NUL. Two bytes are
    // enough for the 32-bit forms too: little-endian "<" is 3C 00 00 00 and matches "<\0",
    // big-endian "<" is 00 00 00 3C and matches the two NULs.
    if (!wide && bytes.find('\0') != bytes.npos) return "it holds a NUL byte";
    // `bytes` serves only the NUL test; the document reads the file by its path. On success `doc`
    // stays loaded, which CFileTemplateItem::DoLoad relies on.
    if (!doc.load_file(path))
      return "not a well-formed document: " + XmlDocument::describe_result(doc.result());
    return template_file_problem(doc.text());
  };
}

}  // namespace

void set_template_file_warning(std::function<void(const std::string&)> warning) {
  std::lock_guard lock(g_warning_lock);
  g_warning = std::move(warning);
}

std::string get_template_extension() { return ".xml"; }
std::string get_default_template_name() { return "Default"; }

bool is_valid_template_name(const std::string& name) {
  // Refusing "/" also keeps a name from pointing into another folder once it is made part of a
  // file path.
  return !name.empty() && name.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

std::string store_template_text(SerializableUI& source) {
  XmlDocument doc;
  doc.set_document(kFreshDocument);
  FindSettingRoot(doc);
  // The last argument gives the direction of the exchange: false stores the object's values into
  // the document, true in load_template_text reads them out.
  XmlPropExchange px(doc, doc.current(), false);
  source.DoPropExchange(px, SerializableUI::kTemplateMode);
  return doc.text();
}

bool load_template_text(const std::string& text, SerializableUI& target) {
  XmlDocument doc;
  // Both tests come before the exchange, so a bad text leaves the target unchanged. An exception
  // from the exchange is not caught here; the DoLoad methods that call this turn it into false.
  if (!doc.set_document(text) || !FindSettingRoot(doc)) return false;
  XmlPropExchange px(doc, doc.current(), true);
  target.DoPropExchange(px, SerializableUI::kTemplateMode);
  return true;
}

namespace {

// Writes a file of a template folder: the file replaced is kept as the last
// good copy; one that does not read whole (by `check`) goes aside, one that
// cannot be read is not written over.
bool write_template_folder_file(const std::string& path, const std::string& text,
                                const kit::WholeFileCheck& check) {
  // Must run before the write, while the old file is still under its name. A non-empty error stops
  // the save with nothing written and is passed to the warning handler; a failure of the write
  // further down is told only by the return value.
  if (const std::string error = kit::PrepareKeptFileSave(path, text, 0644, check);
      !error.empty()) {
    WarnAboutTemplateFile("The template could not be saved: " + error + ".");
    return false;
  }
  std::string result;
  int flags = XmlFileTransfer::write_bit;
  grant_everyone_access(path);
  if (!xml::write_file_text(path, text, result, flags)) return false;
  // The write renames a new file into place, and a new file does not inherit what was granted to
  // the old one, so the rights are set again here.
  TakeWriteFromOthers(path);
  grant_everyone_access(path);
  return true;
}

}  // namespace

bool write_template_file(const std::string& path, const std::string& text) {
  // Only gives the check a document to load the old file into; it has to live until the call
  // returns.
  XmlDocument old;
  return write_template_folder_file(path, text, TemplateFileCheck(path, old));
}

bool write_template_note(const std::string& path, const std::string& text) {
  // Any text is a whole note: none is set aside for not being a template.
  return write_template_folder_file(path, text, [](std::string_view) { return std::string(); });
}

bool make_template_folder(const std::string& path) {
  std::error_code ec;
  // A folder that is already there is accepted as it is; its rights are changed only when it is
  // made here.
  if (fs::is_directory(path, ec)) return true;
  if (!create_directory_for_everyone(path)) return false;
  TakeWriteFromOthers(path);
  return true;
}

// --- CTemplateItem

CTemplateItem::CTemplateItem(std::string name, int permissions)
    : name_(std::move(name)), permissions_(permissions) {}

bool CTemplateItem::Load(SerializableUI* target) {
  // The order lets DoLoad rely on a non-null target and a granted permission; Save does the same
  // for DoSave.
  return target && HasPermission(kLoad) && DoLoad(target);
}

bool CTemplateItem::Save(SerializableUI* source) {
  return source && HasPermission(kSave) && DoSave(source);
}

bool CTemplateItem::Rename(const std::string& new_name) {
  if (new_name == name_ || !is_valid_template_name(new_name) || !HasPermission(kRename))
    return false;
  if (!DoRename(name_, new_name)) return false;
  // Changed only after the storage has been renamed, so that the name and the stored template stay
  // in step when DoRename fails.
  name_ = new_name;
  return true;
}

bool CTemplateItem::Delete() {
  if (!HasPermission(kDelete) || !DoDelete()) return false;
  // Callers may still share this item after it leaves the list. With no permission bits left, a
  // later Save through such a pointer cannot bring the deleted template back.
  permissions_ = 0;
  return true;
}

// --- CFileTemplateItem

CFileTemplateItem::CFileTemplateItem(std::string name, std::string folder, std::string prefix,
                                     std::string extension, int permissions)
    : CTemplateItem(std::move(name), permissions),
      folder_(std::move(folder)),
      prefix_(std::move(prefix)),
      extension_(std::move(extension)) {}

// With prefix "grid" and extension ".xml", "Default" gives "grid.xml" and "Wide" gives
// "grid_Wide.xml"; without a prefix they give "Default.xml" and "Wide.xml".
// CTemplateGroupHelper::ParseFileName reverses this, so a change here needs the matching change
// there.
std::string CFileTemplateItem::MakeFileName(const std::string& name) const {
  std::string file;
  if (prefix_.empty())
    file = name;
  else if (name == get_default_template_name())
    file = prefix_;
  else
    file = prefix_ + "_" + name;
  return file + extension_;
}

std::string CFileTemplateItem::GetFilePath(const std::string& name) const {
  const std::string file = MakeFileName(name);
  return folder_.empty() ? file : folder_ + "/" + file;
}

void CFileTemplateItem::MakeFolder() const {
  // The kind folder may not be there yet when nothing has listed it.
  if (!folder_.empty()) {
    // The parent is made first, as the kind folder lies inside it. The results are not tested:
    // without the folder the write that follows fails and reports it.
    make_template_folder(fs::path(folder_).parent_path().string());
    make_template_folder(folder_);
  }
}

bool CFileTemplateItem::DoSave(SerializableUI* source) {
  try {
    MakeFolder();
    return write_template_file(GetFilePath(GetName()), store_template_text(*source));
  } catch (...) {
    return false;
  }
}

bool CFileTemplateItem::DoLoad(SerializableUI* target) {
  try {
    const std::string path = GetFilePath(GetName());
    XmlDocument doc;
    // The check fills `doc` while ReadKeptFile runs, so the text loaded below comes from there and
    // the file is not opened again here.
    const kit::KeptFileRead read = kit::ReadKeptFile(path, TemplateFileCheck(path, doc));
    if (const std::string text = read.Message("The template \"" + GetName() + "\"", path);
        !text.empty())
      WarnAboutTemplateFile(text);
    // Tested only after the warning has been given, so the user hears of a damaged file even
    // though the load ends here.
    if (read.state != kit::KeptFileRead::State::kWhole) return false;
    return load_template_text(doc.text(), *target);
  } catch (...) {
    return false;
  }
}

bool CFileTemplateItem::DoRename(const std::string& old_name, const std::string& new_name) {
  const std::string from = GetFilePath(old_name);
  const std::string to = GetFilePath(new_name);
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  // Onto an existing template the move fails, as the user's other template
  // must stay: a new link is refused when the name is taken, in one step.
  // A name that differs only in letter case is another file here.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  // Until this call the file has both names, so it is never without one. If the old name cannot be
  // removed, the new link is taken back, and the template does not show up twice.
  if (::unlink(from.c_str()) != 0) {
    ::unlink(to.c_str());
    return false;
  }
  return true;
}

bool CFileTemplateItem::DoDelete() {
  std::error_code ec;
  // fs::remove also returns false, without an error code, when the file is already gone; Delete
  // then fails and the item keeps its permissions.
  return fs::remove(GetFilePath(GetName()), ec) && !ec;
}

// --- CMemoryTempalteItem

CMemoryTempalteItem::CMemoryTempalteItem(std::string name, int permissions)
    : CTemplateItem(std::move(name), permissions) {}

bool CMemoryTempalteItem::DoSave(SerializableUI* source) {
  try {
    // Assigned only once the whole text exists, so an exchange that throws leaves the previously
    // saved bytes in place.
    bytes_ = store_template_text(*source);
    return true;
  } catch (...) {
    return false;
  }
}

bool CMemoryTempalteItem::DoLoad(SerializableUI* target) {
  // Nothing has been saved into this item yet.
  if (bytes_.empty()) return false;
  try {
    return load_template_text(bytes_, *target);
  } catch (...) {
    return false;
  }
}

// --- CRegistryTemplateItem

CRegistryTemplateItem::CRegistryTemplateItem(std::string name, std::string key, int permissions)
    : CTemplateItem(std::move(name), permissions), key_(std::move(key)) {}

bool CRegistryTemplateItem::DoSave(SerializableUI* source) {
  try {
    kit::SettingsStore& store = kit::ApplicationSettings();
    auto px = store.OpenSection(key_, false);
    source->DoPropExchange(*px, SerializableUI::kTemplateMode);
    // The section is closed before the store is flushed; DoDelete and WriteBytes keep the same
    // order.
    px.reset();
    return store.Flush();
  } catch (...) {
    return false;
  }
}

bool CRegistryTemplateItem::DoLoad(SerializableUI* target) {
  try {
    auto px = kit::ApplicationSettings().OpenSection(key_, true);
    // The exchange works on the section itself, with no XML text or root test between. Success
    // means that it ended without an exception.
    target->DoPropExchange(*px, SerializableUI::kTemplateMode);
    return true;
  } catch (...) {
    return false;
  }
}

bool CRegistryTemplateItem::DoDelete() {
  try {
    kit::SettingsStore& store = kit::ApplicationSettings();
    // A section is deleted through its parent: for the key "Grid/Wide" the section "Grid" is
    // opened and "Wide" removed from it. A key without "/" gives an empty parent name.
    const auto [parent, name] = SplitSection(key_);
    auto px = store.OpenSection(parent, false);
    px->DeleteSection(name);
    px.reset();
    return store.Flush();
  } catch (...) {
    return false;
  }
}

// --- CRegBinaryValueTemplateItem

CRegBinaryValueTemplateItem::CRegBinaryValueTemplateItem(std::string name, std::string section,
                                                         std::string entry, int permissions)
    : CTemplateItem(std::move(name), permissions),
      section_(std::move(section)),
      entry_(std::move(entry)) {}

std::vector<std::uint8_t> CRegBinaryValueTemplateItem::ReadBytes() const {
  auto px = kit::ApplicationSettings().OpenSection(section_, true);
  std::vector<std::uint8_t> bytes;
  px->Exchange(entry_, bytes);
  return bytes;
}

// Taken by value because Exchange gets a modifiable vector in both directions, as ReadBytes shows.
// An empty vector is the stored form of a deleted template.
bool CRegBinaryValueTemplateItem::WriteBytes(std::vector<std::uint8_t> bytes) {
  kit::SettingsStore& store = kit::ApplicationSettings();
  auto px = store.OpenSection(section_, false);
  px->Exchange(entry_, bytes);
  px.reset();
  return store.Flush();
}

bool CRegBinaryValueTemplateItem::DoLoad(SerializableUI* target) {
  try {
    const std::vector<std::uint8_t> bytes = ReadBytes();
    if (bytes.empty()) return false;
    return load_template_text(std::string(bytes.begin(), bytes.end()), *target);
  } catch (...) {
    return false;
  }
}

bool CRegBinaryValueTemplateItem::DoSave(SerializableUI* source) {
  try {
    const std::string text = store_template_text(*source);
    // The text is stored byte for byte with no terminator, and DoLoad rebuilds the string from the
    // same range.
    return WriteBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
  } catch (...) {
    return false;
  }
}

bool CRegBinaryValueTemplateItem::DoDelete() {
  try {
    if (ReadBytes().empty()) return false;  // missing, or deleted before
    return WriteBytes({});
  } catch (...) {
    return false;
  }
}

// --- CResourceTemplateItem

void SetTemplateResourceReader(TemplateResourceReader reader) {
  std::lock_guard lock(g_reader_lock);
  g_reader = std::move(reader);
}

CResourceTemplateItem::CResourceTemplateItem(std::string name, unsigned short resource_id)
    : CTemplateItem(std::move(name), kLoad), resource_id_(resource_id) {}

bool CResourceTemplateItem::DoLoad(SerializableUI* target) {
  // A copy is called so that the lock is not held while the reader runs; the reader may take long
  // or install another one.
  TemplateResourceReader reader;
  {
    std::lock_guard lock(g_reader_lock);
    reader = g_reader;
  }
  if (!reader) return false;
  try {
    const std::optional<std::string> text = reader(resource_id_);
    return text && !text->empty() && load_template_text(*text, *target);
  } catch (...) {
    return false;
  }
}

// --- TemplateList

TemplateList::Items::iterator TemplateList::Find(const std::string& name) {
  // Compares exactly, so "gold" does not find "Gold"; SaveAsDialog settles the letter case before
  // it gets here.
  for (auto it = items.begin(); it != items.end(); ++it)
    if ((*it)->GetName() == name) return it;
  return items.end();
}

bool TemplateList::Delete(const std::string& name) {
  const auto it = Find(name);
  // The stored template goes first and the list entry after it, so one that could not be deleted
  // stays listed.
  if (it == items.end() || !(*it)->Delete()) return false;
  items.erase(it);
  return true;
}

// --- CTemplateGroupHelper

CTemplateGroupHelper::CTemplateGroupHelper(TemplateList* list, std::string prefix,
                                           std::string extension)
    : list_(list), extension_(std::move(extension)), prefix_(std::move(prefix)) {}

std::string CTemplateGroupHelper::GetRootFolder() {
  const std::string base = OptionManagerImpl::instance().IsEnableAppDataFolder()
                               ? get_user_data_folder()
                               : get_common_data_folder();
  if (base.empty()) return {};
  // No separator is added here, so the data folder's path has to end with one.
  return base + kTemplatesFolderName;
}

std::string CTemplateGroupHelper::GetKindFolder() const {
  const std::string root = GetRootFolder();
  // An empty root is passed on as empty instead of becoming "/<kind>", a path at the top of the
  // file system. SaveAs tests for this.
  return root.empty() ? std::string() : root + "/" + list_->GetKind();
}

std::shared_ptr<CTemplateItem> CTemplateGroupHelper::CreateItem(const std::string& name,
                                                                const std::string& folder,
                                                                int permissions) {
  return std::make_shared<CFileTemplateItem>(name, folder, prefix_, extension_, permissions);
}

bool CTemplateGroupHelper::ParseFileName(std::string& file_name) {
  // The "<=" also refuses a file named just ".xml", which would leave no name.
  if (file_name.size() <= extension_.size() || !file_name.ends_with(extension_)) return false;
  const std::string rest = file_name.substr(0, file_name.size() - extension_.size());
  std::string name;
  if (prefix_.empty()) {
    name = rest;
  } else if (rest == prefix_) {
    name = get_default_template_name();
  } else {
    const std::string lead = prefix_ + "_";
    // With prefix "grid", "grid_Wide.xml" gives "Wide", while "gridline.xml" lacks the "grid_"
    // lead and belongs to no template here. "grid_.xml" passes this test with an empty name and is
    // refused further down.
    if (!rest.starts_with(lead)) return false;
    name = rest.substr(lead.size());
    // "Default" of a sub-group is the prefix's own file, never this one.
    if (name == get_default_template_name()) return false;
  }
  // A file named as no template can be (made outside the program) is none:
  // the store never saves a template under such a name.
  if (!is_valid_template_name(name)) return false;
  // The argument is overwritten only on success; after a false return the caller still has the
  // file name.
  file_name = std::move(name);
  return true;
}

std::shared_ptr<CTemplateItem> CTemplateGroupHelper::CreateNamedItem(const std::string& name,
                                                                     int permissions) {
  return CreateItem(name, GetKindFolder(), permissions);
}

namespace {
TemplateDialogHooks& DialogHooks() {
  // Built on first use. Access takes no lock, so installing the hooks and calling them belong on
  // one thread.
  static TemplateDialogHooks hooks;
  return hooks;
}
}  // namespace

void SetTemplateDialogHooks(TemplateDialogHooks hooks) { DialogHooks() = std::move(hooks); }

bool HasTemplateDialog() { return DialogHooks().organize && DialogHooks().save_as; }

void CTemplateGroupHelper::Organize() {
  if (DialogHooks().organize) DialogHooks().organize(*list_);
}

std::shared_ptr<CTemplateItem> CTemplateGroupHelper::SaveAsDialog(SerializableUI* source) {
  if (!DialogHooks().save_as) return nullptr;
  const std::optional<std::string> name = DialogHooks().save_as(*list_);
  if (!name) return nullptr;
  // The dialog checked the name without its blanks and found an existing
  // template in any case of its letters ("Overwrite"): save exactly there,
  // never as a second file "gold.xml" beside "Gold.xml".
  std::string chosen = trim_template_name(*name);
  for (const auto& item : list_->items)
    if (same_template_name(item->GetName(), chosen)) chosen = item->GetName();
  return SaveAs(source, chosen);
}

// Appends without clearing the list, so a second call on the same list adds each template again.
// The items come in the order the directory gives them, which is not sorted.
void CTemplateGroupHelper::Enumerate() {
  const std::string root = GetRootFolder();
  if (root.empty()) return;
  const std::string folder = GetKindFolder();
  std::error_code ec;
  make_template_folder(root);
  make_template_folder(folder);
  // Errors end the listing quietly and keep the items found so far. An error from is_regular_file
  // only skips that entry, because increment sets `ec` anew before the loop tests it.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    std::string file = path.filename().string();
    // Hidden files (and our own temporary files, which start with a dot) are
    // no templates; neither is anything but a plain file.
    if (file.starts_with(".") || !it->is_regular_file(ec)) continue;
    // ParseFileName is virtual; this test holds the extension rule for overrides as well.
    if (!file.ends_with(extension_)) continue;
    if (!ParseFileName(file)) continue;
    // Read-only by its mode bits, whoever runs the program.
    struct stat info {};
    // Mode 0444 gives an item that can only be loaded, 0644 one with all permissions. If stat
    // fails, the file counts as writable.
    const bool read_only =
        ::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    auto item = CreateNamedItem(file, read_only ? CTemplateItem::kLoad : CTemplateItem::kAll);
    if (item) list_->items.push_back(std::move(item));
  }
}

std::shared_ptr<CTemplateItem> CTemplateGroupHelper::SaveAs(SerializableUI* source,
                                                            const std::string& name) {
  // Without a data folder the file would land in the current folder.
  if (GetKindFolder().empty()) return {};
  const auto it = list_->Find(name);
  if (it == list_->items.end()) {
    auto item = CreateNamedItem(name, CTemplateItem::kAll);
    // The item joins the list only after its file has been written, so a failed save leaves no
    // entry behind. The null test is for overrides of CreateItem.
    if (!item || !item->Save(source)) return {};
    list_->items.push_back(item);
    return item;
  }
  // An existing item saves under its own permissions, so a read-only template is refused here and
  // not overwritten.
  return (*it)->Save(source) ? *it : nullptr;
}

// --- Partial saves and whole copies of file templates

bool update_template_file(CFileTemplateItem& item, SerializableUI& source) {
  if (!item.HasPermission(CTemplateItem::kSave)) return false;
  try {
    const std::string path = item.GetFilePath(item.GetName());
    XmlDocument doc;
    // Loading the old document first is what keeps the values of other objects, since the exchange
    // below goes into it. When a fresh one takes its place, write_template_file still examines the
    // old file before replacing it.
    if (!doc.load_file(path) || !FindSettingRoot(doc)) {
      doc.set_document(kFreshDocument);
      FindSettingRoot(doc);
    }
    XmlPropExchange px(doc, doc.current(), false);
    source.DoPropExchange(px, SerializableUI::kTemplateMode);
    item.MakeFolder();
    return write_template_file(path, doc.text());
  } catch (...) {
    return false;
  }
}

bool copy_template_file(CFileTemplateItem& from, CFileTemplateItem& to) {
  if (!from.HasPermission(CTemplateItem::kLoad) || !to.HasPermission(CTemplateItem::kSave))
    return false;
  try {
    XmlDocument doc;
    if (!doc.load_file(from.GetFilePath(from.GetName())) || !FindSettingRoot(doc)) return false;
    to.MakeFolder();
    // Writes the whole document text without passing it through any object. The source has been
    // read completely by now, and `to` is not touched if that failed.
    return write_template_file(to.GetFilePath(to.GetName()), doc.text());
  } catch (...) {
    return false;
  }
}
