/*
 * Loads and saves XML through real files in a temporary folder and compares the bytes on disk, the
 * document's flags and the report string with exact expectations. Inside this namespace
 * XmlFileTransfer is an alias of the folder fixture, not the class from the header; the transfers
 * are started through load_file and save_file of XmlDocument. Declared encodings and the text
 * converter are tested directly, without files. Lengths in a report count units of the encoding on
 * that side, so one document has different numbers before and after conversion.
 */
#include "qv_orbisk/common/xml_file_transfer.h"

#include "qv_orbisk/common/text_encoding.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/common/xml_document_fixture.h"
#include "testing/file_text.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

using XmlFileTransfer = qv::testing::TempFolderTest;
using qv::testing::ReadWholeFile;
using qv::testing::WriteWholeFile;

// "Zürich café" as UTF-16 units, written with the given byte order.
std::string utf16(std::u16string_view units, bool big_endian) {
  // Each unit becomes two bytes: U+00FC gives FC 00, or 00 FC when big_endian is set. No
  // byte-order mark is added, so callers put one in front themselves.
  std::string out;
  for (char16_t u : units) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  }
  return out;
}

// 25 characters, two of which take two bytes in UTF-8, hence the length 27 in the reports.
const char* const utf8_markup = "<r city=\"Z\xC3\xBCrich\">caf\xC3\xA9</r>";
// One unit per character, so the UTF-16 rows report 25 although the file holds 50 bytes after its
// mark.
const char16_t* const utf16_markup = u"<r city=\"Z\u00FCrich\">caf\u00E9</r>";

TEST_F(XmlFileTransfer, EveryEncodingLoadsToTheSameDocumentAndSavesBackTheSameBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    int flags;
    const char* result;
  };
  // With no mark in front, only the declaration tells the encoding. Its 43 bytes and the 25 of the
  // element make the 68 read; the two accented letters grow by a byte each, which gives 70.
  const std::string latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r city=\"Z\xFCrich\">caf\xE9</r>";
  // An empty name in converted_to stands for the program's own UTF-8, so the two rows that are
  // UTF-8 already have no such entry.
  const Case cases[] = {
      {"utf8", utf8_markup, 0, "<read encoding=\"UTF-8\" length=\"27\"/>"},
      {"utf8 bom", std::string("\xEF\xBB\xBF") + utf8_markup, XmlDocument::utf8_bom,
       "<bom/><read encoding=\"UTF-8\" length=\"27\"/>"},
      {"utf16le", "\xFF\xFE" + utf16(utf16_markup, false), XmlDocument::utf16le_bom,
       "<bom/><read encoding=\"UTF-16LE\" length=\"25\"/><converted_to encoding=\"\" "
       "length=\"27\"/>"},
      {"utf16be", "\xFE\xFF" + utf16(utf16_markup, true), XmlDocument::utf16be_bom,
       "<bom/><read encoding=\"UTF-16BE\" length=\"25\"/><endian_swap/>"
       "<converted_to encoding=\"\" length=\"27\"/>"},
      {"latin1", latin1, 0,
       "<read encoding=\"ISO-8859-1\" length=\"68\"/><converted_to encoding=\"\" length=\"70\"/>"},
  };
  // Parsed from memory without a file or a conversion, so an error shared by all the loads still
  // shows up against it.
  XmlDocument reference;
  reference.set_document(utf8_markup);
  const std::string expected_tree = xml_test::dump_tree(reference);
  for (const Case& c : cases) {
    const auto file = Folder() / (std::string(c.name) + ".xml");
    WriteWholeFile(file, c.bytes);
    XmlDocument doc;
    ASSERT_TRUE(doc.load_file(file.string())) << c.name << ": " << doc.result();
    // The whole string is compared, so an extra entry or a different order fails too.
    EXPECT_EQ(doc.result(), c.result) << c.name;
    EXPECT_EQ(doc.flags(), c.flags) << c.name;
    EXPECT_EQ(xml_test::dump_tree(doc), expected_tree) << c.name;

    const auto copy = Folder() / (std::string(c.name) + ".copy.xml");
    ASSERT_TRUE(doc.save_file(copy.string())) << c.name << ": " << doc.result();
    // The save is given no encoding. The copy can match only because the document kept the mark in
    // its flags, or the declaration in its text, when it was loaded.
    EXPECT_EQ(ReadWholeFile(copy), c.bytes) << c.name;
    XmlDocument again;
    ASSERT_TRUE(again.load_file(copy.string()));
    EXPECT_EQ(again.text(), doc.text()) << c.name;
  }
  // Only the documents themselves are left: the temporary files were renamed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder() / ""),
                          std::filesystem::directory_iterator()),
            10);
}

