/*
 * Exercises VMacResFile on resource files in a temporary folder: string lists, lookup by id, name
 * and text, adding and replacing, writing to disk, the current resource file, and an object that
 * has no file. Small helpers build the resource bytes by hand and turn results back into
 * std::string, so the expected values do not come from the class under test. The fixture makes the
 * folder, Make opens a new file in it, and Add fills that file before the test body calls the
 * object. The current file and the resource-loading switch are shared by the whole process, so
 * their state matters between steps and between tests.
 */
#include "framework/system/VMacResFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VLongArray.h"
#include "framework/core/VObjectArrays.h"
#include "framework/core/VUniString.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace {

// A length-prefixed copy of a C string.
struct P {
  // The length is held in one byte, so the text may have at most 255 characters.
  explicit P(const char* s) {
    b[0] = UInt8(std::strlen(s));
    std::memcpy(b + 1, s, b[0]);
  }
  // Points into this object, so a temporary P serves only within the full expression that makes
  // it, such as one call's argument list.
  operator ConstStringPtr() const { return b; }
  Str255 b;
};

// Uses the length byte rather than a terminator, so the characters after the prefix need no zero
// at their end.
std::string S(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// 'STR#' body: a big-endian count, then length-prefixed items.
std::string StrList(std::initializer_list<const char*> items) {
  // {"one", "two"} gives the ten bytes 0, 2, 3, "one", 3, "two". Each item must stay under 256
  // characters for its length byte to hold.
  std::string s;
  s.push_back(char(items.size() >> 8));
  s.push_back(char(items.size() & 0xFF));
  for (const char* i : items) {
    s.push_back(char(std::strlen(i)));
    s += i;
  }
  return s;
}

// The texts of a string array (null: none), Mac Roman.
std::vector<std::string> Texts(const VArrayString* list) {
  std::vector<std::string> out;
  // The arrays count from 1, and testing list first lets a null array give an empty vector.
  for (SInt32 i = 1; list && i <= list->GetCount(); ++i) {
    // Cleared afresh for each item, so a null string yields "" and not the text of the item before
    // it.
    char text[256] = {0};
    if (const VString* s = list->GetStringAt(i)) s->ToCString(text, sizeof text, kCharSetMacRoman);
    out.push_back(text);
  }
  return out;
}

std::string PStr(const char* text) { return std::string(1, char(std::strlen(text))) + text; }

class VMacResFileTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    dir_ = platform::test::MakeTempFolder("q7vres-");
    ASSERT_FALSE(dir_.empty());
    // Other tests in the process share this switch; with loading on, the handles that the tests
    // read carry their data.
    SetResLoad(true);
  }
  void TearDown() override {
    // The files are closed before their folder is removed.
    platform::CloseAllResFiles();
    SetResLoad(true);
    platform::test::RemoveTempFolder(dir_);
    FrameworkTest::TearDown();
  }
  FSRef Ref(const char* name) { return FSRef{dir_ + "/" + name}; }

  // An owning object over a new file that holds the given resources.
  std::unique_ptr<VMacResFile> Make(const char* name) {
    // The 1 lets the constructor create the file; with 0 a missing file stays unopened, as
    // OpeningWithoutCreateFailsOnAMissingFile shows.
    auto file = std::make_unique<VMacResFile>(Ref(name), 1);
    EXPECT_TRUE(file->IsOpen());
    return file;
  }
  void Add(VResourceFile* f, ResType type, SInt16 id, const std::string& data,
           const char* name = nullptr) {
    // The P made for the name lives until the end of this whole statement, so the pointer taken
    // from it is still good during AddResource.
    const SInt16 got =
        f->AddResource(type, id, name ? static_cast<ConstStringPtr>(P(name)) : nullptr, data.data(),
                       SInt32(data.size()));
    // A fatal check leaves only Add, not the test that called it, so later checks in the test
    // still run.
    ASSERT_EQ(got, id);
  }

  std::string dir_;
};

