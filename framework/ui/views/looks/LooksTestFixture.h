// Test support for the looks: the framework started with its compiled
// resources (where the looks' pictures are) and its look table filled as
// the program fills it, the theme and Gestalt put back after each case, and
// helpers that draw one box into a fresh world and read its pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "framework/ui/views/looks/FrameworkLooks.h"
#include "framework/ui/views/looks/VCopLookHandler.h"
#include "platform/Gestalt.h"
#include "platform/Resources.h"
#include "platform/draw/PortImages.h"
#include "platform/ui/Appearance.h"

namespace looks::test {

// Stops the framework and opens the compiled application resources (the
// looks' pictures and the framework's texts are there), which the test host
// then names as the application's file. The caller installs its hooks and
// starts the framework. Answers the file's reference, or -1 with a test
// failure when CTest named none or it did not open.
inline SInt16 OpenApplicationResourcesForHost() {
  looks::ResetForTests();
  platform::sim::ResetTheme();
  const char* resources = std::getenv("Q7_RESOURCE_FILE");
  EXPECT_NE(resources, nullptr) << "CTest names the compiled application resources";
  if (resources == nullptr) return -1;
  TermFramework();
  const SInt16 ref = platform::OpenResFileAtPath(resources, fsRdPerm);
  EXPECT_GT(ref, 0) << resources;
  if (ref <= 0) return -1;
  FakeHost::Instance().handlers[kHostSelEnvironment] = [ref](HostParamBlock* block) {
    block->answer = ref;
  };
  return ref;
}

class LooksTest : public views::test::ViewsTest {
 protected:
  void SetUp() override {
    views::test::ViewsTest::SetUp();
    appResFile_ = OpenApplicationResourcesForHost();
    ASSERT_GT(appResFile_, 0);
    InstallFrameworkLookHooks();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
  void TearDown() override {
    platform::sim::ResetGestalt();
    platform::sim::ResetTheme();
    looks::ResetForTests();
    views::test::ViewsTest::TearDown();
    if (appResFile_ > 0) CloseResFile(appResFile_);
  }

  // The pixels after `draw` ran on a painter over a new white world.
  platform::RGBImage DrawInWorld(SInt16 width, SInt16 height,
                                 const std::function<void(VPainter&)>& draw) {
    GWorldPtr world = MakeWorld(width, height);
    VPainter painter(world, true);
    draw(painter);
    platform::RGBImage image;
    EXPECT_EQ(platform::draw::ReadPortImage(world, &image), noErr);
    return image;
  }
  // One box of a look over the whole of a new world.
  platform::RGBImage DrawBoxImage(VLookHandler* look, SInt32 type, SInt32 state, SInt16 width,
                                  SInt16 height, const char* title = nullptr,
                                  const SInt32* extra = nullptr) {
    VStr<80> text;
    if (title) text.FromCString(title, kCharSetMacRoman);
    return DrawInWorld(width, height, [&](VPainter& p) {
      look->DrawBox(&p, type, state, 0, 0, width, height, title ? &text : nullptr, extra);
    });
  }
  // The pixels of theme calls made into a new world with it current.
  platform::RGBImage ThemeImage(SInt16 width, SInt16 height, const std::function<void()>& draw) {
    return DrawInWorld(width, height, [&](VPainter& p) {
      p.SetCurrentPort();
      draw();
    });
  }

  // 0xRRGGBB of a pixel of an image.
  static UInt32 At(const platform::RGBImage& image, SInt32 x, SInt32 y) {
    const UInt8* p = &image.rgb[(size_t(y) * size_t(image.width) + size_t(x)) * 3];
    return (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | p[2];
  }
  // How many pixels of the rectangle have the colour.
  static int Count(const platform::RGBImage& image, UInt32 rgb, SInt32 left, SInt32 top,
                   SInt32 right, SInt32 bottom) {
    int n = 0;
    for (SInt32 y = top; y < bottom; ++y)
      for (SInt32 x = left; x < right; ++x) n += At(image, x, y) == rgb;
    return n;
  }
  SInt16 appResFile_ = -1;

  // 0xRRGGBB of a look's packed colour.
  static UInt32 RGBOf(PackedRGB color) {
    const UInt32 v = UInt32(color);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  }
};

}  // namespace looks::test
