// The selectors over the structure's resource-like storage files as a plug-in
// and the framework's design resource file call them.
#include "plugins/host/ResourceSelectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/PseudoResTestSupport.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "plugins/host/HostEntryPoint.h"

namespace plugins {
namespace {

class ResourceSelectorTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    a_ = CreatePseudoResFile("Disk:A", 'Q706', 'BAS5');
    b_ = CreatePseudoResFile("Disk:B", 'Q706', 'BAS5');
    ASSERT_GT(a_, 0);
    ASSERT_GT(b_, 0);
    UsePseudoResFile(a_);
    for (SInt16 id : {7, 3}) {
      Handle h = NewHandle(5);
      AddPseudoResource(h, 'TEST', id);
      ASSERT_EQ(PseudoResError(), noErr);
    }
    const UInt8 name[] = "\x05Seven";
    SetPseudoResourceName('TEST', 7, name);
    AddPseudoResource(NewHandle(1), 'OTHR', 1);
    UsePseudoResFile(b_);
  }
  void TearDown() override {
    ResetHostSelectorsForTests();
    PseudoResTest::TearDown();
  }
  // An outside call on file a_ of type 'TEST'.
  HostParamBlock Call(SInt32 selector, SInt16 id = 0, Handle handle = nullptr,
                      const char* name = "", SInt16 file = 0) {
    HostParamBlock block;
    block.tableNumber = file != 0 ? file : a_;
    block.longs[0] = SInt32('TEST');
    block.longs[1] = id;
    block.handleOrPtr = handle;
    block.text[0] = UInt8(std::strlen(name));
    std::memcpy(block.text + 1, name, block.text[0]);
    HostEntryPoint(selector, &block);
    EXPECT_EQ(CurPseudoResFile(), b_) << "the caller's file is current again";
    return block;
  }
  static std::string Name(const HostParamBlock& b) {
    return std::string(reinterpret_cast<const char*>(b.text) + 1, b.text[0]);
  }
  SInt16 a_ = 0, b_ = 0;
};

TEST_F(ResourceSelectorTest, ErrorsAreTheManagersAndTheCallersFileComesBack) {
  Handle stranger = NewHandle(4);
  struct Case {
    SInt32 selector;
    SInt16 id;
    Handle handle;
    SInt16 file;  // 0: a_
    SInt16 error;
  };
  const Case cases[] = {
      {313, 7, nullptr, 0, noErr}, {313, 9, nullptr, 0, -5},  {313, 7, nullptr, 99, -4},
      {317, 0, nullptr, 99, -4},   {318, 0, stranger, 0, -5}, {319, 0, stranger, 0, -5},
      {324, 0, nullptr, 99, -4},   {311, 9, nullptr, 0, -5},  {311, 0, stranger, 0, -3},
      {439, 0, stranger, 0, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selector << " id " << c.id << " file " << c.file);
    EXPECT_EQ(Call(c.selector, c.id, c.handle, "", c.file).error, c.error);
  }
  DisposeHandle(stranger);
}

TEST_F(ResourceSelectorTest, AddWithANewIdAndAName) {
  HostParamBlock block;
  block.tableNumber = a_;
  block.longs[0] = SInt32('TEST');
  block.byte8 = 1;
  block.handleOrPtr = NewHandle(2);
  HostEntryPoint(310, &block);
  EXPECT_EQ(block.error, noErr);
  const SInt16 chosen = SInt16(block.longs[1]);
  EXPECT_NE(chosen, 7);
  EXPECT_NE(chosen, 3);
  EXPECT_EQ(CurPseudoResFile(), b_);
  UsePseudoResFile(a_);
  Str255 name = {9};
  GetPseudoResourceName('TEST', chosen, name);
  EXPECT_EQ(name[0], 0) << "an empty name sets none";
  UsePseudoResFile(b_);

  HostParamBlock named = Call(310, 20, NewHandle(2), "Twenty");
  EXPECT_EQ(named.error, noErr);
  EXPECT_EQ(named.longs[1], 20);
  EXPECT_EQ(Name(Call(318, 20)), "Twenty");
  EXPECT_EQ(Call(310, 20, NewHandle(2)).longs[1], 20) << "the same id is the manager's answer";
}

TEST_F(ResourceSelectorTest, InformationByHandleIdOrName) {
  UsePseudoResFile(a_);
  Handle seven = Get1PseudoResource('TEST', 7);
  UsePseudoResFile(b_);
  HostParamBlock byHandle = Call(318, 0, seven);
  EXPECT_EQ(byHandle.error, noErr);
  EXPECT_EQ(byHandle.longs[1], 7);
  EXPECT_EQ(UInt32(byHandle.longs[0]), UInt32('TEST'));
  EXPECT_EQ(Name(byHandle), "Seven");
  EXPECT_EQ(byHandle.longs[2], 5) << "its size";

  HostParamBlock byName = Call(318, 0, nullptr, "Seven");
  EXPECT_EQ(byName.longs[1], 7);
  EXPECT_EQ(byName.longs[2], 5);

  Handle stranger = NewHandle(1);
  HostParamBlock none = Call(318, 0, stranger);
  EXPECT_EQ(none.error, -5);
  EXPECT_EQ(UInt32(none.longs[0]), UInt32('!!!!'));
  EXPECT_EQ(none.longs[1], -10000);
  DisposeHandle(stranger);

  EXPECT_EQ(Call(319, 3, nullptr, "Three").error, noErr);
  EXPECT_EQ(Name(Call(318, 3)), "Three");
}

