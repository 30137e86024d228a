// The program's clipboard window: one per program, made the first time it
// is asked for (the standard action "show clipboard", the Edit menu's item)
// and brought to the front after that.
#pragma once

#include "platform/ui/Windows.h"

namespace shell {

// The title's 'STR#' list and item.
inline constexpr SInt16 kClipboardWindowTitleList = 71;
inline constexpr SInt16 kClipboardWindowTitleItem = 6;

// Shows the clipboard window, making it at (50, 50) to (400, 250) with its
// title when there is none yet; answers it (null when it cannot be made).
WindowRef ShowClipboardWindow();
// The clipboard window, null before it was made or after it was disposed.
WindowRef GetClipboardWindow();

}  // namespace shell
