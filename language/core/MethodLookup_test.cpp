// Project methods found by name through the name indexes and by scanning,
// by the id of their code, and the application's own methods loaded once.
#include "language/core/MethodLookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodResources.h"
#include "language/core/TokenizedCode.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"

namespace language::test {
namespace {

struct MethodSpec {
  std::string name;
  SInt16 codeId;
};

// A method list in the stored layout: 44-byte entries, name first, code id at 32.
Handle MakeMethodList(const std::vector<MethodSpec>& methods) {
  Handle h = NewHandleClear(Size(methods.size()) * kMethodEntrySize);
  for (size_t i = 0; i < methods.size(); ++i) {
    UInt8* entry = reinterpret_cast<UInt8*>(*h) + i * kMethodEntrySize;
    entry[0] = UInt8(methods[i].name.size());
    std::memcpy(entry + 1, methods[i].name.data(), methods[i].name.size());
    platform::WriteBE16(entry + kMethodEntryCodeId, UInt16(methods[i].codeId));
    platform::WriteBE16(entry + 34, 0x7777);  // the fields after the id must not be read as it
  }
  return h;
}

std::set<SInt16>& HiddenCodeIds() {
  static std::set<SInt16> ids;
  return ids;
}

class ProjectMethodLookupTest : public LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    HiddenCodeIds() = {};
    MethodLookup().isMethodAvailable = [](SInt16 id) { return HiddenCodeIds().count(id) == 0; };
  }
  void TearDown() override {
    if (list_) DisposeHandle(list_);
    LanguageFixture::TearDown();
  }
  void Install(const std::vector<MethodSpec>& methods) {
    list_ = MakeMethodList(methods);
    ProjectMethodList().table = list_;
    ProjectMethodList().count = SInt16(methods.size());
  }
  SInt16 Find(const char* name, bool all) {
    return FindMethodByName(list_, ProjectMethodList().count, PStr(name), all);
  }
  Handle list_ = nullptr;
};

const std::vector<MethodSpec> kMethods = {
    {"Zeta", 10}, {"alpha", 11}, {"Module_Inner", 12}, {"Beta", 13},
    {"beta", 14}, {"Gamma", 15}, {"Delta", 12},
};

TEST_F(ProjectMethodLookupTest, NamesAreFoundWithAndWithoutTheIndexes) {
  HiddenCodeIds() = {12};
  struct Case {
    const char* name;
    bool all;
    SInt16 indexed;  // with the indexes built; equal names may give either
    SInt16 scanned;  // without them: the first equal entry
  };
  const Case cases[] = {
      {"ZETA", false, 1, 1},         {"Alpha", true, 2, 2},  {"module_inner", true, 3, 3},
      {"module_inner", false, 0, 0}, {"Delta", false, 0, 0}, {"Delta", true, 7, 7},
      {"Gamma", false, 6, 6},        {"Omega", true, 0, 0},  {"", true, 0, 0},
  };
  Install(kMethods);
  BuildMethodIndex(true);
  ASSERT_NE(ProjectMethodList().allIndex, nullptr);
  ASSERT_NE(ProjectMethodList().availableIndex, nullptr);
  EXPECT_EQ(GetHandleSize(ProjectMethodList().availableIndex), 5 * Size(sizeof(SInt16)));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.all ? " all" : " visible"));
    EXPECT_EQ(Find(c.name, c.all), c.indexed);
  }
  SInt16 beta = Find("BETA", true);
  EXPECT_TRUE(beta == 4 || beta == 5) << beta;

  BuildMethodIndex(false);
  EXPECT_EQ(ProjectMethodList().allIndex, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.all ? " all, scanned" : " visible, scanned"));
    EXPECT_EQ(Find(c.name, c.all), c.scanned);
  }
  EXPECT_EQ(Find("BETA", true), 4);
}

TEST_F(ProjectMethodLookupTest, AFailedIndexAllocationLeavesBothMissingAndLookupsScan) {
  Install(kMethods);
  for (SInt32 failing : {1, 2}) {
    SCOPED_TRACE(failing);
    BuildMethodIndex(true);
    platform::sim::FailAllocationAfter(failing);
    BuildMethodIndex(true);
    platform::sim::FailAllocationAfter(0);
    EXPECT_EQ(ProjectMethodList().allIndex, nullptr);
    EXPECT_EQ(ProjectMethodList().availableIndex, nullptr);
    EXPECT_EQ(Find("beta", true), 4);
    EXPECT_EQ(Find("gamma", false), 6);
  }
  EXPECT_EQ(NewHandles(), 1);  // the list alone
}

TEST_F(ProjectMethodLookupTest, AnotherTableOrCountIsScannedNotSearchedInTheIndex) {
  Install(kMethods);
  BuildMethodIndex(true);
  // The structure's list but a shorter count: the index covers entries
  // beyond it and must not be used.
  EXPECT_EQ(FindMethodByName(list_, 2, PStr("Gamma"), true), 0);
  EXPECT_EQ(FindMethodByName(list_, 2, PStr("alpha"), true), 2);
  Handle other = MakeMethodList({{"Gamma", 40}});
  EXPECT_EQ(FindMethodByName(other, 1, PStr("gamma"), true), 1);
  DisposeHandle(other);
}

