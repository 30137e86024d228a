/*
 * Checks a recorder's picture by its stored frame and by playing it back into an offscreen world.
 * The tests also cover who owns what: a closed picture belongs to the caller and must be killed or
 * deleted here, while one still open goes with its recorder. The last test records on a port of
 * its own to show that a recorder laid over it does not end that recording.
 */
#include "framework/ui/views/VPictureRecorder.h"

#include <gtest/gtest.h>

#include "framework/system/VImageData.h"
#include "framework/system/VPicture.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Endian.h"

namespace {

using views::test::ViewsTest;

// The frame a picture was recorded in (stored big-endian).
Rect FrameOf(PicHandle picture) {
  // A picture starts with a 2-byte size, so the frame's top, left, bottom and right follow at
  // offsets 2, 4, 6 and 8.
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*picture);
  return Rect{SInt16(platform::ReadBE16(bytes + 2)), SInt16(platform::ReadBE16(bytes + 4)),
              SInt16(platform::ReadBE16(bytes + 6)), SInt16(platform::ReadBE16(bytes + 8))};
}

class PictureRecorderTest : public ViewsTest {};

TEST_F(PictureRecorderTest, TheFrameIsAtLeastOnePixelEachWay) {
  // In the first case width 0 and height -5 both become 1, so left 10 and top 20 give right 11 and
  // bottom 21. Rect lists top and left before bottom and right.
  struct Case {
    SInt32 left, top, width, height;
    Rect frame;
  } cases[] = {{10, 20, 0, -5, {20, 10, 21, 11}},
               {0, 0, 30, 20, {0, 0, 20, 30}},
               {-4, 5, 1, 1, {5, -4, 6, -3}}};
  for (const Case& c : cases) {
    VPictureRecorder recorder(c.left, c.top, c.width, c.height);
    EXPECT_TRUE(recorder.IsRecorder());
    ASSERT_TRUE(recorder.IsRecording());
    PicHandle picture = recorder.ClosePicture();
    ASSERT_NE(picture, nullptr);
    const Rect frame = FrameOf(picture);
    EXPECT_EQ(frame.top, c.frame.top) << c.left;
    EXPECT_EQ(frame.left, c.frame.left) << c.left;
    EXPECT_EQ(frame.bottom, c.frame.bottom) << c.left;
    EXPECT_EQ(frame.right, c.frame.right) << c.left;
    EXPECT_EQ(recorder.ClosePicture(), nullptr);  // closed once only
    KillPicture(picture);
  }
}

TEST_F(PictureRecorderTest, WhatThePainterDrawsPlaysBackFromThePicture) {
  VPicture* picture = nullptr;
  {
    VPictureRecorder recorder(0, 0, 20, 10);
    recorder.SetFillColorRGB(Packed(0xFF0000));
    recorder.SetLineColorValue(Packed(0x0000FF));
    recorder.DrawRectCoords(2, 2, 8, 6);
    picture = recorder.CloseToPicture();
    // The first call took the handle and ended the recording, so a second one has nothing to wrap.
    EXPECT_EQ(recorder.CloseToPicture(), nullptr);
  }  // the picture outlives its recorder
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->GetImageData(), nullptr);
  EXPECT_EQ(picture->GetImageData()->GetWidth(), 20);
  EXPECT_EQ(picture->GetImageData()->GetHeight(), 10);
  GWorldPtr world = MakeWorld(20, 10);
  SetGWorld(world, nullptr);
  const Rect all{0, 0, 10, 20};
  DrawPicture(reinterpret_cast<PicHandle>(picture->GetImageData()->GetHandle()), &all);
  // One pixel on the outline, one in the fill and one to the right of the shape, which keeps the
  // world's white.
  EXPECT_EQ(PixelRGB(world, 2, 2), 0x0000FFu);
  EXPECT_EQ(PixelRGB(world, 5, 5), 0xFF0000u);
  EXPECT_EQ(PixelRGB(world, 12, 5), 0xFFFFFFu);
  delete picture;
}

TEST_F(PictureRecorderTest, ARecorderGoingWhileItRecordsDiscardsThePicture) {
  // The sanitizer's leak check sees a picture or port kept.
  auto recorder = std::make_unique<VPictureRecorder>(0, 0, 10, 10);
  recorder->FillRectCoords(0, 0, 5, 5);
  recorder.reset();
  // With no window in front the destructor sets a null port, so the disposed port must not still
  // be current here.
  CGrafPtr now = nullptr;
  GetPort(&now);
  EXPECT_EQ(now, nullptr);
}

TEST_F(PictureRecorderTest, OverAnotherRecordingTheRecorderOnlyDraws) {
  CGrafPtr port = CreateNewPort();
  SetGWorld(port, nullptr);
  const Rect frame{0, 0, 10, 10};
  PicHandle picture = OpenPicture(&frame);
  ASSERT_NE(picture, nullptr);
  {
    VPictureRecorder recorder(port);
    EXPECT_TRUE(recorder.IsRecorder());
    EXPECT_FALSE(recorder.IsRecording());
    recorder.FillRectCoords(1, 1, 3, 3);
    EXPECT_EQ(recorder.ClosePicture(), nullptr);
  }
  EXPECT_TRUE(IsPortPictureBeingDefined(port));  // the owner's recording goes on
  // The toolbox call below closes the picture of the current port, so the port is set again in
  // case the recorder's painting changed it.
  SetGWorld(port, nullptr);
  ClosePicture();
  EXPECT_GT(GetHandleSize(reinterpret_cast<Handle>(picture)), 12);
  KillPicture(picture);
  DisposePort(port);
}

}  // namespace
