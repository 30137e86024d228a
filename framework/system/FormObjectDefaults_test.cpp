/*
 * Checks the fixed form defaults, and that a platform service reports itself started only when it
 * is requested after the layer's start.
 */
#include "framework/system/FormObjectDefaults.h"

#include <gtest/gtest.h>

#include "framework/system/PlatformLayerHooks.h"

namespace {

TEST(FormObjectDefaultsTest, FixedValues) {
  // Filled with 1 so that the expected 0 in the second element proves a write.
  SInt32 colors[2] = {1, 1};
  SetDefaultObjectColors(colors, nullptr, true);
  EXPECT_EQ(colors[0], 9961968);
  EXPECT_EQ(colors[1], 0);
  SetDefaultObjectColors(colors, nullptr, false);
  EXPECT_EQ(colors[0], 9961978);
  SInt32 frame[2] = {0, 0};
  SetDefaultFrameValues(frame);
  EXPECT_EQ(frame[0], 0x1ebd27ff);
  EXPECT_EQ(frame[1], -1600);
  EXPECT_EQ(AddPictureToLibraryStub(nullptr, 1, nullptr), -1);
}

TEST(PlatformLayerHooksTest, ServicesStartOnlyAfterTheLayer) {
  // The layer's state outlives a test, so it is reset before and after.
  ResetPlatformLayerHooks();
  // An early request still yields a slot, and the later request must return the same one.
  void** a = StartPlatformServiceA();
  EXPECT_NE(a, nullptr);
  EXPECT_FALSE(PlatformServiceAStarted()) << "the layer is not started yet";
  InitPlatformLayer();
  EXPECT_TRUE(PlatformLayerStarted());
  EXPECT_EQ(StartPlatformServiceA(), a) << "the same slot";
  EXPECT_TRUE(PlatformServiceAStarted());
  EXPECT_FALSE(PlatformServiceBStarted());
  EXPECT_NE(StartPlatformServiceB(), a);
  EXPECT_TRUE(PlatformServiceBStarted());
  EXPECT_TRUE(PlatformFeatureAvailable());
  ResetPlatformLayerHooks();
}

}  // namespace
