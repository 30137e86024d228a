/*
 * Exercises the XML format in both directions through a scripted engine: written bytes are
 * compared exactly or handed to xmllint and Python, and rows read from in-memory documents are
 * compared cell by cell. Writing runs BeginWrite, WriteRecord for each record, then EndWrite, with
 * names and settings in place beforehand. Reading runs BeginRead, then PrepareValidation where a
 * DTD counts, then Reset or ReadStructure, and last the records. The engine error code outlives a
 * single engine, so the fixture clears it around each test, and loops that check it clear it per
 * case.
 */
#include "importexport/formats/XmlIE.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/VFile.h"
#include "importexport/formats/SpreadsheetTestSupport.h"
#include "platform/Files.h"
#include "server/services/xml/XmlLibrary.h"

#if defined(Q7_SANITIZE)
#include <sanitizer/lsan_interface.h>
#endif

namespace importexport::test {
namespace {

using XmlDocument = SpreadsheetDocument<XML_IE, kIEFormatXML>;

// Xerces-C 3.2.4 keeps one element declaration of every validating parse of
// a document with an external DTD and never frees it (a bare parser does the
// same); the leak checker is told to look away while such a parse runs.
// Outside the instrumented build the guard does nothing.
class LibraryLeakAllowed {
 public:
  // Leak checking is off for this thread from here until the destructor, so the guard must be
  // declared before the document whose parser it covers and thus be destroyed after it.
  LibraryLeakAllowed() {
#if defined(Q7_SANITIZE)
    __lsan_disable();
#endif
  }
  // Ends the exemption for new allocations only; what was allocated while the guard lived stays
  // exempt.
  ~LibraryLeakAllowed() {
#if defined(Q7_SANITIZE)
    __lsan_enable();
#endif
  }
};
using Rows = std::vector<std::vector<std::string>>;

// Returns the raw status of std::system: 0 means the command ran and succeeded, while a missing
// tool gives nonzero just as a rejected document does. Standard error is dropped, so expected
// complaints do not fill the test log.
int Shell(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

// A Str255 holds at most 255 bytes after its length byte, so paths and encoding names passed here
// must fit in that.
void SetText(Str255 out, const std::string& text) { ToPascal(text, out); }

// Hands back the pointer it was given, so a column can be named inside an initializer list.
ScriptedColumn* Named(ScriptedColumn* column, const std::string& name) {
  ToPascal(name, column->name);
  return column;
}

// The People table of two records: (Ann, 31) and (Bob & Co, 4).
std::vector<ScriptedColumn*> People() {
  // The ampersand makes the second record depend on escaping: a writer that copied values raw
  // would fail on it.
  return {Named(new ScriptedColumn(0, {"Ann", "Bob & Co"}), "Name"),
          Named(new ScriptedColumn(9, {"31", "4"}), "Age")};
}

// Writes a complete document and returns its bytes. With chunkStart at 0 the index within the
// chunk is also the record number. Zero records is allowed and still gives the prologue and the
// root. It expects success at each step, so tests of a failing write call the engine directly.
std::string WriteAll(XmlDocument& doc, SInt32 records) {
  doc.engine().chunkStart = 0;
  EXPECT_EQ(doc.engine().BeginWrite(), 0);
  for (SInt32 i = 0; i < records; ++i) EXPECT_EQ(doc.engine().WriteRecord(i), 0);
  EXPECT_EQ(doc.engine().EndWrite(), 0);
  return doc.Written();
}

class XmlTest : public SpreadsheetTest, public ScratchFolder {
 protected:
  void SetUp() override {
    SpreadsheetTest::SetUp();
    // Runs before each test and before any engine exists, so a repeated call has to be harmless.
    server::xml::InitXmlLibraries();
    // A fatal failure here makes the test framework skip the test body, so no test runs without
    // its scratch folder.
    ASSERT_TRUE(MakeScratchFolder("q7xmlie."));
    ClearEngineError();
  }
  void TearDown() override {
    ClearEngineError();
    RemoveScratchFolder();
    SpreadsheetTest::TearDown();
  }
  // The document read as the engine reads it: probe, structure, records.
  // The columns record what they are handed.
  Rows ReadDocument(XmlDocument& doc, const std::vector<UInt8>& kinds) {
    // EXPECT is used because this function returns a value, and the ASSERT macros work only in
    // void functions.
    EXPECT_EQ(doc.engine().BeginRead(), 0);
    // The probe has already parsed the document, so the parse must be restarted before the first
    // record can be read. ReadStructure is left out: the columns come from the given kinds, not
    // from the document.
    EXPECT_EQ(doc.engine().Reset(), 0);
    return doc.ReadAll(doc.RecordInto(kinds));
  }
};

using XmlWriter = XmlTest;
using XmlReader = XmlTest;
using XmlSafety = XmlTest;

// The root and the record elements both carry the table's name, so People appears at two depths
// and only the tabs tell them apart.
TEST_F(XmlWriter, PeopleExampleLineByLine) {
  XmlDocument doc(1, People());
  doc.engine().tableName = "People";
  EXPECT_EQ(
      WriteAll(doc, 2),
      CrLines({"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<People>", "\t<People>",
               "\t\t<Name>Ann</Name>", "\t\t<Age>31</Age>", "\t</People>", "\t<People>",
               "\t\t<Name>Bob &amp; Co</Name>", "\t\t<Age>4</Age>", "\t</People>", "</People>"}));
}

// The value is 401 bytes, more than a Pascal string can hold, and its only character to escape is
// the last one. A writer that cut the text or stopped escaping early would lose the final &lt;.
TEST_F(XmlWriter, PlatformTwoEndsLinesWithCrLfAndLongTextsGoWhole) {
  const std::string longText(400, 'x');
  XmlDocument doc(2, {Named(new ScriptedColumn(2, {longText + "<"}), "Notes")});
  doc.engine().tableName = "T";
  EXPECT_EQ(WriteAll(doc, 1),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<T>\r\n\t<T>\r\n\t\t<Notes>" +
                longText + "&lt;</Notes>\r\n\t</T>\r\n</T>\r\n");
}

TEST_F(XmlWriter, NamesAreCleanedOnlyWhenAsked) {
  struct Case {
    std::string name;
    std::string cleaned;
  };
  // For "2004 Sales" the digit is neither "_" nor a letter, so "_" goes in front and the space
  // becomes "_". "xmlData" passes the letter test and gets its "_" from the xml rule instead.
  // "\x83tude" starts with an accented capital, which lies outside A-Z. "xm" is too short for the
  // xml rule and stays as it is.
  const std::vector<Case> cases = {
      {"2004 Sales", "_2004_Sales"},
      {"xmlData", "_xmlData"},
      {"XMLthing", "_XMLthing"},
      {"\x83tude", "_\x83tude"},
      {"", "_"},
      {"_ok", "_ok"},
      {"first name", "first_name"},
      {"Name", "Name"},
      {"xm", "xm"},
  };
  // One engine serves both settings, so MakeValidName must look at xmlReplaceSpaces on each call
  // and not remember it.
  XmlDocument doc(1, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.settings().xmlReplaceSpaces = 1;
    EXPECT_EQ(doc.engine().MakeValidName(c.name), c.cleaned);
    doc.settings().xmlReplaceSpaces = 0;
    EXPECT_EQ(doc.engine().MakeValidName(c.name), c.name);
  }
}

TEST_F(XmlWriter, CleanedDocumentsAreWellFormedAndRawNamesAreNot) {
  for (const UInt8 replace : {1, 0}) {
    SCOPED_TRACE(int(replace));
    // The value holds all five characters that have predefined entities and is escaped in both
    // rounds, so the names alone decide whether the document is well formed.
    XmlDocument doc(1, {Named(new ScriptedColumn(0, {"a'\"<>&"}), "2004 Sales"),
                        Named(new ScriptedColumn(0, {"b"}), "xmlData")});
    doc.settings().xmlReplaceSpaces = replace;
    doc.engine().tableName = "My Table";
    WriteFile("doc.xml", WriteAll(doc, 1));
    // The round with cleaned names must succeed, which also proves that xmllint is present;
    // otherwise the expected failure of the raw names would mean nothing.
    EXPECT_EQ(Shell("xmllint --noout " + Posix("doc.xml")) == 0, replace == 1);
  }
}

TEST_F(XmlWriter, EncodingsMarksAndCharacterReferences) {
  {
    SCOPED_TRACE("UTF-16: the big-endian mark, then big-endian units");
    // Byte 8E is e acute in Mac Roman, U+00E9, so the value must be transcoded and not merely
    // widened to 16 bits.
    XmlDocument doc(1, {Named(new ScriptedColumn(0, {"\x8E"}), "N")});
    SetText(doc.settings().xmlEncoding, "UTF-16");
    doc.engine().tableName = "T";
    const std::string written = WriteAll(doc, 1);
    ASSERT_GE(written.size(), 4u);
    // The length is given explicitly because the literal contains a zero byte, the high half of
    // the first "<".
    EXPECT_EQ(written.substr(0, 4), std::string("\xFE\xFF\0<", 4));
    WriteFile("utf16.xml", written);
    EXPECT_EQ(Shell("xmllint --noout " + Posix("utf16.xml")), 0);
    // Python exits with the result of the comparison: False becomes status 0 when the text equals
    // U+00E9, and True becomes 1.
    EXPECT_EQ(Shell("python3 -c \"import xml.etree.ElementTree as E,sys;"
                    "sys.exit(E.parse('" +
                    Posix("utf16.xml") + "').getroot().find('T/N').text!='\\u00e9')\""),
              0);
    // In big-endian units "enc" is 00 65 00 6E 00 63; the search starts at the low byte of the
    // "e", which leaves five bytes.
    EXPECT_NE(written.find(std::string("e\0n\0c", 5)), std::string::npos)
        << "the declaration is written in the document's encoding";
  }
  {
    SCOPED_TRACE("a character US-ASCII cannot hold, in a value and in a name");
    XmlDocument doc(1, {Named(new ScriptedColumn(0, {"caf\x8E"}), "\x8Etat")});
    SetText(doc.settings().xmlEncoding, "US-ASCII");
    // With cleaning on, the name would get a leading "_" because its first byte is not A-Z, and
    // the expected tag would not match.
    doc.settings().xmlReplaceSpaces = 0;
    doc.engine().tableName = "T";
    const std::string written = WriteAll(doc, 1);
    EXPECT_NE(written.find("caf&#xE9;"), std::string::npos) << written;
    EXPECT_NE(written.find("<&#xE9;tat>"), std::string::npos) << written;
  }
  {
    SCOPED_TRACE("an encoding the library does not know: nothing written");
    XmlDocument doc(1, People());
    SetText(doc.settings().xmlEncoding, "NO-SUCH-ENCODING");
    doc.engine().tableName = "People";
    // After BeginWrite fails the engine must go on refusing: WriteRecord and FinishDocument fail
    // too, and not even a declaration reaches the output.
    EXPECT_NE(doc.engine().BeginWrite(), 0);
    EXPECT_NE(doc.engine().WriteRecord(0), 0);
    EXPECT_FALSE(doc.engine().FinishDocument());
    EXPECT_EQ(doc.Written(), "");
  }
}

TEST_F(XmlWriter, DocumentTypeInsideIsValidAndStylesheetIsNamed) {
  XmlDocument doc(1, People());
  doc.engine().tableName = "People";
  doc.settings().xmlGenerateDTD = 1;
  doc.settings().xmlDTDInside = 1;
  doc.settings().xmlReferStylesheet = 1;
  doc.settings().xmlInsertStylesheet = 1;
  SetText(doc.settings().xmlInsertStylesheetPath, "people.xsl");
  // The root's start tag followed by the first record's marks the end of the prologue, and all
  // before it is compared exactly. Root and record share the name People, and a DTD may declare an
  // element once, so one content model has to fit both: People* for the root, Name? and Age? for a
  // record.
  const std::string written = WriteAll(doc, 2);
  EXPECT_EQ(written.substr(0, written.find("<People>\r\t<People>")),
            CrLines({"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<!DOCTYPE People [",
                     "<!ELEMENT Name (#PCDATA)>", "<!ELEMENT Age (#PCDATA)>",
                     "<!ELEMENT People (People*, Name?, Age?)>", "]>",
                     "<?xml-stylesheet type=\"text/xsl\" href=\"people.xsl\"?>"}));
  WriteFile("inside.xml", written);
  EXPECT_EQ(Shell("xmllint --noout --valid " + Posix("inside.xml")), 0);
}

TEST_F(XmlWriter, ReferenceToAnExistingDtd) {
  XmlDocument doc(1, People());
  doc.engine().tableName = "People";
  doc.settings().xmlReferExternalDTD = 1;
  SetText(doc.settings().xmlExternalDTD, "shared.dtd");
  // No file shared.dtd is created here: this setting only writes the reference. Without records
  // the root follows the document type directly.
  const std::string written = WriteAll(doc, 0);
  EXPECT_NE(written.find("\r<!DOCTYPE People SYSTEM \"shared.dtd\">\r<People>\r"),
            std::string::npos);
}

TEST_F(XmlWriter, SeparateDtdFileBesideTheDocument) {
  struct Case {
    std::string document;
    std::string dtd;
    std::string encoding;
  };
  // The extension is matched in any case, so "people.XML" also gives "people.dtd". "people.txt"
  // keeps its extension and becomes "people.txt.dtd".
  const std::vector<Case> cases = {{"people.xml", "people.dtd", "ISO-8859-1"},
                                   {"people.XML", "people.dtd", "UTF-8"},
                                   {"people.txt", "people.txt.dtd", "UTF-16"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    EXPECT_EQ(XML_IE::DtdPathFor(Colon(c.document)), Colon(c.dtd));
    XmlDocument doc(1, People());
    doc.engine().tableName = "People";
    doc.settings().xmlGenerateDTD = 1;
    SetText(doc.settings().xmlEncoding, c.encoding);
    // Must be set before writing, since the engine derives the place and name of the DTD file from
    // it. The engine takes the colon form of the path, the shell tools the POSIX form.
    SetText(doc.settings().documentPath, Colon(c.document));
    // The engine creates the DTD file itself during the write, while the document is only returned
    // as bytes and has to be stored beside it for xmllint.
    WriteFile(c.document, WriteAll(doc, 2));
    const std::string dtd = ReadFile(c.dtd);
    ASSERT_FALSE(dtd.empty());
    if (c.encoding == "UTF-16") {
      EXPECT_NE(dtd.substr(0, 2), "\xFE\xFF") << "the DTD file has no mark";
      // The DTD file is still big-endian: its first unit is 00 3C, the "<" of the declaration.
      EXPECT_EQ(dtd.substr(0, 2), std::string("\0<", 2));
    } else {
      EXPECT_EQ(dtd, CrLines({"<?xml version=\"1.0\" encoding=\"" + c.encoding + "\"?>",
                              "<!ELEMENT Name (#PCDATA)>", "<!ELEMENT Age (#PCDATA)>",
                              "<!ELEMENT People (People*, Name?, Age?)>"}));
    }
    EXPECT_NE(ReadFile(c.document)
                  .find(c.encoding == "UTF-16" ? "" : "<!DOCTYPE People SYSTEM \"" + c.dtd + "\">"),
              std::string::npos);
    EXPECT_EQ(Shell("xmllint --noout --valid " + Posix(c.document)), 0);
    // The first run follows the document's own reference; this one names the DTD file directly, so
    // the file is tested even apart from that reference.
    EXPECT_EQ(Shell("xmllint --noout --dtdvalid " + Posix(c.dtd) + " " + Posix(c.document)), 0);
  }
}

// ---- Reading

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

TEST_F(XmlReader, TheProbeTakesOnlyDeclaredWellFormedDocuments) {
  struct Case {
    const char* name;
    std::string doc;
    UInt8 validate;
    SInt16 result;
    OSErr reported;  // the engine error left by the probe
  };
  const std::vector<Case> cases = {
      {"well formed", std::string(kDecl) + "<T><R><a>1</a></R></T>", 0, 0, 0},
      {"no declaration", "<T><R><a>1</a></R></T>", 0, kIENotThisFormat, 0},
      {"text", "Name\tAge\rAnn\t31\r", 0, kIENotThisFormat, 0},
      {"misspelt declaration", "<?xmll version=\"1.0\"?>\n<T/>", 0, kIENotThisFormat, 0},
      {"error on line 3", std::string(kDecl) + "<T>\n<R><a>1</b></R></T>", 0, kIENotThisFormat,
       9934},
      {"error on line 3, validating", std::string(kDecl) + "<T>\n<R><a>1</b></R></T>", 1,
       kIENotThisFormat, 9933},
      {"empty", "", 0, kIENotThisFormat, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEngineError();
    XmlDocument doc(c.doc);
    doc.settings().xmlValidate = c.validate;
    EXPECT_EQ(doc.engine().BeginRead(), c.result);
    EXPECT_EQ(EngineErrorCode(), c.reported);
  }
}

TEST_F(XmlReader, ColumnsComeFromTheFirstRecord) {
  const std::string longText(300, 'z');
  // The second record has a column of another name, which must not join the list, and 300
  // characters are too many for a Str255, which makes Notes a column of kind 2.
  XmlDocument doc(std::string(kDecl) + "<T><R><Name>Ann</Name><Age>31</Age><Notes>" + longText +
                  "</Notes></R><R><Other>1</Other></R></T>");
  ASSERT_EQ(doc.engine().BeginRead(), 0);
  ASSERT_EQ(doc.engine().ReadStructure(), 0);
  Str255 ann, age;
  ToPascal("Ann", ann);
  ToPascal("31", age);
  // The expected kinds of the short values come from the engine's own guess, so this checks that
  // the first record's values reach the guess, not what the guess decides.
  EXPECT_EQ(doc.ImportKinds(), (std::vector<int>{doc.engine().GuessValueType(ann),
                                                 doc.engine().GuessValueType(age), 2}));
  std::vector<std::string> names;
  for (IE_Field* c = doc.settings().importColumns; c != nullptr; c = c->next)
    names.push_back(Pascal(c->name));
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Age", "Notes"}));
}

TEST_F(XmlReader, RecordsOfBothShapesFillColumnsByPosition) {
  const std::string longText(300, 'q');
  struct Case {
    const char* name;
    std::string body;
    Rows rows;
  };
  // In "1<n>hidden</n>2" the inner text sits at depth 4 and is dropped, while both outer pieces
  // are joined to "12". A record with too few elements leaves the rest empty. Under the foreign
  // root, ROW counts in any case but only at depth 2: the ROW inside DATABASE is at depth 3 and is
  // no record, and the children of METADATA fill no column.
  const std::vector<Case> cases = {
      {"own shape",
       "<T><R><a>1</a><b>x</b></R><R><a>2</a><b>y</b></R></T>",
       {{"1", "x"}, {"2", "y"}}},
      {"any names, by position", "<P><Q><b>1</b><a>x</a></Q></P>", {{"1", "x"}}},
      {"more elements than columns", "<T><R><a>1</a><b>x</b><c>extra</c></R></T>", {{"1", "x"}}},
      {"fewer elements than columns",
       "<T><R><a>1</a></R><R><a>2</a><b>y</b></R></T>",
       {{"1", ""}, {"2", "y"}}},
      {"attributes and nested elements ignored",
       "<T k='v'><R k='v'><a k='v'>1<n>hidden</n>2</a><b/></R></T>",
       {{"12", ""}}},
      {"deeper levels ignored",
       "<T><R><a>1</a></R><R><a><x><y>deep</y></x>3</a></R></T>",
       {{"1", ""}, {"3", ""}}},
      {"foreign root: ROW only",
       "<FMPDSORESULT><ERRORCODE>0</ERRORCODE><METADATA><FIELD NAME='a'/></METADATA>"
       "<ROW MODID='1'><a>1</a><b>x</b></ROW><row><a>2</a><b>y</b></row></FMPDSORESULT>",
       {{"1", "x"}, {"2", "y"}}},
      {"foreign root: column-like elements outside ROW",
       "<FMPDSORESULT><METADATA><a>9</a><b>z</b></METADATA><ROW><a>1</a><b>x</b></ROW>"
       "<DATABASE><ROW><a>8</a></ROW></DATABASE></FMPDSORESULT>",
       {{"1", "x"}}},
      {"no records", "<T/>", {}},
      {"entities and references",
       "<T><R><a>&lt;&amp;&#233;</a><b><![CDATA[<c>]]></b></R></T>",
       {{"<&\x8E", "<c>"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmlDocument doc(std::string(kDecl) + c.body);
    EXPECT_EQ(ReadDocument(doc, {0, 0}), c.rows);
    EXPECT_EQ(doc.lastResult(), kIEEndOfData);
    // After the end of the data, total must equal the number of records delivered, 0 for the empty
    // root included.
    EXPECT_EQ(doc.engine().total, SInt32(c.rows.size()));
  }
}

TEST_F(XmlReader, NamesAndTextsAreReadInMacRoman) {
  // A character Mac Roman lacks becomes '?', each half of a surrogate pair too.
  const std::string body = std::string(kDecl) +
                           "<T><R><Pr\xC3\xA9nom>\xC3\xA9t\xC3\xA9</Pr\xC3\xA9nom>"
                           "<b>\xE4\xB8\xAD-\xF0\x9F\x98\x80</b></R></T>";
  XmlDocument values(body);
  EXPECT_EQ(ReadDocument(values, {2, 2}), (Rows{{"\x8Et\x8E", "?-??"}}));
  XmlDocument structure(body);
  ASSERT_EQ(structure.engine().BeginRead(), 0);
  ASSERT_EQ(structure.engine().ReadStructure(), 0);
  std::vector<std::string> names;
  for (IE_Field* c = structure.settings().importColumns; c != nullptr; c = c->next)
    names.push_back(Pascal(c->name));
  EXPECT_EQ(names, (std::vector<std::string>{"Pr\x8Enom", "b"}));
}

TEST_F(XmlReader, LongTextsGoWholeOnlyIntoText) {
  // 259 bytes, four more than a Pascal string holds. The column of kind 2 receives them all; the
  // column of kind 0 receives the first 255 and loses "tail".
  const std::string longText = std::string(255, 'a') + "tail";
  XmlDocument doc(std::string(kDecl) + "<T><R><a>" + longText + "</a><b>" + longText +
                  "</b></R></T>");
  EXPECT_EQ(ReadDocument(doc, {2, 0}), (Rows{{longText, longText.substr(0, 255)}}));
}

TEST_F(XmlReader, RestartsAndChunksGiveTheSameRecords) {
  std::string body = "<T>";
  Rows expected;
  for (int i = 0; i < 450; ++i) {
    body += "<R><a>" + std::to_string(i) + "</a></R>";
    expected.push_back({std::to_string(i)});
  }
  XmlDocument doc(std::string(kDecl) + body + "</T>");
  EXPECT_EQ(ReadDocument(doc, {0}), expected);
  // Back to a record in the middle, as a second chunk load would.
  ASSERT_EQ(doc.engine().GoToRecord(200), 0);
  // The count is of records already passed, so the next ReadRecord delivers the record numbered
  // 200 from zero, whose text is "200".
  EXPECT_EQ(doc.engine().count, 200);
  auto columns = doc.RecordInto({0});
  // Values are stored relative to the start of the chunk: with chunkStart at 200, record 200 lands
  // in slot 0.
  doc.engine().chunkStart = 200;
  ASSERT_EQ(doc.engine().ReadRecord(), 0);
  EXPECT_EQ(columns[0]->stored[0], "200");
}

TEST_F(XmlReader, DocumentsOfPythonsElementTree) {
  // Python writes both shapes (with its own XML declaration); both read to
  // the same rows.
  const std::string script =
      "import xml.etree.ElementTree as E\n"
      "rows=[('Ann','31','caf\\u00e9 & <co>'),('Bob','4','')]\n"
      "t=E.Element('Products')\n"
      "for r in rows:\n"
      "  e=E.SubElement(t,'Products')\n"
      "  for n,v in zip(('Label','Stock','Note'),r): E.SubElement(e,n).text=v\n"
      "E.ElementTree(t).write('" +
      Posix("own.xml") +
      "',encoding='UTF-8',xml_declaration=True)\n"
      "f=E.Element('FMPDSORESULT'); E.SubElement(f,'ERRORCODE').text='0'\n"
      "for r in rows:\n"
      "  e=E.SubElement(f,'ROW',MODID='1')\n"
      "  for n,v in zip(('Label','Stock','Note'),r): E.SubElement(e,n).text=v\n"
      "E.ElementTree(f).write('" +
      Posix("foreign.xml") + "',encoding='ISO-8859-1',xml_declaration=True)\n";
  WriteFile("write.py", script);
  ASSERT_EQ(Shell("python3 " + Posix("write.py")), 0);
  // The two files declare different encodings, so the accented letter arrives as two bytes in one
  // and one byte in the other, and must become Mac Roman 8E from both. Python writes the empty
  // note as an empty-element tag, which must still fill its column with an empty text.
  const Rows expected = {{"Ann", "31", "caf\x8E & <co>"}, {"Bob", "4", ""}};
  for (const char* name : {"own.xml", "foreign.xml"}) {
    SCOPED_TRACE(name);
    XmlDocument doc(ReadFile(name));
    EXPECT_EQ(ReadDocument(doc, {0, 0, 0}), expected);
  }
}

// ---- What a document may make the reader read

TEST_F(XmlSafety, NoLocalFileReachesTheRecords) {
  // The file really exists and can be read, so the test would fail if the parser ever opened it.
  WriteFile("secret.txt", "SECRET");
  // Reaches the text file in two steps: the entity s exists only once this DTD has been loaded.
  WriteFile("secret.dtd", "<!ENTITY s SYSTEM \"" + Posix("secret.txt") + "\">");
  struct Case {
    const char* name;
    std::string doc;
    UInt8 validate;
  };
  // Each case takes another road to the same file: an entity, an external DTD, a parameter entity,
  // and an entity declared in the internal subset while validating.
  const std::vector<Case> cases = {
      {"external general entity",
       "<!DOCTYPE T [<!ENTITY s SYSTEM \"" + Posix("secret.txt") +
           "\">]>\n<T><R><a>x&s;</a></R></T>",
       0},
      {"external DTD naming the file",
       "<!DOCTYPE T SYSTEM \"" + Posix("secret.dtd") + "\">\n<T><R><a>x&s;</a></R></T>", 0},
      {"external parameter entity",
       "<!DOCTYPE T [<!ENTITY % p SYSTEM \"" + Posix("secret.dtd") +
           "\"> %p;]>\n<T><R><a>x&s;</a></R></T>",
       0},
      {"validating, entity of the internal subset",
       "<!DOCTYPE T [<!ELEMENT T (R*)><!ELEMENT R (a)><!ELEMENT a (#PCDATA)>"
       "<!ENTITY s SYSTEM \"" +
           Posix("secret.txt") + "\">]>\n<T><R><a>x&s;</a></R></T>",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmlDocument doc(std::string(kDecl) + c.doc);
    doc.settings().xmlValidate = c.validate;
    if (doc.engine().BeginRead() != 0) continue;  // refused outright: nothing read either
    // Takes effect at the next start of the parse, so it must come before Reset. The result of
    // Reset is ignored because refusing the document here is as good an outcome as reading it
    // without the file's text.
    doc.engine().PrepareValidation();
    (void)doc.engine().Reset();
    for (const auto& row : doc.ReadAll(doc.RecordInto({0})))
      for (const std::string& value : row) EXPECT_EQ(value.find("SECRET"), std::string::npos);
  }
}

TEST_F(XmlSafety, EntityExpansionIsCapped) {
  // Each level refers ten times to the level below, so &l9; stands for 10 to the 9th copies of
  // "lol", three billion characters from a document of about a kilobyte.
  std::string laughs = "<!DOCTYPE T [<!ENTITY l0 \"lol\">";
  for (int i = 1; i <= 9; ++i)
    laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
      std::string s;
      for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
      return s;
    }() + "\">";
  laughs += "]>\n<T><R><a>&l9;</a></R></T>";
  XmlDocument doc(std::string(kDecl) + laughs);
  // The probe parses the whole document, so the cap must already hold there and not only during
  // the import.
  EXPECT_EQ(doc.engine().BeginRead(), kIENotThisFormat);
  EXPECT_EQ(EngineErrorCode(), 9934);
}

TEST_F(XmlSafety, ValidationAgainstTheOwnOrTheAlternateDtd) {
  // The document has an "a" inside R. This DTD allows that, while strict.dtd demands a "b", so the
  // outcome shows which of the two was applied.
  WriteFile("good.dtd", "<!ELEMENT T (R*)><!ELEMENT R (a)><!ELEMENT a (#PCDATA)>");
  WriteFile("strict.dtd", "<!ELEMENT T (R*)><!ELEMENT R (b)><!ELEMENT b (#PCDATA)>");
  struct Case {
    const char* name;
    std::string dtd;        // the document's DOCTYPE system id
    std::string alternate;  // the settings' alternate DTD
    bool valid;
  };
  const std::vector<Case> cases = {
      {"own DTD, valid", Posix("good.dtd"), "", true},
      {"own DTD, invalid", Posix("strict.dtd"), "", false},
      {"alternate replaces a valid own DTD", Posix("good.dtd"), Posix("strict.dtd"), false},
      {"alternate replaces an invalid own DTD", Posix("strict.dtd"), Posix("good.dtd"), true},
      {"missing own DTD, alternate given", Posix("none.dtd"), Posix("good.dtd"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearEngineError();
    // Declared before the document so that it outlives the parser the document's engine owns.
    const LibraryLeakAllowed allowed;
    XmlDocument doc(std::string(kDecl) + "<!DOCTYPE T SYSTEM \"" + c.dtd +
                    "\">\n<T>\n<R><a>1</a></R>\n</T>");
    doc.settings().xmlValidate = 1;
    if (!c.alternate.empty()) {
      doc.settings().xmlReferAlternateDTD = 1;
      SetText(doc.settings().xmlAlternateDTD, c.alternate);
    }
    // The probe must accept even the documents that are invalid or whose own DTD is missing;
    // validity is first judged by the parse started after PrepareValidation.
    ASSERT_EQ(doc.engine().BeginRead(), 0);
    doc.engine().PrepareValidation();
    ASSERT_EQ(doc.engine().Reset(), 0);
    const Rows rows = doc.ReadAll(doc.RecordInto({0}));
    if (c.valid) {
      EXPECT_EQ(rows, (Rows{{"1"}}));
      EXPECT_EQ(EngineErrorCode(), 0);
    } else {
      // An invalid document ends the reading as a refused format, with the validating code 9933,
      // and not as an ordinary end of data.
      EXPECT_EQ(doc.lastResult(), kIENotThisFormat);
      EXPECT_EQ(EngineErrorCode(), 9933);
    }
  }
}

TEST_F(XmlSafety, DamagedDocumentsEndTheReadingCleanly) {
  // Packs an internal entity, an attribute, a CDATA section, a character reference and two records
  // into a short text, so that random edits strike many different paths of the parser.
  std::string body = std::string(kDecl) +
                     "<!DOCTYPE T [<!ENTITY e \"v\">]>\n<FMPDSORESULT><ROW><a>1&e;</a><b x='1'>"
                     "<![CDATA[c]]></b></ROW>\n<ROW><a>&#233;</a></ROW></FMPDSORESULT>";
  // The fixed seed repeats the same damage on each run, so a failing copy can be reproduced.
  std::mt19937 random(84);
  const std::string alphabet = "<>/&;#![]'\"=?x \n\x00\xFF\xC3";
  for (int copy = 0; copy < 3000; ++copy) {
    std::string damaged = body;
    const int edits = 1 + int(random() % 4);
    for (int k = 0; k < edits; ++k) {
      const size_t at = random() % damaged.size();
      // Overwrites one byte, erases one to eight, or inserts up to fifteen bytes copied from the
      // document itself, which can duplicate whole tags. An erase near the end stops at the end of
      // the string.
      switch (random() % 3) {
        case 0: damaged[at] = alphabet[random() % alphabet.size()]; break;
        case 1: damaged.erase(at, 1 + random() % 8); break;
        default: damaged.insert(at, damaged.substr(random() % damaged.size(), random() % 16));
      }
      // The next edit takes a remainder by the size, so the text must never be empty.
      if (damaged.empty()) damaged = "<";
    }
    XmlDocument doc(damaged);
    ClearEngineError();
    // Being refused by the probe is a proper end for a damaged document; only accepted ones are
    // read on.
    if (doc.engine().BeginRead() != 0) continue;
    (void)doc.engine().ReadStructure();
    const auto rows = doc.ReadAll(doc.RecordInto({0, 0}), 4);
    ASSERT_TRUE(doc.ended()) << damaged;
    EXPECT_TRUE(doc.lastResult() == kIEEndOfData || doc.lastResult() == kIENotThisFormat);
    // Four inserts add at most 60 bytes to a document of two records, so 40 is a generous ceiling
    // that would expose a reader returning the same record over and over.
    EXPECT_LE(rows.size(), 40u);
  }
}

}  // namespace
}  // namespace importexport::test
