// The resource commands run from method lines over a structure's resource
// file and files the methods opened: which file a command reads and
// writes, the layouts of strings, lists and pictures, and the cases where a
// command must do nothing.
#include "language/commands/ResourceCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "language/commands/BlobTestSupport.h"
#include "language/commands/ResourceFileTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/ColorIconTestSupport.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PlayedPictureForTests.h"
#include "platform/draw/PortImages.h"

namespace language::commands::resource_commands_test {

using language::test::ElementText;
using language::test::MakeLongint;
using language::test::MakeTextArray;
using test::BlobOf;
using test::PutBlob;

std::string StringList(const std::vector<std::string>& items, int count = -1) {
  if (count < 0) count = int(items.size());
  std::string bytes = {char(count >> 8), char(count & 0xFF)};
  for (const std::string& item : items) bytes += char(item.size()) + item;
  return bytes;
}

class ResourceCommandsTest : public test::ResourceFileFixture {
 protected:
  void SetUp() override {
    ResourceFileFixture::SetUp();
    ASSERT_EQ(Run("f:=CREATE RESOURCE FILE(\"f.rsrc\")"), 0);
    file_ = Ref("f");
    ASSERT_GT(file_, 0);
    UseResFile(structure_);
  }
  // Every command leaves the file current that was current before.
  void TearDown() override {
    EXPECT_EQ(CurResFile(), structure_);
    ResourceFileFixture::TearDown();
  }
  std::vector<std::string> Elements(const std::string& name) {
    const LangValue v = Get(name);
    std::vector<std::string> out;
    for (SInt32 i = 1; i <= v.array.count; ++i) out.push_back(ElementText(v, i));
    return out;
  }
  SInt16 file_ = 0;
};

// What each writer stores in the innermost file, and what the matching
// reader gives back.
TEST_F(ResourceCommandsTest, WritersStoreTheLayoutsTheReadersRead) {
  PutBlob("b", std::string("\0\1\2", 3));
  Put("p", language::test::MakeData(kPictureType, std::string("PICTDATA") + std::string(6, '\7')));
  struct Case {
    std::string write;
    ResType type;
    SInt16 id;
    std::string stored;
    std::string read;  // a line leaving the value in v
    std::string value;
  };
  const Case cases[] = {
      {"SET TEXT RESOURCE(1;\"line one\")", 'TEXT', 1, "line one", "v:=TEXT RESOURCE(1)",
       "line one"},
      {"SET STRING RESOURCE(2;\"str\")", 'STR ', 2, "\x03str", "v:=STRING RESOURCE(2)", "str"},
      {"SET RESOURCE(\"DATA\";3;b)", 'DATA', 3, std::string("\0\1\2", 3),
       "GET RESOURCE(\"DATA\";3;v)", std::string("\0\1\2", 3)},
      {"SET PICTURE RESOURCE(4;p)", 'PICT', 4, "PICTDATA", "GET PICTURE RESOURCE(4;v)",
       std::string("PICTDATA") + std::string(6, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    ProcessOKValue() = 0;
    ASSERT_EQ(Run(c.write), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(BytesIn(file_, c.type, c.id), c.stored);
    EXPECT_EQ(BytesIn(structure_, c.type, c.id), "<none>");
    ProcessOKValue() = 0;
    ASSERT_EQ(Run(c.read), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    const LangValue v = Get("v");
    const std::string got = v.type == kTextType ? language::test::TextOf(v)
                            : v.handle == nullptr
                                ? ""
                                : std::string(*v.handle, size_t(GetHandleSize(v.handle)));
    EXPECT_EQ(got, c.value);
  }
}

TEST_F(ResourceCommandsTest, MissingResourcesGiveEmptyResultsAndOKZero) {
  for (const char* line : {"v:=TEXT RESOURCE(900)", "v:=STRING RESOURCE(900)",
                           "v:=STRING LIST ITEM(900;1)", "v:=RESOURCE NAME(\"TEXT\";900)"}) {
    SCOPED_TRACE(line);
    Put("v", language::test::MakeText("old"));
    ProcessOKValue() = 5;
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(Text("v"), "");
    EXPECT_EQ(ProcessOKValue(), 0);
  }
  PutBlob("b", "keep");
  ASSERT_EQ(Run("GET RESOURCE(\"DATA\";900;b)"), 0);
  EXPECT_EQ(BlobOf("b"), "keep");
  EXPECT_EQ(ProcessOKValue(), 0);
}

// A reference on the stack searches that file only; none, 0 or one the
// stack does not know searches down the chain from the innermost file.
TEST_F(ResourceCommandsTest, FileReferenceChoosesWhereTheSearchLooks) {
  AddTo(structure_, 'TEXT', 7, "from the structure");
  UseResFile(structure_);
  Put("s", MakeLongint(structure_));
  struct Case {
    const char* line;
    const char* value;
  };
  const Case cases[] = {
      {"v:=TEXT RESOURCE(7;f)", ""},
      {"v:=TEXT RESOURCE(7)", "from the structure"},
      {"v:=TEXT RESOURCE(7;0)", "from the structure"},
      {"v:=TEXT RESOURCE(7;s)", "from the structure"},  // not on the stack
      {"v:=TEXT RESOURCE(7;12345)", "from the structure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(Text("v"), c.value);
  }
  // Writing a resource found lower in the chain adds one to the innermost
  // file; the lower one is left as it was.
  ASSERT_EQ(Run("SET TEXT RESOURCE(7;\"mine\")"), 0);
  EXPECT_EQ(BytesIn(file_, 'TEXT', 7), "mine");
  EXPECT_EQ(BytesIn(structure_, 'TEXT', 7), "from the structure");
  // With every language file closed, the structure's file is written.
  ASSERT_EQ(Run("CLOSE RESOURCE FILE(f)"), 0);
  ASSERT_EQ(Run("SET TEXT RESOURCE(8;\"fallback\")"), 0);
  EXPECT_EQ(BytesIn(structure_, 'TEXT', 8), "fallback");
}

TEST_F(ResourceCommandsTest, StringListItemsAreCheckedAgainstCountAndBytes) {
  AddTo(file_, 'STR#', 10, StringList({"one", "two", "three"}));
  // A list claiming more strings than its bytes hold.
  AddTo(file_, 'STR#', 11, StringList({"only"}, 9));
  UseResFile(structure_);
  struct Case {
    SInt16 id;
    SInt32 index;
    const char* value;
    SInt32 ok;
  };
  const Case cases[] = {
      {10, 1, "one", 1}, {10, 3, "three", 1}, {10, 0, "", 0}, {10, -1, "", 0},
      {10, 4, "", 0},    {11, 1, "only", 1},  {11, 2, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.index));
    ASSERT_EQ(
        Run("v:=STRING LIST ITEM(" + std::to_string(c.id) + ";" + std::to_string(c.index) + ")"),
        0);
    EXPECT_EQ(Text("v"), c.value);
    EXPECT_EQ(ProcessOKValue(), c.ok);
  }
  ASSERT_EQ(Run("STRING LIST TO ARRAY(11;a)"), 0);
  EXPECT_EQ(Elements("a"), std::vector<std::string>{"only"});
  ASSERT_EQ(Run("STRING LIST TO ARRAY(10;a)"), 0);
  EXPECT_EQ(Elements("a"), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(ProcessOKValue(), 1);
}

TEST_F(ResourceCommandsTest, ArrayToStringListCutsLongElementsAndKeepsEmptyLists) {
  Put("a", MakeTextArray({}));
  ASSERT_EQ(Run("ARRAY TO STRING LIST(a;20)"), 0);
  EXPECT_EQ(BytesIn(file_, 'STR#', 20), std::string("\0\0", 2));
  EXPECT_EQ(ProcessOKValue(), 1);

  const std::string long300(300, 'x');
  LangValue texts;
  NewTextArrayValue(&texts);
  ASSERT_TRUE(AppendArrayElement(&texts, language::test::PStr("first")));
  Handle long300Text = language::test::NewTextHandle(long300);
  ASSERT_TRUE(AppendTextArrayHandle(&texts, long300Text));
  DisposeHandle(long300Text);
  Put("a", texts);
  ASSERT_EQ(Run("ARRAY TO STRING LIST(a;21)"), 0);
  EXPECT_EQ(BytesIn(file_, 'STR#', 21), StringList({"first", std::string(255, 'x')}));
  // Not a text array: nothing is written.
  Put("n", MakeLongint(3));
  ProcessOKValue() = 5;
  ASSERT_EQ(Run("ARRAY TO STRING LIST(n;22)"), 0);
  EXPECT_EQ(BytesIn(file_, 'STR#', 22), "<none>");
  EXPECT_EQ(ProcessOKValue(), 0);
}

TEST_F(ResourceCommandsTest, CommandsThatMustDoNothing) {
  AddTo(file_, 'abc ', 1, "x");
  UseResFile(structure_);
  PutBlob("b", "data");
  PutBlob("e", "");
  // A picture that is its trailer alone.
  Put("p", language::test::MakeData(kPictureType, std::string(6, '\0')));
  Put("ids", language::test::MakeLongintArray({9}));
  Put("names", MakeTextArray({"kept"}));
  const char* lines[] = {
      "GET RESOURCE LIST(\"abc\";ids;names)",
      "DELETE RESOURCE(\"abc\";1)",
      "GET RESOURCE(\"abc\";1;b)",
      "SET RESOURCE(\"abc\";2;b)",
      "SET RESOURCE(\"DATA\";2;e)",
      "SET PICTURE RESOURCE(2;p)",
      "v:=RESOURCE NAME(\"abc\";1)",
      "SET RESOURCE NAME(\"abc\";1;\"n\")",
      "v:=RESOURCE ATTRIBUTES(\"abc\";1)",
      "SET RESOURCE ATTRIBUTES(\"abc\";1;8)",
      "DELETE RESOURCE(\"abc \";70000)",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    ProcessOKValue() = 0;
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(ProcessOKValue(), 0);
  }
  EXPECT_EQ(BlobOf("b"), "data");
  EXPECT_EQ(Elements("names"), std::vector<std::string>{"kept"});
  EXPECT_EQ(BytesIn(file_, 'abc ', 1), "x");
  EXPECT_EQ(BytesIn(file_, 'DATA', 2), "<none>");
  EXPECT_EQ(BytesIn(file_, 'PICT', 2), "<none>");
}

TEST_F(ResourceCommandsTest, ListsLeaveOKAndFollowTheSearchScope) {
  AddTo(structure_, 'LOWR', 1, "");
  AddTo(file_, 'TEXT', 5, "a");
  AddTo(file_, 'TEXT', 6, "b");
  UseResFile(file_);
  Handle named = Get1Resource('TEXT', 6);
  SetResInfo(named, 6, reinterpret_cast<ConstStr255Param>("\x04six!"));
  WriteResource(named);
  UseResFile(structure_);
  Put("t", MakeTextArray({}));
  ExpectLinesLeaveOK({"GET RESOURCE TYPE LIST(t;f)", "GET RESOURCE LIST(\"TEXT\";ids;names;f)"});
  EXPECT_EQ(Elements("t"), std::vector<std::string>{"TEXT"});
  EXPECT_EQ(Elements("names"), (std::vector<std::string>{"", "six!"}));
  const LangValue ids = Get("ids");
  ASSERT_EQ(ids.array.count, 2);
  EXPECT_EQ(GetLongintArrayElement(&ids, 1), 5);
  EXPECT_EQ(GetLongintArrayElement(&ids, 2), 6);
  // The whole chain from the innermost file.
  ASSERT_EQ(Run("GET RESOURCE TYPE LIST(t)"), 0);
  const std::vector<std::string> chain = Elements("t");
  EXPECT_NE(std::find(chain.begin(), chain.end(), "LOWR"), chain.end());
  EXPECT_NE(std::find(chain.begin(), chain.end(), "TEXT"), chain.end());
}

TEST_F(ResourceCommandsTest, NamesAndAttributesReachTheFileAtOnce) {
  AddTo(file_, 'DATA', 1, "d");
  UseResFile(structure_);
  ASSERT_EQ(Run("SET RESOURCE NAME(\"DATA\";1;\"named\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  ASSERT_EQ(Run("v:=RESOURCE NAME(\"DATA\";1)"), 0);
  EXPECT_EQ(Text("v"), "named");
  ASSERT_EQ(Run("SET RESOURCE ATTRIBUTES(\"DATA\";1;32)"), 0);
  // A longint result takes the bits as they are, any other a real.
  Put("l", MakeLongint(0));
  ASSERT_EQ(Run("l:=RESOURCE ATTRIBUTES(\"DATA\";1)"), 0);
  EXPECT_EQ(test::LongOf("l"), 32);
  // The file on disk holds both.
  ASSERT_EQ(Run("CLOSE RESOURCE FILE(f)"), 0);
  const SInt16 again = platform::OpenResFileAtPath(Posix("f.rsrc"), fsRdPerm);
  ASSERT_GT(again, 0);
  Handle h = Get1Resource('DATA', 1);
  ASSERT_NE(h, nullptr);
  Str255 name;
  GetResInfo(h, nullptr, nullptr, name);
  EXPECT_EQ(language::test::Str(name), "named");
  EXPECT_EQ(GetResAttrs(h) & resPurgeable, resPurgeable);
  CloseResFile(again);
  UseResFile(structure_);
}

// Only the current file's resources can be deleted: one found lower in the
// chain is refused with item 44.
TEST_F(ResourceCommandsTest, DeleteRemovesFromTheCurrentFileOnly) {
  AddTo(file_, 'DATA', 1, "mine");
  AddTo(structure_, 'DATA', 2, "lower");
  UseResFile(structure_);
  ASSERT_EQ(Run("DELETE RESOURCE(\"DATA\";1)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  ASSERT_EQ(Run("CLOSE RESOURCE FILE(f)"), 0);
  const SInt16 again = platform::OpenResFileAtPath(Posix("f.rsrc"), fsRdWrPerm);
  EXPECT_EQ(BytesIn(again, 'DATA', 1), "<none>");
  ASSERT_EQ(Run("f:=OPEN RESOURCE FILE(\"f.rsrc\")"), 0);
  EXPECT_NE(Run("DELETE RESOURCE(\"DATA\";2)"), 0);
  EXPECT_EQ(LastShown(), ItemText(44));
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(BytesIn(structure_, 'DATA', 2), "lower");
  ASSERT_EQ(Run("CLOSE RESOURCE FILE(f)"), 0);
  CloseResFile(again);
  UseResFile(structure_);
}

// The pixels of PICT data played into a white 32-bit world of its frame.
platform::RGBImage PlayedPicture(Handle picture) {
  platform::RGBImage image;
  EXPECT_EQ(platform::test::PlayPicture(picture, &image), noErr);
  return image;
}

// The icon plotted through its mask into a white world of its size.
platform::RGBImage PlottedIcon(const std::vector<UInt8>& bytes, SInt16 width, SInt16 height) {
  platform::RGBImage image;
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  AddResource(h, 'cicn', 900, nullptr);
  CIconHandle icon = GetCIcon(900);
  EXPECT_NE(icon, nullptr);
  RemoveResource(h);
  DisposeHandle(h);
  if (icon == nullptr) return image;
  const Rect bounds{0, 0, height, width};
  GWorldPtr world = nullptr;
  EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  PlotCIcon(&bounds, icon);
  SetGWorld(port, device);
  EXPECT_EQ(platform::draw::ReadPortImage(world, &image), noErr);
  DisposeGWorld(world);
  DisposeCIcon(icon);
  return image;
}

// A colour icon becomes a picture that plays back as the icon plots: its
// own colours show (a one-bit icon's too), and its mask's holes stay white.
// The recording ORs the pixels in after clearing the mask's area, so the
// holes stay white only where the icon's pixels there are white (index 0),
// as icons keep them.
TEST_F(ResourceCommandsTest, AColourIconBecomesAPictureThatPlaysAsTheIconPlots) {
  platform::test::ColorIconSpec eight;
  eight.width = 4;
  eight.height = 3;
  eight.pixelSize = 8;
  eight.rowBytes = 4;
  eight.bitsRowBytes = 2;
  eight.mask = {0x70, 0, 0xF0, 0, 0x00, 0};
  eight.image = {0xF0, 0, 0xF0, 0, 0xF0, 0};
  eight.colors = {{0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0, 0}, {0, 0, 0xFFFF}};
  eight.pixels = {0, 2, 1, 2, 1, 2, 1, 2, 0, 0, 0, 0};
  platform::test::ColorIconSpec oneBit = platform::test::OneBitSevenWideIcon();
  oneBit.colors = {{0xFFFF, 0xFFFF, 0xFFFF}, {0, 0x8000, 0}};  // a green foreground
  struct Case {
    const char* name;
    SInt16 id;
    platform::test::ColorIconSpec spec;
  };
  for (const Case& c : {Case{"8 bits", 7, eight}, Case{"1 bit", 8, oneBit}}) {
    SCOPED_TRACE(c.name);
    const std::vector<UInt8> bytes = platform::test::BuildColorIconResource(c.spec);
    AddTo(file_, 'cicn', c.id, std::string(bytes.begin(), bytes.end()));
    UseResFile(structure_);
    ASSERT_EQ(Run("GET ICON RESOURCE(" + std::to_string(c.id) + ";p;f)"), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    const LangValue v = Get("p");
    ASSERT_EQ(v.type, kPictureType);
    ASSERT_NE(v.handle, nullptr);
    const Size size = GetHandleSize(v.handle);
    ASSERT_GT(size, 6);
    EXPECT_EQ(std::string(*v.handle + size - 6, 6), std::string(6, '\0')) << "a zero trailer";
    const platform::RGBImage played = PlayedPicture(v.handle);
    ASSERT_EQ(played.width, c.spec.width);
    ASSERT_EQ(played.height, c.spec.height);
    UseResFile(file_);
    const platform::RGBImage plotted = PlottedIcon(bytes, c.spec.width, c.spec.height);
    UseResFile(structure_);
    EXPECT_EQ(played.rgb, plotted.rgb);
  }
}

// A damaged icon is reported (item 111); a missing one is no error.
TEST_F(ResourceCommandsTest, ADamagedColourIconIsReportedAndAMissingOneIsNot) {
  AddTo(file_, 'cicn', 1, std::string(82, '\0'));
  UseResFile(structure_);
  EXPECT_EQ(Run("GET ICON RESOURCE(2;p)"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(Run("GET ICON RESOURCE(1;p)"), paramErr);
  EXPECT_EQ(LastShown(), ItemText(111));
  EXPECT_EQ(ProcessOKValue(), 0);
}

}  // namespace language::commands::resource_commands_test
