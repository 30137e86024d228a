// PICT data played, as tests check what a picture draws.
#pragma once

#include "platform/Memory.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"

namespace platform::test {

// The pixels of PICT data played through the player into a new white 32-bit
// world of its frame; `frame`, when given, receives that frame. The current
// port is left as it was. paramErr for data without a frame, else the error
// of making the world or reading its pixels.
[[nodiscard]] inline OSErr PlayPicture(Handle picture, RGBImage* image, Rect* frame = nullptr) {
  Rect bounds{};
  if (picture == nullptr || *picture == nullptr) return paramErr;
  if (const OSErr err =
          ReadPictFrame(reinterpret_cast<const UInt8*>(*picture), GetHandleSize(picture), &bounds))
    return err;
  if (frame) *frame = bounds;
  GWorldPtr world = nullptr;
  if (const OSErr err = NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0)) return err;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  DrawPicture(reinterpret_cast<PicHandle>(picture), &bounds);
  SetGWorld(port, device);
  const OSErr err = draw::ReadPortImage(world, image);
  DisposeGWorld(world);
  return err;
}

}  // namespace platform::test
