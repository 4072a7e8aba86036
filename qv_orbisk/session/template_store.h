// The template store: named settings of any SerializableUI object, kept as
// XML files of one folder per kind, as a settings section, as one binary
// settings value, in memory, or read-only in the resource bundle. Every form
// holds the same document: the object's exchange under the root "Setting".
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/common/serializable_ui.h"

class XmlDocument;

std::string get_template_extension();     // ".xml"
std::string get_default_template_name();  // "Default"
// Not empty and none of \ / : * ? " < > |.
bool is_valid_template_name(const std::string& name);

// The XML text of an object's exchange under the root "Setting", formatted.
std::string store_template_text(SerializableUI& source);
// Loads the object from such a text; false (the object untouched) when the
// text is no well-formed document whose root is "Setting".
bool load_template_text(const std::string& text, SerializableUI& target);
// Empty when the text is a whole template file (a well-formed document
// whose root is "Setting"), else what is wrong, for the user.
std::string template_file_problem(std::string_view text);
// Where a template file that does not read whole, cannot be read or cannot
// be saved is told (once, as it is found); nowhere until set.
void set_template_file_warning(std::function<void(const std::string&)> warning);
// Writes the text to the file through a temporary file renamed into place,
// keeping the file it replaces as "<file>.bak" (one that does not read whole
// goes aside as "<file>.bad-<time>", one that cannot be read is not written
// over); the file is never left writable by everybody. False when it fails.
bool write_template_file(const std::string& path, const std::string& text);
// The same for a file of a template folder that is no template (its revision
// file, its digests of what was synchronised): a note in its own format,
// which is never set aside for not being a template document.
bool write_template_note(const std::string& path, const std::string& text);
// Makes the folder when missing (shared-folder rights below the shared data
// folder), never writable by everybody; true when it exists afterwards.
bool make_template_folder(const std::string& path);

// One named template. The public operations test the permissions first.
class CTemplateItem {
 public:
  static constexpr int kLoad = 1;
  static constexpr int kSave = 2;
  static constexpr int kRename = 4;
  static constexpr int kDelete = 8;
  static constexpr int kAll = 15;

  CTemplateItem(std::string name, int permissions);
  virtual ~CTemplateItem() = default;
  CTemplateItem(const CTemplateItem&) = delete;
  CTemplateItem& operator=(const CTemplateItem&) = delete;

  std::string GetName() const { return name_; }
  bool HasPermission(int mask) const { return (permissions_ & mask) == mask; }
  int GetPermissions() const { return permissions_; }

  bool Load(SerializableUI* target);
  bool Save(SerializableUI* source);
  // False for the same name, an invalid name or without the permission.
  bool Rename(const std::string& new_name);
  // On success the item can do nothing more.
  bool Delete();

 protected:
  virtual bool DoSave(SerializableUI* source) = 0;
  virtual bool DoLoad(SerializableUI* target) = 0;
  virtual bool DoRename(const std::string& old_name, const std::string& new_name) = 0;
  virtual bool DoDelete() = 0;

 private:
  std::string name_;
  int permissions_;
};

// One XML file: <folder>/<prefix>_<name><extension>, or <prefix><extension>
// for "Default" of a sub-group.
class CFileTemplateItem : public CTemplateItem {
 public:
  CFileTemplateItem(std::string name, std::string folder, std::string prefix, std::string extension,
                    int permissions);

  std::string GetFilePath(const std::string& name) const;
  // The file name (no folder) under the current name.
  std::string GetExistingPath() const { return MakeFileName(GetName()); }
  std::string MakeFileName(const std::string& name) const;
  const std::string& GetFolder() const { return folder_; }
  const std::string& GetPrefix() const { return prefix_; }
  const std::string& GetExtension() const { return extension_; }
  // Makes the kind folder (and the templates folder) when missing.
  void MakeFolder() const;

 protected:
  bool DoSave(SerializableUI* source) override;
  bool DoLoad(SerializableUI* target) override;
  // Refuses to move onto an existing file.
  bool DoRename(const std::string& old_name, const std::string& new_name) override;
  bool DoDelete() override;

 private:
  std::string folder_;
  std::string prefix_;
  std::string extension_;
};

// The document's bytes in memory, for the life of the item.
class CMemoryTempalteItem : public CTemplateItem {
 public:
  CMemoryTempalteItem(std::string name, int permissions);

 protected:
  bool DoSave(SerializableUI* source) override;
  bool DoLoad(SerializableUI* target) override;
  bool DoRename(const std::string&, const std::string&) override { return false; }
  bool DoDelete() override { return false; }

 private:
  std::string bytes_;
};

// A section of the application's settings store (kit::ApplicationSettings()),
// the object's exchange straight into it.
class CRegistryTemplateItem : public CTemplateItem {
 public:
  CRegistryTemplateItem(std::string name, std::string key, int permissions);

 protected:
  bool DoSave(SerializableUI* source) override;
  bool DoLoad(SerializableUI* target) override;
  bool DoRename(const std::string&, const std::string&) override { return false; }
  // Removes the section and everything below it.
  bool DoDelete() override;

 private:
  std::string key_;
};

