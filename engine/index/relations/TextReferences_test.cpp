/*
 * Tests for replacing references in handles, in strings and in window titles. A fixture builds one
 * table with a single record whose first two fields hold known values, and the tests compare each
 * text with what it should become. Three tests run on the plain field rules, while one installs a
 * resolver and checks that it is asked instead. The resolver and the script setting belong to the
 * whole process, so the fixture puts both back after each test.
 */
#include "engine/index/relations/TextReferences.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/index/selection/SelectionTestSupport.h"
#include "framework/system/StringLists.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "platform/TestTempFolder.h"

using namespace recordtest;

namespace {

// A handle's bytes have no closing null, so the length comes from the handle's size.
std::string Text(Handle h) { return std::string(*h, size_t(GetHandleSize(h))); }

Handle NewText(const std::string& s) {
  Handle h = nullptr;
  PtrToHand(s.data(), &h, Size(s.size()));
  return h;
}

class TextReferencesTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    table_ = AddTable(SixFieldTable(0));
    record_ = NewRecordBuffer(*OpenTableStructures().Structure(table_), true);
    FieldValue v;
    const char name[] = "Ada";
    // The alpha value is a Pascal string: the length 3 in byte 0, then the letters without a null.
    v.alpha[0] = 3;
    std::memcpy(v.alpha + 1, name, 3);
    EXPECT_EQ(SetRecordFieldValue(S(), *record_, 1, v), noErr);
    v.longValue = 42;
    EXPECT_EQ(SetRecordFieldValue(S(), *record_, 2, v), noErr);
  }
  void TearDown() override {
    DisposeRecordBuffer(record_);
    SetTextReferenceResolver(nullptr);
    platform::sim::SetDoubleByteScript(false);
    SelectionTest::TearDown();
  }
  TableStructure& S() { return *OpenTableStructures().Structure(table_); }
  SInt16 table_ = 0;
  RecordBuffer* record_ = nullptr;
};

TEST_F(TextReferencesTest, ReferencesBetweenTheSigns) {
  // Of nested signs the inner pair is the reference: in "<<Id>>" it becomes 42 and the outer signs
  // stay. In "a > b < c" no '>' follows the '<', so nothing is replaced.
  struct Case {
    const char* text;
    bool hasReference;
    const char* resolved;
  } cases[] = {
      {"Name: <Name>", true, "Name: Ada"},
      {"<[T]Id> items", true, "42 items"},
      {"<[Other]Id>", true, "<[Other]Id>"},  // another table's field stays
      {"<Nothing> <Id>", true, "<Nothing> 42"},
      {"a > b < c", false, "a > b < c"},
      {"<<Id>>", true, "<42>"},
      {"no signs", false, "no signs"},
      {"<", false, "<"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextHasReference(c.text, SInt32(std::strlen(c.text))), c.hasReference);
    Handle h = NewText(c.text);
    ASSERT_EQ(ResolveFieldReferencesInText(h, table_, record_), noErr);
    EXPECT_EQ(Text(h), c.resolved);
    DisposeHandle(h);
  }
  // Without a record nothing resolves on its own.
  Handle h = NewText("<Name>");
  ASSERT_EQ(ResolveFieldReferencesInText(h, 0, nullptr), noErr);
  EXPECT_EQ(Text(h), "<Name>");
  DisposeHandle(h);
}

TEST_F(TextReferencesTest, TheLanguagesResolverWins) {
  // Static, because a resolver is a plain function pointer and its lambda can capture nothing.
  static void* seenContext = nullptr;
  SetTextReferenceResolver(
      [](const std::string& ref, SInt16, const RecordBuffer*, void* context, std::string* text) {
        seenContext = context;
        if (ref != "vCount") return false;
        *text = "1,234";
        return true;
      });
  Handle h = NewText("Total <vCount> <Name>");
  int context = 0;
  ASSERT_EQ(ExpandTextReferences(h, &context), noErr);
  // The resolver answers false for Name, which leaves that reference with its signs.
  EXPECT_EQ(Text(h), "Total 1,234 <Name>");
  EXPECT_EQ(seenContext, &context);
  DisposeHandle(h);
}

TEST_F(TextReferencesTest, DoubleByteCharactersAreNotSigns) {
  platform::sim::SetDoubleByteScript(true);
  // 0x81 0x3C is one character whose second byte is '<'.
  const std::string hidden = "\x81<Id>";
  EXPECT_FALSE(TextHasReference(hidden.data(), SInt32(hidden.size())));
  EXPECT_EQ(ResolveReferences(hidden, table_, record_, nullptr), hidden);
  // 0x81 0x40 is a whole character, so the '<' after it counts. The expected text is split because
  // the hex escape would otherwise take in the digits 42.
  EXPECT_EQ(ResolveReferences("\x81\x40<Id>", table_, record_, nullptr),
            "\x81\x40"
            "42");
}

TEST_F(TextReferencesTest, WindowTitles) {
  const std::string path = platform::test::MakeTempFolder("q7title-");
  ASSERT_FALSE(path.empty());
  const std::string file = path + "/titles";
  ASSERT_EQ(platform::CreateResFileAtPath(file.c_str()), noErr);
  SInt16 ref = platform::OpenResFileAtPath(file.c_str(), fsRdWrPerm);
  ASSERT_GT(ref, 0);
  // A list starts with its two-byte count, high byte first, and the length is given because the
  // data begins with a null byte. Each item is a Pascal string: 0x0b counts the 11 characters of
  // the second.
  std::string data("\x00\x02", 2);
  data +=
      "\x05"
      "First";
  data +=
      "\x0b"
      "Order <Id>!";
  Handle list = NewText(data);
  // From here the resource file owns the handle, so the test does not dispose of it.
  AddResource(list, 'STR#', 600, nullptr);
  ResetStringListCache();
  struct Case {
    const char* title;
    SInt16 max;
    const char* expected;
  } cases[] = {
      {":600,2", 80, "Order 42!"},
      {":600,1", 3, "Fir"},
      {":600,9", 80, ""},          // a missing item gives the empty title
      {":600,2x", 80, ":600,2x"},  // not a list reference
      {"Person <Name>", 80, "Person Ada"},
  };
  for (const Case& c : cases) {
    Str255 title;
    title[0] = UInt8(std::strlen(c.title));
    std::memcpy(title + 1, c.title, title[0]);
    ExpandWindowTitle(title, c.max, table_, record_);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), c.expected) << c.title;
  }
  CloseResFile(ref);
  ResetStringListCache();
  platform::test::RemoveTempFolder(path);
}

}  // namespace
