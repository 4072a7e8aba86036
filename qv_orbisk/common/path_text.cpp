/*
 * Holds a path as one string and edits that string in place, each edit returning the object so
 * that calls can be chained. Raw text enters through the constructors, Assign, SplitArgs or
 * SplitIconLocation, and Clean then runs the steps that its flags select. The name queries rest on
 * two offsets, file_name_pos and extension_pos, worked out from the text at each call, so an edit
 * has no cached value to refresh. Most work is on the text alone; the existence checks,
 * CurrentDirectory and ModulePath ask the system, and ExpandEnvironment reads the process
 * environment.
 */
#include "qv_orbisk/common/path_text.h"

#include <fnmatch.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "qv_orbisk/common/text_encoding.h"

namespace fs = std::filesystem;

namespace {

// Wider than the plain-space tests in args_separator and cut_icon_index: a tab is trimmed from the
// ends of a text but does not end a program name.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// The non-empty components of a path.
std::vector<std::string_view> components(std::string_view path) {
  // The views point into the caller's string, so they hold only while it is alive and unchanged.
  // Empty pieces are skipped: "/a//b/" gives "a" and "b".
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < path.size()) {
    const std::size_t end = std::min(path.find('/', pos), path.size());
    if (end > pos) out.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

// Where the arguments of a command line start: after the first space outside
// double quotes that follows the program name; npos when there are none.
std::size_t args_separator(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    // Each double quote flips the state, so in "\"/opt/my app/run\" -x" the space inside "my app"
    // is passed over and the one before "-x" is returned.
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ' ' && !quoted) return i;
  }
  return std::string::npos;
}

// Cuts a trailing ",n" (n an integer, blanks allowed around it) and returns n;
// a comma followed by anything else is part of the name.
int cut_icon_index(std::string& text) {
  // Only the last comma can start an index: "a,1,2" loses ",2" and keeps "a,1".
  const std::size_t comma = text.rfind(',');
  if (comma == std::string::npos) return 0;
  std::size_t i = comma + 1;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t sign = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const std::size_t digits = i;
  long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Stops adding digits once nine are held, so the value is at most 999999999 and fits an int.
    // Further digits are still stepped over, so a longer number counts as an index and is cut.
    if (value < 100000000) value = value * 10 + (text[i] - '0');
    ++i;
  }
  // Up to the erase below nothing has been changed, so both early returns leave the text whole:
  // "/lib/a,b.so" stops here, and "/lib/a,3b" at the next check.
  if (i == digits) return 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return 0;
  if (text[sign] == '-') value = -value;
  text.erase(comma);
  return static_cast<int>(value);
}

}  // namespace

CPathText::CPathText(const std::string& text, unsigned flags) : text_(text) { Clean(flags); }

CPathText::CPathText(const char* text, unsigned flags) : text_(text ? text : "") { Clean(flags); }

CPathText::CPathText(const std::wstring& text) : text_(wide_to_utf8(text)) {
  Clean(PathCleanDefault);
}

CPathText& CPathText::operator=(const std::string& text) {
  // Assigning an object's own str() passes a reference to text_; it is left as it stands, without
  // a clean-up.
  if (&text != &text_) Assign(text, PathCleanDefault);
  return *this;
}

CPathText& CPathText::operator=(const char* text) {
  // A std::string is built before text_ is overwritten, so a pointer into this object's own text
  // still works.
  return Assign(text ? std::string(text) : std::string(), PathCleanDefault);
}

CPathText& CPathText::operator=(const std::wstring& text) {
  return Assign(wide_to_utf8(text), PathCleanDefault);
}

CPathText& CPathText::Assign(const std::string& text, unsigned flags) {
  text_ = text;
  return Clean(flags);
}