// One binary value (section, entry) of the settings store holding the
// document's bytes. An empty value counts as missing: the settings exchange
// has no removal of one value, so deleting stores an empty one.
class CRegBinaryValueTemplateItem : public CTemplateItem {
 public:
  CRegBinaryValueTemplateItem(std::string name, std::string section, std::string entry,
                              int permissions);

 protected:
  bool DoSave(SerializableUI* source) override;
  bool DoLoad(SerializableUI* target) override;
  bool DoRename(const std::string&, const std::string&) override { return false; }
  bool DoDelete() override;

 private:
  std::vector<std::uint8_t> ReadBytes() const;
  bool WriteBytes(std::vector<std::uint8_t> bytes);

  std::string section_;
  std::string entry_;
};

// Text resources of the resource bundle, by id. The store is headless; the
// window layer installs the reader over the bundle it loaded at start-up
// (session/ui: InstallBundleTemplateResources). Nothing while none is set.
using TemplateResourceReader = std::function<std::optional<std::string>(unsigned short)>;
void SetTemplateResourceReader(TemplateResourceReader reader);

// A read-only built-in template: the "TXT" resource of the id.
class CResourceTemplateItem : public CTemplateItem {
 public:
  static constexpr const char* kResourceType = "TXT";
  CResourceTemplateItem(std::string name, unsigned short resource_id);

 protected:
  bool DoSave(SerializableUI*) override { return false; }
  bool DoLoad(SerializableUI* target) override;
  bool DoRename(const std::string&, const std::string&) override { return false; }
  bool DoDelete() override { return false; }

 private:
  unsigned short resource_id_;
};

// The templates of one kind, shared with the callers.
class TemplateList {
 public:
  using Items = std::deque<std::shared_ptr<CTemplateItem>>;

  explicit TemplateList(std::string kind) : kind_(std::move(kind)) {}

  const std::string& GetKind() const { return kind_; }
  // First item of exactly that name, or items.end().
  Items::iterator Find(const std::string& name);
  // False when no item has the name or its Delete fails.
  bool Delete(const std::string& name);

  Items items;

 private:
  std::string kind_;
};

// The file templates of one kind: folder, file names, enumeration, saving.
// The list must outlive the helper.
class CTemplateGroupHelper {
 public:
  CTemplateGroupHelper(TemplateList* list, std::string prefix, std::string extension);
  virtual ~CTemplateGroupHelper() = default;

  const std::string& GetExtension() const { return extension_; }
  const std::string& GetSubFolder() const { return prefix_; }
  TemplateList* GetList() const { return list_; }
  // The templates folder (per-user data folder, or the shared one when the
  // user option EnableAppDataFolder is off) + "templates"; empty when no
  // data folder can be had.
  static std::string GetRootFolder();
  std::string GetKindFolder() const;

  virtual std::shared_ptr<CTemplateItem> CreateItem(const std::string& name,
                                                    const std::string& folder, int permissions);
  // The template name of a file name of the folder, in place; false when the
  // file belongs to no template of this group (another extension, another
  // prefix, "<prefix>_Default", or a name is_valid_template_name refuses).
  virtual bool ParseFileName(std::string& file_name);

  std::shared_ptr<CTemplateItem> CreateNamedItem(const std::string& name, int permissions);
  // Appends the templates of the kind folder (made when missing).
  void Enumerate();
  // Saves under the name, overwriting an existing template; empty on failure.
  std::shared_ptr<CTemplateItem> SaveAs(SerializableUI* source, const std::string& name);
  // The template dialog in organise mode over the list, until it closes.
  void Organize();
  // The template dialog in save-as mode; on OK saves under the chosen name
  // and returns SaveAs's result, empty on Cancel.
  std::shared_ptr<CTemplateItem> SaveAsDialog(SerializableUI* source);

 private:
  TemplateList* list_;
  std::string extension_;
  std::string prefix_;
};

// The template dialog, installed by the window layer (session/ui:
// InstallTemplateDialog). Without it Organize shows nothing and
// SaveAsDialog saves nothing.
struct TemplateDialogHooks {
  std::function<void(TemplateList&)> organize;
  // The name as typed, or nothing on Cancel.
  std::function<std::optional<std::string>(TemplateList&)> save_as;
};
void SetTemplateDialogHooks(TemplateDialogHooks hooks);
// Whether a dialog is installed: menus show "Save as..." and "Organize..."
// enabled only then.
bool HasTemplateDialog();

// Lets a plain exchange routine be saved as a template.
class SerializableUIAdapter : public SerializableUI {
 public:
  using Exchange = std::function<void(kit::PropExchange&)>;
  explicit SerializableUIAdapter(Exchange exchange) : exchange_(std::move(exchange)) {}
  void DoPropExchange(kit::PropExchange& px, int) override { exchange_(px); }

 private:
  Exchange exchange_;
};

// Stores the object's values into the file template's existing document,
// keeping every other value and section there (what other objects saved into
// the same file); a missing or unreadable file starts a fresh document.
// Needs the save permission; false when the file cannot be written.
bool update_template_file(CFileTemplateItem& item, SerializableUI& source);
// Writes the whole document of `from` into `to`'s file, so that nothing any
// object saved there is lost on the way. False, and `to` untouched, when
// `from` cannot be read as a template document or a permission is missing.
bool copy_template_file(CFileTemplateItem& from, CFileTemplateItem& to);
