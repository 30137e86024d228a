/*
 * Draws the numbered box types of a look with fixed greys and answers its colours, fonts and
 * metrics. DrawBox sends each type to a helper with a colour index where the look differs, and
 * types 33 to 35 call DrawBox again for their parts. GetColor answers the look's own entries and
 * leaves the others to CommonColor. No theme is asked, and the metrics are constants.
 */
#include "framework/ui/views/looks/VMacLookHandler.h"

#include "framework/ui/views/looks/LookBoxes.h"
#include "framework/ui/views/looks/LookTables.h"

using namespace looks;

namespace {

// Types 12 and 13: both a 12 x 12 box, crossed when checked.
void DrawClassicCheck(VPainter* p, SInt32 state, const VString* title, const Box& b) {
  // The mark is centred in height, with the odd pixel going below: in a box 15 high it starts 1
  // pixel down and leaves 2 beneath.
  const Box mark{b.left + 4, b.top + (b.height - 12) / 2, 12, 12};
  SetFill(p, IsMixedState(state) ? 3 : 0);
  SetLine(p, IsDisabledState(state) ? 29 : 10);
  p->DrawRectCoords(mark.left, mark.top, mark.width, mark.height);
  if (IsCheckedState(state)) {
    // The cross runs over the frame's corner pixels, since right() and bottom() are one past the
    // mark.
    p->DrawLine(mark.left, mark.top, mark.right() - 1, mark.bottom() - 1);
    p->DrawLine(mark.left, mark.bottom() - 1, mark.right() - 1, mark.top);
  }
  if (!title) return;
  SetSystemFont(p, 2);
  // The title starts 20 pixels in, past the 4-pixel margin, the 12-pixel mark and a gap of 4.
  Title(p, title, IsDisabledState(state) ? 29 : 25, 0,
        {b.left + 20, b.top, b.width - 20, b.height});
}

// Type 14: diagonal two-tone hatching every 5 pixels.
void DrawHatching(VPainter* p, const Box& b) {
  p->SaveClip(false);
  // The slanted lines begin and end outside the box, so the clip must be narrowed first and
  // restored after the last line.
  p->ClipToRect(VRect(b.left, b.top, b.width, b.height), true);
  for (SInt32 color : {21, 20}) {
    const SInt32 shift = color == 20 ? 1 : 0;
    // Each line moves left by the box's height on its way down, so the starting points must go on
    // past the right side to reach the lower right corner. For a box 10 by 10 at 0, x is 0, 5, 10
    // and 15, and the last line ends at 5. The second colour runs one pixel to the right of the
    // first.
    for (SInt32 x = b.left; x < b.right() + b.height; x += 5)
      Line(p, color, x + shift, b.top, x + shift - b.height, b.bottom());
  }
  p->RestoreClip();
}

// Type 32: a white box with a black frame and a drop shadow.
void DrawMarkerBox(VPainter* p, const Box& b) {
  SetFill(p, 0);
  SetLine(p, 10);
  // The frame leaves the last row and column free for the shadow, which starts 2 pixels in. A box
  // 16 by 16 has its frame in 0 to 14 and the shadow at 15, from 2 to 15.
  p->DrawRectCoords(b.left, b.top, b.width - 1, b.height - 1);
  Line(p, 10, b.left + 2, b.bottom() - 1, b.right() - 1, b.bottom() - 1);
  Line(p, 10, b.right() - 1, b.top + 2, b.right() - 1, b.bottom() - 1);
}

}  // namespace

bool VMacLookHandler::DrawBox(VPainter* p, SInt32 type, SInt32 state, SInt32 left, SInt32 top,
                              SInt32 width, SInt32 height, const VString* title, const SInt32*) {
  const StDrawingLook drawing(this);
  const Box b{left, top, width, height};
  BeginBox(p);
  switch (type) {
    case 0: Fill(p, 17, b); break;
    case 1: DrawSeparator(p, b); break;
    case 2:
      Fill(p, 17, b);
      Edges(p, 21, 20, b);
      DrawGroupTitle(p, title, state, b);
      break;
    case 3: DrawFlatFace(p, 27, state, title, b); break;
    case 4: DrawSunkenField(p, 0, state, title, b); break;
    case 5:
    case 6:
    case 8: DrawMenuElement(p, LineLook::kClassic, type, state, title, b); break;
    case 7: DrawMenuSeparator(p, b, false); break;
    case 9:
    case 10: DrawButton(p, LineLook::kClassic, type, state, title, b); break;
    case 11: DrawButtonTitle(p, LineLook::kClassic, state, title, b); break;
    case 12:
    case 13: DrawClassicCheck(p, state, title, b); break;
    case 14: DrawHatching(p, b); break;
    case 15: DrawDivider(p, b); break;
    case 16: Edges(p, 20, 21, b); break;
    case 17: Edges(p, 21, 20, b); break;
    case 18: DrawEtched(p, b); break;
    case 19:
    case 20: DrawShadedTrack(p, 27, state, b); break;
    case 21:
    case 22:
    case 24:
    case 25: DrawRaisedThumb(p, b); break;
    // Type 23 is listed so that it draws nothing; without the case it would get the default box.
    case 23: break;
    case 26:
    case 27:
    case 28:
    case 29:
    case 30: DrawPictureArrow(p, fArrows, false, type, state, b); break;
    case 31: Fill(p, 7, b); break;
    case 32: DrawMarkerBox(p, b); break;
    case 33: DrawBox(p, 6, state, left, top, width - height, height, title, nullptr); break;
    case 34:
      // The field and the square marker touch, and 6 pixels stay free at the right. With width 100
      // and height 16 the field is 78 wide and the marker covers 78 to 93.
      DrawBox(p, 4, state, left, top, width - height - 6, height, title, nullptr);
      DrawBox(p, 32, state, b.right() - height - 6, top, height, height, nullptr, nullptr);
      break;
    case 35: DrawBox(p, 6, state, left, top, width - height - 6, height, title, nullptr); break;
    default: DefaultBox(p, b); break;
  }
  return true;
}

PackedRGB VMacLookHandler::GetColor(SInt32 index) {
  switch (index) {
    case 17:
    case 18:
    case 33: return Grey(0xDD);
    case 19:
    case 20: return Grey(0xEE);
    case 21:
    case 22:
    case 34: return Grey(0x66);
    case 23: return Grey(0x99);
    case 24:
    case 27:
    case 32:
    case 35: return Grey(0xFF);
    case 25:
    case 26:
    case 31:
    case 28:
    case 61: return Grey(0);
    case 29:
    case 65: return Grey(0x88);
    case 30:
    // Asked of the system on each call, and used as it is, even when it is black or white.
    case 62: return HighlightColor();
    default: return CommonColor(index);
  }
}

bool VMacLookHandler::GetSystemFont(CGrafPtr, SInt32 kind, VString& name, SInt16& size, bool& bold,
                                    bool& italic) {
  switch (kind) {
    case 0:
    case 2: SetFont(name, size, bold, italic, 0, SystemFontSize()); return true;
    case 1:
    case 3:
    case 4:
    case 5:
    case 7: SetFont(name, size, bold, italic, 1, 9); return true;
    case 6: SetFont(name, size, bold, italic, 1, 10); return true;
    // The output arguments are not touched for an unknown kind.
    default: return false;
  }
}

SInt32 VMacLookHandler::GetMetric(SInt32 kind) {
  switch (kind) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 7:
    case 8:
    case 9: return 16;
    case 10: return 18;
    case 11: return 12;
    // Kinds 0 and 4 also end here, so they are 0 whatever the system's settings.
    default: return 0;
  }
}
