/*
 * Exercises the document as a cursor over XML text: finding and entering elements, reading
 * attributes, text and nodes, and keeping saved positions through edits. The cursor has three
 * parts, parent, current and child, and many checks depend on where the previous call left them. A
 * search continues after the current element, so the order of calls within a test matters. Tables
 * of cases hold input next to the expected reading.
 */
#include "qv_orbisk/common/xml_document.h"

#include "qv_orbisk/common/xml_document_fixture.h"

#include <gtest/gtest.h>

namespace {

// With no text set, finds and moves report false and position 0 reads as empty text, so none of
// these calls needs a check beforehand.
TEST(XmlDocumentNavigation, EmptyDocumentHasNothingToFind) {
  XmlDocument doc;
  EXPECT_FALSE(doc.find_element());
  EXPECT_EQ(doc.get_text(0), "");
  EXPECT_FALSE(doc.is_well_formed());
  EXPECT_FALSE(doc.leave_element());
  EXPECT_FALSE(doc.enter_element());
}

TEST(XmlDocumentNavigation, SiblingsOfOneNameAndTheirPaths) {
  XmlDocument doc;
  ASSERT_TRUE(doc.set_document("<a><b/><c/><b/></a>"));
  ASSERT_TRUE(doc.find_element("a"));
  ASSERT_TRUE(doc.enter_element());
  ASSERT_TRUE(doc.find_element("b"));
  const XmlDocument::Pos first_b = doc.current();
  ASSERT_TRUE(doc.find_element("b"));
  const XmlDocument::Pos second_b = doc.current();
  EXPECT_NE(first_b, second_b);
  EXPECT_FALSE(doc.find_element("b"));
  EXPECT_EQ(doc.current(), second_b) << "a failed find keeps the position";
  // The path counts siblings of the same name only: c stands between the two b elements, yet the
  // second is b[2], not b[3]. The first one carries no index.
  EXPECT_EQ(doc.get_path(second_b), "/a/b[2]");
  EXPECT_EQ(doc.get_path(first_b), "/a/b");
  // Puts the cursor back on the first b, so the unnamed find that follows moves on to c.
  doc.set_position(doc.parent(), first_b, 0);
  ASSERT_TRUE(doc.find_element());
  EXPECT_EQ(doc.get_path(doc.current()), "/a/c");
  EXPECT_TRUE(doc.leave_element());
  EXPECT_EQ(doc.get_tag_name(doc.current()), "a");
  // Leaving makes the element that was current the child, here c, which the record of the first b
  // links to as next.
  EXPECT_EQ(doc.child(), doc.element(first_b)->next);
}

// Only the name before a "/" or "[" selects: "item[2]" and "item[@id='2']" both stop at id 1.
// Malformed arguments such as "item[2" or one with an open quote find nothing, as do paths that
// start with "/".
TEST(XmlDocumentNavigation, FindArguments) {
  struct Case {
    const char* argument;
    bool found;
    const char* found_id;
  };
  const Case cases[] = {
      {"item", true, "1"},          {"item[2]", true, "1"}, {"item/sub", true, "1"},
      {"item[@id='2']", true, "1"}, {"item[x]", true, "1"}, {"item/@id", true, "1"},
      {"/item", false, ""},         {"//item", false, ""},  {"item[", false, ""},
      {"item[2", false, ""},        {"item]", false, ""},   {"other", true, "3"},
      {"ite", false, ""},           {"items", false, ""},   {"item[@id='2]", false, ""},
  };
  XmlDocument doc;
  doc.set_document("<r><item id='1'/><item id='2'/><other id='3'/></r>");
  for (const Case& c : cases) {
    // Each case starts again before the first child, since a find goes forward from the current
    // element.
    doc.reset_position();
    ASSERT_TRUE(doc.find_element("r"));
    ASSERT_TRUE(doc.enter_element());
    EXPECT_EQ(doc.find_element(c.argument), c.found) << c.argument;
    if (c.found) {
      EXPECT_EQ(doc.get_attribute(doc.current(), "id"), c.found_id) << c.argument;
    }
  }
}

TEST(XmlDocumentNavigation, ChildElementsAndIgnoreCase) {
  XmlDocument doc;
  doc.set_document("<root><item>1</item><item>2</item></root>");
  // No element has been found yet, so this call makes the root current and searches its children.
  ASSERT_TRUE(doc.find_child_element("item"));
  EXPECT_EQ(doc.get_tag_name(doc.current()), "root");
  EXPECT_EQ(doc.get_text(doc.child()), "1");
  ASSERT_TRUE(doc.find_child_element("item"));
  EXPECT_EQ(doc.get_text(doc.child()), "2");
  EXPECT_FALSE(doc.find_child_element("item"));
  // A failed child search leaves the child where it was, on the second item.
  EXPECT_EQ(doc.get_text(doc.child()), "2");

  doc.reset_position();
  EXPECT_FALSE(doc.find_element("ROOT"));
  doc.set_flags(XmlDocument::ignore_case);
  // The failed search above did not move the cursor, so the root can still be found once case is
  // ignored.
  EXPECT_TRUE(doc.find_element("ROOT"));
  EXPECT_TRUE(doc.find_child_element("ITEM"));
}

TEST(XmlDocumentReading, AttributesOfAStartTag) {
  XmlDocument doc;
  doc.set_document("<e x='1' y=2 z q=\"a&amp;b\" r=\"&lt;&#65;&#x42;\"/>");
  ASSERT_TRUE(doc.find_element());
  const XmlDocument::Pos e = doc.current();
  struct Case {
    const char* name;
    const char* value;
  };
  // An attribute without a value reads as its own name, a missing one as empty, and a trailing
  // space in the asked name is ignored. Named, decimal and hexadecimal references are decoded:
  // "&lt;&#65;&#x42;" gives "<AB".
  const Case cases[] = {{"x", "1"},   {"y", "2"},   {"z", "z"}, {"w", ""},
                        {"q", "a&b"}, {"r", "<AB"}, {"x ", "1"}};
  for (const Case& c : cases) EXPECT_EQ(doc.get_attribute(e, c.name), c.value) << c.name;
  std::string name, value;
  // Indexes count from 0 in the order of the tag: x, y, z, q, r. So 2 is z, 4 is r and 5 is past
  // the end.
  ASSERT_TRUE(doc.get_attribute_at(2, name, value));
  EXPECT_EQ(name + "=" + value, "z=z");
  EXPECT_EQ(doc.get_attribute_name(4), "r");
  EXPECT_FALSE(doc.get_attribute_at(5, name, value));
  EXPECT_EQ(doc.get_attribute(0, "x"), "");

  // A NUL byte inside a tag is just a character of a name.
  doc.set_document(std::string("<e a\0b='1' c/>", 14));
  ASSERT_TRUE(doc.find_element());
  ASSERT_TRUE(doc.get_attribute_at(0, name, value));
  // The length is given because a plain literal would end at the NUL and compare as "a".
  EXPECT_EQ(name, std::string("a\0b", 3));
  EXPECT_EQ(doc.get_attribute_name(1), "c");
}

// Text joins character data and CDATA, skips comments and processing instructions, and decodes
// references outside CDATA. An element with a child element gives an empty string, even with text
// around the child.
TEST(XmlDocumentReading, TextOfElements) {
  struct Case {
    const char* markup;
    const char* text;
  };
  const Case cases[] = {
      {"<a>plain</a>", "plain"},
      {"<a>a &amp; b<!-- c --> d</a>", "a & b d"},
      {"<a>x<b/>y</a>", ""},
      {"<a/>", ""},
      {"<a><![CDATA[<raw>]]> and <?pi x?>more</a>", "<raw> and more"},
      {"<a>&eacute;&#x20AC;</a>", "\xC3\xA9\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    XmlDocument doc;
    doc.set_document(c.markup);
    ASSERT_TRUE(doc.find_element()) << c.markup;
    EXPECT_EQ(doc.get_text(doc.current()), c.text) << c.markup;
  }
}

TEST(XmlDocumentReading, ContentSubdocumentAndWhitespaceOptions) {
  XmlDocument doc;
  doc.set_document("<r>\r\n<a k='v'> x  y </a>\r\n<b/></r>");
  ASSERT_TRUE(doc.find_child_element("a"));
  EXPECT_EQ(doc.get_content(doc.child()), " x  y ");
  // The subdocument takes in the white space after the end tag, up to the next markup.
  EXPECT_EQ(doc.get_subdocument(doc.child()), "<a k='v'> x  y </a>\r\n");
  EXPECT_EQ(doc.get_parent(doc.child()), doc.current());
  // The flags act when text is read, so the same parsed document gives both results: trimming
  // keeps the two inner spaces, collapsing makes them one.
  doc.set_flags(XmlDocument::trim_whitespace);
  EXPECT_EQ(doc.get_text(doc.child()), "x  y");
  doc.set_flags(XmlDocument::collapse_whitespace);
  EXPECT_EQ(doc.get_text(doc.child()), "x y");
}

TEST(XmlDocumentNavigation, NodesOfEveryKind) {
  XmlDocument doc;
  // The lone end tag makes this text not well-formed, so the return value is not asserted; the
  // nodes can be walked all the same.
  doc.set_document(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE note SYSTEM \"n.dtd\"><!--c-->"
      "<r>t&lt;<![CDATA[d]]><?go fast?></x><e/> </r>");
  struct Seen {
    int kind;
    const char* name;
    const char* text;
  };
  const Seen top[] = {
      {XmlDocument::node_processing_instruction, "xml", "xml version=\"1.0\" encoding=\"UTF-8\""},
      {XmlDocument::node_document_type, "note", "<!DOCTYPE note SYSTEM \"n.dtd\">"},
      {XmlDocument::node_comment, "#comment", "c"},
      {XmlDocument::node_element, "r", ""}};
  for (const Seen& s : top) {
    ASSERT_EQ(doc.find_node(), s.kind) << s.name;
    EXPECT_EQ(doc.get_node_name(), s.name);
    // The empty text given for an element is a placeholder and is not compared.
    if (s.kind != XmlDocument::node_element) {
      EXPECT_EQ(doc.get_text(doc.current()), s.text);
    }
  }
  // Asks r, which is now current, so the attribute of the XML declaration must not show through.
  EXPECT_EQ(doc.get_attribute(doc.current(), "encoding"), "");
  ASSERT_TRUE(doc.enter_element());
  const Seen inner[] = {{XmlDocument::node_text, "#text", "t<"},
                        {XmlDocument::node_cdata, "#cdata-section", "d"},
                        {XmlDocument::node_processing_instruction, "go", "go fast"},
                        {XmlDocument::node_lone_end_tag, "x", "x"},
                        {XmlDocument::node_element, "e", ""},
                        {XmlDocument::node_whitespace, "#text", " "}};
  for (const Seen& s : inner) {
    ASSERT_EQ(doc.find_node(), s.kind) << s.name;
    EXPECT_EQ(doc.get_node_name(), s.name);
    if (s.kind != XmlDocument::node_element) {
      EXPECT_EQ(doc.get_text(doc.current()), s.text);
    }
  }
  EXPECT_EQ(doc.find_node(), 0) << "the parent's end tag ends the search";

  // A mask skips other kinds; the element passed last becomes current.
  doc.set_position(doc.parent(), 0, 0);
  ASSERT_EQ(doc.find_node(XmlDocument::node_whitespace), XmlDocument::node_whitespace);
  EXPECT_EQ(doc.get_tag_name(doc.current()), "e");
  EXPECT_EQ(doc.get_attribute(doc.current(), "any"), "") << "a text node is current";

  // The declaration's attributes read while it is the current node.
  doc.reset_position();
  ASSERT_EQ(doc.find_node(), XmlDocument::node_processing_instruction);
  EXPECT_EQ(doc.get_attribute(doc.current(), "encoding"), "UTF-8");
  EXPECT_EQ(doc.get_attribute_name(0), "version");
}

TEST(XmlDocumentPositions, SavedPositionsFollowEditsAndDropRemovedElements) {
  XmlDocument doc;
  doc.set_document("<r><a/><b/><c/></r>");
  ASSERT_TRUE(doc.find_child_element("b"));
  ASSERT_TRUE(doc.save_position("b"));
  doc.reset_position();
  ASSERT_TRUE(doc.find_element("r"));
  ASSERT_TRUE(doc.save_position("r", 3));
  EXPECT_FALSE(doc.save_position(""));
  // A size can be chosen only for a map that does not exist yet, and saving r above created map 3.
  EXPECT_FALSE(doc.set_position_map_size(3, 11)) << "map 3 exists";
  EXPECT_TRUE(doc.set_position_map_size(5, 11));

  // An edit before b moves its offsets; the saved position still names it.
  doc.enter_element();
  ASSERT_TRUE(doc.find_element("a"));
  // Lengthens the start tag of a, which shifts the offsets of b and c.
  ASSERT_TRUE(doc.set_attribute(doc.current(), "long", "value"));
  doc.reset_position();
  // b was the child when it was saved, so restoring sets it as child again, with r as current.
  ASSERT_TRUE(doc.restore_position("b"));
  EXPECT_EQ(doc.get_tag_name(doc.child()), "b");
  EXPECT_EQ(doc.get_tag_name(doc.current()), "r");
  ASSERT_TRUE(doc.restore_position("r", 3));
  EXPECT_EQ(doc.get_tag_name(doc.current()), "r");
  // The name r was saved in map 3, and each map has its own names.
  EXPECT_FALSE(doc.restore_position("r", 0));

  doc.restore_position("b");
  ASSERT_TRUE(doc.remove_child_element());
  EXPECT_FALSE(doc.restore_position("b")) << "the element was removed";
  EXPECT_TRUE(doc.restore_position("r", 3));
}

TEST(XmlDocumentCopy, ACopyIsIndependent) {
  XmlDocument doc;
  doc.set_document("<r><a/></r>");
  doc.find_child_element("a");
  doc.save_position("a");
  XmlDocument copy = doc;
  // The edit goes to the copy alone; its saved positions came along with it and still lead to the
  // right element.
  ASSERT_TRUE(copy.add_element("b", "x"));
  EXPECT_EQ(doc.text(), "<r><a/></r>");
  EXPECT_TRUE(copy.restore_position("a"));
  EXPECT_EQ(copy.get_tag_name(copy.child()), "a");
}

}  // namespace
