/*
 * Begin saves the port, the theme state and the world in that order, and End puts them back.
 * Between the two, the current port is either the painter's own or an offscreen world, so theme
 * calls draw into whatever is current.
 */
#include "framework/ui/views/looks/VMacThemeDrawContext.h"

#include "framework/ui/views/VPainter.h"

VMacThemeDrawContext::~VMacThemeDrawContext() { End(); }

OSErr VMacThemeDrawContext::Begin(VPainter* painter, const Rect& rect) {
  End();
  GetPort(&fSavedPort);
  const CGrafPtr port = painter->GetCurrentPort();
  if (port) SetPort(port);
  fSavedState = nullptr;
  IgnoreError(GetThemeDrawingState(&fSavedState), "without a saved state nothing is put back");
  GetGWorld(&fSavedWorld, &fSavedDevice);
  PixMapHandle pixels = fSavedWorld ? GetPortPixMap(fSavedWorld) : nullptr;
  fDepth = pixels ? GetPixDepth(pixels) : 32;
  fRect = rect;
  // Set before the early returns, so that End still restores the port and the theme state when the
  // offscreen world could not be made.
  fActive = true;
  if (!port || (!IsPortPictureBeingDefined(port) && !painter->UsesLineWidthComments()))
    return noErr;
  GWorldPtr offscreen = nullptr;
  const OSErr err =
      NewGWorld(&offscreen, fDepth > 0 ? fDepth : 32, &rect, nullptr, nullptr, useTempMem);
  if (err != noErr || !offscreen) return err != noErr ? err : OSErr(memFullErr);
  CopyBits(GetPortBitMapForCopyBits(port), GetPortBitMapForCopyBits(offscreen), &rect, &rect,
           srcCopy, nullptr);
  fOffscreen = offscreen;
  SetGWorld(offscreen, nullptr);
  return noErr;
}

void VMacThemeDrawContext::End() {
  if (!fActive) return;
  if (fOffscreen) {
    SetGWorld(fSavedWorld, fSavedDevice);
    // CopyBits tints what it copies with the current fore and back colours, so black and white are
    // needed to keep the pixels as drawn.
    const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&black);
    RGBBackColor(&white);
    CopyBits(GetPortBitMapForCopyBits(fOffscreen), GetPortBitMapForCopyBits(fSavedWorld), &fRect,
             &fRect, srcCopy, nullptr);
    DisposeGWorld(fOffscreen);
    fOffscreen = nullptr;
  }
  if (fSavedState)
    IgnoreError(SetThemeDrawingState(fSavedState, true), "the state record is disposed either way");
  fSavedState = nullptr;
  if (fSavedPort) SetPort(fSavedPort);
  fActive = false;
}