CPathText& CPathText::SplitArgs(const std::string& command_line, std::string* args,
                                unsigned flags) {
  // Only the argument step runs here, so text_ stays an exact prefix of command_line and its
  // length is an offset into it. For "  tool arg" the prefix is "  tool", 6 long, and the
  // arguments start at 7. Trimming or unquoting any earlier would shift that offset.
  Assign(command_line, PathCleanRemoveArgs);
  if (args) {
    std::size_t start = text_.size();
    while (start < command_line.size() && is_space(command_line[start])) ++start;
    *args = command_line.substr(std::min(start, command_line.size()));
  }
  return Clean(flags & ~unsigned{PathCleanRemoveArgs});
}

CPathText& CPathText::SplitIconLocation(const std::string& location, int* index, unsigned flags) {
  text_ = location;
  const int n = cut_icon_index(text_);
  if (index) *index = n;
  // The index flag is masked because one index is already gone; a second pass would turn "a,1,2"
  // into "a" instead of "a,1".
  return Clean(flags & ~unsigned{PathCleanRemoveIconIndex});
}

// The order matters. Arguments and icon index go while the quotes are still there, since quotes
// protect spaces and an index stands outside them, as in "\"/lib/icons.so\",12". Trimming comes
// before unquoting because outer blanks would hide the quotes. Variables are expanded before "..",
// or "$DIR/../x" would lose "$DIR" as if it were a plain folder name.
CPathText& CPathText::Clean(unsigned flags) {
  if (flags & PathCleanRemoveArgs) {
    const std::size_t sep = args_separator(text_);
    if (sep != std::string::npos) {
      text_.erase(sep);
    } else if (!text_.empty() && text_.back() == ' ') {
      text_.pop_back();
    }
  }
  if (flags & PathCleanRemoveIconIndex) cut_icon_index(text_);
  if (flags & PathCleanTrim) Trim();
  if (flags & PathCleanUnquote) {
    Unquote();
    if (flags & PathCleanTrimInQuotes) Trim();
  }
  if (flags & PathCleanExpandEnvironment) ExpandEnvironment();
  if (flags & PathCleanCanonicalize) Canonicalize();
  if (flags & PathCleanRemoveLongPrefix) RemoveLongPrefix();
  if (flags & PathCleanPretty) MakePretty();
  return *this;
}

CPathText& CPathText::Trim() {
  std::size_t begin = 0;
  while (begin < text_.size() && is_space(text_[begin])) ++begin;
  std::size_t end = text_.size();
  while (end > begin && is_space(text_[end - 1])) --end;
  text_ = text_.substr(begin, end - begin);
  return *this;
}

CPathText& CPathText::Unquote() {
  // The size check keeps a lone quote from counting as both the opening and the closing one.
  if (text_.size() >= 2 && text_.front() == '"' && text_.back() == '"') {
    text_ = text_.substr(1, text_.size() - 2);
  }
  return *this;
}

CPathText& CPathText::ExpandEnvironment() {
  if (text_.find('$') == std::string::npos) return *this;
  std::string out;
  out.reserve(text_.size());
  for (std::size_t i = 0; i < text_.size();) {
    if (text_[i] != '$') {
      out.push_back(text_[i++]);
      continue;
    }
    const bool braced = i + 1 < text_.size() && text_[i + 1] == '{';
    const std::size_t name_begin = i + (braced ? 2 : 1);
    std::size_t name_end = name_begin;
    if (name_end < text_.size() && is_name_start(text_[name_end])) {
      ++name_end;
      while (name_end < text_.size() && is_name_char(text_[name_end])) ++name_end;
    }
    // A "${" needs its "}" right after the name; without it the text is not taken as a reference.
    const bool closed = !braced || (name_end < text_.size() && text_[name_end] == '}');
    const char* value = nullptr;
    if (name_end > name_begin && closed) {
      value = std::getenv(text_.substr(name_begin, name_end - name_begin).c_str());
    }
    if (!value) {
      // Not a reference, or to a variable that is not set: keep it as written.
      out.push_back(text_[i++]);
      continue;
    }
    // The value goes straight to the output and is not scanned again, so a "$" inside it stays. A
    // variable set to an empty string is not null and replaces its reference with nothing.
    out += value;
    i = name_end + (braced ? 1 : 0);
  }
  text_ = std::move(out);
  return *this;
}