TEST_F(XmlFileTransfer, SaveReports) {
  struct Case {
    const char* name;
    int flags;
    const char* text;
    const char* result;
  };
  // In the lossy row 45 bytes of declaration and 12 of element make the 57 converted. The euro
  // sign shrinks from three bytes to one and the omega from two to one, leaving 54 to write.
  const Case cases[] = {
      {"plain", 0, "<a>\xC3\xA9</a>", "<write encoding=\"UTF-8\" length=\"9\"/>"},
      {"be", XmlDocument::utf16be_bom, "<a/>",
       "<bom/><converted_from encoding=\"\" length=\"4\"/><endian_swap/>"
       "<write encoding=\"UTF-16BE\" length=\"4\"/>"},
      {"lossy", 0, "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE2\x82\xAC\xCE\xA9</a>",
       "<converted_from encoding=\"\" length=\"57\"/><conversion_loss/>"
       "<write encoding=\"windows-1252\" length=\"54\"/>"},
      {"empty", 0, "", "<write encoding=\"UTF-8\" length=\"0\"/>"},
  };
  for (const Case& c : cases) {
    XmlDocument doc;
    doc.set_document(c.text);
    doc.set_flags(c.flags);
    ASSERT_TRUE(doc.save_file((Folder() / c.name).string())) << c.name;
    EXPECT_EQ(doc.result(), c.result) << c.name;
  }
  // Skips the 45-byte declaration. Windows-1252 has the euro sign at 0x80 but no omega, which
  // turns into a question mark; the save still succeeds and only the report tells of the loss.
  EXPECT_EQ(ReadWholeFile(Folder() / "lossy").substr(45), "<a>\x80?</a>");
}

TEST_F(XmlFileTransfer, DetectionNullsAndDeclarations) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* text;
    const char* result;
  };
  // The leading space in the first two rows keeps "<" from being the first character, so the bytes
  // themselves are tested. Where that test fails, or the declared name is unknown, the text comes
  // through unconverted. The nulls row needs its explicit length of 11, since a plain literal
  // would end at the first null.
  const Case cases[] = {
      {"valid utf8", " <a>caf\xC3\xA9</a>", " <a>caf\xC3\xA9</a>",
       "<read encoding=\"UTF-8\" length=\"13\"/><utf8_detection/>"},
      {"not utf8", " <a>caf\xE9</a>", " <a>caf\xE9</a>",
       "<read encoding=\"\" length=\"12\"/><utf8_detection/>"},
      {"nulls", std::string("<a>x\0y\0</a>", 11), "<a>xy</a>",
       "<read encoding=\"UTF-8\" length=\"11\"/><nulls_removed count=\"2\"/>"},
      {"html",
       "<html><head><meta http-equiv=\"Content-Type\" "
       "content=\"text/html; charset=iso-8859-1\"></head><b>\xE9</b></html>",
       "", "<read encoding=\"iso-8859-1\" length=\"106\"/>"},
      {"unknown", "<?xml version='1.0' encoding='x-nothing'?><a>\xE9</a>",
       "<?xml version='1.0' encoding='x-nothing'?><a>\xE9</a>",
       "<read encoding=\"x-nothing\" length=\"50\"/>"},
  };
  for (const Case& c : cases) {
    const auto file = Folder() / c.name;
    WriteWholeFile(file, c.bytes);
    XmlDocument doc;
    doc.load_file(file.string());
    // An empty text means that the row's text is not compared; the html row is checked after the
    // loop.
    if (*c.text) {
      EXPECT_EQ(doc.text(), c.text) << c.name;
    }
    // Only the beginning is compared, so a row need not list the entries that follow the read.
    EXPECT_EQ(doc.result().substr(0, std::string(c.result).size()), c.result) << c.name;
  }
  XmlDocument html;
  // Reads the file written by the html row, so this has to stay after the loop.
  html.load_file((Folder() / "html").string());
  ASSERT_TRUE(html.find_child_element("head"));
  EXPECT_NE(html.text().find("<b>\xC3\xA9</b>"), std::string::npos);
  EXPECT_EQ(XmlDocument::describe_result("<bom/><read encoding=\"UTF-8\" length=\"4\"/>"),
            "BOM + UTF-8 length 4");
}

