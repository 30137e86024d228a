/*
 * Composes the main screen into an offscreen world and hands it back as an RGB image or saves it
 * as a PNG. ScreenImage paints the desktop, draws the visible windows from back to front, then
 * lays any popped-up custom menu on top. The world has the screen's own bounds, so global
 * coordinates serve directly as drawing coordinates. DrawWindowOnScreen relies on that and on the
 * world being the current port.
 */
#include "platform/ui/ScreenSnapshots.h"

#include <algorithm>
#include <vector>

#include "platform/draw/PortImages.h"
#include "platform/draw/Snapshots.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Menus.h"
#include "platform/ui/WindowDefinitions.h"
#include "platform/ui/Windows.h"

namespace platform::sim {

namespace {

// The theme's frame of a window by its class: titled kinds get a title bar.
ThemeWindowType FrameTypeOf(WindowRef w) {
  WindowClass windowClass = kDocumentWindowClass;
  if (GetWindowClass(w, &windowClass) != noErr) return kThemePlainDialogWindow;
  switch (windowClass) {
    case kDocumentWindowClass:
    case kHelpWindowClass: return kThemeDocumentWindow;
    case kMovableModalWindowClass: return kThemeMovableDialogWindow;
    case kMovableAlertWindowClass: return kThemeMovableAlertWindow;
    case kFloatingWindowClass:
    case kUtilityWindowClass: return kThemeUtilityWindow;
    case kAlertWindowClass: return kThemeAlertWindow;
    case kModalWindowClass: return kThemeDialogWindow;
    // Classes not listed get the same plain frame as a window whose class cannot be read.
    default: return kThemePlainDialogWindow;
  }
}

// Draws the window's frame and title bar into the current port (global
// coordinates) and copies its content's pixels inside them.
void DrawWindowOnScreen(WindowRef w, CGrafPtr screen) {
  Rect content;
  if (GetWindowBounds(w, kWindowContentRgn, &content) != noErr) return;
  WindowAttributes attributes = 0;
  if (GetWindowAttributes(w, &attributes) != noErr) attributes = 0;
  Str255 title;
  GetWTitle(w, title);
  const ThemeDrawState state = IsWindowHilited(w) ? kThemeStateActive : kThemeStateInactive;
  // A custom window has no theme frame: its content shows through its
  // structure region alone.
  RgnHandle shape = nullptr;
  if (GetWindowDefProc(w)) {
    shape = NewRgn();
    // From here on the region is owned by this function, and each way out has to dispose of it.
    if (!shape || GetWindowRegion(w, kWindowStructureRgn, shape) != noErr) {
      if (shape) DisposeRgn(shape);
      return;
    }
  } else {
    DrawThemeWindowFrameWithTitle(FrameTypeOf(w), &content, state,
                                  (attributes & kWindowCloseBoxAttribute)
                                      ? ThemeWindowAttributes(kThemeWindowHasCloseBox)
                                      : 0,
                                  title);
  }
  CGrafPtr port = GetWindowPort(w);
  const BitMap* from = port ? GetPortBitMapForCopyBits(port) : nullptr;
  if (!from) {
    if (shape) DisposeRgn(shape);
    return;
  }
  // The buffer keeps the content's size; a part outside it is not drawn.
  Rect source;
  GetPortBounds(port, &source);
  // Takes the smaller of buffer and content, so source and destination have equal sizes and
  // CopyBits does not scale. A 20-wide buffer under a 30-wide content is copied 20 wide, at the
  // content's left edge.
  source.right =
      SInt16(std::min<SInt32>(source.right, source.left + (content.right - content.left)));
  source.bottom =
      SInt16(std::min<SInt32>(source.bottom, source.top + (content.bottom - content.top)));
  const Rect dest{content.top, content.left, SInt16(content.top + (source.bottom - source.top)),
                  SInt16(content.left + (source.right - source.left))};
  // CopyBits tints what it copies with the port's colours. Only black on white leaves the pixels
  // unchanged.
  ForeColor(blackColor);
  BackColor(whiteColor);
  // The shape is in global coordinates, like the destination, and clips the copy. For a framed
  // window it is null and the whole rectangle is copied.
  CopyBits(from, GetPortBitMapForCopyBits(screen), &source, &dest, srcCopy, shape);
  if (shape) DisposeRgn(shape);
}

}  // namespace

OSErr ScreenImage(RGBImage* image) {
  const Rect screen = GetMainScreenBounds();
  if (screen.right - screen.left <= 0 || screen.bottom - screen.top <= 0) return paramErr;
  GWorldPtr world = nullptr;
  if (const OSErr err = NewGWorld(&world, 32, &screen, nullptr, nullptr, 0); err != noErr)
    return err;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  // Multiplying by 0x101 repeats the byte, so 0x80 becomes 0x8080, the same grey in 16 bits.
  const RGBColor desktop{kDesktopGrey * 0x101, kDesktopGrey * 0x101, kDesktopGrey * 0x101};
  RGBForeColor(&desktop);
  PaintRect(&screen);
  std::vector<WindowRef> backToFront;
  // The window list runs front to back, so it is reversed to let nearer windows cover those
  // behind.
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w))
    if (IsWindowVisible(w)) backToFront.push_back(w);
  std::reverse(backToFront.begin(), backToFront.end());
  for (WindowRef w : backToFront) DrawWindowOnScreen(w, world);
  // A custom menu that is up lies over every window.
  Rect menuBounds;
  if (GWorldPtr menu = PoppedUpMenuWorld(&menuBounds)) {
    ForeColor(blackColor);
    BackColor(whiteColor);
    CopyBits(GetPortBitMapForCopyBits(menu), GetPortBitMapForCopyBits(world), &menuBounds,
             &menuBounds, srcCopy, nullptr);
  }
  // The caller's port returns before the world is disposed of, or the current port would be left
  // dangling.
  SetGWorld(savedPort, savedDevice);
  // Read into a local first, so that a failed read leaves the caller's image untouched.
  RGBImage out;
  const OSErr err = draw::ReadPortImage(world, &out);
  DisposeGWorld(world);
  if (err != noErr) return err;
  *image = std::move(out);
  return noErr;
}

OSErr SnapshotScreen(const std::string& posixPath) {
  RGBImage image;
  if (const OSErr err = ScreenImage(&image); err != noErr) return err;
  return SaveImagePNG(image, posixPath);
}

}  // namespace platform::sim
