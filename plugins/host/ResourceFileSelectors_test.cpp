// The selectors over the structure's resource-like storage files: each
// works on the file the caller names and puts the caller's current file
// back, also when the storage manager refuses.
#include <gtest/gtest.h>

#include "engine/structure/PseudoResTestSupport.h"
#include "plugins/host/HostEntryPoint.h"

namespace plugins {
namespace {

// Two open files: a_ holds the one resource and b_ is the caller's current file. Calls name a_
// while b_ is current, so a selector that failed to restore the current file would show.
class ResourceFileSelectorTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    a_ = CreatePseudoResFile("Disk:A", 'Q706', 'BAS5');
    b_ = CreatePseudoResFile("Disk:B", 'Q706', 'BAS5');
    ASSERT_GT(a_, 0);
    ASSERT_GT(b_, 0);
    // A resource is added to the current file, so a_ has to be current here; b_ takes over only at
    // the end.
    UsePseudoResFile(a_);
    Handle h = NewHandle(4);
    AddPseudoResource(h, 'TEST', 1);
    resource_ = Get1PseudoResource('TEST', 1);
    ASSERT_NE(resource_, nullptr);
    UsePseudoResFile(b_);
  }
  void TearDown() override {
    SetBaseFile(nullptr);
    ResetHostSelectorsForTests();
    PseudoResTest::TearDown();
  }
  // Names the file in tableNumber, as plug-in calls do. Internal calls, with a negative selector,
  // use resFile and build their own block.
  HostParamBlock Call(SInt32 selector, SInt16 file, Handle handle = nullptr) {
    HostParamBlock block;
    block.tableNumber = file;
    block.handleOrPtr = handle;
    HostEntryPoint(selector, &block);
    return block;
  }
  SInt16 a_ = 0, b_ = 0;
  Handle resource_ = nullptr;
};

TEST_F(ResourceFileSelectorTest, ResourceCallsPutTheCallersFileBack) {
  Handle stranger = NewHandle(4);
  struct Case {
    SInt32 selector;
    SInt16 file;
    Handle handle;
    SInt16 error;
  };
  // The order matters: 315 detaches resource_, so 316 must find it before that. Afterwards the
  // handle belongs to the test, which disposes of it. No open file has number 99, hence -4.
  const Case cases[] = {
      {316, a_, resource_, 0}, {316, a_, stranger, -3},  // not a resource
      {315, a_, stranger, -3}, {315, a_, resource_, 0},  // detached: the caller's now
      {348, a_, nullptr, 0},   {348, 99, nullptr, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selector << " " << c.file);
    EXPECT_EQ(Call(c.selector, c.file, c.handle).error, c.error);
    EXPECT_EQ(CurPseudoResFile(), b_);
  }
  DisposeHandle(stranger);
  DisposeHandle(resource_);
}

TEST_F(ResourceFileSelectorTest, UseGivesBackThePreviousFile) {
  HostParamBlock block = Call(384, a_);
  EXPECT_EQ(block.error, 0);
  EXPECT_EQ(block.tableNumber, b_);
  EXPECT_EQ(CurPseudoResFile(), a_);
  // The framework names its file in resFile.
  HostParamBlock internal;
  // a_ is current after the first call, so the internal call must answer a_ as the previous file.
  internal.resFile = b_;
  HostEntryPoint(-384, &internal);
  EXPECT_EQ(CurPseudoResFile(), b_);
  EXPECT_EQ(internal.tableNumber, a_);
}

TEST_F(ResourceFileSelectorTest, CloseAndTheStructuresFiles) {
  EXPECT_EQ(Call(347, 0).error, -1) << "no structure";
  SetBaseFile(FindPseudoResFile(a_));
  HostParamBlock block = Call(347, 0);
  EXPECT_EQ(block.error, 0);
  EXPECT_EQ(block.tableNumber, a_);
  HostParamBlock internal;
  HostEntryPoint(-347, &internal);
  EXPECT_EQ(internal.resFile, a_);
  EXPECT_EQ(internal.resFork, -1) << "no fork comes with a structure here";
  // The structure lets go of a_ before 343 closes it, so no base file points to a closed one.
  SetBaseFile(nullptr);

  EXPECT_EQ(Call(343, a_).error, 0);
  EXPECT_EQ(FindPseudoResFile(a_), nullptr);
  EXPECT_EQ(CurPseudoResFile(), b_);
}

}  // namespace
}  // namespace plugins
