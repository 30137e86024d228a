// A picture recorded while a test draws, as its bytes: the drawing goes into
// a 32-bit world of its own (the port before is current again afterwards)
// and the picture is disposed of once copied. Header only: it is linked
// into the test programs alone.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/Memory.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace platform::test {

// The bytes of a picture of `frame` recorded while `draw()` draws into a
// world of `worldBounds` (the frame's own by default; a smaller world clips
// what is drawn, not the frame).
template <typename Draw>
std::vector<UInt8> RecordPictureBytes(const Rect& frame, Draw&& draw, const Rect* worldBounds) {
  GWorldPtr world = nullptr;
  EXPECT_EQ(
      NewGWorld(&world, 32, worldBounds != nullptr ? worldBounds : &frame, nullptr, nullptr, 0),
      noErr);
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  PicHandle picture = OpenPicture(&frame);
  draw();
  ClosePicture();
  SetGWorld(savedPort, savedDevice);
  DisposeGWorld(world);
  if (picture == nullptr) return {};
  Handle h = reinterpret_cast<Handle>(picture);
  std::vector<UInt8> bytes(reinterpret_cast<UInt8*>(*h),
                           reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
  KillPicture(picture);
  return bytes;
}
template <typename Draw>
std::vector<UInt8> RecordPictureBytes(const Rect& frame, Draw&& draw) {
  return RecordPictureBytes(frame, draw, nullptr);
}

}  // namespace platform::test