TEST_F(ProjectMethodLookupTest, CodeIdsFindTheFirstMethodThatHoldsThem) {
  Install(kMethods);
  struct Case {
    SInt16 id;
    SInt16 position;
  };
  for (const auto& c : {Case{10, 1}, Case{12, 3}, Case{15, 6}, Case{16, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.id);
    // The count passed is not the one read: the list's own is.
    EXPECT_EQ(FindMethodIndexByResourceId(list_, 1, c.id), c.position);
  }
}

// The application's resource file holding 'TPQ7' 0 and the methods' code.
class ApplicationMethodsTest : public LanguageFixture {
 protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    dir_ = platform::test::MakeTempFolder("q7methods-");
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/app.rsrc";
    ASSERT_EQ(platform::CreateResFileAtPath(path_), noErr);
    appFile_ = platform::OpenResFileAtPath(path_, fsRdWrPerm);
    ASSERT_GT(appFile_, 0);
    shell::AppGlobals().applicationResFile = appFile_;
  }
  void TearDown() override {
    platform::CloseAllResFiles();
    unlink(path_.c_str());
    rmdir(dir_.c_str());
    LanguageFixture::TearDown();
  }
  void Add(Handle data, ResType type, SInt16 id) {
    UseResFile(appFile_);
    AddResource(data, type, id, nullptr);
    ASSERT_EQ(ResError(), noErr);
  }
  // Stored code of `lines` one-token lines, each a command numbered from
  // firstCommand.
  Handle StoredCode(SInt16 n, SInt16 firstCommand) {
    std::vector<UInt8> bytes = {1, 2, 3, 4, 5, 6, 7, 8, UInt8(UInt16(n) >> 8), UInt8(n)};
    const SInt32 lines = n < 0 ? -n : n;
    for (SInt32 i = 0; i < lines; ++i) {
      std::vector<UInt8> line(22, 0);
      line[3] = 4;   // L
      line[16] = 1;  // a command token
      platform::WriteBE16(line.data() + 18, UInt16(firstCommand + i));
      bytes.push_back(0);
      bytes.push_back(UInt8(line.size()));
      bytes.insert(bytes.end(), line.begin(), line.end());
    }
    Handle h = nullptr;
    EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    return h;
  }
  std::string dir_, path_;
  SInt16 appFile_ = 0;
};

TEST_F(ApplicationMethodsTest, MethodsAreSortedAndTheirCodeIsLoadedOnce) {
  Add(MakeMethodList({{"Zulu", 300}, {"alpha", 301}, {"Mike", 302}, {"Broken", 303}}), 'TPQ7', 0);
  Add(StoredCode(-3, 100), 'CCQ7', 302);
  Add(StoredCode(1, 200), 'CCQ7', 300);
  Handle broken = StoredCode(2, 1);
  SetHandleSize(broken, GetHandleSize(broken) - 1);  // the last line runs past the end
  Add(broken, 'CCQ7', 303);

  ApplicationMethodTable* table = BuildApplicationMethods();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->entries.size(), 4u);
  EXPECT_EQ(Str(table->entries[0].name), "alpha");
  EXPECT_EQ(Str(table->entries[1].name), "Broken");
  EXPECT_EQ(Str(table->entries[2].name), "Mike");
  EXPECT_EQ(Str(table->entries[3].name), "Zulu");
  EXPECT_EQ(table->entries[2].code, nullptr);  // nothing loaded before use

  SInt16 lines = -1, id = -1;
  Handle first = FindApplicationMethod(table, PStr("MIKE"), &lines, &id);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(lines, -3);
  EXPECT_EQ(id, 302);
  ASSERT_EQ(MethodLineCount(first), 3);
  SInt16 pos = 0;
  CodeToken tok;
  NextToken(MethodLines(first)[2], &tok, &pos);
  EXPECT_EQ(TokenWord(tok.bytes, 2), 102);
  // The second lookup does not read the resource again: gone from the file,
  // it still answers the same code.
  UseResFile(appFile_);
  RemoveResource(Get1Resource('CCQ7', 302));
  ASSERT_EQ(ResError(), noErr);
  Handle second = FindApplicationMethod(table, PStr("mike"), &lines, &id);
  EXPECT_EQ(second, first);
  EXPECT_EQ(lines, -3);

  EXPECT_NE(FindApplicationMethod(table, PStr("Zulu"), &lines, &id), nullptr);
  EXPECT_EQ(lines, 1);

  // A miss, and a method whose code resource is missing or damaged, answer
  // nil with 0s or the id only.
  EXPECT_EQ(FindApplicationMethod(table, PStr("Nope"), &lines, &id), nullptr);
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(FindApplicationMethod(table, PStr("alpha"), &lines, &id), nullptr);
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(id, 301);
  EXPECT_EQ(FindApplicationMethod(table, PStr("broken"), &lines, &id), nullptr);
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(id, 303);

  SInt32 before = NewHandles();
  DisposeApplicationMethods(table);
  EXPECT_EQ(NewHandles(), before - 6);  // two line lists and their four lines
}

TEST_F(ApplicationMethodsTest, NoMethodListGivesNoTable) {
  EXPECT_EQ(BuildApplicationMethods(), nullptr);
  shell::AppGlobals().applicationResFile = 0;
  EXPECT_EQ(BuildApplicationMethods(), nullptr);
  SInt16 lines = -1, id = -1;
  EXPECT_EQ(FindApplicationMethod(nullptr, PStr("x"), &lines, &id), nullptr);
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(id, 0);
}

}  // namespace
}  // namespace language::test
