/*
 * Checks the creation of strings by class code, the copy helpers for C and Pascal strings, and
 * text loaded from resources by item number, list name or a reference such as ":130,4". Two
 * resource tests run on an in-memory file; the last one goes through a real resource file in a
 * temporary folder. Targets in the case tables start with old text, so a load that finds nothing
 * must still reset them.
 */
#include "framework/core/VStringFactory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "framework/core/ByteStringUtils.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/StringTestSupport.h"
#include "framework/core/VByteString.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VMacResFile.h"
#include "framework/system/VResourceFile.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace {

class VStringFactoryTest : public FrameworkTest {};

TEST_F(VStringFactoryTest, NewStringOfClass) {
  for (SInt32 code : {0, 7, -1}) EXPECT_EQ(NewStringOfClass(code), nullptr) << code;
  for (SInt32 code = 1; code <= 6; ++code) {
    std::unique_ptr<VString> s(NewStringOfClass(code));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetStringClass(), code);
    EXPECT_EQ(s->GetLength(), 0);
    EXPECT_FALSE(s->IsNull());
    // Odd codes are the bounded classes with room for 255 characters, even codes the growing ones.
    EXPECT_EQ(s->GetCapacity(), (code % 2) ? 255 : kUnboundedCapacity);
  }
  std::unique_ptr<VString> text(NewStringOfClass(kStringClassText));
  // Even without characters the text owns a block, so GetBlock gives a handle that can be
  // measured.
  EXPECT_EQ(Framework().memoryMgr->GetHandleSize(static_cast<VText&>(*text).GetBlock()), 4);
}

TEST_F(VStringFactoryTest, ByteStringUtilities) {
  EXPECT_EQ(CStringLength("hello"), 5);
  const UniChar u[] = {'a', 'b', 0};
  EXPECT_EQ(UniCStringLength(u), 2);
  char c[8];
  CopyCString("abc", c);
  EXPECT_STREQ(c, "abc");

  const unsigned char ten[] =
      "\x0A"
      "0123456789";
  unsigned char p[16];
  // The fill shows which bytes a copy has touched.
  std::memset(p, 0xEE, sizeof p);
  // The size includes the length byte: 5 leaves room for four characters, so p[0] is 4 and p[5]
  // keeps its fill.
  CopyPStringMax(ten, p, 5);
  EXPECT_EQ(p[0], 4);
  EXPECT_EQ(std::memcmp(p + 1, "0123", 4), 0);
  EXPECT_EQ(p[5], 0xEE);
  std::memset(p, 0xEE, sizeof p);
  // Size 0 has no room even for the length byte, so nothing is written.
  CopyPStringMax(ten, p, 0);
  EXPECT_EQ(p[0], 0xEE);

  char buf[32];
  // Here the size includes the terminating zero: 5 bytes take four characters, 20 take all ten.
  PStringToCBuffer(ten, buf, 5);
  EXPECT_STREQ(buf, "0123");
  PStringToCBuffer(ten, buf, 20);
  EXPECT_STREQ(buf, "0123456789");

  const char* source = "0123456789";
  // The answer points at the first character not copied: size 4 takes the length byte and three
  // characters, hence source + 3.
  EXPECT_EQ(CStringToPStringMax(source, p, 4), source + 3);
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(CStringToPStringMax(source, p, 11), source + 10);
  EXPECT_EQ(p[0], 10);
  // Never a count above 255, whatever the size.
  std::string longText(400, 'x');
  unsigned char big[512];
  EXPECT_EQ(CStringToPStringMax(longText.c_str(), big, 512), longText.c_str() + 255);
  EXPECT_EQ(big[0], 255);
}

// A resource file over an in-memory map, with 'STR#' lists and names.
class FakeResourceFile : public VResourceFile {
 public:
  // The map owns the handles that GetResource hands out, so callers must not dispose of them.
  ~FakeResourceFile() override {
    for (auto& [key, h] : fResources) DisposeHandle(h);
  }
  void Add(ResType type, SInt16 id, const std::vector<UInt8>& bytes, const char* name = nullptr) {
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    fResources[{type, id}] = h;
    if (name) fNames[{type, name}] = id;
  }
  SInt32 GetCharSet() const override { return fCharSet; }
  Handle GetResource(ResType type, SInt16 id, bool*) override {
    auto it = fResources.find({type, id});
    return it == fResources.end() ? nullptr : it->second;
  }
  // Looks up the exact Mac Roman text, case included. LoadIndString relies on -1 for a missing
  // name.
  SInt32 GetIdByName(ResType type, const VString& name) override {
    char text[256];
    name.ToCString(text, sizeof text, kCharSetMacRoman);
    auto it = fNames.find({type, text});
    return it == fNames.end() ? -1 : it->second;
  }
  SInt32 fCharSet = kCharSetMacRoman;

 private:
  std::map<std::pair<ResType, SInt16>, Handle> fResources;
  std::map<std::pair<ResType, std::string>, SInt16> fNames;
};

