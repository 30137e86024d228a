/*
 * Keeps one clipboard window in a global and reuses it. Showing goes through the getter, which
 * forgets a pointer that is no longer a valid window, so a closed window is made anew.
 */
#include "shell/ui/ClipboardWindow.h"

#include "framework/system/StringLists.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"

namespace shell {

namespace {

WindowRef gClipboardWindow = nullptr;

}  // namespace

WindowRef GetClipboardWindow() {
  if (gClipboardWindow != nullptr && !IsValidWindowPtr(gClipboardWindow))
    gClipboardWindow = nullptr;
  return gClipboardWindow;
}

WindowRef ShowClipboardWindow() {
  if (WindowRef window = GetClipboardWindow()) {
    ShowAppWindow(window);
    SelectWindowForProcess(window);
    return window;
  }
  // Rect order is top, left, bottom, right: 350 wide, 200 high.
  const Rect bounds{50, 50, 250, 400};
  Str255 title = {0};
  GetIndStringText(title, kClipboardWindowTitleList, kClipboardWindowTitleItem);
  gClipboardWindow = NewAppWindow(&bounds, true, title, true, 0, kLayerDocument, nullptr,
                                  reinterpret_cast<WindowRef>(-1), true, 0);
  return gClipboardWindow;
}

}  // namespace shell
