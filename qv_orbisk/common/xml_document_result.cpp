/*
 * Result entries are parsed as XML themselves, and each recognised element becomes a phrase in one
 * space-separated line. The second function screens a whole text in steps, from raw bytes to
 * well-formedness to root name, and words a parse failure through the first.
 */
#include "qv_orbisk/common/xml_document.h"

#include "qv_orbisk/common/text_encoding.h"

// The document's reading of a result text (the run of entries that
// xml_result_report.h writes) into one line for the user.

namespace {
struct ErrorPhrase {
  std::string_view key;
  const char* before;  // text before "offset"
  const char* after;   // text after it
};

constexpr ErrorPhrase syntax_phrases[] = {
    {"first_tag_syntax", "tag syntax error at offset ", " expecting tag name / ! or ?"},
    {"exclamation_tag_syntax", "tag syntax error at offset ", " expecting 'DOCTYPE' [ or -"},
    {"doctype_tag_syntax", "tag syntax error at offset ", " expecting markup declaration"},
    {"comment_tag_syntax", "tag syntax error at offset ", " expecting - to begin comment"},
    {"cdata_section_syntax", "tag syntax error at offset ", " expecting 'CDATA'"},
    {"unterminated_tag_syntax", "unterminated tag at offset ", ""},
};
}  // namespace

// Walks the top-level entries in order, so the phrases follow the order in which the steps were
// recorded. An entry with an unknown name adds nothing.
std::string XmlDocument::describe_result(std::string_view result) {
  XmlDocument doc;
  // The return value is not used: a run of sibling entries has no single root, yet find_element
  // can still step through it.
  doc.set_document(result);
  std::string line;
  bool error_said = false;
  auto add = [&](const std::string& phrase) {
    if (!line.empty()) line += ' ';
    line += phrase;
  };
  while (doc.find_element()) {
    const Pos pos = doc.current();
    const std::string key = doc.get_tag_name(pos);
    auto attr = [&](std::string_view name) { return doc.get_attribute(pos, name); };
    std::string error;
    if (key == "root_has_sibling") {
      error = "root element has sibling";
    } else if (key == "no_root_element") {
      error = "no root element";
    } else if (key == "lone_end_tag") {
      error = "lone end tag '" + attr("tagname") + "' at offset " + attr("offset");
    } else if (key == "unended_start_tag") {
      error = "start tag '" + attr("tagname") + "' at offset " + attr("offset") +
              " expecting end tag at offset " + attr("offset2");
    } else {
      for (const ErrorPhrase& p : syntax_phrases) {
        // For cdata_section_syntax with offset 12 this gives "tag syntax error at offset 12
        // expecting 'CDATA'".
        if (key == p.key) error = std::string(p.before) + attr("offset") + p.after;
      }
    }
    if (!error.empty()) {
      // Only the first markup error is worded; later ones are skipped, while other entries still
      // add their phrases.
      if (!error_said) add(error);
      error_said = true;
      continue;
    }
    if (key == "file_error") {
      add(attr("msg"));
    } else if (key == "bom") {
      add("BOM +");
    } else if (key == "read" || key == "write" || key == "converted_to" ||
               key == "converted_from") {
      // A read of 5 units in ISO-8859-1 followed by a conversion to 6 reads "ISO-8859-1 length 5
      // to length 6".
      std::string phrase = key == "converted_to" ? "to " : "";
      const std::string encoding = attr("encoding");
      if (!encoding.empty()) phrase += encoding + " ";
      phrase += "length " + attr("length");
      if (key == "converted_from") phrase += " to";
      add(phrase);
    } else if (key == "nulls_removed") {
      add("removed " + attr("count") + " nulls");
    } else if (key == "conversion_loss") {
      add("(chars lost in conversion!)");
    } else if (key == "utf8_detection") {
      add("(used UTF-8 detection)");
    } else if (key == "endian_swap") {
      add("endian swap");
    }
  }
  return line;
}

// Returns an empty string when the text passes, otherwise a clause that says what is wrong.
std::string whole_document_problem(std::string_view text, std::string_view root) {
  // NUL is a valid UTF-8 character, so it needs a test of its own.
  if (text.find('\0') != text.npos) return "it holds a NUL byte";
  if (!is_valid_utf8(text)) return "it is no UTF-8 text";
  XmlDocument doc;
  if (!doc.set_document(text))
    return "not a well-formed document: " + XmlDocument::describe_result(doc.result());
  // Starts from the top again, so that the next find yields the root.
  doc.reset_position();
  if (!doc.find_element() || doc.get_tag_name(doc.current()) != root)
    return "its root is not \"" + std::string(root) + "\"";
  return {};
}