CPathText& CPathText::Canonicalize() {
  // Without "/." the text is returned untouched, so "a//b" keeps its double slash and "./x" its
  // start. Once the rebuild below runs, repeated slashes collapse too: "a//b/." becomes "a/b".
  if (text_.empty() || text_.find("/.") == std::string::npos) return *this;
  const bool absolute = text_.front() == '/';
  const bool folder = text_.back() == '/';
  std::vector<std::string_view> kept;
  for (std::string_view part : components(text_)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." cancels the last kept name but never another "..". With "a/../../x", "a" is kept,
      // then removed, the second ".." stays, and the result is "../x". No link is looked up on
      // disk.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (!absolute) {
        kept.push_back(part);  // a relative path may climb above its start
      }                        // above the root there is nothing: dropped
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out.push_back('/');
    out += kept[i];
  }
  // A relative path whose names all cancel, such as "a/..", means the starting folder, so it
  // becomes "." rather than an empty text.
  if (out.empty()) out = ".";
  if (folder && out.back() != '/') out.push_back('/');
  // The kept views point into text_, so it may be replaced only now that the output is complete.
  text_ = std::move(out);
  return *this;
}

CPathText& CPathText::RemoveLongPrefix() { return *this; }

CPathText& CPathText::MakePretty() { return *this; }

CPathText& CPathText::Append(std::string_view part) {
  // On an empty text the part is taken whole, so "/b" stays absolute; otherwise its leading
  // slashes are dropped and one separator is put in.
  if (part.empty() || text_.empty()) {
    if (part.empty()) return AddBackslash();
    text_.assign(part);
    return *this;
  }
  while (!part.empty() && part.front() == '/') part.remove_prefix(1);
  AddBackslash();
  text_ += part;
  return *this;
}

CPathText& CPathText::AddBackslash() {
  if (!text_.empty() && text_.back() != '/') text_.push_back('/');
  return *this;
}

CPathText& CPathText::RemoveBackslash() {
  if (text_.size() > 1 && text_.back() == '/') text_.pop_back();
  return *this;
}

