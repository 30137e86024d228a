#include "app/HostEntryPoint.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(HostEntryPoint, ServesWhatIsRegisteredAndRefusesTheRest) {
  SetHostSelector(700, [](HostParamBlock* block) { block->longs[0] = 7; });
  struct Case {
    SInt32 selector;
    SInt16 error;
    SInt32 answer;
    bool internal;
  };
  const Case cases[] = {
      {-700, 0, 7, true},                     // the framework's own call
      {700, 0, 7, false},                     // an outside caller's
      {-kHostSelCurrentProcess, 0, 0, true},  // the main fiber is process 0
      {-701, -1, -5, true},                   // nobody serves it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    HostParamBlock block;
    block.longs[0] = -5;
    HostEntryPoint(c.selector, &block);
    EXPECT_EQ(block.error, c.error);
    EXPECT_EQ(block.longs[0], c.answer);
    EXPECT_EQ(block.internalCall, c.internal);
  }
  SetHostSelector(700, nullptr);
  HostParamBlock block;
  HostEntryPoint(700, &block);
  EXPECT_EQ(block.error, -1) << "a removed selector is refused again";
  HostEntryPoint(700, nullptr);  // no block: nothing happens
}

}  // namespace
}  // namespace app
