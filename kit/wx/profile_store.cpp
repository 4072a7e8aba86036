#include "kit/wx/profile_store.h"

#include "kit/file_replace.h"

#include "kit/kit_error.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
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
  // A line break or another control character in a name would end its line
  // in the file.
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      throw kit::InvalidArgument("bad settings name: control character");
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

// Reads the whole file into `content`: kMissing when there is none, kWhole
// when its bytes were read (not yet checked), kUnreadable with the reason
// otherwise.
ProfileStore::ReadState ReadSettingsFile(const std::filesystem::path& file, std::string& content,
                                         std::string& problem) {
  switch (ReadWholeFile(file, content, problem)) {
    case FileRead::kMissing:
      return ProfileStore::ReadState::kMissing;
    case FileRead::kUnreadable:
      return ProfileStore::ReadState::kUnreadable;
    case FileRead::kRead:
      break;
  }
  return ProfileStore::ReadState::kWhole;
}

// The length of the UTF-8 sequence at `at` (shortest forms only, no
// surrogates, at most U+10FFFF); 0 when there is none.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

// A name as the parser reads it: a backslash takes the next character as it
// is (and a last one is dropped).
std::string Unescaped(std::string_view name) {
  std::string plain;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && ++i == name.size()) break;
    plain += name[i];
  }
  return plain;
}

// The group a "[name]" header opens, as the parser finds it: the name's
// backslashes take the next character as it is, then the path is split at
// "/" where ".." goes up one level and a "." part is dropped (along with
// what follows it up to the next "/", as the parser does). Empty: the root.
std::string GroupPath(std::string_view name) {
  std::string plain = "/" + Unescaped(name);
  std::vector<std::string> parts;
  std::string current;
  for (std::size_t i = 0;; ++i) {
    if (i == plain.size() || plain[i] == '/') {
      if (current == ".") {
        // the parser keeps the "." and goes on with it
      } else if (current == "..") {
        if (!parts.empty()) parts.pop_back();
        current.clear();
      } else if (!current.empty()) {
        parts.push_back(current);
        current.clear();
      }
      if (i == plain.size()) break;
    } else {
      current += plain[i];
    }
  }
  std::string path;
  for (const auto& part : parts) path += "/" + part;
  return path;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Empty when every byte and line of the text is a setting the parser takes
// whole (blank lines, comments, "[group]" headers, "key=value" lines); else
// what is wrong, for the user. `keys` is the number of key lines.
std::string CheckSettingsText(std::string_view text, std::size_t& keys) {
  keys = 0;
  std::set<std::string> groups;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\0') return "it holds a NUL byte at offset " + std::to_string(at);
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) return "it is no UTF-8 text at offset " + std::to_string(at);
    at += length;
  }
  if (!text.empty() && text.back() != '\n') return "its last line is cut short";
  std::size_t line_number = 0;
  for (std::size_t start = 0; start < text.size();) {
    // Lines end as the parser ends them: at "\n", "\r\n" or a lone "\r".
    std::size_t end = text.find_first_of("\r\n", start);
    std::string_view line = text.substr(start, end - start);
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    ++line_number;
    const auto bad = [&](const char* what) {
      return "line " + std::to_string(line_number) + " " + what;
    };
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size() || line[at] == ';' || line[at] == '#') continue;
    if (line[at] == '[') {
      std::size_t close = at + 1;
      for (; close < line.size() && line[close] != ']'; ++close)
        if (line[close] == '\\') ++close;
      if (close >= line.size()) return bad("opens a group without closing it");
      std::size_t rest = close + 1;
      while (rest < line.size() && IsBlank(line[rest])) ++rest;
      if (rest < line.size() && line[rest] != ';' && line[rest] != '#')
        return bad("has text after its group");
      // The parser takes a group's header once (a second one is a fault
      // it asserts on); the root may have any number.
      const std::string group = GroupPath(line.substr(at + 1, close - at - 1));
      if (!group.empty() && !groups.insert(group).second) return bad("repeats its group");
      continue;
    }
    std::size_t equals = at;
    for (; equals < line.size() && line[equals] != '='; ++equals)
      if (line[equals] == '\\') ++equals;
    if (equals >= line.size()) return bad("is no setting");
    // The parser takes the name without the blanks after it and with its
    // backslashes resolved; a line without one is a key it cannot keep.
    std::size_t name_end = equals;
    while (name_end > at && IsBlank(line[name_end - 1])) --name_end;
    if (Unescaped(line.substr(at, name_end - at)).empty()) return bad("has no key name");
    ++keys;
  }
  return {};
}

