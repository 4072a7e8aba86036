/*
 * Checks the edit calls of XmlDocument by the text they produce and by the offsets they leave in
 * the element table. An edit has to change both alike, so the tests also parse the edited text
 * anew and compare the two tables. Edits act at a position of parent, current element and child,
 * which the find and enter calls must set up first. The last test drops the fixed expectations and
 * runs random sequences.
 */
#include "qv_orbisk/common/xml_document.h"

#include "qv_orbisk/common/xml_document_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The element table after edits says the same as a fresh parse of the text.
void expect_in_step(const XmlDocument& doc, const std::string& what) {
  XmlDocument fresh;
  // The flags must be set before the text: with ignore_case "<R></r>" is one closed element,
  // without it R stays open, and the tables would differ though the edit was right.
  fresh.set_flags(doc.flags());
  fresh.set_document(doc.text());
  EXPECT_EQ(xml_test::dump_layout(doc), xml_test::dump_layout(fresh)) << what << "\n" << doc.text();
}

TEST(XmlDocumentEdit, BuildingFromAnEmptyDocument) {
  XmlDocument doc;
  ASSERT_TRUE(doc.add_element("a"));
  EXPECT_EQ(doc.text(), "<a/>\r\n");
  ASSERT_TRUE(doc.add_element("b", {}, XmlDocument::as_child));
  EXPECT_EQ(doc.text(), "<a>\r\n<b/>\r\n</a>\r\n");
  ASSERT_TRUE(doc.add_element("c", {}, XmlDocument::as_child));
  EXPECT_EQ(doc.text(), "<a>\r\n<b/>\r\n<c/>\r\n</a>\r\n");
  EXPECT_EQ(doc.get_tag_name(doc.child()), "c");
  // insert_before is relative to the current child, here c, so the element lands between b and c
  // and not at the front of a.
  ASSERT_TRUE(doc.add_element("first", {}, XmlDocument::as_child | XmlDocument::insert_before));
  EXPECT_EQ(doc.text(), "<a>\r\n<b/>\r\n<first/>\r\n<c/>\r\n</a>\r\n");
  EXPECT_TRUE(doc.is_well_formed());
  expect_in_step(doc, "children");

  // An element written as a start tag only gets its end tag with its first child.
  doc.set_document("<r></r>");
  ASSERT_TRUE(doc.find_element());
  ASSERT_TRUE(doc.add_element("open", {}, XmlDocument::as_child | XmlDocument::start_tag_only));
  EXPECT_EQ(doc.text(), "<r>\r\n<open>\r\n</r>");
  EXPECT_FALSE(doc.add_element("r", {}, XmlDocument::start_tag_only | XmlDocument::as_child))
      << "an open r would take the end tag of its parent r";
  // Moves down one level: the child, open, becomes the current element with r as its parent, so
  // the next as_child goes into open.
  doc.enter_element();
  ASSERT_TRUE(doc.add_element("in", {}, XmlDocument::as_child));
  EXPECT_EQ(doc.text(), "<r>\r\n<open>\r\n<in/>\r\n</open>\r\n</r>");
  expect_in_step(doc, "start tag only");

  // An empty-element tag whose "/" follows another "/" stays a start tag.
  doc.set_document("<u<//>");
  ASSERT_TRUE(doc.find_element());
  // Dropping only the last "/" would leave "<u</>", which is an empty-element tag again, so a
  // space takes its place: "<u</ >".
  ASSERT_TRUE(doc.add_element("n", "v", XmlDocument::as_child | XmlDocument::no_line_break));
  EXPECT_EQ(doc.text(), "<u</ ><n>v</n></u>");
  expect_in_step(doc, "double slash");

  // Tags that pair only when case is ignored still pair after an edit.
  doc.set_flags(XmlDocument::ignore_case);
  doc.set_document("<R></r>");
  ASSERT_TRUE(doc.find_element("r"));
  ASSERT_TRUE(doc.add_element("n", "v", XmlDocument::as_child | XmlDocument::no_line_break));
  EXPECT_EQ(doc.text(), "<R><n>v</n></r>");
  expect_in_step(doc, "ignore case");
}

