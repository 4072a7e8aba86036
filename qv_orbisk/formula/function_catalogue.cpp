/*
 * Reads the help document of the script language into groups of functions and turns those groups
 * into keyword classes and a lexer scheme. The installed source supplies the text,
 * read_function_catalogue parses it, and failures travel as exceptions inside that function until
 * they become one message for the warning sink. The process-wide instance is built on first use,
 * so the source has to be installed before the first get_function_catalogue call. The two hooks
 * share one mutex, which is held only to store or copy them and not while they run.
 */
#include "qv_orbisk/formula/function_catalogue.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "qv_orbisk/common/xml_document.h"

namespace {

struct Installed {
  std::mutex mutex;
  FunctionCatalogueSource source;
  FunctionCatalogueWarning warning;
};

// The hooks are allocated once and not deleted, so they stay usable even while other static
// objects are destroyed at process end. The static's initialisation is thread-safe by the language
// rules.
Installed& installed() {
  static Installed* const hooks = new Installed();
  return *hooks;
}

class CatalogueFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The attribute of the current element; a missing one ends the reading.
std::string required_attribute(const XmlDocument& document, std::string_view name) {
  std::string attribute, value;
  // Attributes are tried by index until get_attribute_at returns false. An attribute that is
  // present but empty is returned as an empty text and does not count as missing.
  for (int n = 0; document.get_attribute_at(n, attribute, value); ++n) {
    if (attribute == name) return value;
  }
  throw CatalogueFormatError("Could not find attribute:" + std::string(name));
}

// Decimal text as an integer; text that is not a number reads as 0.
int group_type(std::string_view text) {
  const std::size_t at = text.find_first_not_of(" \t\r\n");
  if (at == std::string_view::npos) return 0;
  int value = 0;
  // from_chars skips no blanks itself, hence the search above, and it stops at the first character
  // that is no digit: " 7x" gives 7. "many" and a number too large for int both report an error
  // and give 0, which is also a real group type.
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  return error == std::errc() ? value : 0;
}

// The text of the first "Description" child of the current "Method".
std::string first_description(XmlDocument& document) {
  std::string text;
  // Entering and leaving must stay paired, also when no description is found; otherwise the
  // caller's search for the next "Method" would go on at the wrong level.
  document.enter_element();
  if (document.find_element("Description")) text = document.get_text(document.current());
  document.leave_element();
  return text;
}

// The sink is copied under the lock and called after it is released. It may therefore show a
// window for a long time, or install another hook, without blocking on this mutex.
void warn(const std::string& message) {
  FunctionCatalogueWarning sink;
  {
    Installed& hooks = installed();
    const std::lock_guard lock(hooks.mutex);
    sink = hooks.warning;
  }
  if (sink) sink(message);
}

constexpr const char* kSeparators =
    "' ', '\\t', ':', ';', '=', '+', '/', '*', '-', '(', ')', '&', '|', ',', '<', '>', @eol\n";

struct ClassStyle {
  const char* name;
  unsigned colour;
};
// The position in this table is the group type, so the order must not change:
// build_keyword_classes indexes it with 0 to 3.
constexpr ClassStyle kClassStyles[] = {{"c_FMLAttrFunctions", 0xC738AE},
                                       {"c_FMLPriceData", 0x0000FF},
                                       {"c_FMLAdvFunctions", 0xFF0000},
                                       {"c_FMLAttriDatas", 0x2E8B57}};

std::string colour_text(unsigned colour) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  // Writes six hex digits from the highest four bits down, keeping leading zeros: 0x0000FF gives
  // "0x0000FF", and 0xC738AE starts with C at shift 20.
  for (int shift = 20; shift >= 0; shift -= 4) text += kDigits[(colour >> shift) & 0xF];
  return text;
}

}  // namespace

void set_function_catalogue_source(FunctionCatalogueSource source) {
  Installed& hooks = installed();
  const std::lock_guard lock(hooks.mutex);
  hooks.source = std::move(source);
}

void set_function_catalogue_warning(FunctionCatalogueWarning sink) {
  Installed& hooks = installed();
  const std::lock_guard lock(hooks.mutex);
  hooks.warning = std::move(sink);
}

const FunctionCatalogue& get_function_catalogue() {
  static std::atomic<const FunctionCatalogue*> instance{nullptr};
  // The acquire load pairs with the release store below, so a thread that sees the pointer also
  // sees the filled catalogue and needs no lock.
  if (const FunctionCatalogue* ready = instance.load(std::memory_order_acquire)) return *ready;
  static std::mutex creation;
  const std::lock_guard lock(creation);
  // Another thread may have finished the catalogue while this one waited for the lock. Relaxed
  // order is enough here because the mutex already orders the two threads.
  if (const FunctionCatalogue* ready = instance.load(std::memory_order_relaxed)) return *ready;
  // Kept until the process ends; read exactly once.
  auto* catalogue = new FunctionCatalogue();
  // The catalogue is filled before its pointer is published, so no other thread can see it half
  // read. The source and the warning sink run under the creation lock here, so neither may call
  // get_function_catalogue.
  load_function_catalogue(*catalogue);
  instance.store(catalogue, std::memory_order_release);
  return *catalogue;
}

