/*
 * Checks what parsing leaves behind: the well-formed result, the report of errors, and the tree
 * built from broken markup. The report is itself a string of small XML entries, so further tests
 * cover how entries are added or updated and how they are turned into a readable line. The rest
 * covers the decoding of references and very deep nesting.
 */
#include "qv_orbisk/common/xml_document.h"

#include "qv_orbisk/common/xml_document_fixture.h"
#include "qv_orbisk/common/xml_result_report.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
  const char* markup;
  bool well_formed;
  const char* result;
};

TEST(XmlDocumentParse, ResultReports) {
  // offset is where the faulty tag starts and offset2 where its end tag was expected: for "<a><b>"
  // that is 6, the end of the text, and for "<a><b></a>" it is 7, the slash of </a>. Inner
  // elements are reported before outer ones. After an unterminated DOCTYPE the parser goes on
  // inside it, hence the second entry at offset 13. A ">" inside quotes, a comment or an
  // instruction does not end the tag around it.
  const ParseCase cases[] = {
      {"", false, ""},
      {"<a/>", true, ""},
      {"<!-- c -->\r\n ", false, "<no_root_element/>"},
      {"<a/><b/>", false, "<root_has_sibling/>"},
      {"<a><b>", false,
       "<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"6\"/>"
       "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"6\"/><root_has_sibling/>"},
      {"<a><b></a>", false, "<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"7\"/>"},
      {"<a></x></a>", false, "<lone_end_tag tagname=\"x\" offset=\"3\"/>"},
      {"<a><1x>y</a>", false, "<first_tag_syntax offset=\"3\"/>"},
      {"<a><!x></a>", false, "<exclamation_tag_syntax offset=\"3\"/>"},
      {"<a><!-x></a>", false, "<comment_tag_syntax offset=\"3\"/>"},
      {"<a><![x></a>", false, "<cdata_section_syntax offset=\"3\"/>"},
      {"<!DOCTYPE a [<!x>]><a/>", false, "<doctype_tag_syntax offset=\"0\"/>"},
      {"<a><b x='1", false,
       "<unterminated_tag_syntax type=\"start_tag\" offset=\"3\"/>"
       "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"10\"/>"},
      {"<a/><!-- x", false, "<unterminated_tag_syntax type=\"comment\" offset=\"4\"/>"},
      {"<a/><![CDATA[x", false, "<unterminated_tag_syntax type=\"cdata_section\" offset=\"4\"/>"},
      {"<a/><?pi", false,
       "<unterminated_tag_syntax type=\"processing_instruction\" offset=\"4\"/>"},
      {"<a/></a", false, "<unterminated_tag_syntax type=\"end_tag\" offset=\"4\"/>"},
      {"<!DOCTYPE a [<!ENTITY x 'y'>", false,
       "<unterminated_tag_syntax type=\"document_type\" offset=\"0\"/>"
       "<exclamation_tag_syntax offset=\"13\"/><no_root_element/>"},
      {"<a/><", false, "<unterminated_tag_syntax type=\"tag\" offset=\"4\"/>"},
      {"<!DOCTYPE a [<!ENTITY x '>'><!-- > --><?p >?>]><a/>", true, ""},
      {"<a x=\"/>\">t</a>", true, ""},
  };
  for (const ParseCase& c : cases) {
    XmlDocument doc;
    EXPECT_EQ(doc.set_document(c.markup), c.well_formed) << c.markup;
    EXPECT_EQ(doc.result(), c.result) << c.markup;
  }
}

TEST(XmlDocumentParse, TolerantTreeOfIllFormedMarkup) {
  struct Case {
    const char* markup;
    const char* tree;
  };
  // An element with children is dumped without its text, so the t in the first row does not
  // appear.
  const Case cases[] = {
      // An unended element keeps its would-be children as following siblings.
      {"<a><b><c/>t</a>", "a\n  b text=\n  c text=\n"},
      // A text that ends inside a: b moves up beside a.
      {"<a><b>", "a text=\nb text=\n"},
      // A lone end tag is stepped over.
      {"<a>x</y>z</a>", "a text=xz\n"},
      // Unreadable markup is stepped over up to its ">".
      {"<a><1 junk>y</a>", "a text=y\n"},
      // An unquoted value ending in "/" does not make an empty element.
      {"<a><b x=y/>in</b></a>", "a\n  b @x=y/ text=in\n"},
      {"<a><b x=y />in</a>", "a\n  b @x=y text=\n"},
  };
  for (const Case& c : cases) {
    XmlDocument doc;
    doc.set_document(c.markup);
    EXPECT_EQ(xml_test::dump_tree(doc), c.tree) << c.markup;
  }
  XmlDocument doc;
  doc.set_document("<a><b></a>");
  // The state of the whole document is kept on record 0, that of a single element on its own
  // record.
  EXPECT_NE(doc.element(0)->state & XmlDocument::state_ill_formed, 0u);
  ASSERT_TRUE(doc.find_child_element("b"));
  EXPECT_NE(doc.element(doc.child())->state & XmlDocument::state_no_end_tag, 0u);
  EXPECT_EQ(doc.element(doc.current())->end_tag_length, 4u) << "a is well closed";
}