TEST_F(VStringFactoryTest, LoadIndString) {
  FakeResourceFile file;
  // A list is a two-byte count followed by length-prefixed texts, here 2 items of 5 and 4
  // characters.
  file.Add('STR#', 9003, {0, 2, 5, 'F', 'a', 'l', 's', 'e', 4, 'T', 'r', 'u', 'e'}, "Booleans");
  file.Add('STR ', 9003, {3, 'o', 'n', 'e'});
  file.Add('STR#', 200, {0, 9, 1, 'x'});  // claims 9 items, holds 1: corrupt

  // Items count from 1. Item 0 reads the 'STR ' resource of the same id, so 9003/0 is "one". An
  // item past the end, an unknown id or an unknown name gives empty text, and the corrupt list
  // still yields the one item it holds.
  struct Case {
    SInt32 id, item;
    const char* name;
    const char16_t* want;
  } cases[] = {
      {9003, 1, nullptr, u"False"}, {9003, 2, nullptr, u"True"}, {9003, 3, nullptr, u""},
      {9003, 0, nullptr, u"one"},   {0, 2, "Booleans", u"True"}, {0, 1, "Missing", u""},
      {123, 1, nullptr, u""},       {200, 1, nullptr, u"x"},     {200, 3, nullptr, u""},
  };
  for (const Case& c : cases) {
    VText s;
    s.FromCString("old", kCharSetMacRoman);
    s.SetNull(true);
    std::unique_ptr<VStr<31>> name;
    if (c.name) name = std::make_unique<VStr<31>>(c.name);
    s.LoadIndString(&file, c.id, c.item, name.get());
    EXPECT_EQ(Units(s), std::u16string(c.want)) << c.id << "/" << c.item;
    EXPECT_FALSE(s.IsNull());
  }
  // Texts of a Windows Latin file are decoded as such.
  file.fCharSet = kCharSetWindowsLatin;
  file.Add('STR#', 7, {0, 1, 1, 0xE9});
  VStr<8> s;
  s.LoadIndString(&file, 7, 1, nullptr);
  EXPECT_EQ(Units(s), u"\u00E9");
}

TEST_F(VStringFactoryTest, StringReferences) {
  FakeResourceFile file;
  file.Add('STR#', 130, {0, 4, 1, 'a', 1, 'b', 1, 'c', 4, 'f', 'o', 'u', 'r'});
  file.Add('STR ', 131, {5, 'w', 'h', 'o', 'l', 'e'});
  // ":id,item" names a list item and ":id" a whole 'STR ' resource. Text without the colon stands
  // for itself, and a missing resource gives empty text.
  struct Case {
    const char* text;
    const char16_t* want;
  } cases[] = {
      {":130,4", u"four"}, {":131", u"whole"}, {"plain", u"plain"}, {":999,1", u""}, {"", u""}};
  for (const Case& c : cases) {
    unsigned char p[64];
    p[0] = UInt8(std::strlen(c.text));
    std::memcpy(p + 1, c.text, p[0]);
    VText out;
    out.FromCString("old", kCharSetMacRoman);
    file.ResolveStringRef(out, p);
    EXPECT_EQ(Units(out), std::u16string(c.want)) << c.text;
  }
}

TEST_F(VStringFactoryTest, LoadIndStringFromAResourceManagerFile) {
  const std::string dir = platform::test::MakeTempFolder("q7strings-");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/strings.rsrc";
  ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
  // Opening makes the new file current, which is where AddResource puts the list, so the earlier
  // file is remembered first.
  const SInt16 saved = CurResFile();
  const SInt16 ref = platform::OpenResFileAtPath(path, fsRdWrPerm);
  ASSERT_NE(ref, -1);
  const UInt8 list[] = {0, 2, 5, 'F', 'a', 'l', 's', 'e', 4, 'T', 'r', 'u', 'e'};
  Handle h = NewHandle(sizeof list);
  std::memcpy(*h, list, sizeof list);
  const unsigned char name[] =
      "\x08"
      "Booleans";
  AddResource(h, 'STR#', 9003, name);
  ASSERT_EQ(ResError(), noErr);
  // With the earlier file current again, the loads below have to reach the list through ref.
  UseResFile(saved);
  const SInt16 current = CurResFile();

  VMacResFile file(ref);
  VStr<31> s;
  s.LoadIndString(&file, 9003, 2, nullptr);
  EXPECT_EQ(Units(s), u"True");
  VStr<31> listName("Booleans"), missing("Nothing");
  s.LoadIndString(&file, 0, 1, &listName);
  EXPECT_EQ(Units(s), u"False");
  s.LoadIndString(&file, 0, 1, &missing);
  EXPECT_EQ(Units(s), u"");
  EXPECT_FALSE(s.IsNull());
  EXPECT_EQ(CurResFile(), current);  // the file is current only during each call

  // Closing the file also releases h, which belongs to the resource file since AddResource.
  CloseResFile(ref);
  unlink(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
