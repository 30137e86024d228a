// A test fixture that owns the offscreen worlds its tests make, so a failing
// test still gives them back and LeakSanitizer stays quiet.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/QuickDraw.h"

namespace platform::test {

class GWorldsTest : public ::testing::Test {
 protected:
  ~GWorldsTest() override { DisposeWorlds(); }
  // A world of `depth` bits over `bounds`, disposed with the fixture.
  GWorldPtr World(SInt16 depth, const Rect& bounds) {
    GWorldPtr world = nullptr;
    EXPECT_EQ(NewGWorld(&world, depth, &bounds, nullptr, nullptr, 0), noErr);
    worlds_.push_back(world);
    return world;
  }
  // Gives back every world made so far; for tests that loop over cases and for
  // fixtures that must drop their worlds before resetting ports.
  void DisposeWorlds() {
    for (GWorldPtr w : worlds_) DisposeGWorld(w);
    worlds_.clear();
  }

 private:
  std::vector<GWorldPtr> worlds_;
};

}  // namespace platform::test
