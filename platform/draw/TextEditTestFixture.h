// The world the TextEdit tests draw into: a 300 x 400 offscreen port of the
// system font at 12 current, the manual clock (carets and double clicks),
// and the records a test made disposed after it, with the scraps, the input
// state, the ports and the devices reset.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Scrap.h"
#include "platform/Script.h"
#include "platform/draw/Devices.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"

namespace platform::test {

class TextEditWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    const Rect bounds{0, 0, 300, 400};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
    TextFont(0);
    TextSize(12);
  }
  void TearDown() override {
    for (TEHandle h : records_) TEDispose(h);
    records_.clear();
    DisposeGWorld(world_);
    platform::SetClock(nullptr);
    platform::sim::SetDoubleByteScript(false);
    platform::sim::ResetTEScrap();
    platform::sim::ResetScrap();
    platform::sim::ResetInputState();
    platform::sim::ResetPorts();
    platform::sim::ResetDevices();
  }

  platform::ManualClock clock_;
  GWorldPtr world_ = nullptr;
  std::vector<TEHandle> records_;  // disposed after the test
};

}  // namespace platform::test
