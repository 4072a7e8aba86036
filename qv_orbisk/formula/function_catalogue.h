// The function catalogue: the help document of the script language's
// built-in functions and data words (text resource 10072), read once per
// process into groups, and the colouring scheme that the script editor
// builds from it. The catalogue is help and colouring only: what a script
// may call is decided by the built-in function table.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One entry: the name as the document writes it (as a rule the function
// name and its argument list in parentheses) and its help text (HTML).
struct FunctionHelp {
  std::string name;
  std::string description;
};

// The group type selects the colouring class of the group's functions
// (0 attribute functions, 1 price data, 2 functions, 3 attribute words);
// groups of other types are listed but not coloured.
struct FunctionGroup {
  std::string name;
  std::vector<FunctionHelp> functions;
  int groupType = 0;
};

using FunctionCatalogue = std::vector<FunctionGroup>;

// The text resource the catalogue is read from.
inline constexpr int kFunctionCatalogueResource = 10072;

// Gives the bytes of the catalogue resource; empty when it is missing. The
// window layer installs a reader over the resource bundle at start-up.
using FunctionCatalogueSource = std::function<std::string()>;
void set_function_catalogue_source(FunctionCatalogueSource source);
// Shows a failed reading to the user (the window layer: a "Warning" box).
using FunctionCatalogueWarning = std::function<void(const std::string&)>;
void set_function_catalogue_warning(FunctionCatalogueWarning sink);

// The process-wide catalogue: read with load_function_catalogue on the
// first call, under a lock; never read again, also after a failure.
const FunctionCatalogue& get_function_catalogue();

// Reads the catalogue resource from the installed source into `catalogue`.
// Always true.
bool load_function_catalogue(FunctionCatalogue& catalogue);

// Appends the groups of a catalogue document. A document the parser
// refuses, or a missing "Name" or "GroupType", ends the reading: the message
// goes to the warning sink and is returned; the groups read before stay,
// the group being read is dropped. Empty when the whole document was read.
std::string read_function_catalogue(FunctionCatalogue& catalogue, std::string_view text);

// The function name of an entry: its name up to the first "(".
std::string function_token(const std::string& entryName);

// One colouring class of the script editor: its lexer class name, its text
// colour (0xRRGGBB) and its keywords in catalogue order.
struct KeywordClass {
  const char* name;
  unsigned colour;
  int groupType;
  std::vector<std::string> keywords;
};
// The four keyword classes (group types 0, 1, 2 and 3, in that order) of a
// catalogue; what a styled-text editor takes as its keyword sets.
std::vector<KeywordClass> build_keyword_classes(const FunctionCatalogue& catalogue);
// The keywords of a class as one blank-separated list.
std::string keyword_list(const KeywordClass& keywordClass);

// The colouring scheme in the syntax editor's lexer language: the root
// class, the quoted-text class and the four keyword classes.
std::string build_lexer_configuration(const FunctionCatalogue& catalogue);
// The same over the process-wide catalogue, built on every call.
std::string build_lexer_configuration();
