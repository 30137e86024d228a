// The size box of a window: where the person would drag to resize it.
#pragma once

#include "platform/ui/Windows.h"

// Draws the window's size box in its port: the outline of the 15 x 15
// square at the bottom-right corner of its content, in a 1 x 1 black pen
// in patCopy. The current port and the window's pen are left as they were.
void DrawGrowIcon(WindowRef window);
