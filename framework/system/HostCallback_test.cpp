// The name a host call carries: the program's own callers use the 256-byte
// name area, outside callers the 82-byte variable name, and a name without
// its terminator is cut at the area's limit rather than read past it. The
// framework's two ways of calling the host say which kind of call it is.
#include "framework/system/HostCallback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/system/FrameworkGlobals.h"

namespace {

TEST(HostBlockNameTest, EachKindOfCallerHasItsAreaAndItsLimit) {
  struct Case {
    const char* what;
    bool internal;
    size_t filled;  // bytes of 'n' written, without a terminator when it fills the area
    size_t expected;
  };
  const Case cases[] = {
      {"internal, terminated", true, 12, 12},
      {"internal, 255 and the terminator", true, 255, 255},
      {"internal, no terminator in 256 bytes", true, 256, 255},
      {"external, terminated", false, 12, 12},
      {"external, no terminator in 82 bytes", false, 82, 80},
  };
  for (const Case& c : cases) {
    HostParamBlock b;
    b.internalCall = c.internal ? 1 : 0;
    unsigned char* area = c.internal ? b.name : b.text2;
    std::memset(area, 'n', c.filled);
    // The other area holds a different name, which must not be read.
    std::strcpy(reinterpret_cast<char*>(c.internal ? b.text2 : b.name), "other");
    EXPECT_EQ(HostBlockName(&b), std::string(c.expected, 'n')) << c.what;
  }
}

TEST(HostBlockNameTest, TheFrameworkMarksItsOwnCallsAndOutsideOnes) {
  static UInt8 seen = 9;
  HostHooks().hostCallback = [](SInt32, HostParamBlock* b) { seen = b->internalCall; };
  HostParamBlock b;
  CallHost(207, &b);
  EXPECT_EQ(seen, 1);
  CallHostExternal(553, &b);
  EXPECT_EQ(seen, 0);
  HostHooks().hostCallback = nullptr;
}

}  // namespace