TEST_F(VMacResFileTest, GetStringReadsListItemsAndStrResources) {
  auto f = Make("strings.rsrc");
  Add(f.get(), 'STR#', 128, StrList({"one", "two"}));
  Add(f.get(), 'STR ', 128, PStr("single"));
  Str255 out;
  // A positive index picks an item of the 'STR#' list with that id; zero or a negative index reads
  // the 'STR ' resource of the same id instead. Id 128 exists in both types, so 128,1 gives "one"
  // and 128,0 gives "single". An index past the list or an unknown id gives an empty string.
  struct Case {
    SInt16 id, index;
    const char* expected;
  } cases[] = {
      {128, 1, "one"},     {128, 2, "two"}, {128, 3, ""}, {128, 0, "single"},
      {128, -4, "single"}, {129, 1, ""},    {129, 0, ""},
  };
  for (const Case& c : cases) {
    // Leftover text in the buffer shows that a miss really writes an empty string and does not
    // just leave the output alone.
    std::memcpy(out, "\3old", 4);
    f->GetString(out, c.id, c.index);
    EXPECT_EQ(S(out), c.expected) << c.id << "," << c.index;
  }
}

TEST_F(VMacResFileTest, StringListCacheIsDroppedWhenTheListGoes) {
  auto f = Make("cache.rsrc");
  Add(f.get(), 'STR#', 130, StrList({"a", "b", "c", "d"}));
  Str255 out;
  // This first read fills the cache that the following steps must invalidate.
  f->GetString(out, 130, 2);
  EXPECT_EQ(S(out), "b");
  // Reading the whole list releases it: the cached handle must not be used again.
  VArrayString all;
  // An element already in the array shows that AppendStringList adds behind what is there: one
  // string plus four makes five.
  all.AppendStringObject(new VStr<255>(), false);
  all.GetStringAt(1)->FromCString("first", kCharSetMacRoman);
  f->AppendStringList(130, &all);
  EXPECT_EQ(Texts(&all), (std::vector<std::string>{"first", "a", "b", "c", "d"}));
  f->GetString(out, 130, 4);
  EXPECT_EQ(S(out), "d");
  // Replacing the list through the object refreshes what GetString sees.
  Add(f.get(), 'STR#', 130, StrList({"x"}));
  f->GetString(out, 130, 1);
  EXPECT_EQ(S(out), "x");
  // No list 131 exists, and loading it still empties the array of its five strings, where
  // appending would have kept them.
  f->LoadStringList(131, &all);
  EXPECT_EQ(all.GetCount(), 0);
}

TEST_F(VMacResFileTest, DamagedListGivesEmptyStrings) {
  auto f = Make("damaged.rsrc");
  // Claims three items but the second runs past the end.
  Add(f.get(), 'STR#', 140,
      std::string("\0\3\1a\x20"
                  "b",
                  6));
  Str255 out;
  f->GetString(out, 140, 1);
  EXPECT_EQ(S(out), "a");
  f->GetString(out, 140, 2);
  EXPECT_EQ(S(out), "");
  // Item 3 can only be reached by stepping over the broken item 2, so it is empty as well.
  f->GetString(out, 140, 3);
  EXPECT_EQ(S(out), "");
}

