/*
 * Finds look handlers in the table held by Framework(), tears that table down together with the
 * painter's shared drawing state, and does the colour and row size arithmetic for painters. The
 * base handler's methods answer "nothing", so a subclass overrides just what its look supplies.
 */
#include "framework/core/VLookHandler.h"

#include "framework/system/FrameworkGlobals.h"
#include "platform/draw/PixelTypes.h"

VLookHandler::~VLookHandler() = default;

bool VLookHandler::DrawBox(VPainter*, SInt32, SInt32, SInt32, SInt32, SInt32, SInt32,
                           const VString*, const SInt32*) {
  return false;
}

PackedRGB VLookHandler::GetColor(SInt32) { return kNoPackedRGB; }

bool VLookHandler::GetSystemFont(CGrafPtr, SInt32, VString&, SInt16&, bool&, bool&) {
  return false;
}

SInt32 VLookHandler::GetMetric(SInt32) { return 0; }

VLookHandler* GetLookHandler(SInt32 look) {
  if (look < kFirstLook || look > kLastLook) look = kFallbackLook;
  return Framework().lookHandlers[look];
}

void TermLookHandlerTable() {
  for (VLookHandler*& handler : Framework().lookHandlers) {
    delete handler;
    // Cleared entries make a second call harmless, and GetLookHandler then returns null.
    handler = nullptr;
  }
  GWorldPtr& world = FrameworkOffscreenWorld();
  if (world) {
    DisposeGWorld(world);
    world = nullptr;
  }
  FrameworkQDProcs() = CQDProcs{};
}

CQDProcs& FrameworkQDProcs() { return Framework().qdProcs; }

GWorldPtr& FrameworkOffscreenWorld() { return Framework().offscreenWorld; }

void NoDrawRectProc(GrafVerb, const Rect*) {}

RGBColor& DarkenColor(RGBColor& color) {
  color.red >>= 1;
  color.green >>= 1;
  color.blue >>= 1;
  // A difference inside the dead band counts as none.
  auto sign = [](SInt32 d) { return d <= -512 ? -1 : (d >= 512 ? 1 : 0); };
  const SInt32 r = color.red, g = color.green, b = color.blue;
  if (sign(r - g) == 0 && sign(r - b) == 0) return color;  // a grey
  // A red and green tie goes to green. For 0x1000, 0x2000, 0x9000 the halves are 0x0800, 0x1000,
  // 0x4800; blue wins, and the others drop to 0x0400 and 0x0800.
  enum { kRed, kGreen, kBlue } dominant = sign(r - g) > 0 ? kRed : kGreen;
  const SInt32 pick = dominant == kRed ? r : g;
  if (sign(b - pick) > 0) dominant = kBlue;
  if (dominant != kRed) color.red >>= 1;
  if (dominant != kGreen) color.green >>= 1;
  if (dominant != kBlue) color.blue >>= 1;
  return color;
}

SInt32 GetRowBytes(SInt32 width, SInt32 depth, SInt32 alignment, SInt32 fallback) {
  const bool known = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 ||
                     depth == 24 || depth == 32;
  if (!known) return fallback;
  const bool aligns = alignment == 2 || alignment == 4 || alignment == 8 || alignment == 16;
  return SInt32(platform::draw::AlignedRowBytes(width, depth, aligns ? alignment : 1));
}