TEST_F(ResourceSelectorTest, CountsTypesAndLists) {
  UsePseudoResFile(a_);
  const SInt32 typeCount = CountPseudoResourceTypes();
  UsePseudoResFile(b_);
  ASSERT_GE(typeCount, 2);
  EXPECT_EQ(Call(317).longs[2], 2);
  EXPECT_EQ(Call(320).longs[2], typeCount);
  auto typeAt = [&](SInt32 index) {
    HostParamBlock block;
    block.tableNumber = a_;
    block.longs[2] = index;
    HostEntryPoint(321, &block);
    EXPECT_EQ(CurPseudoResFile(), b_);
    return UInt32(block.longs[0]);
  };
  for (SInt32 index : {0, -1, typeCount + 1}) EXPECT_EQ(typeAt(index), UInt32('????')) << index;
  std::vector<UInt32> typesAtIndex;
  for (SInt32 i = 1; i <= typeCount; ++i) typesAtIndex.push_back(typeAt(i));
  EXPECT_NE(std::find(typesAtIndex.begin(), typesAtIndex.end(), UInt32('OTHR')),
            typesAtIndex.end());

  // The lists are the caller's, in host order.
  Handle ids = static_cast<Handle>(Call(324).handleOrPtr);
  ASSERT_NE(ids, nullptr);
  ASSERT_EQ(GetHandleSize(ids), 4);
  std::vector<SInt16> idList(2);
  std::memcpy(idList.data(), *ids, 4);
  EXPECT_EQ(idList.size(), 2u);
  EXPECT_TRUE((idList == std::vector<SInt16>{7, 3} || idList == std::vector<SInt16>{3, 7}));
  Handle names = static_cast<Handle>(Call(325).handleOrPtr);
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(GetHandleSize(names), 64);
  const size_t sevenAt = idList[0] == 7 ? 0 : 32;
  EXPECT_EQ(std::string(*names + sevenAt + 1, size_t(UInt8((*names)[sevenAt]))), "Seven");
  Handle types = static_cast<Handle>(Call(326).handleOrPtr);
  ASSERT_NE(types, nullptr);
  ASSERT_EQ(GetHandleSize(types), typeCount * 4);
  std::vector<UInt32> typeList(size_t(typeCount), 0);
  std::memcpy(typeList.data(), *types, size_t(typeCount) * 4);
  EXPECT_EQ(typeList, typesAtIndex);
  DisposeHandle(ids);
  DisposeHandle(names);
  DisposeHandle(types);
}

TEST_F(ResourceSelectorTest, LoadFlagAnswersThePreviousValue) {
  HostParamBlock off;
  off.tableNumber = a_;
  off.byte8 = 0;
  HostEntryPoint(323, &off);
  EXPECT_EQ(off.byte8, 1);
  EXPECT_FALSE(PseudoResLoadEnabled());
  HostParamBlock on;
  on.tableNumber = a_;
  on.byte8 = 1;
  HostEntryPoint(323, &on);
  EXPECT_EQ(on.byte8, 0);
  EXPECT_TRUE(PseudoResLoadEnabled());
}

TEST_F(ResourceSelectorTest, UniqueIdStampAndPurgeable) {
  const SInt16 unique = SInt16(Call(392).longs[1]);
  EXPECT_NE(unique, 7);
  EXPECT_NE(unique, 3);
  HostParamBlock stamp;
  stamp.tableNumber = a_;
  stamp.pointer = intptr_t(SInt32('TEST'));
  stamp.shortArgument = 7;
  HostEntryPoint(417, &stamp);
  EXPECT_EQ(stamp.error, noErr);
  EXPECT_EQ(stamp.longs[0], pseudorestest::kStartStamp);
  HostParamBlock purge = Call(314, 7);
  EXPECT_EQ(purge.error, noErr);
  EXPECT_NE(purge.handleOrPtr, nullptr) << "the resource fetched is handed back";
}

TEST_F(ResourceSelectorTest, DesignEntriesUseTheProgramsWords) {
  const DesignResourceEntries& e = ResourceDesignEntries();
  HostParamBlock count;
  count.resFile = a_;
  count.resType = 'TEST';
  e.countResources(&count);
  EXPECT_EQ(count.error, noErr);
  EXPECT_EQ(count.resCount, 2);
  EXPECT_EQ(count.longs[2], 0) << "the plug-in's words are left alone";

  HostParamBlock byName;
  byName.resFile = a_;
  byName.resType = 'TEST';
  std::memcpy(byName.text, "\x05Seven", 6);
  e.getResourceIdName(&byName);
  EXPECT_EQ(byName.resId, 7);
  EXPECT_EQ(byName.resCount, 5);

  HostParamBlock remove;
  remove.resFile = a_;
  remove.resType = 'TEST';
  remove.resId = 3;
  e.removeResource(&remove);
  EXPECT_EQ(remove.error, noErr);
  EXPECT_EQ(CurPseudoResFile(), b_);
  EXPECT_EQ(Call(313, 3).error, -5);

  HostParamBlock missing;
  missing.resFile = 99;
  missing.resType = 'TEST';
  e.getResource(&missing);
  EXPECT_EQ(missing.error, -4);
  EXPECT_EQ(CurPseudoResFile(), b_);
}

