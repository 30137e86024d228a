// The port record as the drawing layer's own files see it (not for use
// outside platform/draw): ports, worlds, shapes, fills and copies all read
// and change the same record.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/draw/QuickDraw.h"

namespace platform::draw {
struct PictureRecord;
}

struct OpaqueGrafPtr {
  Rect portRect{0, 0, 0, 0};
  // SetOrigin: the local coordinates of the top-left of an owned port's
  // rectangle (an owner answers its rectangle at 0,0).
  Point origin{0, 0};
  RgnHandle clip = nullptr;
  PenState pen{};
  CQDProcs* procs = nullptr;
  void* owner = nullptr;
  const platform::PortOwnerHooks* ownerHooks = nullptr;
  bool picture = false;
  // The picture being recorded (OpenPicture to ClosePicture) and the pen's
  // visibility level (drawing shows while it is 0 or more).
  platform::draw::PictureRecord* picSave = nullptr;
  SInt16 pnVis = 0;
  // What GetPortBitMapForCopyBits answers for a port without pixels: a map
  // of no pixels, so copies into the port still reach its bits bottleneck
  // (and a picture being recorded) while drawing nothing.
  BitMap noPixels{nullptr, 0, {0, 0, 0, 0}};
  std::deque<platform::sim::DrawOperation> log;
  // Text state: 0 is the system font at the default size, plain.
  SInt16 txFont = 0;
  SInt16 txSize = 0;
  Style txFace = 0;
  SInt16 txMode = srcCopy + 1;  // srcOr
  // Extra width of each space, kept for the port's callers (the bundled
  // faces draw blanks at their own advance).
  Fixed spExtra = 0;
  // Colours.
  RGBColor rgbFgColor{0, 0, 0};
  RGBColor rgbBkColor{0xFFFF, 0xFFFF, 0xFFFF};
  RGBColor rgbOpColor{0, 0, 0};
  RGBColor rgbHiliteColor{0, 0, 0};
  bool ownHilite = false;  // HiliteColor was set; else the system's
  // Patterns. A pixel pattern set with PenPixPat or BackPixPat is the
  // caller's; it wins over the plain pattern until PenPat or BackPat.
  Pattern bkPat{};
  PixPatHandle pnPixPat = nullptr;
  PixPatHandle bkPixPat = nullptr;
  // What the fill verbs paint with, set by FillRect and the like before
  // they call the bottleneck with the fill verb.
  Pattern fillPat{};
  PixPatHandle fillPixPat = nullptr;
  // Pixels: null for a port drawing nowhere (a made port). Owned by the
  // port when ownPixels (worlds, windows' buffers).
  PixMapHandle pixMap = nullptr;
  bool ownPixels = false;
  bool isWorld = false;
  GDHandle device = nullptr;  // a world's device
  // Set between BeginUpdate and EndUpdate (or by the owner): drawing is
  // limited to it as well. Local coordinates; null means the port rectangle.
  RgnHandle visRgn = nullptr;
  int flushes = 0;
  // OpenRgn and OpenPoly recording (shapes).
  RgnHandle rgnSave = nullptr;
  PolyHandle polySave = nullptr;
};

namespace platform::draw {

// The current port (null when none).
GrafPtr CurrentPort();
// The port's rectangle, asking its owner when it has one.
Rect PortRect(GrafPtr port);
// The port's pixel map, a window's buffer brought to its window's size
// first; null for a port without pixels.
PixMapHandle PortPixels(GrafPtr port);
// Appends an operation to the current port's draw log (bounded); null
// without a current port.
platform::sim::DrawOperation* RecordDraw(platform::sim::DrawKind kind, GrafVerb verb,
                                         const Rect* r);
// The bottlenecks of the current port (the standard ones where it has none).
const CQDProcs& CurrentProcs();
// Frees the pixels a port owns (a world's, a window's buffer).
void ReleasePortPixels(GrafPtr port);
// The hilite mode and system colours back to their starting values.
void ResetColorState();

}  // namespace platform::draw
