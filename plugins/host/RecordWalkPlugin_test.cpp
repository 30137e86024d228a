// The record services over the real interface: a plug-in built from C
// against the interface header, loaded as a shared object and handed the
// host entry point in its start record, walks and changes People.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "plugins/host/RecordSelectorsTestSupport.h"

namespace plugins {
namespace {

using namespace recordtest;
using test::HostRecordFixture;

class RecordWalkPluginTest : public HostRecordFixture {
 protected:
  void SetUp() override {
    HostRecordFixture::SetUp();
    if (HasFatalFailure()) return;
    library_ = dlopen(Q7_RECORD_WALK_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    entry_ = reinterpret_cast<QsevenPackProc>(dlsym(library_, "QsevenPack"));
    record_ = static_cast<char*>(dlsym(library_, "WalkRecord"));
    ASSERT_NE(entry_, nullptr);
    ASSERT_NE(record_, nullptr);
    record_[0] = 0;
    HostStartRecord start{kHostVersion, sizeof(HostStartRecord), 2, HostEntryPoint, 0};
    intptr_t answer = -1;
    entry_(-1, &start, &data_, reinterpret_cast<int32_t*>(&answer));
  }
  void TearDown() override {
    if (library_) dlclose(library_);
    HostRecordFixture::TearDown();
  }
  // Runs a command with int32 parameters; answers its result word.
  SInt32 Run(SInt32 command, std::initializer_list<int32_t> args) {
    int32_t values[4] = {};
    void* params[4] = {};
    int n = 0;
    for (int32_t a : args) {
      values[n] = a;
      params[n] = &values[n];
      ++n;
    }
    intptr_t answer = 2;
    entry_(command, params, &data_, reinterpret_cast<int32_t*>(&answer));
    return SInt32(answer);
  }
  std::string Record() const { return record_; }

  void* library_ = nullptr;
  QsevenPackProc entry_ = nullptr;
  char* record_ = nullptr;
  void* data_ = nullptr;
};

TEST_F(RecordWalkPluginTest, WalksTheSelection) {
  Select(kPeople);
  EXPECT_EQ(Run(1, {people_, kLongint}), 0 + 10 + 20 + 30 + 40);
  EXPECT_EQ(Record(), "at 0 0\nat 1 10\nat 2 20\nat 3 30\nat 4 40\n");
  EXPECT_EQ(People().position, kPeople);
  // An empty selection: no record.
  Select(0);
  record_[0] = 0;
  EXPECT_EQ(Run(1, {people_, kLongint}), 0);
}

TEST_F(RecordWalkPluginTest, WritesAndReadsEveryType) {
  Select(kPeople);
  ASSERT_EQ(GotoRecord(1, people_), noErr);
  ASSERT_EQ(Run(2, {people_}), 0) << Record();
  EXPECT_EQ(Record(),
            "alpha Walked\nreal 2.5\ntext hello\ndate 2/3/2004\nshort 1\nshort 7\nlong 77\n"
            "long 3600\nwide 4294967298\n");
  // Saved: the stored record reads the same.
  UnloadCurrentRecord(people_);
  ASSERT_EQ(GotoRecord(1, people_), noErr);
  EXPECT_EQ(CurrentLongint(people_, kLongint), 77);
  FieldValue v;
  ASSERT_EQ(GetRecordFieldValue(Structure(), *People().record, kReal, &v), noErr);
  EXPECT_EQ(v.real, 2.5);
}

TEST_F(RecordWalkPluginTest, CopiesARecordThroughItsImage) {
  Select(kPeople);
  ASSERT_EQ(Run(3, {people_, 3, 0}), 0) << Record();
  UnloadCurrentRecord(people_);
  ASSERT_EQ(GotoRecord(0, people_), noErr);
  EXPECT_EQ(CurrentLongint(people_, kLongint), 30);
  EXPECT_EQ(SelectionCount(people_), kPeople);
}

TEST_F(RecordWalkPluginTest, QueriesAndSortsByCriteriaLines) {
  Select(kPeople);
  EXPECT_EQ(Run(4, {people_, kLongint, 20}), 3) << Record();
  EXPECT_EQ(Selected(), (std::vector<SInt32>{4, 3, 2}));
  // A refusal comes back to the plug-in with its error word.
  EXPECT_EQ(Run(4, {99, kLongint, 20}), -1);
  EXPECT_EQ(Record(), "refused 14 4001\n");
}

}  // namespace
}  // namespace plugins
