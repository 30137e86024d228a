#include "framework/ui/CurrentGWorld.h"

#include <gtest/gtest.h>

#include "platform/ui/Windows.h"

namespace {

class CurrentGWorldTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::sim::ResetPorts();
    platform::sim::ResetWindows();
  }
  static CGrafPtr Current() {
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    EXPECT_EQ(device, GetMainDevice());  // the device is never changed
    return port;
  }
};

TEST_F(CurrentGWorldTest, AnyPortThatExistsBecomesCurrent) {
  const Rect bounds{100, 100, 300, 400};
  WindowRef w = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &w), noErr);
  CGrafPtr windowPort = GetWindowPort(w);
  CGrafPtr made = CreateNewPort();
  ASSERT_NE(windowPort, nullptr);
  ASSERT_NE(made, nullptr);

  SetCurrentGWorld(windowPort);
  EXPECT_EQ(Current(), windowPort);
  SetCurrentGWorld(made);
  EXPECT_EQ(Current(), made);
  // Drawing goes to the port made current.
  const Rect r{1, 2, 3, 4};
  FrameRect(&r);
  EXPECT_EQ(platform::sim::PortDrawLog(made).size(), 1u);
  EXPECT_TRUE(platform::sim::PortDrawLog(windowPort).empty());

  // A port gone with its window is no port: nothing is current then.
  DisposeWindow(w);
  SetCurrentGWorld(windowPort);
  EXPECT_EQ(Current(), nullptr);
  SetCurrentGWorld(nullptr);
  EXPECT_EQ(Current(), nullptr);
}

}  // namespace
