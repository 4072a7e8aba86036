#include "kit/wx/profile_store.h"

#include "kit/file_replace.h"

#include "kit/kit_error.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "kit/standard_folders.h"
#include "kit/wx/profile_prop_exchange.h"

namespace kit {

namespace {

wxString ToWx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

std::string FromWx(const wxString& text) {
  const auto utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

// Section paths are names joined by "/"; ".." or an empty name would walk out
// of the section, and a "/" in a key would make it a path, so both are refused.
void CheckName(std::string_view name, bool allowSlash) {
  if (name.empty()) throw kit::InvalidArgument("empty settings name");
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const auto part =
        name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    if (part.empty() || part == "." || part == "..")
      throw kit::InvalidArgument("bad settings name: " + std::string(name));
    if (slash == std::string_view::npos) break;
    if (!allowSlash) throw kit::InvalidArgument("bad settings key: " + std::string(name));
    start = slash + 1;
  }
}

wxString SectionPath(std::string_view section) {
  if (section.empty()) return "/";
  CheckName(section, true);
  return "/" + ToWx(section);
}

wxString KeyPath(std::string_view section, std::string_view key) {
  CheckName(key, false);
  wxString path = SectionPath(section);
  if (!path.EndsWith("/")) path += "/";
  return path + ToWx(key);
}

std::mutex g_appMutex;
std::unique_ptr<ProfileStore> g_app;

}  // namespace

ProfileStore::ProfileStore(std::filesystem::path file) : file_(std::move(file)) {
  // The file is read and written by us, not by wxFileConfig, so that the save
  // is atomic and owner-only and no application object is needed. A damaged
  // file gives what could be read of it (wxWidgets only logs the rest).
  std::string content;
  if (std::ifstream in(file_, std::ios::binary); in)
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  wxLogNull quiet;
  wxMemoryInputStream stream(content.data(), content.size());
  config_ = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
  config_->SetExpandEnvVars(false);
  config_->SetRecordDefaults(false);
}

ProfileStore::~ProfileStore() = default;

std::filesystem::path ProfileStore::PathForProfile(std::string_view profile) {
  if (profile.empty() || profile.find('/') != profile.npos || profile == "." || profile == "..")
    throw kit::InvalidArgument("bad profile name");
  return GetStandardFolder(FolderKind::Config) / std::string(profile) / "settings.ini";
}

ProfileStore& ProfileStore::OpenApplication(std::string_view profile) {
  auto store = std::make_unique<ProfileStore>(PathForProfile(profile));
  std::lock_guard lock(g_appMutex);
  SetApplicationSettings(store.get());
  g_app = std::move(store);
  return *g_app;
}

ProfileStore& ProfileStore::Application() {
  std::lock_guard lock(g_appMutex);
  if (!g_app) throw kit::LogicError("the application's settings store is not open");
  return *g_app;
}

void ProfileStore::CloseApplication() {
  std::lock_guard lock(g_appMutex);
  SetApplicationSettings(nullptr);
  g_app.reset();
}

std::unique_ptr<PropExchange> ProfileStore::OpenSection(std::string_view section, bool loading) {
  return std::make_unique<ProfilePropExchange>(*this, std::string(section), loading);
}

bool ProfileStore::HasSection(std::string_view section) const {
  const wxString path = SectionPath(section);
  std::lock_guard lock(mutex_);
  return config_->HasGroup(path);
}

bool ProfileStore::HasValue(std::string_view section, std::string_view key) const {
  const wxString path = KeyPath(section, key);
  std::lock_guard lock(mutex_);
  return config_->HasEntry(path);
}

std::optional<std::string> ProfileStore::ReadString(std::string_view section,
                                                    std::string_view key) const {
  const wxString path = KeyPath(section, key);
  std::lock_guard lock(mutex_);
  wxString value;
  if (!config_->Read(path, &value)) return std::nullopt;
  return FromWx(value);
}

std::optional<long long> ProfileStore::ReadInteger(std::string_view section,
                                                   std::string_view key) const {
  const auto text = ReadString(section, key);
  if (!text) return std::nullopt;
  const auto value = ParsePropValue(*text, PropKind::Integer);
  if (!value) return std::nullopt;
  return std::get<long long>(*value);
}

std::optional<double> ProfileStore::ReadDouble(std::string_view section,
                                               std::string_view key) const {
  // Doubles are kept as shortest round-trip text in the C locale, whatever the
  // user's locale, so that a value reads back exactly.
  const auto text = ReadString(section, key);
  if (!text) return std::nullopt;
  const auto value = ParsePropValue(*text, PropKind::Double);
  if (!value) return std::nullopt;
  return std::get<double>(*value);
}

std::optional<bool> ProfileStore::ReadBool(std::string_view section, std::string_view key) const {
  const auto value = ReadInteger(section, key);
  if (!value || (*value != 0 && *value != 1)) return std::nullopt;
  return *value == 1;
}

std::optional<std::vector<std::uint8_t>> ProfileStore::ReadBinary(std::string_view section,
                                                                  std::string_view key) const {
  const wxString path = KeyPath(section, key);
  std::lock_guard lock(mutex_);
  if (!config_->HasEntry(path)) return std::nullopt;
  wxMemoryBuffer buffer;
  wxLogNull quiet;  // malformed Base64 would otherwise be logged as an error
  if (!config_->Read(path, &buffer)) return std::nullopt;
  const auto* data = static_cast<const std::uint8_t*>(buffer.GetData());
  return std::vector<std::uint8_t>(data, data + buffer.GetDataLen());
}

void ProfileStore::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  const wxString path = KeyPath(section, key);
  std::lock_guard lock(mutex_);
  config_->Write(path, ToWx(value));
}