TEST(XmlDocumentEdit, ValuesAreEscapedAndReadBack) {
  struct Case {
    const char* value;
    int flags;
    const char* markup;
    const char* reads;
  };
  // In the second row "]]>" would end the section early, so the value is split: one section holds
  // "x]]", the next ">y", and reading joins them. With keep_references only the lone "&" is
  // escaped; "&#65;" stays in the markup and becomes A on reading.
  const Case cases[] = {
      {"a<b&c", 0, "<v>a&lt;b&amp;c</v>", "a<b&c"},
      {"x]]>y", XmlDocument::as_cdata, "<v><![CDATA[x]]]]><![CDATA[>y]]></v>", "x]]>y"},
      {"&#65; & &amp;", XmlDocument::keep_references, "<v>&#65; &amp; &amp;</v>", "A & &"},
      {"", XmlDocument::space_before_slash, "<v />", ""},
      {"", XmlDocument::start_tag_only, "<v>", ""},
      {"q\"'>", 0, "<v>q\"'&gt;</v>", "q\"'>"},
  };
  for (const Case& c : cases) {
    XmlDocument doc;
    doc.set_document("<r></r>");
    ASSERT_TRUE(doc.find_element("r"));
    ASSERT_TRUE(doc.add_element("v", c.value, c.flags | XmlDocument::as_child)) << c.markup;
    EXPECT_NE(doc.text().find(c.markup), std::string::npos) << doc.text();
    EXPECT_EQ(doc.get_text(doc.child()), c.reads) << c.markup;
    expect_in_step(doc, c.markup);
  }
}

TEST(XmlDocumentEdit, RefusedEditsChangeNothing) {
  XmlDocument doc;
  doc.set_document("<r><a>t<b/></a></r>");
  const std::string before = doc.text();
  EXPECT_FALSE(doc.add_element("x", {}, XmlDocument::as_child)) << "no current element";
  // With no current element, find_child_element takes the root first: r becomes current and a its
  // child.
  ASSERT_TRUE(doc.find_child_element("a"));
  // A start tag alone has no end tag to bound a value, so a value is refused with this flag; an
  // empty one is accepted.
  EXPECT_FALSE(doc.add_element("x", "v", XmlDocument::start_tag_only));
  EXPECT_FALSE(doc.add_element("bad name"));
  EXPECT_FALSE(doc.add_element("x><y"));
  EXPECT_FALSE(doc.set_attribute(doc.current(), "a b", "1"));
  EXPECT_FALSE(doc.set_text(doc.child(), "v")) << "a has a child element";
  // Content that holds the node's own closing mark is refused here, whereas add_element with
  // as_cdata splits it into two sections.
  EXPECT_FALSE(doc.add_node(XmlDocument::node_cdata, "a]]>b"));
  EXPECT_FALSE(doc.add_node(XmlDocument::node_comment, "ends -->"));
  EXPECT_FALSE(doc.add_node(XmlDocument::node_processing_instruction, "x ?> y"));
  EXPECT_FALSE(doc.add_node(XmlDocument::node_document_type, "<!DOCTYPE x> more"));
  EXPECT_FALSE(doc.add_subdocument("<x><y></x>"));
  EXPECT_FALSE(doc.add_subdocument("<x a='"));
  doc.enter_element();
  EXPECT_FALSE(doc.add_node(XmlDocument::node_lone_end_tag, "r")) << "would close r";
  doc.find_element("a");
  // Content must be complete in itself: "</r>" would close the parent from inside a, and "<b>"
  // would have no end tag.
  EXPECT_FALSE(doc.set_content("</r>"));
  EXPECT_FALSE(doc.set_content("<b>"));
  EXPECT_EQ(doc.text(), before);
  expect_in_step(doc, "refused");
}