// NewStringList hands over a new array only when the list gave it something;
// the by-name form looks the list up among the 'STR#' names.
TEST_F(VMacResFileTest, NewStringListsAreNullWhenNothingIsRead) {
  auto f = Make("lists.rsrc");
  Add(f.get(), 'STR#', 150, StrList({"one", "caf\x8E"}), "Menus");
  Add(f.get(), 'STR#', 151, StrList({}), "Empty");
  Add(f.get(), 'STR#', 152, std::string("\0\2\x09cut", 6), "Cut");  // the first item runs out
  Add(f.get(), 'STR ', 153, PStr("not a list"), "Single");
  struct Case {
    SInt16 id;
    const char* name;
    std::vector<std::string> expected;  // empty: null
  } cases[] = {{150, "Menus", {"one", "caf\x8E"}},
               {151, "Empty", {}},
               {152, "Cut", {}},
               {153, "Single", {}},
               {154, "Missing", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<VArrayString> byId(f->NewStringList(c.id));
    // "Single" names a 'STR ' resource, so the search among the 'STR#' names does not find it.
    std::unique_ptr<VArrayString> byName(f->NewStringListByName(P(c.name)));
    EXPECT_EQ(byId != nullptr, !c.expected.empty());
    EXPECT_EQ(Texts(byId.get()), c.expected);
    EXPECT_EQ(Texts(byName.get()), c.expected);
  }
  // Items are read from Mac Roman and may be longer than the array's usual text.
  std::unique_ptr<VArrayString> list(f->NewStringList(150));
  ASSERT_NE(list, nullptr);
  // Byte 0x8E is e-acute in Mac Roman, which is U+00E9; characters are counted from 1, so it is
  // the fourth of "café".
  EXPECT_EQ(list->GetStringAt(2)->GetUniChar(4), 0xE9);
  EXPECT_EQ(list->GetStringAt(1)->GetCapacity(), 255);
  // The array form of the values reads the same list.
  VArrayString loaded;
  loaded.LoadFromStringList(f.get(), 150);
  EXPECT_EQ(Texts(&loaded), (std::vector<std::string>{"one", "caf\x8E"}));
  // A missing list clears the two strings loaded just before.
  loaded.LoadFromStringList(f.get(), 154);
  EXPECT_EQ(loaded.GetCount(), 0);
}

TEST_F(VMacResFileTest, ResolveStringRef) {
  auto f = Make("refs.rsrc");
  Add(f.get(), 'STR#', 130, StrList({"a", "b", "c", "fourth"}));
  Add(f.get(), 'STR ', 131, PStr("whole"));
  // ":id,index" reads an item of a 'STR#' list and ":id" a whole 'STR ' resource. A well-formed
  // reference to an item that is not there, such as ":130,9" in a list of four, gives an empty
  // string, while text that does not parse as a reference comes back unchanged.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {":130,4", "fourth"},
      {":131", "whole"},
      {"plain text", "plain text"},
      {":130,9", ""},
      {":abc", ":abc"},
      {":", ":"},
      {"", ""},
  };
  for (const Case& c : cases) {
    Str255 out;
    f->ResolveStringRef(out, P(c.text));
    EXPECT_EQ(S(out), c.expected) << c.text;
  }
}

TEST_F(VMacResFileTest, ResourceByTextTakesOnlyCanonicalNumbersAsIds) {
  auto f = Make("text.rsrc");
  Add(f.get(), 'DATA', 12, "twelve", "Twelve");
  Add(f.get(), 'DATA', 13, "named 012", "012");
  // "12" is taken as id 12, but "012" has a leading zero and is looked up as a name, which finds
  // resource 13.
  struct Case {
    const char* text;
    const char* data;  // null: no resource
  } cases[] = {{"12", "twelve"}, {"012", "named 012"}, {"Twelve", "twelve"}, {"99", nullptr}};
  for (const Case& c : cases) {
    Handle h = f->GetResourceByText('DATA', P(c.text), nullptr);
    if (!c.data) {
      EXPECT_EQ(h, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(h, nullptr) << c.text;
    // Resource data has no terminator, so the handle's size gives the length.
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), c.data) << c.text;
  }
  EXPECT_EQ(f->GetIdByName('DATA', P("Twelve")), 12);
  // The by-name calls do not read digits as an id: "012" answers 13, the id of the resource so
  // named.
  EXPECT_EQ(f->GetIdByCName('DATA', "012"), 13);
  EXPECT_EQ(f->GetIdByName('DATA', P("none")), -1);
}

TEST_F(VMacResFileTest, AddResourceGivesUniqueIdsAndReplaces) {
  auto f = Make("add.rsrc");
  // An id of -1 asks the object to choose a free one, and the test expects it from 128 upwards.
  const SInt16 a = f->AddResource('DATA', -1, nullptr, "a", 1);
  const SInt16 b = f->AddResource('DATA', -1, nullptr, "b", 1);
  EXPECT_GE(a, 128);
  EXPECT_GE(b, 128);
  EXPECT_NE(a, b);
  Add(f.get(), 'DATA', a, "replaced");
  // Adding under an id in use replaces the data, so the count stays at two.
  EXPECT_EQ(f->CountResources('DATA'), 2);
  Handle h = f->GetResource('DATA', a, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "replaced");

  Handle own = NewHandle(3);
  std::memcpy(*own, "xyz", 3);
  EXPECT_EQ(f->AddResourceHandle(&own, 'DATA', 300, P("Own")), 300);
  // The call takes over the handle and clears the caller's variable, so the caller must not
  // dispose of it afterwards.
  EXPECT_EQ(own, nullptr);
  Str255 name;
  f->GetResourceName('DATA', 300, name);
  EXPECT_EQ(S(name), "Own");
}