bool load_function_catalogue(FunctionCatalogue& catalogue) {
  FunctionCatalogueSource source;
  {
    Installed& hooks = installed();
    const std::lock_guard lock(hooks.mutex);
    source = hooks.source;
  }
  // Without an installed source the text is empty, which the reader reports as a failure like any
  // other.
  read_function_catalogue(catalogue, source ? source() : std::string());
  return true;
}

std::string read_function_catalogue(FunctionCatalogue& catalogue, std::string_view text) {
  catalogue.reserve(catalogue.size() + 15);
  std::string failure;
  try {
    XmlDocument document;
    if (text.empty()) throw CatalogueFormatError("The function catalogue is empty.");
    if (!document.set_document(text)) {
      throw CatalogueFormatError(XmlDocument::describe_result(document.result()));
    }
    // A document with another root is no failure: it adds no groups and returns an empty message.
    if (document.find_element("Namespaces")) {
      document.enter_element();
      while (document.find_element("Namespace")) {
        // The group stays local until all its methods are read. An exception from a missing
        // attribute therefore discards this group alone and leaves those already appended.
        FunctionGroup group;
        group.name = required_attribute(document, "Name");
        group.groupType = group_type(required_attribute(document, "GroupType"));
        group.functions.reserve(30);
        document.enter_element();
        while (document.find_element("Method")) {
          FunctionHelp function;
          function.name = required_attribute(document, "Name");
          function.description = first_description(document);
          group.functions.push_back(std::move(function));
        }
        document.leave_element();
        catalogue.push_back(std::move(group));
      }
    }
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // The warning is sent outside the try block, so an exception thrown by the sink reaches the
  // caller.
  if (!failure.empty()) warn(failure);
  return failure;
}

std::string function_token(const std::string& entryName) {
  // Without a parenthesis find gives npos and substr returns the whole name: "MA(X,N)" gives "MA",
  // "TRUE" stays "TRUE", and "(odd)" gives an empty token.
  return entryName.substr(0, entryName.find('('));
}

std::vector<KeywordClass> build_keyword_classes(const FunctionCatalogue& catalogue) {
  std::vector<KeywordClass> classes;
  for (int type = 0; type < 4; ++type) {
    KeywordClass keywordClass{kClassStyles[type].name, kClassStyles[type].colour, type, {}};
    for (const FunctionGroup& group : catalogue) {
      // The catalogue is scanned once per type, so groups of one type are merged even when others
      // stand between them. A type outside 0 to 3 matches no pass and its functions are left out.
      if (group.groupType != type) continue;
      for (const FunctionHelp& function : group.functions) {
        keywordClass.keywords.push_back(function_token(function.name));
      }
    }
    classes.push_back(std::move(keywordClass));
  }
  return classes;
}

std::string keyword_list(const KeywordClass& keywordClass) {
  std::string list;
  for (const std::string& keyword : keywordClass.keywords) {
    // Skipping empty keywords avoids doubled blanks. build_lexer_configuration does not skip them
    // and writes an empty tag.
    if (keyword.empty()) continue;
    if (!list.empty()) list += ' ';
    list += keyword;
  }
  return list;
}

std::string build_lexer_configuration(const FunctionCatalogue& catalogue) {
  std::string scheme =
      "lexClass:\n"
      "name = c_FML\n"
      "parent:file = <*.fml>\n"
      "\n"
      "lexClass:\n"
      "name = c_FMLQuotes\n"
      "parent:Dyn = c_FML\n"
      "children = 0\n"
      "start:Tag = '\\'' \n"
      "end:Tag = '\\'', @eol\n"
      "txt:colorFG = 0x000000\n"
      "\n";
  for (const KeywordClass& keywordClass : build_keyword_classes(catalogue)) {
    scheme += "lexClass:\nname = ";
    scheme += keywordClass.name;
    scheme += "\nparent:Dyn = c_FML\n";
    for (const std::string& keyword : keywordClass.keywords) {
      scheme += "token:tag = '" + keyword + "'\n";
    }
    scheme += "\ntoken:start:separators = ";
    // The separator text ends with its own line break, so the next property can follow directly.
    scheme += kSeparators;
    scheme += "token:end:separators = ";
    scheme += kSeparators;
    scheme += "txt:colorFG = " + colour_text(keywordClass.colour) + "\n\n";
  }
  return scheme;
}

std::string build_lexer_configuration() {
  return build_lexer_configuration(get_function_catalogue());
}
