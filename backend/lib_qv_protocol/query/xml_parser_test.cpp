/*
 * Pins down which texts the XML reader takes, what tree it builds from them, and what the writer
 * makes of a tree. Reader cases compare a printed form of the tree, or the exact error text, with
 * a table of inputs. Writer cases check literal output, a round trip through the reader over one
 * shared list of awkward values, and the verdict of an external xmllint process. Every parse here
 * fills a newly made root, because the reader requires a fresh one.
 */
#include "lib_qv_protocol/query/xml_parser.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A compact picture of a parsed tree: name[attr=value,...]{text}(children).
std::string shape(const XMLNode& node) {
  std::string out = node.name;
  if (!node.attributes.empty()) {
    out += '[';
    for (const auto& [key, value] : node.attributes) out += key + '=' + value + ';';
    out += ']';
  }
  // Empty text prints nothing, so <a></a> and <a/> both come out as "a".
  if (!node.text.empty()) out += '{' + node.text + '}';
  if (!node.children.empty()) {
    out += '(';
    for (const auto& child : node.children) out += shape(*child);
    out += ')';
  }
  return out;
}

struct ParseCase {
  std::string input;
  std::string expected;  // the shape, or the error text when `fails`
  bool fails = false;
};

TEST(XMLParser, AcceptsAndRejectsTheDocumentsOfItsGrammar) {
  const std::string bad = "Incorrect XML Format.";
  // Leading blanks of a text are dropped and trailing ones kept. Quotes that enclose the whole
  // text are dropped too, while a lone opening quote stays. A repeated attribute keeps its first
  // value, and attributes print sorted by name, not in document order.
  const std::vector<ParseCase> cases = {
      {"<a></a>", "a"},
      {"<a/>", "a"},
      {"<a  />", "a"},
      {"<a>x</a >", "a{x}"},
      {"<a>  text with tail  </a>", "a{text with tail  }"},
      {"<a>head<b/></a>", "a{head}(b)"},
      {"<a><b>1</b><!-- c --> <c x=\"2\"/></a>", "a(b{1}c[x=2;])"},
      {"<a><b/>tail</a>", bad, true},
      {"<a><!-- c -->x</a>", bad, true},
      {"<a></b>", "Wrong Format. The end tag <b/> is not match its start tag <a>", true},
      {"<a><b></a></b>", "Wrong Format. The end tag <a/> is not match its start tag <b>", true},
      {"<a/><b/>", "a"},
      {"<a>x</a> trailing <junk", "a{x}"},
      {"", bad, true},
      {"  \n\t", bad, true},
      {"\xEF\xBB\xBF<a/>", bad, true},
      {"text<a/>", bad, true},
      {"<?xml version='1.0'?><!-- c --><!DOCTYPE a><a>x</a>", "a{x}"},
      {"<?xml?><a/>", bad, true},
      {"<!DOCTYPE a><!DOCTYPE b><a/>", bad, true},
      {"<?pi x?><a/>", bad, true},
      {"<a x='1' x='2'/>", "a[x=1;]"},
      {"<a z=\"1\" b='2'/>", "a[b=2;z=1;]"},
      {"<a b=c >x</a>", "a[b=c;]{x}"},
      {"<a b=c></a>", bad, true},
      {"<a b = \"v\"></a>", "a[b=v;]"},
      {"<a>\"quoted\"</a>", "a{quoted}"},
      {"<a>\"quoted\" more</a>", bad, true},
      {"<a>\"open only</a>", "a{\"open only}"},
      {"<a> <![CDATA[1 < 2]]></a>", "a{1 < 2}"},
      {"<a><![CDATA[x]]>y</a>", bad, true},
      {"<a><![CDATA[unterminated</a>", bad, true},
      {"<a>&amp;&lt;</a>", "a{&amp;&lt;}"},
      {"<1a/>", bad, true},
      {"<a>", bad, true},
      {"<a><b>", bad, true},
      {"<_x:y.z-w/>", "_x:y.z-w"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    XMLNode root;
    if (c.fails) {
      try {
        qv::parse_xml(root, c.input);
        ADD_FAILURE() << "parsed as " << shape(root);
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), c.expected);
      }
      // A failed parse may leave a partly filled tree, but the root must still have no parent.
      EXPECT_EQ(root.parent, nullptr);
    } else {
      qv::parse_xml(root, c.input);
      EXPECT_EQ(shape(root), c.expected);
      EXPECT_EQ(root.parent, nullptr);
    }
  }
}

