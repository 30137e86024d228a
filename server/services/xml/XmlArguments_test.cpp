/*
 * Checks how command arguments become what the XML commands work with: element paths, XML names,
 * dates, system ids and typed variables. The first three tests are plain tables over parsing
 * functions and need no set-up. The last two use the command fixture, because they need its
 * scratch folder or its variables and frame. Each table row holds an input and its expected
 * outcome, and a trace or message names the failing row.
 */
#include "server/services/xml/XmlArguments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "language/core/LanguageTestSupport.h"
#include "server/services/xml/XmlLibrary.h"
#include "server/services/xml/XmlTestSupport.h"

namespace server::xml {
namespace {

// Positions in brackets count from 1, so b[0] is refused while b[2] passes. An unclosed, empty or
// non-numeric bracket, a doubled slash and a name starting with a digit all fail. The empty path
// and a lone slash are valid.
TEST(XmlArgumentsTest, ElementPaths) {
  struct Case {
    const char16_t* path;
    bool valid;
  } cases[] = {
      {u"/a/b[2]/c", true}, {u"a/b", true},          {u"", true},
      {u"/", true},         {u"/a/b[0]", false},     {u"/a/b[2", false},
      {u"/a/1b", false},    {u"/a/b[x]", false},     {u"/a/b[]", false},
      {u"/a//b", false},    {u"/ns:a/_b.c-d", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidElementPath(c.path), c.valid) << Utf16ToUtf8(c.path);
}

TEST(XmlArgumentsTest, XmlNames) {
  EXPECT_TRUE(IsValidXmlName(u"root"));
  EXPECT_TRUE(IsValidXmlName(u"\u00E9l\u00E9ment"));
  EXPECT_FALSE(IsValidXmlName(u"1root"));
  EXPECT_FALSE(IsValidXmlName(u""));
  EXPECT_FALSE(IsValidXmlName(u"a b"));
}

// A part missing from the text comes out as 0: "1999-12" gives month 12 and year 1999 with day 0,
// and an empty text gives zeros throughout. The time after the T has no effect on the date.
TEST(XmlArgumentsTest, XmlDates) {
  struct Case {
    const char16_t* text;
    SInt16 day, month, year;
  } cases[] = {
      {u"2004-03-15T10:00:00", 15, 3, 2004},
      {u"2004-03-15", 15, 3, 2004},
      {u"1999-12", 0, 12, 1999},
      {u"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    DateRecord d;
    ParseXmlDate(c.text, &d);
    EXPECT_EQ(d.day, c.day);
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.year, c.year);
  }
}

class XmlArgumentCommandTest : public test::XmlCommandFixture {};

TEST_F(XmlArgumentCommandTest, PathsBecomeSystemIds) {
  const std::string existing = WritePath("here.xml", "<a/>");
  // A FIFO would hold the parser (and the server) until someone writes to it.
  const std::string fifo = dir_ + "/pipe";
  // An assertion rather than an expectation: the rows below that name the pipe mean nothing unless
  // it was really made.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string systemId;  // "=" : the path unchanged
    int exists;            // -1 untouched
  } cases[] = {
      {"http://127.0.0.1:9/doc.xml", "=", -1},
      {"file:///tmp/x.xml", "=", -1},
      {"/posix/path.xml", "=", -1},
      {"NoSuchVolume:folder:http:/x.xml", "=", -1},  // merely holds "http:/"
      {"NoSuchVolume:folder:doc.xml", "", 0},
      {platform::ColonPathFromPosix(dir_) + ":missing.xml", dir_ + "/missing.xml", 0},
      {platform::ColonPathFromPosix(existing), existing, 1},
      {"file://" + existing, "=", -1},
      // What names no document is no file that is there, in every form.
      {fifo, "", 0},
      {"file://" + fifo, "", 0},
      {"file://localhost" + fifo, "", 0},
      {"file:" + fifo, "", 0},
      {platform::ColonPathFromPosix(fifo), "", 0},
      {"/dev/zero", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::u16string id;
    // Starts true so that a row marked -1 can show the flag was left alone, while a row marked 0
    // shows it was cleared. For example, "/posix/path.xml" must leave it true, and the missing
    // file in the scratch folder must turn it false.
    bool exists = true;
    if (c.exists == -1) exists = true;
    XmlPathToSystemId(c.path, &id, true, &exists);
    EXPECT_EQ(Utf16ToMacRoman(id), c.systemId == "=" ? c.path : c.systemId);
    if (c.exists != -1)
      EXPECT_EQ(exists, c.exists == 1);
    else
      EXPECT_TRUE(exists);
  }
}

// The type a variable already has decides how the text is stored: 300 characters stay whole in a
// text variable but are cut to 255 in a fixed string, and "42" becomes the number 42 in a longint.
TEST_F(XmlArgumentCommandTest, TextsGoIntoVariablesByTheirType) {
  const std::string long300(300, 'x');
  struct Case {
    LangValue initial;
    std::u16string text;
    UInt8 type;
    std::string expectText;
    double expectNumber;
  } cases[] = {
      {language::test::MakeText(""), Utf8ToUtf16(long300), kTextType, long300, 0},
      {language::test::MakeFixed(255, ""), Utf8ToUtf16(long300), kFixedStringType,
       std::string(255, 'x'), 0},
      {language::test::MakeLongint(0), u"42", kLongintType, "", 42},
      {language::test::MakeReal(0), u"2.5", kRealType, "", 2.5},
      {LangValue{}, u"new", kFixedStringType, "new", 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text.substr(0, 10)));
    Put("target", c.initial);
    language::CommandParam param = language::test::VariableParam("target");
    language::commands::test::CaseSlots slots;
    // The argument list points into this vector, so the vector has to outlive the call below.
    std::vector<language::CommandSlot> list = {slots(param)};
    language::CommandArgs args;
    args.params = list.data();
    args.count = 1;
    args.frame = &frame_;
    SetArgumentFromString(c.text, &args, 1);
    LangValue v = Get("target");
    // An undefined variable has no type to keep, so either string type is accepted for it. The
    // other rows must keep their exact type.
    if (c.type == kFixedStringType && c.initial.type == kUndefinedType) {
      EXPECT_TRUE(v.type == kTextType || v.type == kFixedStringType);
    } else {
      EXPECT_EQ(v.type, c.type);
    }
    // Numeric rows leave the expected text empty, which skips this comparison. Their value is
    // checked by type below.
    if (!c.expectText.empty()) {
      EXPECT_EQ(Text("target"), c.expectText);
    }
    if (v.type == kLongintType) {
      EXPECT_EQ(v.longint, SInt32(c.expectNumber));
    }
    if (v.type == kRealType) {
      EXPECT_EQ(v.real, c.expectNumber);
    }
  }
  // A date is compared field by field, which the table's text and number columns cannot express,
  // so it gets its own call. The time part of the text is dropped on the way in.
  Put("d", language::test::MakeDate(0, 0, 0));
  language::CommandParam param = language::test::VariableParam("d");
  language::commands::test::CaseSlots slots;
  std::vector<language::CommandSlot> list = {slots(param)};
  language::CommandArgs args;
  args.params = list.data();
  args.count = 1;
  args.frame = &frame_;
  SetArgumentFromString(u"2004-03-15T10:00:00", &args, 1);
  LangValue d = Get("d");
  EXPECT_EQ(d.type, kDateType);
  EXPECT_EQ(d.date.day, 15);
  EXPECT_EQ(d.date.month, 3);
  EXPECT_EQ(d.date.year, 2004);
}

}  // namespace
}  // namespace server::xml
