// A file-system path held as text, tidied on construction and assignment.
//
// Paths use "/". Notions that exist only on the other platform this design came
// from (drive letters, UNC names, the long-path prefix, "pretty" upper-case names)
// are answered as not applicable: the operations are there, change nothing and
// report "no drive".
#pragma once

#include <string>
#include <string_view>

// Clean-up flags, applied by CPathText::Clean in a fixed order (see there).
enum PathCleanFlags : unsigned {
  PathCleanTrim = 0x1,                 // white space at both ends
  PathCleanUnquote = 0x2,              // one pair of enclosing double quotes
  PathCleanTrimInQuotes = 0x4,         // with PathCleanUnquote: trim again inside
  PathCleanCanonicalize = 0x8,         // resolve "." and ".." when the text holds "/."
  PathCleanRemoveLongPrefix = 0x10,    // not applicable here: no change
  PathCleanPretty = 0x40,              // not applicable here: no change
  PathCleanRemoveArgs = 0x80,          // cut command-line arguments
  PathCleanRemoveIconIndex = 0x100,    // cut a trailing ",n" icon index
  PathCleanExpandEnvironment = 0x200,  // expand $NAME and ${NAME}
  PathCleanDefault = 0x21F,
};

// Output flags of CPathText::GetOutputText.
enum PathOutputFlags : unsigned {
  PathOutputSlashes = 0x4,  // turn every backslash into "/"
};

class CPathText {
 public:
  CPathText() = default;
  CPathText(const std::string& text, unsigned flags = PathCleanDefault);
  CPathText(const char* text, unsigned flags = PathCleanDefault);  // null is empty
  CPathText(const std::wstring& text);
  // Copies keep the text as it is, without clean-up.
  CPathText(const CPathText&) = default;
  CPathText& operator=(const CPathText&) = default;

  CPathText& operator=(const std::string& text);
  CPathText& operator=(const char* text);
  CPathText& operator=(const std::wstring& text);
  CPathText& Assign(const std::string& text, unsigned flags);

  // Takes the program part of a command line; its arguments (the rest, without
  // leading white space) go to `args` when given. Then cleans with `flags`.
  CPathText& SplitArgs(const std::string& command_line, std::string* args = nullptr,
                       unsigned flags = PathCleanDefault);
  // Takes the file part of an icon location "file,n"; n goes to `index` when given
  // (0 when there is none). Then cleans with `flags`.
  CPathText& SplitIconLocation(const std::string& location, int* index = nullptr,
                               unsigned flags = PathCleanDefault);

  const std::string& str() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  bool empty() const { return text_.empty(); }
  friend bool operator==(const CPathText&, const CPathText&) = default;

  // Applies the flags in this order: arguments, icon index, trim, unquote (and
  // trim inside), environment, canonicalize, long prefix, pretty.
  CPathText& Clean(unsigned flags);

  // Joins with exactly one "/"; an empty part only adds the trailing "/".
  CPathText& Append(std::string_view part);
  // The "Backslash" names are kept from the shared interface; they add or remove
  // the path separator "/". The root "/" is never removed, nor "/" added to "".
  CPathText& AddBackslash();
  CPathText& RemoveBackslash();
  // Adds the extension only when the file name has none; a missing "." is added.
  CPathText& AddExtension(std::string_view extension);
  CPathText& RenameExtension(std::string_view extension);
  CPathText& RemoveExtension();
  // Removes the file name and its separator; the root stays.
  CPathText& RemoveFileSpec();
  CPathText& MakePretty();  // not applicable: names are case-sensitive here
  CPathText& Canonicalize();
  // Expands $NAME and ${NAME}; a variable that is not set stays as written.
  CPathText& ExpandEnvironment();
  CPathText& RemoveLongPrefix();  // not applicable here
  CPathText& Trim();
  CPathText& Unquote();

  bool Exists() const;
  bool IsDirectory() const;
  // True when the whole text matches one of the ";"-separated shell patterns
  // ("*.*" matches every name, as the stored patterns expect).
  bool MatchesSpec(std::string_view patterns) const;
  int GetDriveNumber() const { return -1; }  // no drives here
  char GetDriveLetter() const { return 0; }

  // The extension without its dot; a dot that starts the file name (a hidden
  // file) is no extension.
  std::string GetExtension() const;
  // The text after the last "/"; a text that ends with "/" is returned whole.
  std::string GetFileName() const;
  std::string GetTitle() const;
  // The text before the file name (all of it when it ends with "/"), root
  // included or not.
  CPathText GetFolder(bool with_root) const;
  std::string GetRoot() const;
  // The leading components both paths share.
  CPathText CommonPrefix(const CPathText& other) const;
  // The path from this one (a folder when `this_is_folder`, else the file's
  // folder) to `target`; empty when there is no target or no common root.
  CPathText RelativeTo(const CPathText& target, bool this_is_folder) const;
  std::string GetOutputText(unsigned output_flags) const;

  static CPathText CurrentDirectory();
  // The running program's file; empty when it cannot be had.
  static CPathText ModulePath();

 private:
  // Where the file name starts (after the last "/").
  std::size_t file_name_pos() const;
  // Where the extension's "." stands in the file name, or npos.
  std::size_t extension_pos() const;
  // The clean-up for texts that name real files: no environment expansion, since
  // "$" is an ordinary character in a real name.
  static CPathText from_system(const std::string& text);

  std::string text_;
};

// The upper-case letter for "A" to "Z" or "a" to "z", else 0.
char drive_letter_of_char(char c);
// drive_letter_of_char of the first character when the second is ":"; else 0.
char drive_letter_of_text(const char* text);
// The text in double quotes when it holds a space and is not quoted already.
std::string quote_path_spaces(const std::string& text);