// The first and last lines of a file this store writes: a file that starts
// with the first and lacks the last was cut short, even where the cut fell
// between two lines.
constexpr std::string_view kFirstLine = "; settings\n";
constexpr std::string_view kLastLine = "; end\n";

bool StartsWithLine(std::string_view text, std::string_view line) {
  const std::string_view body = line.substr(0, line.size() - 1);
  return text.substr(0, body.size()) == body &&
         (text.substr(body.size(), 1) == "\n" || text.substr(body.size(), 2) == "\r\n");
}

// Takes the first and last lines off a file this store wrote; a file
// without them (made by hand or by an older store) is taken as it is.
std::string TakeFrame(std::string_view& text) {
  if (!StartsWithLine(text, kFirstLine)) return {};
  const std::string_view body = kLastLine.substr(0, kLastLine.size() - 1);
  std::size_t end = text.size();
  if (text.ends_with("\r\n"))
    end -= 2;
  else if (text.ends_with('\n'))
    end -= 1;
  if (end == text.size() || end < body.size() ||
      text.substr(end - body.size(), body.size()) != body ||
      (end > body.size() && text[end - body.size() - 1] != '\n'))
    return "it was cut short";
  text = text.substr(0, end - body.size());
  text.remove_prefix(text.find('\n') + 1);
  return {};
}

std::unique_ptr<wxFileConfig> ParseSettings(std::string_view content) {
  wxLogNull quiet;
  wxMemoryInputStream stream(content.data(), content.size());
  auto config = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
  config->SetExpandEnvVars(false);
  config->SetRecordDefaults(false);
  return config;
}

std::size_t CountEntries(wxFileConfig& config, const wxString& path) {
  config.SetPath(path);
  std::size_t count = config.GetNumberOfEntries(false);
  std::vector<wxString> groups;
  wxString name;
  long cookie = 0;
  for (bool more = config.GetFirstGroup(name, cookie); more;
       more = config.GetNextGroup(name, cookie))
    groups.push_back(name);
  for (const wxString& group : groups)
    count += CountEntries(config, (path.EndsWith("/") ? path : path + "/") + group);
  config.SetPath("/");
  return count;
}

// The settings of a file's bytes when they read whole; else none, and what
// is wrong in `problem`.
std::unique_ptr<wxFileConfig> ParseWholeSettings(std::string_view content, std::string& problem) {
  // An editor's byte-order mark is no setting.
  std::string_view text = content;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t keys = 0;
  problem = text.empty() ? "the file is empty" : TakeFrame(text);
  if (problem.empty()) problem = CheckSettingsText(text, keys);
  if (!problem.empty()) return nullptr;
  auto config = ParseSettings(text);
  // What the parser kept must be every key line: a key given twice would
  // lose its first value at the next save.
  if (CountEntries(*config, "/") != keys) {
    problem = "a key is given twice";
    return nullptr;
  }
  return config;
}

}  // namespace

ProfileStore::ProfileStore(std::filesystem::path file) : file_(std::move(file)) {
  // The file is read and written by us, not by wxFileConfig, so that the save
  // is atomic and owner-only and no application object is needed.
  std::string content;
  read_ = ReadSettingsFile(file_, content, read_problem_);
  if (read_ == ReadState::kWhole) {
    config_ = ParseWholeSettings(content, read_problem_);
    if (config_)
      last_good_ = std::move(content);
    else
      read_ = ReadState::kDamaged;
  }
  opened_ = read_;
  if (!config_) config_ = ParseSettings({});
}