TEST(XmlDocumentEdit, Attributes) {
  struct Case {
    const char* markup;
    const char* name;
    const char* value;
    const char* result;
  };
  // A new value is written in double quotes, so a double quote in it becomes &quot;. In the second
  // row the old unquoted value is "1/", slash included, so replacing it leaves a start tag; the
  // space in the first row keeps the "/" out of the value. An added attribute goes before the
  // closing "/" and the space in front of it.
  const Case cases[] = {
      {"<e x=1 />", "x", "2", "<e x=\"2\" />"},
      {"<e x=1/>", "x", "2", "<e x=\"2\">"},
      {"<e x='1' y=\"2\"></e>", "y", "a\"b", "<e x='1' y=\"a&quot;b\"></e>"},
      {"<e/>", "n", "v", "<e n=\"v\"/>"},
      {"<e />", "n", "v", "<e n=\"v\" />"},
      {"<e a='1'>t</e>", "n", "<&>", "<e a='1' n=\"&lt;&amp;&gt;\">t</e>"},
      {"<e z>t</e>", "z", "1", "<e z=\"1\">t</e>"},
      {"<e x=>t</e>", "x", "1", "<e x=\"1\">t</e>"},
      // A value after an "=" that follows no name still counts as a value.
      {"<e= a\"1\"/>t</e>", "k", "v", "<e= a\"1\"/ k=\"v\">t</e>"},
      // A quote where a name belongs is a stray character: the "=" inside it
      // starts an unquoted value that runs to the ">", "/" included.
      {"<r'=='/></r>", "k", "v", "<r'=='/ k=\"v\"></r>"},
      {"<r 'a b'/>", "k", "v", "<r 'a b' k=\"v\"/>"},
  };
  for (const Case& c : cases) {
    XmlDocument doc;
    doc.set_document(c.markup);
    ASSERT_TRUE(doc.find_element());
    ASSERT_TRUE(doc.set_attribute(doc.current(), c.name, c.value)) << c.markup;
    EXPECT_EQ(doc.text(), c.result);
    EXPECT_EQ(doc.get_attribute(doc.current(), c.name), c.value) << c.markup;
    expect_in_step(doc, c.markup);
  }
  XmlDocument doc;
  doc.set_document("<?xml version=\"1.0\"?>\r\n<r/>");
  ASSERT_EQ(doc.find_node(), XmlDocument::node_processing_instruction);
  ASSERT_TRUE(doc.set_attribute(doc.current(), "encoding", "UTF-8"));
  EXPECT_EQ(doc.text(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r/>");
  EXPECT_EQ(doc.get_attribute(doc.current(), "encoding"), "UTF-8");
  ASSERT_TRUE(doc.set_attribute(doc.current(), "standalone", 1));
  EXPECT_EQ(doc.get_attribute(doc.current(), "standalone"), "1");
  ASSERT_TRUE(doc.find_element("r"));
  // The declaration has no element record, so only r is compared: it started at offset 23, and the
  // two new attributes, 17 and 15 characters long, move it to 55.
  expect_in_step(doc, "declaration");
}

TEST(XmlDocumentEdit, TextAndContent) {
  XmlDocument doc;
  doc.set_document("<r><a/><b>old</b><c></c><d>x</y>z</d></r>");
  ASSERT_TRUE(doc.find_element("r"));
  doc.enter_element();
  const char* names[] = {"a", "b", "c", "d"};
  for (const char* name : names) {
    // Each search goes on from the current element, so the names are in document order. It also
    // needs the shifted offsets: a grows from 4 to 12 characters, which moves b by 8.
    ASSERT_TRUE(doc.find_element(name));
    ASSERT_TRUE(doc.set_text(doc.current(), std::string("new ") + name));
    EXPECT_EQ(doc.get_text(doc.current()), std::string("new ") + name);
  }
  EXPECT_EQ(doc.text(), "<r><a>new a</a><b>new b</b><c>new c</c><d>new d</d></r>");
  // The lone </y> went with the old text of d, so d must not keep an error mark for it.
  EXPECT_EQ(doc.element(doc.current())->state & XmlDocument::state_content_error, 0u);
  expect_in_step(doc, "set_text");

  doc.reset_position();
  doc.find_child_element("b");
  doc.enter_element();
  ASSERT_TRUE(doc.set_text(doc.current(), 42));
  EXPECT_EQ(doc.get_text(doc.current()), "42");
  ASSERT_TRUE(doc.set_content("<x>1</x><y/>"));
  EXPECT_EQ(doc.text(), "<r><a>new a</a><b><x>1</x><y/></b><c>new c</c><d>new d</d></r>");
  ASSERT_TRUE(doc.find_child_element("y"));
  EXPECT_EQ(doc.get_path(doc.child()), "/r/b/y");
  expect_in_step(doc, "set_content");

  // The text of the current non-element node.
  doc.reset_position();
  doc.set_document("<r><!--old--></r>");
  doc.find_element();
  doc.enter_element();
  ASSERT_EQ(doc.find_node(), XmlDocument::node_comment);
  ASSERT_TRUE(doc.set_text(doc.current(), "new"));
  EXPECT_EQ(doc.text(), "<r><!--new--></r>");
  EXPECT_EQ(doc.get_text(doc.current()), "new");
}

TEST(XmlDocumentEdit, NodesAndSubdocuments) {
  XmlDocument doc;
  doc.set_document("<r>\r\n<a/>\r\n</r>");
  ASSERT_TRUE(doc.find_child_element("a"));
  doc.enter_element();
  ASSERT_TRUE(doc.add_node(XmlDocument::node_comment, "note"));
  ASSERT_TRUE(doc.add_node(XmlDocument::node_text, "t<"));
  EXPECT_EQ(doc.text(), "<r>\r\n<a/>\r\n<!--note-->t&lt;\r\n</r>");
  EXPECT_EQ(doc.get_text(doc.current()), "t<");
  expect_in_step(doc, "nodes");

  ASSERT_TRUE(doc.add_subdocument("  <s k='1'><t/></s>  "));
  EXPECT_EQ(doc.get_tag_name(doc.current()), "s");
  EXPECT_EQ(doc.get_attribute(doc.current(), "k"), "1");
  // False does not mean that nothing changed, as it does for ill-formed text: both elements are
  // inserted and the first becomes current. Plain text is likewise inserted with a result of
  // false.
  EXPECT_FALSE(doc.add_subdocument("<u/><v/>")) << "two elements: inserted, but not one";
  EXPECT_EQ(doc.get_tag_name(doc.current()), "u");
  EXPECT_FALSE(doc.add_subdocument("just text"));
  EXPECT_NE(doc.text().find("just text"), std::string::npos);
  expect_in_step(doc, "subdocuments");
  ASSERT_TRUE(doc.find_element("v"));
  ASSERT_TRUE(doc.add_subdocument("<w/>", XmlDocument::insert_before | XmlDocument::no_line_break));
  // The inserted w is current, so the next element forward has to be v.
  ASSERT_TRUE(doc.find_element());
  EXPECT_EQ(doc.get_tag_name(doc.current()), "v");
  expect_in_step(doc, "before");
}

TEST(XmlDocumentEdit, Removal) {
  XmlDocument doc;
  doc.set_document("<r>\r\n<a/>\r\n<b/>\r\n<c/>\r\n</r>");
  ASSERT_TRUE(doc.find_child_element("b"));
  doc.enter_element();
  ASSERT_TRUE(doc.remove_element());
  EXPECT_EQ(doc.text(), "<r>\r\n<a/>\r\n<c/>\r\n</r>");
  EXPECT_EQ(doc.get_tag_name(doc.current()), "a");
  ASSERT_TRUE(doc.remove_element());
  EXPECT_EQ(doc.current(), 0u) << "the first child had nothing before it";
  EXPECT_EQ(doc.text(), "<r>\r\n<c/>\r\n</r>");
  expect_in_step(doc, "remove_element");

  // r holds five nodes: text, comment, element, text and a lone end tag. The test starts at the
  // last and removes backwards, each removal making the node before it current, until the kind is
  // 0.
  doc.set_document("<r>x<!--c--><e/>y</x></r>");
  doc.find_element();
  doc.enter_element();
  ASSERT_EQ(doc.find_node(XmlDocument::node_lone_end_tag), XmlDocument::node_lone_end_tag);
  // A lone end tag is marked as an error on the element it stands in. Nothing else is wrong in r,
  // so removing the tag must clear the mark.
  EXPECT_NE(doc.element(doc.parent())->state & XmlDocument::state_content_error, 0u);
  ASSERT_TRUE(doc.remove_node());
  EXPECT_EQ(doc.node_kind(), XmlDocument::node_text);
  EXPECT_EQ(doc.get_text(doc.current()), "y");
  EXPECT_EQ(doc.element(doc.parent())->state & XmlDocument::state_content_error, 0u);
  ASSERT_TRUE(doc.remove_node());
  EXPECT_EQ(doc.node_kind(), XmlDocument::node_element);
  ASSERT_TRUE(doc.remove_node());
  EXPECT_EQ(doc.node_kind(), XmlDocument::node_comment);
  ASSERT_TRUE(doc.remove_node());
  EXPECT_EQ(doc.node_kind(), XmlDocument::node_text);
  ASSERT_TRUE(doc.remove_node());
  EXPECT_EQ(doc.node_kind(), 0);
  EXPECT_FALSE(doc.remove_node());
  EXPECT_EQ(doc.text(), "<r></r>");
  expect_in_step(doc, "remove_node");
}

// Random edits from a small vocabulary, checked against a fresh parse after each.
TEST(XmlDocumentEdit, RandomEditsStayInStepWithTheText) {
  const char* names[] = {"a", "b", "item", "x:y"};
  const char* values[] = {"", "v", "a<b&c", "]]>", "  ", "\xC3\xA9"};
  const char* fragments[] = {"<f/>", "<g a='1'><h>t</h></g>", "<p/><q/>", "text", "<!--c-->"};
  for (unsigned seed = 1; seed <= 200; ++seed) {
    // The seed fixes the sequence, so a failing run can be repeated from the seed in its message.
    std::mt19937 random(seed);
    // The list is taken by reference to keep its array type; with a pointer, sizeof would not give
    // the number of entries.
    auto pick = [&](auto& list) { return list[random() % (sizeof(list) / sizeof(list[0]))]; };
    XmlDocument doc;
    doc.set_document("<root>\r\n<a k='1'>t</a>\r\n<b/>\r\n</root>\r\n");
    std::string log;
    for (int step = 0; step < 60; ++step) {
      // Gives 0 to 16: 0 to 15 have a case of their own and 16 goes to default.
      const int op = static_cast<int>(random() % 17);
      const int flag_bits[] = {0,
                               XmlDocument::as_child,
                               XmlDocument::insert_before,
                               XmlDocument::no_line_break,
                               XmlDocument::as_cdata,
                               XmlDocument::start_tag_only,
                               XmlDocument::space_before_slash};
      const int flags = pick(flag_bits);
      log += std::to_string(op) + "/" + std::to_string(flags) + " ";
      switch (op) {
        case 0:
          // The results of the edits are ignored: a refused edit is fine here as long as text and
          // table still agree.
          doc.add_element(pick(names), pick(values), flags);
          break;
        case 1:
          doc.add_element(pick(names), {}, flags);
          break;
        case 2:
          doc.set_attribute(doc.current(), pick(names), pick(values));
          break;
        case 3:
          doc.set_text(doc.current(), pick(values), flags & XmlDocument::as_cdata);
          break;
        case 4:
          doc.add_node(XmlDocument::node_comment, pick(values), flags);
          break;
        case 5:
          doc.add_node(XmlDocument::node_text, pick(values), flags);
          break;
        case 6:
          doc.add_subdocument(pick(fragments), flags);
          break;
        case 7:
          doc.set_content(pick(fragments));
          break;
        case 8:
          doc.remove_element();
          break;
        case 9:
          doc.remove_node();
          break;
        case 10:
          doc.enter_element();
          break;
        case 11:
          doc.leave_element();
          break;
        case 12:
          // At the end of a level the position goes back to before the first child of the parent,
          // so later steps have elements ahead of them again.
          if (!doc.find_element()) doc.set_position(doc.parent(), 0, 0);
          break;
        case 13:
          doc.find_node(random() % 2 ? 0 : XmlDocument::node_text | XmlDocument::node_comment);
          break;
        case 14:
          doc.find_child_element();
          doc.remove_child_element();
          break;
        case 15:
          doc.add_node(XmlDocument::node_lone_end_tag, pick(names), flags);
          break;
        default:
          doc.add_node(XmlDocument::node_processing_instruction, "pi x", flags);
          break;
      }
      XmlDocument fresh;
      fresh.set_document(doc.text());
      // Stops at the first difference, because later edits would build on wrong offsets.
      ASSERT_EQ(xml_test::dump_layout(doc), xml_test::dump_layout(fresh))
          << "seed " << seed << " ops " << log << "\n"
          << doc.text();
    }
  }
}

}  // namespace