TEST_F(XmlFileTransfer, DeclaredEncodings) {
  struct Case {
    const char* text;
    const char* encoding;
  };
  // The rows fix the limits of the search: the declaration must be the very first thing in the
  // text, letter case does not matter, and a meta counts only under an html root and before the
  // head is closed. A meta of another kind is passed over, even if it has a charset.
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "ISO-8859-1"},
      {"<?XML Encoding='utf-16'?>", "utf-16"},
      {"<?xml version=\"1.0\"?><a/>", ""},
      {" <?xml encoding=\"x\"?>", ""},
      {"<html><meta http-equiv='content-type' content='text/html; charset = utf-8'>", "utf-8"},
      {"<html><meta http-equiv='Content-Type'>", ""},
      {"<html><meta http-equiv='Refresh' content='charset=x'><meta http-equiv='Content-Type' "
       "content='charset=y'>",
       "y"},
      {"<html><head></head><meta http-equiv='Content-Type' content='charset=y'>", ""},
      {"<body><meta http-equiv='Content-Type' content='charset=y'>", ""},
      {"<html><meta http-equiv='Content-Type' content='text/html'>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(xml::find_declared_encoding(c.text), c.encoding) << c.text;
}

TEST_F(XmlFileTransfer, FileErrorsAndTheMarkTheDocumentKeeps) {
  XmlDocument doc;
  doc.set_document("<a/>");
  // The same document is used throughout, because each step also checks what is left of the one
  // before. A failed load must not leave the old element behind.
  EXPECT_FALSE(doc.load_file((Folder() / "missing.xml").string()));
  EXPECT_EQ(doc.result(), "<file_error msg=\"No such file or directory\" n=\"2\"/>");
  EXPECT_EQ(doc.text(), "");
  EXPECT_FALSE(doc.find_element());
  EXPECT_FALSE(doc.save_file((Folder() / "no/such/folder.xml").string()));
  EXPECT_EQ(XmlDocument::describe_result(doc.result()), "No such file or directory");
  EXPECT_FALSE(doc.load_file((Folder() / "").string()));
  EXPECT_EQ(doc.result(), "<file_error msg=\"Is a directory\" n=\"21\"/>");

  WriteWholeFile(Folder() / "empty.xml", "");
  EXPECT_FALSE(doc.load_file((Folder() / "empty.xml").string())) << "no root element";
  // The file itself was read without trouble, so the report holds a read entry and no error,
  // although the load returns false.
  EXPECT_EQ(doc.result(), "<read encoding=\"\" length=\"0\"/>");

  // A document remembers the mark it loaded; the next load of a file without
  // a mark forgets it.
  WriteWholeFile(Folder() / "be.xml", "\xFE\xFF" + utf16(u"<a/>", true));
  ASSERT_TRUE(doc.load_file((Folder() / "be.xml").string()));
  EXPECT_EQ(doc.flags() & XmlDocument::utf16be_bom, XmlDocument::utf16be_bom);
  WriteWholeFile(Folder() / "plain.xml", "<b>\xC3\xA9</b>");
  ASSERT_TRUE(doc.load_file((Folder() / "plain.xml").string()));
  EXPECT_EQ(doc.flags(), 0);
  EXPECT_EQ(doc.text(), "<b>\xC3\xA9</b>");
}

