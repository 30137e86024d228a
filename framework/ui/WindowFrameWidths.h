// The widths of a window's frame around its content, as the view layer
// reports them: the difference between the window's structure and content
// bounds in the window model (a 1-pixel frame, plus the title bar above the
// content of titled windows).
#pragma once

#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

// Each out value may be null. All 0 for a window that is not open.
void GetWindowFrameWidths(WindowRef window, SInt32* left, SInt32* top, SInt32* right,
                          SInt32* bottom);
