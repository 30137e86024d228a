/*
 * Frames the 15 by 15 corner square, so bounds 40 wide and 30 high give a box from (25, 15) to
 * (40, 30).
 */
#include "platform/ui/GrowIcon.h"

#include "platform/draw/QuickDraw.h"

void DrawGrowIcon(WindowRef window) {
  CGrafPtr port = GetWindowPort(window);
  if (!port) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  PenState pen{};
  GetPenState(&pen);
  PenNormal();
  Rect content;
  GetPortBounds(port, &content);
  const Rect box{SInt16(content.bottom - 15), SInt16(content.right - 15), content.bottom,
                 content.right};
  FrameRect(&box);
  SetPenState(&pen);
  SetPort(saved);
}