TEST(XmlDocumentParse, DescribeResult) {
  struct Case {
    const char* result;
    const char* line;
  };
  // Entries are put together in the order they stand. no_root_element and unknown names add
  // nothing to the line, an empty encoding is left out, and of a file_error only the message is
  // used.
  const Case cases[] = {
      {"<root_has_sibling/>", "root element has sibling"},
      {"<lone_end_tag tagname=\"x\" offset=\"3\"/><no_root_element/>",
       "lone end tag 'x' at offset 3"},
      {"<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"7\"/>",
       "start tag 'b' at offset 3 expecting end tag at offset 7"},
      {"<first_tag_syntax offset=\"1\"/>",
       "tag syntax error at offset 1 expecting tag name / ! or ?"},
      {"<exclamation_tag_syntax offset=\"2\"/>",
       "tag syntax error at offset 2 expecting 'DOCTYPE' [ or -"},
      {"<doctype_tag_syntax offset=\"0\"/>",
       "tag syntax error at offset 0 expecting markup declaration"},
      {"<comment_tag_syntax offset=\"4\"/>",
       "tag syntax error at offset 4 expecting - to begin comment"},
      {"<cdata_section_syntax offset=\"5\"/>", "tag syntax error at offset 5 expecting 'CDATA'"},
      {"<unterminated_tag_syntax type=\"tag\" offset=\"6\"/>", "unterminated tag at offset 6"},
      {"<bom/><read encoding=\"UTF-8\" length=\"12\"/><converted_to encoding=\"\" length=\"12\"/>",
       "BOM + UTF-8 length 12 to length 12"},
      {"<write encoding=\"UTF-16BE\" length=\"4\"/><converted_from encoding=\"\" length=\"5\"/>"
       "<endian_swap/>",
       "UTF-16BE length 4 length 5 to endian swap"},
      {"<nulls_removed count=\"2\"/><conversion_loss/><utf8_detection/><unknown/>",
       "removed 2 nulls (chars lost in conversion!) (used UTF-8 detection)"},
      {"<file_error msg=\"No such file or directory\" n=\"2\"/>", "No such file or directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlDocument::describe_result(c.result), c.line) << c.result;
}

TEST(XmlDocumentParse, ResultEntriesStopAtTheLimit) {
  std::string result(999, ' ');
  // The limit is tested before the entry is added: 999 characters still take the 6 of "<bom/>",
  // and the resulting 1005 take no more.
  xml::add_result_entry(result, "bom");
  EXPECT_EQ(result.size(), 999u + 6u);
  xml::add_result_entry(result, "bom");
  EXPECT_EQ(result.size(), 999u + 6u) << "1000 characters or more take no entry";

  std::string r = "<read encoding=\"\" length=\"3\"/><read/>";
  // With result_update the first entry of that name is changed in place and the second read stays
  // as it is; without it, as in the next call, a new entry is appended.
  xml::add_result_entry(r, "read", "UTF-8", xml::result_encoding | xml::result_update);
  EXPECT_EQ(r, "<read encoding=\"UTF-8\" length=\"3\"/><read/>");
  xml::add_result_entry(r, "odd", "a\"<b", 0, 4, 5);
  EXPECT_EQ(r,
            "<read encoding=\"UTF-8\" length=\"3\"/><read/><odd tagname=\"a&quot;&lt;b\" "
            "offset=\"4\" offset2=\"5\"/>");
}

TEST(XmlDocumentParse, ResultEntryUpdates) {
  struct Case {
    const char* before;
    const char* text;
    int bits;
    std::int64_t number;
    const char* after;
  };
  // The bits choose which attributes are written, so length stays 3 where only the encoding is
  // asked for. A missing attribute is added at the end and one without a value gets one. The whole
  // name has to match, so reader is passed over, and with no read entry at all nothing is added.
  const Case cases[] = {
      {"<read length=\"3\"/>", "UTF-8", xml::result_encoding, -1,
       "<read length=\"3\" encoding=\"UTF-8\"/>"},
      {"<read encoding length=\"3\"/>", "a&b", xml::result_encoding, -1,
       "<read encoding=\"a&amp;b\" length=\"3\"/>"},
      {"<bom/><read encoding=\"x\"/>", "", xml::result_encoding | xml::result_length, 7,
       "<bom/><read encoding=\"\" length=\"7\"/>"},
      {"<reader/><read/>", "UTF-8", xml::result_encoding, -1,
       "<reader/><read encoding=\"UTF-8\"/>"},
      {"<write/>", "UTF-8", xml::result_encoding, -1, "<write/>"},
  };
  for (const Case& c : cases) {
    std::string r = c.before;
    const std::string text = c.text;
    xml::add_result_entry(r, "read", &text, c.bits | xml::result_update, c.number);
    EXPECT_EQ(r, c.after) << c.before;
  }
}

TEST(XmlDocumentDecode, References) {
  struct Case {
    const char* text;
    int flags;
    const char* decoded;
  };
  // Names are case-sensitive: &Eacute; and &eacute; differ, and &Amp; is unknown. What can't be
  // decoded stays as written, including 0, a surrogate such as D800 and anything above 10FFFF.
  // Blanks are trimmed before decoding, so the space from &#32; survives.
  const Case cases[] = {
      {"&amp;&lt;&gt;&quot;&apos;", 0, "&<>\"'"},
      {"&#65;&#x42;&#X43;", 0, "ABC"},
      {"&abcdefghij;", 0, "&abcdefghij;"},
      {"&Amp;", 0, "&Amp;"},
      {"&Eacute;&eacute;", 0, "\xC3\x89\xC3\xA9"},
      {"&#0;&#xD800;&#x110000;&#;&#x;&#12a;", 0, "&#0;&#xD800;&#x110000;&#;&#x;&#12a;"},
      {"a & b &unknown; &amp", 0, "a & b &unknown; &amp"},
      {"&#x1F600;", 0, "\xF0\x9F\x98\x80"},
      {"\xC3\xA9&amp;", 0, "\xC3\xA9&"},
      {"   one   two\n", XmlDocument::collapse_whitespace, "one two"},
      {"   one   two\n", XmlDocument::trim_whitespace, "one   two"},
      {" &#32;x ", XmlDocument::trim_whitespace, " x"},
      {" \t\r\n", XmlDocument::collapse_whitespace, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XmlDocument::decode_text(c.text, c.flags), c.decoded) << c.text;
  }
}

}  // namespace

namespace {

// Parsing and editing walk the tree without recursion, so depth costs no stack.
TEST(XmlDocumentParse, DeepNesting) {
  const int depth = 200000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  XmlDocument doc;
  ASSERT_TRUE(doc.set_document(text));
  ASSERT_TRUE(doc.find_element());
  // "<b>x</b>" is 8 characters and takes no line break, so the old root must move from offset 0 to
  // 8, and removing b must restore the text exactly.
  ASSERT_TRUE(doc.add_element("b", "x", XmlDocument::insert_before | XmlDocument::no_line_break));
  EXPECT_EQ(doc.element(doc.element(doc.current())->next)->start, 8u);
  doc.set_text(doc.current(), "longer text");
  ASSERT_TRUE(doc.remove_element());
  EXPECT_EQ(doc.text(), text);

  // Unended all the way down: every element ends up at the top level.
  XmlDocument open;
  open.set_document(text.substr(0, 3 * depth));
  int count = 0;
  while (open.find_element()) ++count;
  EXPECT_EQ(count, depth);

  // End tags that match nothing under a deep stack of open elements.
  std::string lone = text.substr(0, 3 * depth);
  // No open element is named b, so looking through the whole stack for each end tag would cost
  // 200000 times 200000 comparisons.
  for (int i = 0; i < depth; ++i) lone += "</b>";
  open.set_document(lone);
  // The first lone tag follows 200000 start tags of 3 characters, so its offset is 600000. Only
  // the first entry, 43 characters long, is compared.
  EXPECT_EQ(open.result().substr(0, 43), "<lone_end_tag tagname=\"b\" offset=\"600000\"/>");
}

}  // namespace
