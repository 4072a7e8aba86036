// Cross-check of the parser against libxml2: for a corpus of well-formed
// documents, the element tree, attributes and texts that we read agree with
// the canonical form that xmllint writes.
#include "qv_orbisk/common/xml_document.h"

#include "qv_orbisk/common/xml_document_fixture.h"
#include "testing/file_text.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// The shell's exit status is not zero when the program is missing, so the test can skip instead of
// failing.
bool have_xmllint() { return std::system("xmllint --version >/dev/null 2>&1") == 0; }

// Collects what the command writes to standard output. An empty string comes back when the pipe
// can't be opened, and the caller asserts against that.
std::string run(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Random well-formed documents: nested elements, attributes in both quotes,
// references, CDATA sections, comments and processing instructions.
class CorpusMaker {
 public:
  // The same seed gives the same document, because std::mt19937 has a fixed sequence and the
  // choices use plain remainders rather than library distributions.
  explicit CorpusMaker(unsigned seed) : random_(seed) {}

  std::string document() {
    std::string out = pick_bool() ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" : "";
    if (pick_bool()) out += "<!-- head -->\n";
    element(out, 0);
    out += "\n";
    return out;
  }

 private:
  bool pick_bool() { return random_() % 2 == 0; }
  template <typename T, std::size_t N>
  const T& pick(const T (&list)[N]) {
    return list[random_() % N];
  }

  // Appends one element and its subtree. Elements at depth 3 get no child elements, so a document
  // nests at most four levels.
  void element(std::string& out, int depth) {
    static const char* const names[] = {"a", "item", "x-y", "n.1", "_u", "caf\xC3\xA9", "Row"};
    const std::string name = pick(names);
    out += "<" + name;
    static const char* const attribute_names[] = {"id", "k", "v-1", "z"};
    const int attributes = static_cast<int>(random_() % 4);
    // Names are taken by index rather than drawn, since a repeated attribute would make the
    // document malformed.
    for (int i = 0; i < attributes; ++i) {
      static const char* const values[] = {"plain",         "a&amp;b", "&lt;x&gt;",
                                           "&#65;&#x263A;", "q&quot;", "it&apos;s",
                                           "\xC3\xA9",      "1 > 0",   ""};
      const char quote = pick_bool() ? '"' : '\'';
      out += std::string(" ") + attribute_names[i] + "=" + quote + pick(values);
      // A raw double quote is allowed within single quotes, so this also tests that the value ends
      // at the matching quote only.
      if (quote == '\'') out += "\"";
      out += quote;
    }
    const int children = depth >= 3 ? 0 : static_cast<int>(random_() % 4);
    // Half of the childless elements become an empty-element tag; the others get text and an end
    // tag.
    if (children == 0 && pick_bool()) {
      out += pick_bool() ? "/>" : " />";
      return;
    }
    out += ">";
    if (children == 0) {
      leaf_content(out);
    } else {
      for (int i = 0; i < children; ++i) {
        out += "\n" + std::string(static_cast<std::size_t>(depth + 1) * 2, ' ');
        if (random_() % 5 == 0) out += "<!-- between -->";
        element(out, depth + 1);
      }
      out += "\n" + std::string(static_cast<std::size_t>(depth) * 2, ' ');
    }
    out += "</" + name + ">";
  }

  void leaf_content(std::string& out) {
    static const char* const words[] = {
        "text",      "a &amp; b",         "&lt;tag&gt;",        "x&#38;y",
        "&#x20AC;5", "\xC3\xA9t\xC3\xA9", "say &quot;hi&quot;", "it's",
        "1 > 0"};
    // One to three words, each followed by a CDATA section, a comment, an instruction or nothing,
    // and then a closing word. This splits the text of one element into several runs that must be
    // joined again.
    const int segments = 1 + static_cast<int>(random_() % 3);
    for (int i = 0; i < segments; ++i) {
      out += pick(words);
      switch (random_() % 4) {
        case 0:
          out += "<![CDATA[<raw> & ]]>";
          break;
        case 1:
          out += "<!-- c -->";
          break;
        case 2:
          out += "<?pi data?>";
          break;
        default:
          break;
      }
    }
    out += pick(words);
  }

  std::mt19937 random_;
};

using XmlDocumentXmllint = qv::testing::TempFolderTest;

TEST_F(XmlDocumentXmllint, TreesAgreeWithLibxml2) {
  if (!have_xmllint()) GTEST_SKIP() << "xmllint is not installed";
  // Fixed cases for what the generator doesn't produce, such as an internal DTD subset, an empty
  // CDATA section and a character beyond U+FFFF.
  std::vector<std::string> corpus = {
      "<r/>",
      "<r a=\"1\" b='2'><s>t</s><s>u</s></r>",
      "<!DOCTYPE r [<!ELEMENT r ANY>]><r>x<![CDATA[]]>y</r>",
      "<r x='a\"b' y=\"c'd\">&#x10000;&#233;</r>",
  };
  for (unsigned seed = 1; seed <= 40; ++seed) corpus.push_back(CorpusMaker(seed).document());
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const auto file = Folder() / ("doc" + std::to_string(i) + ".xml");
    qv::testing::WriteWholeFile(file, corpus[i]);
    // Error output is merged in, so a complaint from xmllint ends up in the text and shows in the
    // failure message.
    const std::string canonical = run("xmllint --nonet --c14n '" + file.string() + "' 2>&1");
    ASSERT_FALSE(canonical.empty()) << corpus[i];

    XmlDocument ours;
    ASSERT_TRUE(ours.load_file(file.string())) << ours.result() << "\n" << corpus[i];
    XmlDocument theirs;
    // Both sides go through the same parser, but the canonical text has its CDATA sections and
    // character references already resolved by libxml2. A decoding mistake on our side therefore
    // shows up as a difference between the trees.
    ASSERT_TRUE(theirs.set_document(canonical)) << canonical;
    EXPECT_EQ(xml_test::dump_tree(ours, true), xml_test::dump_tree(theirs, true))
        << corpus[i] << "\n--- xmllint:\n"
        << canonical;
  }
}

}  // namespace
