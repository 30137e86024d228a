#include "platform/ui/ScreenSnapshots.h"

#include <algorithm>
#include <vector>

#include "platform/draw/PortImages.h"
#include "platform/draw/Snapshots.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

namespace platform::sim {

namespace {

// Sets the pixel when it lies on the screen image.
void PutScreenPixel(RGBImage* screen, SInt32 x, SInt32 y, const UInt8* rgb) {
  if (x < 0 || y < 0 || x >= screen->width || y >= screen->height) return;
  std::copy(rgb, rgb + 3, &screen->rgb[(size_t(y) * size_t(screen->width) + size_t(x)) * 3]);
}

}  // namespace

OSErr ScreenImage(RGBImage* image) {
  const Rect screen = GetMainScreenBounds();
  const SInt32 width = screen.right - screen.left;
  const SInt32 height = screen.bottom - screen.top;
  if (width <= 0 || height <= 0) return paramErr;
  RGBImage out{width, height, std::vector<UInt8>(size_t(width) * size_t(height) * 3, kDesktopGrey)};
  std::vector<WindowRef> backToFront;
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w))
    if (IsWindowVisible(w)) backToFront.push_back(w);
  std::reverse(backToFront.begin(), backToFront.end());
  static constexpr UInt8 kFrame[3] = {0, 0, 0};
  for (WindowRef w : backToFront) {
    Rect content;
    if (GetWindowBounds(w, kWindowContentRgn, &content) != noErr) continue;
    // Screen coordinates of the content's top-left corner.
    const SInt32 left = content.left - screen.left;
    const SInt32 top = content.top - screen.top;
    const SInt32 right = content.right - screen.left;
    const SInt32 bottom = content.bottom - screen.top;
    for (SInt32 x = left - 1; x <= right; ++x) {
      PutScreenPixel(&out, x, top - 1, kFrame);
      PutScreenPixel(&out, x, bottom, kFrame);
    }
    for (SInt32 y = top; y < bottom; ++y) {
      PutScreenPixel(&out, left - 1, y, kFrame);
      PutScreenPixel(&out, right, y, kFrame);
    }
    RGBImage pixels;
    if (draw::ReadPortImage(GetWindowPort(w), &pixels) != noErr) continue;
    // The buffer keeps the content's size; a part outside it (or outside
    // the screen) is not drawn.
    const SInt32 w2 = std::min(pixels.width, right - left);
    const SInt32 h2 = std::min(pixels.height, bottom - top);
    for (SInt32 y = 0; y < h2; ++y)
      for (SInt32 x = 0; x < w2; ++x)
        PutScreenPixel(&out, left + x, top + y,
                       &pixels.rgb[(size_t(y) * size_t(pixels.width) + size_t(x)) * 3]);
  }
  // A custom menu that is up lies over every window.
  Rect menuBounds;
  if (GWorldPtr menu = PoppedUpMenuWorld(&menuBounds)) {
    RGBImage pixels;
    if (draw::ReadPortImage(menu, &pixels) == noErr)
      for (SInt32 y = 0; y < pixels.height; ++y)
        for (SInt32 x = 0; x < pixels.width; ++x)
          PutScreenPixel(&out, menuBounds.left - screen.left + x, menuBounds.top - screen.top + y,
                         &pixels.rgb[(size_t(y) * size_t(pixels.width) + size_t(x)) * 3]);
  }
  *image = std::move(out);
  return noErr;
}

OSErr SnapshotScreen(const std::string& posixPath) {
  RGBImage image;
  if (const OSErr err = ScreenImage(&image); err != noErr) return err;
  return SaveImagePNG(image, posixPath);
}

}  // namespace platform::sim