// The sibling d matters here: it hangs from the root only if the end tag of b moved the reader
// back up one level.
TEST(XMLParser, LinksEveryCreatedElementToItsParent) {
  XMLNode root;
  qv::parse_xml(root, "<a><b><c/></b><d/></a>");
  ASSERT_EQ(root.children.size(), 2u);
  const XMLNode& b = *root.children[0];
  EXPECT_EQ(b.parent, &root);
  ASSERT_EQ(b.children.size(), 1u);
  EXPECT_EQ(b.children[0]->parent, &b);
  EXPECT_EQ(root.children[1]->parent, &root);
}

TEST(XMLParser, DeepNestingDoesNotExhaustTheStack) {
  constexpr int kDepth = 100000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "<e>";
  for (int i = 0; i < kDepth; ++i) text += "</e>";
  XMLNode root;
  qv::parse_xml(root, text);
  int depth = 1;
  // Walks first children in a loop, since shape() would recurse once per level. The count starts
  // at 1 for the root, so 100000 nested tags give a depth of 100000.
  for (const XMLNode* node = &root; !node->children.empty(); node = node->children[0].get()) {
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(qv::xml_text(root), text);
}

TEST(XMLWriter, WritesElementsWithoutSpaceOrShortForm) {
  XMLNode root("Query");
  root.add_child("a");
  auto& b = root.add_child("b", "1 < 2");
  b.attributes["z"] = "1";
  b.attributes["m"] = "2";
  root.add_child("c", "plain text");
  // Only the text with markup is wrapped in CDATA, and m is written before z although z was set
  // first.
  EXPECT_EQ(qv::xml_text(root),
            "<Query><a></a><b m=\"2\" z=\"1\"><![CDATA[1 < 2]]></b><c>plain text</c></Query>");
}

// The value with a zero byte is given its length, 8, because a string built from the bare literal
// would stop at "nul".
const std::vector<std::string> kTrickyValues = {
    "",
    "plain",
    "a<b",
    "x & y",
    "1 > 0",
    "]]>",
    "a]]>b]]>c",
    "]]]]>>",
    "  leading blanks",
    "\ttab first",
    " ",
    "\"quoted\"",
    "\"",
    "it's \"mixed\" 'quotes'",
    "&amp; stays literal",
    "trailing  ",
    "line\nbreak",
    std::string("nul\0byte", 8),
    "caf\xC3\xA9",
};

// Every text and attribute value must come back as it was written, including
// the ones the plain form cannot carry: markup characters, "]]>", leading
// blanks, enclosing quotes, white space only.
TEST(XMLWriter, AnyTextAndAttributeValueSurvivesARoundTrip) {
  for (const auto& value : kTrickyValues) {
    SCOPED_TRACE(value);
    XMLNode original("v", value);
    original.attributes["k"] = value;
    // The child makes the parent's text stand before an element, so both that position and a text
    // alone in its element are covered.
    original.add_child("child", value);
    const std::string text = qv::xml_text(original);
    XMLNode back;
    qv::parse_xml(back, text);
    EXPECT_EQ(back.text, value);
    EXPECT_EQ(back.attributes["k"], value);
    ASSERT_EQ(back.children.size(), 1u);
    EXPECT_EQ(back.children[0]->text, value);
  }
}

// The escapes are those of XML itself: a standard reader (xmllint) takes the
// written text as a well-formed document. (A zero byte is no XML character.)
TEST(XMLWriter, WrittenDocumentsAreWellFormedXml) {
  XMLNode root("root");
  for (const auto& value : kTrickyValues) {
    if (value.find('\0') != std::string::npos) continue;
    auto& child = root.add_child("c", value);
    child.attributes["k"] = value;
  }
  const std::string text = qv::xml_text(root);
  // The "-" makes xmllint read the document from the pipe, and 2>&1 puts its complaints into the
  // test's own output. Where the tool is not installed the shell exits with a nonzero status and
  // the test fails.
  FILE* pipe = popen("xmllint --noout - 2>&1", "w");
  ASSERT_NE(pipe, nullptr);
  std::fwrite(text.data(), 1, text.size(), pipe);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
}

// A CDATA section cannot hold its own closing sequence, so the writer ends one section after "]]"
// and starts the next before ">". For a]]>b the two sections hold "a]]" and ">b".
TEST(XMLWriter, SplitsCDataAroundEveryClosingSequence) {
  EXPECT_EQ(qv::xml_text(XMLNode("t", "a]]>b")), "<t><![CDATA[a]]]]><![CDATA[>b]]></t>");
}

TEST(XMLParser, DecodesReferencesInAttributeValuesOnly) {
  XMLNode root;
  // Decimal 65 is A and hexadecimal 42 is B. An unknown name, and a reference without its
  // semicolon, stay as written.
  qv::parse_xml(root, "<a v=\"&lt;&#65;&#x42;&quot;&bogus;&amp\">&lt;</a>");
  EXPECT_EQ(root.attributes["v"], "<AB\"&bogus;&amp");
  EXPECT_EQ(root.text, "&lt;");
}

}  // namespace
