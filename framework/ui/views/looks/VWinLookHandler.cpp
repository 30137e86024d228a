/*
 * Draws each box type from fills, edges and a few pictures, with colours passed as index numbers
 * that GetColor defines for this look. DrawBox is one switch on the type; the composite types 32
 * to 35 call it again with simpler types. A type without a case gets the default box, so DrawBox
 * answers true for every type.
 */
#include "framework/ui/views/looks/VWinLookHandler.h"

#include "framework/ui/views/looks/LookBoxes.h"
#include "framework/ui/views/looks/LookTables.h"

using namespace looks;

namespace {

// Types 16 and 17: the bottom and right edges start one pixel in from the
// left, so the two tones meet cleanly at the bottom-left corner.
void DrawWinFrame(VPainter* p, SInt32 a, SInt32 b, const Box& box) {
  TopLeftEdges(p, a, box);
  SetLine(p, b);
  // In a box of 60 by 20 at 0,0 the line runs from 1,19 to 59,19 and up to 59,0. It is drawn
  // second, so tone b owns the top-right corner.
  p->DrawTwoLines(box.left + 1, box.bottom() - 1, box.right() - 1, box.bottom() - 1,
                  box.right() - 1, box.top);
}

// Type 14: a raised bar 3 pixels thick along the longer side.
void DrawGrip(VPainter* p, const Box& b) {
  // The bar lies along the top or left edge, not in the middle: 40 by 10 gives 40 by 3, and a
  // square counts as wide.
  const Box bar =
      b.width >= b.height ? Box{b.left, b.top, b.width, 3} : Box{b.left, b.top, 3, b.height};
  Edges(p, 0, 21, bar);
}

// Types 39 to 41: a list column header with its sort mark.
void DrawColumnHeader(VPainter* p, SInt32 state, const SInt32* extra, const Box& b) {
  Fill(p, 17, b);
  if (state == kPushed) {
    Frame(p, 21, b);
  } else {
    TopLeftEdges(p, 20, b);
    BottomRightEdges(p, 22, b);
    BottomRightEdges(p, 21, {b.left + 1, b.top + 1, b.width - 2, b.height - 2});
  }
  const SInt32 flags = extra ? extra[0] : 0;
  // Either low bit asks for a mark. Bit 1 makes it point up, even when 2 is set too.
  if ((flags & 3) == 0) return;
  const bool up = (flags & 1) != 0;
  // In a header of 60 by 20 at 0,0, cx is 51 and y0 is 8. Pointing up, the rows from 8 to 11 reach
  // 0, 1, 2 and 3 pixels to each side; pointing down, the order is reversed.
  const SInt32 cx = b.right() - 9, y0 = b.top + (b.height - 4) / 2;
  for (SInt32 row = 0; row < 4; ++row) {
    const SInt32 half = up ? row : 3 - row;
    Line(p, 21, cx - half, y0 + row, cx + half, y0 + row);
  }
}

}  // namespace

bool VWinLookHandler::DrawBox(VPainter* p, SInt32 type, SInt32 state, SInt32 left, SInt32 top,
                              SInt32 width, SInt32 height, const VString* title,
                              const SInt32* extra) {
  const StDrawingLook drawing(this);
  const Box b{left, top, width, height};
  BeginBox(p);
  const bool pushed = state == kPushed;
  switch (type) {
    case 0: Fill(p, 17, b); break;
    case 1: DrawSeparator(p, b); break;
    case 2:
      Fill(p, 17, b);
      DrawWinFrame(p, 21, 20, b);
      DrawGroupTitle(p, title, state, b);
      break;
    case 3: DrawFlatFace(p, 27, state, title, b); break;
    case 4: DrawSunkenField(p, 27, state, title, b); break;
    case 5:
    case 6:
    case 8: DrawMenuElement(p, LineLook::kWindows, type, state, title, b); break;
    case 7: DrawMenuSeparator(p, b, false); break;
    case 9:
    case 10:
    case 44: DrawButton(p, LineLook::kWindows, type, state, title, b); break;
    case 11: DrawButtonTitle(p, LineLook::kWindows, state, title, b); break;
    case 12: DrawPictureCheck(p, fRadios[StatePictureIndex(state)], state, title, b); break;
    case 13: DrawPictureCheck(p, fChecks[StatePictureIndex(state)], state, title, b); break;
    case 14: DrawGrip(p, b); break;
    case 15: DrawDivider(p, b); break;
    // Types 16 and 17 are mirror images: each uses the other's two tones in reverse order, both at
    // rest and pushed.
    case 16: pushed ? DrawWinFrame(p, 0, 10, b) : DrawWinFrame(p, 20, 21, b); break;
    case 17: pushed ? DrawWinFrame(p, 10, 0, b) : DrawWinFrame(p, 21, 20, b); break;
    case 18: DrawEtched(p, b); break;
    case 19:
    case 20: DrawShadedTrack(p, 0, state, b); break;
    case 21:
    case 22:
    case 24:
    case 25: DrawRaisedThumb(p, b); break;
    // Draws nothing, yet counts as handled.
    case 23: break;
    case 26:
    case 27:
    case 28:
    case 29:
    case 30: DrawPictureArrow(p, fArrows, true, type, state, b); break;
    case 31: Fill(p, 34, b); break;
    case 32:
    case 34:
      // The field goes first, or its fill would cover the arrow. In a box of 100 by 20 at 0,0 the
      // arrow box starts at 82,2 and is 16 by 16, which leaves 2 pixels at the right.
      DrawBox(p, 4, state, left, top, width, height, title, nullptr);
      DrawBox(p, 30, state, left + width - height + 2, top + 2, height - 4, height - 4, nullptr,
              nullptr);
      break;
    case 33:
    case 35: DrawBox(p, 3, state, left, top, width, height, title, nullptr); break;
    case 39:
    case 40:
    case 41: DrawColumnHeader(p, state, extra, b); break;
    default: DefaultBox(p, b); break;
  }
  return true;
}

PackedRGB VWinLookHandler::GetColor(SInt32 index) {
  switch (index) {
    case 17:
    case 18:
    case 33: return Grey(0xC0);
    case 19:
    case 20:
    case 59: return Grey(0xE0);
    case 21:
    case 22: return Grey(0x7F);
    case 23: return Grey(0x99);
    case 24:
    case 25:
    case 26:
    case 31: return Grey(0);
    case 27:
    case 28:
    case 32:
    case 35:
    case 61: return Grey(0xFF);
    case 29:
    case 65: return Grey(0xAA);
    case 30:
    case 34:
    case 62: return PackedRGB(0x800000);
    case 60: return Grey(0x50);
    default: return CommonColor(index);
  }
}

// The port is not looked at and no kind is refused: kind 6 gets its own font and size, every other
// number the common one.
bool VWinLookHandler::GetSystemFont(CGrafPtr, SInt32 kind, VString& name, SInt16& size, bool& bold,
                                    bool& italic) {
  name.FromCString(kind == 6 ? "New York" : "Geneva", kCharSetMacRoman);
  size = kind == 6 ? 10 : 9;
  bold = italic = false;
  return true;
}

// A kind without a case gives 0, which callers cannot tell from a real size of 0.
SInt32 VWinLookHandler::GetMetric(SInt32 kind) {
  switch (kind) {
    case 0: return 1;
    case 1:
    case 2:
    case 5:
    case 7:
    case 8:
    case 9: return 16;
    case 3: return 10;
    case 10: return 18;
    case 11: return 12;
    case 12: return 17;
    default: return 0;
  }
}