TEST_F(VMacResFileTest, ReplacingUnderMemoryShortageKeepsTheOldResource) {
  auto f = Make("short.rsrc");
  Add(f.get(), 'DATA', 200, "old");
  // The shortage is set just before the replacement and reset right after it, so the read below
  // runs under normal conditions. The -1 reports the failure, and the old data must not have been
  // removed before the new data was secured.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(f->AddResource('DATA', 200, nullptr, "new", 3), -1);
  platform::sim::FailAllocationAfter(0);
  Handle h = f->GetResource('DATA', 200, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "old");
}

// The inner block destroys the first object before the file is opened again, so the second half
// reads what reached the disk and not the first object's memory.
TEST_F(VMacResFileTest, ChangesReachTheDiskAndReadBack) {
  {
    auto f = Make("disk.rsrc");
    Add(f.get(), 'DATA', 128, "kept", "Kept");
    Add(f.get(), 'INFO', 5, "x");
    Add(f.get(), 'DATA', 129, "gone");
    EXPECT_TRUE(f->RemoveResource('DATA', 129));
    // A second removal finds nothing and says so.
    EXPECT_FALSE(f->RemoveResource('DATA', 129));
    EXPECT_EQ(f->UpdateFile(), noErr);
  }
  VMacResFile f(Ref("disk.rsrc"), 0);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_TRUE(f.HasResource('DATA', 128));
  EXPECT_FALSE(f.HasResource('DATA', 129));
  EXPECT_EQ(f.GetResourceSizeOnDisk('DATA', 128), 4);
  EXPECT_EQ(f.GetResourceSizeOnDisk('DATA', 129), 0);
  std::unique_ptr<VLongArray> types(f.GetTypes());
  // 'DATA' and 'INFO' remain; removing resource 129 does not empty 'DATA', which still holds 128.
  ASSERT_EQ(types->GetCount(), 2);
  std::unique_ptr<VWordArray> ids(f.GetResourceIds('DATA'));
  ASSERT_EQ(ids->GetCount(), 1);
  EXPECT_EQ(ids->GetWordAt(0), 128);
  std::unique_ptr<VArrayString> names(f.GetResourceNames('DATA'));
  EXPECT_EQ(Texts(names.get()), std::vector<std::string>{"Kept"});
  EXPECT_EQ(f.GetIndResourceId('DATA', 1), 128);
  // Resource indexes count from 1, and one past the last answers -1.
  EXPECT_EQ(f.GetIndResourceId('DATA', 2), -1);
  Handle h = f.GetIndResource('DATA', 1, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(f.GetResourceId(h), 128);
  EXPECT_EQ(f.GetResourceSize(h), 4);
  EXPECT_TRUE(f.SetResourceSize(h, 10));
  EXPECT_EQ(f.GetResourceSize(h), 10);
}

TEST_F(VMacResFileTest, RemoveAllResources) {
  auto f = Make("all.rsrc");
  // Removing all of a type that has no resources counts as success.
  EXPECT_TRUE(f->RemoveAllResources('NONE'));
  // Three resources would expose a loop that steps its index forward while the list shrinks
  // beneath it, since that leaves one behind.
  for (SInt16 id : {300, 301, 302}) Add(f.get(), 'DATA', id, "d");
  Add(f.get(), 'KEEP', 1, "k");
  EXPECT_TRUE(f->RemoveAllResources('DATA'));
  EXPECT_EQ(f->CountResources('DATA'), 0);
  EXPECT_EQ(f->CountResources('KEEP'), 1);
}

TEST_F(VMacResFileTest, OperationsRestoreTheCurrentResourceFile) {
  auto a = Make("a.rsrc");
  auto b = Make("b.rsrc");
  Add(a.get(), 'DATA', 1, "in a");
  // Making b current first means each call on a has to switch files and switch back.
  UseResFile(b->GetReference());
  // Successes and failures alike leave b current.
  EXPECT_NE(a->GetResource('DATA', 1, nullptr), nullptr);
  EXPECT_EQ(CurResFile(), b->GetReference());
  EXPECT_EQ(a->GetResource('DATA', 2, nullptr), nullptr);
  EXPECT_EQ(CurResFile(), b->GetReference());
  EXPECT_FALSE(a->RemoveResource('NONE', 9));
  EXPECT_EQ(CurResFile(), b->GetReference());
  // The one-file calls do not see b's resources through a; the chain does.
  Add(b.get(), 'ONLY', 7, "in b");
  UseResFile(a->GetReference());
  VMacResFile overA(a->GetReference());
  EXPECT_FALSE(overA.HasResource('ONLY', 7));
  overA.SetChain(true);
  // Although b is now current, the chain search still starts at overA's own file and goes down
  // from there, so b's resource stays out of its reach.
  UseResFile(b->GetReference());
  EXPECT_FALSE(overA.HasResource('ONLY', 7));  // a lies below b in the chain
  VMacResFile overB(b->GetReference());
  overB.SetChain(true);
  EXPECT_TRUE(overB.HasResource('DATA', 1));
  // Nested use.
  a->BeginUse();
  b->BeginUse();
  EXPECT_EQ(CurResFile(), b->GetReference());
  b->EndUse();
  EXPECT_EQ(CurResFile(), a->GetReference());
  a->EndUse();
  EXPECT_EQ(CurResFile(), b->GetReference());
  a->EndUse();  // nothing saved: nothing happens
  EXPECT_EQ(CurResFile(), b->GetReference());
}

TEST_F(VMacResFileTest, WithoutAFileEverythingIsNeutral) {
  VMacResFile f(SInt16(-1));
  EXPECT_FALSE(f.IsOpen());
  // Without a file the answer is 0, whereas a failed add on an open file gives -1; GetIdByName and
  // GetIndResourceId differ in the same way.
  EXPECT_EQ(f.AddResource('DATA', 5, nullptr, "x", 1), 0);
  EXPECT_EQ(f.UpdateFile(), 401);
  EXPECT_EQ(f.GetResource('DATA', 5, nullptr), nullptr);
  EXPECT_EQ(f.GetIdByName('DATA', P("x")), 0);
  EXPECT_EQ(f.GetIndResourceId('DATA', 1), 0);
  EXPECT_EQ(f.GetUniqueId('DATA'), 0);
  EXPECT_EQ(f.CountResources('DATA'), 0);
  EXPECT_EQ(f.GetTypes(), nullptr);
  EXPECT_EQ(f.GetResourceNames('DATA'), nullptr);
  EXPECT_EQ(f.NewStringList(128), nullptr);
  EXPECT_EQ(f.NewStringListByName(P("x")), nullptr);
  EXPECT_FALSE(f.RemoveResource('DATA', 5));
  EXPECT_FALSE(f.RemoveAllResources('DATA'));
  EXPECT_FALSE(f.HasResource('DATA', 5));
  Str255 out;
  f.GetString(out, 128, 1);
  EXPECT_EQ(out[0], 0);
  // Plain text needs no resource, so it still passes through.
  f.ResolveStringRef(out, P("text"));
  EXPECT_EQ(S(out), "text");
}

TEST_F(VMacResFileTest, OpeningWithoutCreateFailsOnAMissingFile) {
  VMacResFile f(Ref("missing.rsrc"), 0);
  EXPECT_FALSE(f.IsOpen());
  auto first = Make("first.rsrc");
  UseResFile(first->GetReference());
  const SInt16 before = CurResFile();
  VMacResFile g(Ref("made.rsrc"), 1);
  EXPECT_TRUE(g.IsOpen());
  // Opening another file through the object leaves the current file as it was.
  EXPECT_EQ(CurResFile(), before);
}

TEST_F(VMacResFileTest, TagKeepsThePreviousValue) {
  VMacResFile f(SInt16(-1));
  // SetTag answers the value it replaces, starting from 0, and works without a file.
  EXPECT_EQ(f.SetTag(7), 0);
  EXPECT_EQ(f.SetTag(9), 7);
}

}  // namespace