// 342: the file's resource part alone with 'PRez'; otherwise the file's own
// resource fork or its ".rsr" companion, and nothing stays open without one.
// The companion is a real resource file, so this case works on real files.
class OpenStructureLikeFileTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    SetPseudoResVolume(nullptr);
    const char* tmp = std::getenv("TMPDIR");
    folder_ = std::string(tmp != nullptr ? tmp : "/tmp") + "/q7-res-selectors-XXXXXX";
    ASSERT_NE(mkdtemp(folder_.data()), nullptr);
    const std::string colonFolder = platform::ColonPathFromPosix(folder_);
    path_ = colonFolder + (colonFolder.back() == ':' ? "" : ":") + "Base";
    const SInt16 file = CreatePseudoResFile(path_, 'Q706', 'BAS5');
    ASSERT_GT(file, 0);
    ClosePseudoResFile(file, true);
    keep_ = CreatePseudoResFile(path_ + "Keep", 'Q706', 'BAS5');
    ASSERT_GT(keep_, 0);
    UsePseudoResFile(keep_);
  }
  void TearDown() override {
    ResetHostSelectorsForTests();
    PseudoResTest::TearDown();
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  HostParamBlock Open(const std::string& path, ResType type) {
    HostParamBlock block;
    block.handleOrPtr = const_cast<char*>(path.c_str());
    block.longs[0] = SInt32(type);
    HostEntryPoint(342, &block);
    EXPECT_EQ(CurPseudoResFile(), keep_) << "the caller's file is current again";
    return block;
  }
  std::string folder_, path_;
  SInt16 keep_ = 0;
};

TEST_F(OpenStructureLikeFileTest, ResourcePartAloneOrWithItsCompanion) {
  HostParamBlock alone = Open(path_, 'PRez');
  EXPECT_GT(alone.tableNumber, 0);
  EXPECT_EQ(alone.fieldNumber, -1);
  ClosePseudoResFile(alone.tableNumber, true);

  HostParamBlock noCompanion = Open(path_, 0);
  EXPECT_EQ(noCompanion.tableNumber, -1);
  EXPECT_EQ(noCompanion.fieldNumber, -1);
  EXPECT_NE(noCompanion.error, noErr);
  EXPECT_EQ(PseudoResManager().AllFiles().size(), 1u) << "the file was closed again";

  ASSERT_EQ(platform::CreateResFileAtPath(folder_ + "/Base.rsr"), noErr);
  HostParamBlock both = Open(path_, 0);
  EXPECT_EQ(both.error, noErr);
  EXPECT_GT(both.tableNumber, 0);
  EXPECT_GT(both.fieldNumber, 0);
  if (both.fieldNumber > 0) CloseResFile(both.fieldNumber);
  if (both.tableNumber > 0) ClosePseudoResFile(both.tableNumber, true);

  HostParamBlock missing = Open(path_ + "Missing", 'PRez');
  EXPECT_EQ(missing.tableNumber, -1);
  EXPECT_EQ(missing.fieldNumber, -1);
  EXPECT_NE(missing.error, noErr);
  EXPECT_EQ(Open(std::string(), 0).tableNumber, -1) << "no path";
}

// 334 opens the preferences file once and counts nested opens.
TEST_F(OpenStructureLikeFileTest, PreferencesFileOpensNested) {
  auto call = [](UInt8 open) {
    HostParamBlock block;
    block.byte8 = open;
    HostEntryPoint(334, &block);
    return block;
  };
  SetPreferencesFilePath("");
  HostParamBlock none = call(1);
  EXPECT_EQ(none.longs[0], 0);
  EXPECT_EQ(none.error, -1);
  EXPECT_EQ(AuxResFileNesting(), 0);

  const std::string prefs = folder_ + "/Preferences";
  ASSERT_EQ(platform::CreateResFileAtPath(prefs), noErr);
  SetPreferencesFilePath(prefs);
  const HostParamBlock first = call(1);
  EXPECT_EQ(first.error, noErr);
  EXPECT_GT(first.longs[0], 0);
  EXPECT_EQ(call(1).longs[0], first.longs[0]);
  EXPECT_EQ(AuxResFileNesting(), 2);
  call(0);
  EXPECT_EQ(AuxResFileRef(), first.longs[0]) << "still open once";
  call(0);
  EXPECT_EQ(AuxResFileNesting(), 0);
  EXPECT_EQ(AuxResFileRef(), -1);
  SetPreferencesFilePath("");
}

}  // namespace
}  // namespace plugins