TEST_F(XmlFileTransfer, SavingKeepsModeAndAppendsWhenAsked) {
  const std::string file = (Folder() / "settings.xml").string();
  WriteWholeFile(file, "<old/>");
  // A save renames a new file over the old one, so the permissions survive only if they are
  // carried over. 0600 differs from the usual default, which makes a loss visible.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  XmlDocument doc;
  doc.set_document("<new/>");
  ASSERT_TRUE(doc.save_file(file));
  EXPECT_EQ(ReadWholeFile(file), "<new/>");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  doc.set_flags(XmlDocument::append_file | XmlDocument::utf8_bom);
  ASSERT_TRUE(doc.save_file(file));
  EXPECT_EQ(ReadWholeFile(file), "<new/><new/>") << "no mark in the middle of a file";
  EXPECT_EQ(doc.flags(), XmlDocument::utf8_bom) << "appending is asked for once";
  // With the append bit gone this save replaces the whole file, and the mark now goes at its
  // start.
  ASSERT_TRUE(doc.save_file(file));
  EXPECT_EQ(ReadWholeFile(file), "\xEF\xBB\xBF<new/>");
}

TEST(XmlTextConverter, CodePagesAndCoders) {
  struct Name {
    const char* name;
    int code_page;
  };
  // The two spellings of UTF-32BE give different numbers, so the lookup depends on letter case
  // there. A trailing space is ignored, and a name that is unknown or far too long gives -1.
  const Name names[] = {{"", 0},
                        {"ISO-8859-1", 28591},
                        {"iso_8859-1:1987", 28591},
                        {"UTF-32BE", 65005},
                        {"utf-32be", 12001},
                        {"cp1256 ", 1256},
                        {"Shift_JIS", 932},
                        {"x-nothing", -1},
                        {"UTF-8", 65001}};
  for (const Name& n : names) EXPECT_EQ(encoding_code_page(n.name), n.code_page) << n.name;
  EXPECT_EQ(encoding_code_page(std::string(100, 'a')), -1);
  EXPECT_FALSE(encodings_differ("", "utf8"));
  // An unknown name counts as no difference from UTF-8.
  EXPECT_FALSE(encodings_differ("", "x-nothing"));
  EXPECT_TRUE(encodings_differ("latin1", ""));
  EXPECT_TRUE(cannot_report_loss(65001));
  EXPECT_FALSE(cannot_report_loss(1252));

  // The target encoding comes first and the source second; an empty name is UTF-8.
  const TextConverter to_latin1("latin1", "");
  EXPECT_EQ(to_latin1.convert("\xC3\xA9\xE2\x82\xAC"), "\xE9?");
  EXPECT_TRUE(to_latin1.loss());
  const TextConverter from_utf16("", "UTF-16");
  EXPECT_EQ(from_utf16.convert(utf16(u"a\U0001F600", false)), "a\xF0\x9F\x98\x80");
  // The explicit length keeps the leading null; the two bytes are the little-endian unit D800.
  EXPECT_EQ(from_utf16.convert(std::string("\x00\xD8", 2)), "?") << "a lone surrogate";
  EXPECT_FALSE(from_utf16.loss()) << "UTF-8 converters cannot tell";
  const TextConverter to_utf32("UTF-32", "");
  // The input ends inside a two-byte sequence, and the cut-off lead byte becomes one question mark
  // of four bytes.
  EXPECT_EQ(to_utf32.convert("A\xC3"), std::string("A\0\0\0?\0\0\0", 8));
}

}  // namespace
