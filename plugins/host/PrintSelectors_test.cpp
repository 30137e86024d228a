#include "plugins/host/PrintSelectors.h"

#include <gtest/gtest.h>

#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "plugins/host/HostEntryPoint.h"

namespace plugins {
namespace {

// Without printing every print selector says so, and none leaves a value
// the caller could take for a print record, a session or a file.
TEST(PrintSelectorsTest, WithoutPrintingEachSelectorSaysPrintingIsNotSetUp) {
  Handle given = NewHandle(80);
  struct Case {
    SInt32 selector;
    bool handleGiven;
    SInt16 error;
    int firstCleared;  // value1..value4 from this one (0-based) cleared; 4 none
    bool handleCleared;
    SInt32 ok;  // the OK value afterwards (-7 untouched)
  };
  const Case cases[] = {
      {130, true, 0, 0, true, -7},  {581, true, 0, 0, true, -7},  {582, true, 0, 1, false, -7},
      {583, true, 0, 4, false, -7}, {584, true, 0, 1, false, -7}, {584, false, -1, 1, false, -7},
      {563, true, 0, 4, false, 0},  {564, true, 1, 4, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    HostParamBlock block;
    block.handleOrPtr = c.handleGiven ? given : nullptr;
    for (int i = 0; i < 4; ++i) block.longs[i] = 100 + i;
    block.text[0] = 3;
    block.error = 55;
    ProcessOKValue() = -7;
    HostEntryPoint(-c.selector, &block);
    EXPECT_EQ(block.error, c.error);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(block.longs[i], i >= c.firstCleared ? 0 : 100 + i) << i;
    EXPECT_EQ(block.handleOrPtr, c.handleCleared || !c.handleGiven ? nullptr : given);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    if (c.selector == 563) {
      EXPECT_EQ(block.text[0], 0) << "no printer: an empty identifier";
    }
  }
  DisposeHandle(given);
  ResetHostSelectorsForTests();
}

}  // namespace
}  // namespace plugins
