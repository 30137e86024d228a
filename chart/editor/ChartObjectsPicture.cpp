// Recording a list of objects into a picture.
//
// The objects are drawn at 100 % with the pixel origin moved so that the
// list's top-left document corner falls on pixel (0, 0); the frame is
// either the box of the pixels they paint (found in a 1-bit world drawn
// first) or their bounds grown by 5 pixels. A frame inside the bounds
// would clip the objects' own edges off the picture, so the margin grows
// the frame.
#include "chart/editor/ChartObjectsPicture.h"

#include <algorithm>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartModifierKeys.h"
#include "chart/editor/ChartObject.h"
#include "chart/editor/ChartObjectDrawing.h"
#include "chart/editor/ChartObjectGeometry.h"
#include "platform/Memory.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/Regions.h"

namespace {

constexpr Size kObjectsPictureSmallest = 10;
constexpr SInt16 kObjectsPictureMargin = 5;

void DrawObjectsPictureList(ChartArea* area, Handle list) {
  const SInt16 count = ObjectArrayCount(list);
  for (SInt16 i = 0; i < count; ++i)
    if (Handle entry = ObjectArrayAt(list, i)) DrawObject(area, entry);
}

// The box of the black pixels when the list is drawn into a white 1-bit
// world of `bounds`; false when nothing is painted or no world could be
// made.
bool ObjectsPictureInk(ChartArea* area, Handle list, const Rect& bounds, Rect* ink) {
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, 1, &bounds, nullptr, nullptr, 0) != noErr || world == nullptr) return false;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  EraseRect(&bounds);
  DrawObjectsPictureList(area, list);
  SetGWorld(savedPort, savedDevice);
  PixMapHandle pm = GetGWorldPixMap(world);
  LockPixels(pm);
  const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
  const SInt32 rowBytes = GetPixRowBytes(pm);
  const SInt16 width = static_cast<SInt16>(bounds.right - bounds.left);
  const SInt16 height = static_cast<SInt16>(bounds.bottom - bounds.top);
  SInt16 top = height, left = width, bottom = -1, right = -1;
  for (SInt16 y = 0; y < height; ++y) {
    const UInt8* row = base + SInt64(y) * rowBytes;
    for (SInt16 x = 0; x < width; ++x) {
      if ((row[x >> 3] & (0x80 >> (x & 7))) == 0) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  UnlockPixels(pm);
  DisposeGWorld(world);
  if (bottom < 0) return false;
  *ink = Rect{static_cast<SInt16>(bounds.top + top), static_cast<SInt16>(bounds.left + left),
              static_cast<SInt16>(bounds.top + bottom + 1),
              static_cast<SInt16>(bounds.left + right + 1)};
  return true;
}

PicHandle ObjectsPictureEmpty() {
  const Rect frame{0, 0, 1, 1};
  PicHandle picture = OpenPicture(&frame);
  if (picture == nullptr) return nullptr;
  PenSize(0, 0);
  MoveTo(0, 0);
  LineTo(0, 0);
  ClosePicture();
  PenNormal();
  return picture;
}

}  // namespace

OSErr RecordObjectsPicture(ChartArea* area, Handle list, PicHandle* picture, bool trimToInk) {
  *picture = nullptr;
  PicHandle result = nullptr;
  if (ObjectArrayCount(list) == 0) {
    result = ObjectsPictureEmpty();
  } else {
    const ChartAreaCoordinates savedCoords = area->coords;
    ChartSetZoom(area, 0x10000);
    ChartDocRect box;
    ObjectsDocBox(area, &box, list);
    // The list's top-left document corner on pixel (0, 0).
    ChartSetOrigin(area, 0, 0);
    ChartSetDocOrigin(area, box.left, box.top);
    Rect bounds;
    ChartDocRectToPixel(area, box, &bounds);
    bounds.bottom = static_cast<SInt16>(bounds.bottom + 1);
    bounds.right = static_cast<SInt16>(bounds.right + 1);
    Rect frame = bounds;
    const UInt8 savedRecording = area->recordingPicture;
    if (trimToInk) {
      if (!ObjectsPictureInk(area, list, bounds, &frame)) frame = bounds;
    } else {
      InsetRect(&frame, -kObjectsPictureMargin, -kObjectsPictureMargin);
    }
    area->recordingPicture = ChartControlKeyDown() ? 0 : 1;
    RgnHandle savedClip = NewRgn();
    GetClip(savedClip);
    ClipRect(&frame);
    result = OpenPicture(&frame);
    if (result != nullptr) {
      DrawObjectsPictureList(area, list);
      ClosePicture();
    }
    SetClip(savedClip);
    DisposeRgn(savedClip);
    area->recordingPicture = savedRecording;
    area->coords = savedCoords;
  }
  if (result != nullptr &&
      GetHandleSize(reinterpret_cast<Handle>(result)) <= kObjectsPictureSmallest) {
    KillPicture(result);
    result = nullptr;
  }
  if (result == nullptr) return 8;
  *picture = result;
  return noErr;
}