std::optional<std::time_t> ProfileStore::UseBackup() {
  std::lock_guard lock(mutex_);
  if (opened_ != ReadState::kDamaged && opened_ != ReadState::kUnreadable) return std::nullopt;
  if (backup_used_) return std::nullopt;
  const std::filesystem::path backup = BackupPathOf(file_);
  std::string content, problem;
  if (ReadWholeFile(backup, content, problem) != FileRead::kRead) return std::nullopt;
  auto config = ParseWholeSettings(content, problem);
  struct stat info {};
  if (!config || ::stat(backup.c_str(), &info) != 0) return std::nullopt;
  config_ = std::move(config);
  // The copy is what the next save keeps as the backup again.
  last_good_ = std::move(content);
  backup_used_ = true;
  return info.st_mtime;
}

ProfileStore::~ProfileStore() = default;

std::filesystem::path ProfileStore::PathForProfile(std::string_view profile) {
  if (profile.empty() || profile.find('/') != profile.npos || profile == "." || profile == "..")
    throw kit::InvalidArgument("bad profile name");
  return GetStandardFolder(FolderKind::Config) / std::string(profile) / "settings.ini";
}

ProfileStore& ProfileStore::OpenApplication(std::string_view profile) {
  // What a kill between a save's write and its rename left is of no use.
  RemoveLeftoverTemporaries(PathForProfile(profile));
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

ProfileStore::ReadState ProfileStore::GetReadState() const {
  std::lock_guard lock(mutex_);
  return read_;
}

std::string ProfileStore::GetReadProblem() const {
  std::lock_guard lock(mutex_);
  return read_problem_;
}

bool ProfileStore::SavesToFile() const {
  std::lock_guard lock(mutex_);
  return read_ == ReadState::kMissing || read_ == ReadState::kWhole;
}

std::filesystem::path ProfileStore::GetBackupPath() const { return BackupPathOf(file_); }

std::filesystem::path ProfileStore::KeepDamagedAside(std::string* error) {
  std::lock_guard lock(mutex_);
  if (read_ != ReadState::kDamaged) return {};
  std::filesystem::path aside = KeepFileAside(file_, error);
  if (!aside.empty()) read_ = ReadState::kMissing;
  return aside;
}

std::string ProfileStore::GetFlushError() const {
  std::lock_guard lock(mutex_);
  return flush_error_;
}

bool ProfileStore::Flush() {
  std::lock_guard lock(mutex_);
  if (read_ != ReadState::kMissing && read_ != ReadState::kWhole) {
    flush_error_ = file_.string() + " was not read whole (" + read_problem_ +
                   "), so nothing is written over it";
    return false;
  }
  flush_error_.clear();
  const auto folder = file_.parent_path();
  if (!folder.empty() && !MakePrivateFolder(folder)) {
    flush_error_ = "the folder " + folder.string() + " cannot be made private";
    return false;
  }
  std::string content;
  {
    wxLogNull quiet;
    wxStringOutputStream stream(nullptr, wxConvUTF8);
    if (!config_->Save(stream, wxConvUTF8)) {
      flush_error_ = "the settings cannot be put into text";
      return false;
    }
    const auto utf8 = stream.GetString().utf8_str();
    content.assign(utf8.data(), utf8.length());
  }
  // Framed, so that a file cut between two lines is told from a whole one
  // (and an empty store makes no empty file, which reads as damaged).
  content.insert(0, kFirstLine);
  content += kLastLine;
  // The file about to be replaced is kept first, so that a good copy is
  // there whatever happens to the new one later.
  if (last_good_ && *last_good_ != content) {
    if (std::string error = ReplaceFileContents(GetBackupPath(), *last_good_, 0600);
        !error.empty()) {
      flush_error_ = GetBackupPath().string() + ": " + error;
      return false;
    }
  }
  // A crash leaves the old file or the new one, never half; the settings
  // stay the owner's alone.
  if (std::string error = ReplaceFileContents(file_, content, 0600); !error.empty()) {
    flush_error_ = file_.string() + ": " + error;
    return false;
  }
  last_good_ = std::move(content);
  read_ = ReadState::kWhole;
  return true;
}

}  // namespace kit