std::size_t CPathText::file_name_pos() const {
  const std::size_t slash = text_.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

std::size_t CPathText::extension_pos() const {
  const std::size_t name = file_name_pos();
  const std::size_t dot = text_.rfind('.');
  // A dot before the name belongs to a folder, as in "/a.b/c", and one at its start marks a hidden
  // file. A final dot does count: "a." has an extension that is empty, so AddExtension leaves it
  // alone.
  if (dot == std::string::npos || dot <= name) return std::string::npos;
  return dot;
}

CPathText& CPathText::AddExtension(std::string_view extension) {
  if (extension.empty() || extension_pos() != std::string::npos) return *this;
  if (extension.front() != '.') text_.push_back('.');
  text_ += extension;
  return *this;
}

CPathText& CPathText::RenameExtension(std::string_view extension) {
  RemoveExtension();
  return AddExtension(extension);
}

CPathText& CPathText::RemoveExtension() {
  const std::size_t dot = extension_pos();
  if (dot != std::string::npos) text_.erase(dot);
  return *this;
}

CPathText& CPathText::RemoveFileSpec() {
  const std::size_t slash = text_.rfind('/');
  if (slash == std::string::npos) {
    text_.clear();
  } else {
    // The separator goes with the name unless it is the root: "/a/b.txt" becomes "/a", while
    // "/a.txt" becomes "/".
    text_.erase(slash == 0 ? 1 : slash);
  }
  return *this;
}

bool CPathText::Exists() const {
  std::error_code ec;
  // The error_code overload makes a failed lookup answer false instead of throwing.
  return !text_.empty() && fs::exists(text_, ec);
}

bool CPathText::IsDirectory() const {
  std::error_code ec;
  return !text_.empty() && fs::is_directory(text_, ec);
}

bool CPathText::MatchesSpec(std::string_view patterns) const {
  std::size_t pos = 0;
  while (pos <= patterns.size()) {
    const std::size_t end = std::min(patterns.find(';', pos), patterns.size());
    std::string pattern(patterns.substr(pos, end - pos));
    // Only leading blanks are removed. An all-blank piece gives npos, which erases it whole, and
    // empty pieces are skipped below.
    pattern.erase(0, pattern.find_first_not_of(' '));
    if (pattern == "*.*") pattern = "*";
    // With no flags set, "*" also matches "/", which lets "*.csv" match "/data/quotes.csv".
    if (!pattern.empty() && fnmatch(pattern.c_str(), text_.c_str(), 0) == 0) return true;
    pos = end + 1;
  }
  return false;
}

std::string CPathText::GetExtension() const {
  const std::size_t dot = extension_pos();
  return dot == std::string::npos ? std::string() : text_.substr(dot + 1);
}

std::string CPathText::GetFileName() const {
  if (!text_.empty() && text_.back() == '/') return text_;
  return text_.substr(file_name_pos());
}

std::string CPathText::GetTitle() const {
  const std::size_t dot = extension_pos();
  if (dot == std::string::npos) return GetFileName();
  const std::size_t name = file_name_pos();
  return text_.substr(name, dot - name);
}

CPathText CPathText::GetFolder(bool with_root) const {
  std::string folder = text_;
  // Cuts at the start of the name, so the folder keeps its final "/"; a text that already ends in
  // "/" is kept whole.
  if (folder.empty() || folder.back() != '/') folder.erase(file_name_pos());
  if (!with_root) folder.erase(0, GetRoot().size());
  return from_system(folder);
}

std::string CPathText::GetRoot() const { return !text_.empty() && text_.front() == '/' ? "/" : ""; }

CPathText CPathText::CommonPrefix(const CPathText& other) const {
  if (GetRoot() != other.GetRoot()) return CPathText();
  const auto a = components(text_);
  const auto b = components(other.text_);
  std::string out = GetRoot();
  // Whole components are compared, not characters: "/ab" and "/ac" share only "/". The first one
  // gets no separator because the root already supplies it.
  for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i) {
    if (i > 0) out.push_back('/');
    out += a[i];
  }
  return CPathText(out, 0);
}

CPathText CPathText::RelativeTo(const CPathText& target, bool this_is_folder) const {
  if (target.empty() || GetRoot() != target.GetRoot()) return CPathText();
  CPathText from = *this;
  if (!this_is_folder) from.RemoveFileSpec();
  const fs::path to_path = fs::path(target.text_).lexically_normal();
  // An empty start, left when a bare file name loses its file part, stands for the starting folder
  // and is written ".". Both sides are normalized because lexically_relative compares them element
  // by element.
  const fs::path from_path = fs::path(from.text_.empty() ? "." : from.text_).lexically_normal();
  return CPathText(to_path.lexically_relative(from_path).generic_string(), 0);
}

std::string CPathText::GetOutputText(unsigned output_flags) const {
  std::string out = text_;
  if (output_flags & PathOutputSlashes) {
    for (char& c : out) {
      if (c == '\\') c = '/';
    }
  }
  return out;
}

CPathText CPathText::from_system(const std::string& text) {
  return CPathText(text, PathCleanDefault & ~unsigned{PathCleanExpandEnvironment});
}

CPathText CPathText::CurrentDirectory() {
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  return ec ? CPathText() : from_system(here.string());
}

CPathText CPathText::ModulePath() {
  std::error_code ec;
  // On Linux this link leads to the running executable, so its target is the program's path.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? CPathText() : from_system(exe.string());
}

char drive_letter_of_char(char c) {
  if (c >= 'A' && c <= 'Z') return c;
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return 0;
}

char drive_letter_of_text(const char* text) {
  // Testing the first character for the terminator before reading the second keeps the read inside
  // a one-character or empty text.
  if (!text || text[0] == '\0' || text[1] != ':') return 0;
  return drive_letter_of_char(text[0]);
}

std::string quote_path_spaces(const std::string& text) {
  if (text.find(' ') == std::string::npos) return text;
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text;
  return '"' + text + '"';
}