void ProfileStore::WriteInteger(std::string_view section, std::string_view key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void ProfileStore::WriteDouble(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, FormatPropValue(PropValue(value)));
}

void ProfileStore::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteInteger(section, key, value ? 1 : 0);
}

void ProfileStore::WriteBinary(std::string_view section, std::string_view key,
                               const std::vector<std::uint8_t>& value) {
  const wxString path = KeyPath(section, key);
  wxMemoryBuffer buffer;
  buffer.AppendData(value.data(), value.size());
  std::lock_guard lock(mutex_);
  config_->Write(path, buffer);
}

std::vector<std::string> ProfileStore::ListNames(std::string_view section, bool groups) const {
  const wxString path = SectionPath(section);
  std::vector<std::string> names;
  std::lock_guard lock(mutex_);
  if (!config_->HasGroup(path) && path != "/") return names;
  const wxString old = config_->GetPath();
  config_->SetPath(path);
  wxString name;
  long cookie = 0;
  bool more = groups ? config_->GetFirstGroup(name, cookie) : config_->GetFirstEntry(name, cookie);
  while (more) {
    names.push_back(FromWx(name));
    more = groups ? config_->GetNextGroup(name, cookie) : config_->GetNextEntry(name, cookie);
  }
  config_->SetPath(old);
  return names;
}

std::vector<std::string> ProfileStore::GetSections(std::string_view section) const {
  return ListNames(section, true);
}

std::vector<std::string> ProfileStore::GetKeys(std::string_view section) const {
  return ListNames(section, false);
}

void ProfileStore::DeleteValue(std::string_view section, std::string_view key) {
  const wxString path = KeyPath(section, key);
  std::lock_guard lock(mutex_);
  config_->DeleteEntry(path, false);
}

void ProfileStore::DeleteSection(std::string_view section) {
  if (section.empty()) throw kit::InvalidArgument("the whole store cannot be deleted as a section");
  const wxString path = SectionPath(section);
  std::lock_guard lock(mutex_);
  config_->DeleteGroup(path);
}

bool ProfileStore::Flush() {
  const auto folder = file_.parent_path();
  if (!folder.empty() && !MakePrivateFolder(folder)) return false;
  std::string content;
  {
    std::lock_guard lock(mutex_);
    wxLogNull quiet;
    wxStringOutputStream stream(nullptr, wxConvUTF8);
    if (!config_->Save(stream, wxConvUTF8)) return false;
    const auto utf8 = stream.GetString().utf8_str();
    content.assign(utf8.data(), utf8.length());
  }
  // A crash leaves the old file or the new one, never half; the settings
  // stay the owner's alone.
  return ReplaceFileContents(file_, content, 0600).empty();
}

}  // namespace kit
