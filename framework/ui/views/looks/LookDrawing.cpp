/*
 * Turns colour indices and boxes into painter calls for whichever look is drawing. While a
 * StDrawingLook is in scope, colours and system fonts come from its handler; with no look set they
 * come from the painter. The colour setters go through LookColor, and the fills, lines, frames and
 * titles go through the setters, so a box takes on its look without being handed it. The helpers
 * leave their colours and fonts set in the painter, so callers choose them anew for each step.
 * Pictures are loaded on first use and then kept.
 */
#include "framework/ui/views/looks/LookDrawing.h"

namespace looks {

namespace {
// Borrowed, not owned. Null means no look is set, and LookColor and SetSystemFont then ask the
// painter.
VLookHandler* gDrawingLook = nullptr;
}  // namespace

// The previous look is kept and put back by the destructor, so scopes must end in the reverse
// order of their start. When a theme box draws a nested box of another handler, the theme is
// current again once the nested scope ends.
StDrawingLook::StDrawingLook(VLookHandler* look) : fSaved(gDrawingLook) { gDrawingLook = look; }
StDrawingLook::~StDrawingLook() { gDrawingLook = fSaved; }

PainterColor LookColor(VPainter* p, SInt32 index) {
  if (!gDrawingLook) return p->GetLookColor(index);
  const PackedRGB color = gDrawingLook->GetColor(index);
  // An index the look has no colour for draws white.
  return color == kNoPackedRGB ? PainterColor(0xFFFFFF) : PainterColor(UInt32(color));
}

void SetFill(VPainter* p, SInt32 index) { p->SetFillColorRGB(LookColor(p, index)); }
void SetLine(VPainter* p, SInt32 index) { p->SetLineColorValue(LookColor(p, index)); }
void SetText(VPainter* p, SInt32 index) { p->SetTextColorRGB(LookColor(p, index)); }
void SetBack(VPainter* p, SInt32 index) { p->SetBackColorRGB(LookColor(p, index)); }

void SetSystemFont(VPainter* p, SInt32 kind) {
  if (!gDrawingLook) {
    p->SetSystemFont(kind);
    return;
  }
  VStr<80> name;
  SInt16 size = 9;
  bool isBold = false, isItalic = false;
  if (!gDrawingLook->GetSystemFont(p->GetCurrentPort(), kind, name, size, isBold, isItalic)) {
    // All four values are set again, because a handler that answers false may already have written
    // to some of them.
    name.FromCString("Geneva", kCharSetMacRoman);
    size = 9;
    isBold = isItalic = false;
  }
  p->SetFontName(name);
  p->SetFontSize(size);
  // The face is cleared before bold and italic are applied, so no style from earlier text stays
  // on.
  p->SetFontFace(0);
  p->SetBold(isBold);
  p->SetItalic(isItalic);
}

void BeginBox(VPainter* p) {
  p->SetFillPattern(6);
  p->SetLinePattern(6);
  p->SetLineWidth(1.0);
  p->SetDrawingMode(0);
}

void Fill(VPainter* p, SInt32 color, const Box& b) {
  SetFill(p, color);
  p->FillRectCoords(b.left, b.top, b.width, b.height);
}

void Line(VPainter* p, SInt32 color, SInt32 x1, SInt32 y1, SInt32 x2, SInt32 y2) {
  SetLine(p, color);
  p->DrawLine(x1, y1, x2, y2);
}

// Both halves run through the bottom-left and top-right corners. The second is drawn over the
// first, so those two pixels end up in colour b.
void Edges(VPainter* p, SInt32 a, SInt32 b, const Box& box) {
  TopLeftEdges(p, a, box);
  BottomRightEdges(p, b, box);
}

void TopLeftEdges(VPainter* p, SInt32 color, const Box& box) {
  // An empty box has no last column or row: with left 5 and width 0, right() - 1 is 4, and the
  // line would land outside the box.
  if (box.width < 1 || box.height < 1) return;
  SetLine(p, color);
  p->DrawTwoLines(box.left, box.bottom() - 1, box.left, box.top, box.right() - 1, box.top);
}

void BottomRightEdges(VPainter* p, SInt32 color, const Box& box) {
  if (box.width < 1 || box.height < 1) return;
  SetLine(p, color);
  p->DrawTwoLines(box.left, box.bottom() - 1, box.right() - 1, box.bottom() - 1, box.right() - 1,
                  box.top);
}

void Frame(VPainter* p, SInt32 color, const Box& box) {
  SetLine(p, color);
  p->FrameRectCoords(box.left, box.top, box.width, box.height);
}

void DefaultBox(VPainter* p, const Box& box) {
  SetFill(p, 0);
  SetLine(p, 10);
  p->DrawRectCoords(box.left, box.top, box.width, box.height);
}

void Title(VPainter* p, const VString* title, SInt32 color, SInt16 hJust, const Box& box,
           bool useTheme) {
  if (!title) return;
  SetText(p, color);
  p->DrawThemeTextInBox(*title, hJust, 1, box.left, box.top, box.width, box.height, useTheme);
}

void EmbossedTitle(VPainter* p, const VString* title, SInt16 hJust, const Box& box, bool useTheme) {
  // The shadow goes first, so that colour 29 covers it where the two overlap.
  Title(p, title, 20, hJust, {box.left + 1, box.top + 1, box.width, box.height}, useTheme);
  Title(p, title, 29, hJust, box, useTheme);
}

LookPicture::~LookPicture() { delete fIcon; }

VIcon* LookPicture::Get() {
  // The icon is kept even when it turns out to have no image, so a missing name is looked up once
  // and IsLoaded is true afterwards.
  if (!fIcon) fIcon = new VIcon(nullptr, nullptr, fName);
  return fIcon->GetPixelImage() && fIcon->GetMask() ? fIcon : nullptr;
}

void DrawPicture(VPainter* p, LookPicture& picture, SInt32 left, SInt32 top, PictureMode mode) {
  VIcon* icon = picture.Get();
  if (!icon) return;
  icon->SetPosition(left, top);
  p->DrawColorIcon(icon,
                   mode == PictureMode::kDimmed ? VPainter::kIconDimmed : VPainter::kIconNormal);
}

void DrawPictureCentred(VPainter* p, LookPicture& picture, const Box& box, PictureMode mode,
                        SInt32 dx, SInt32 dy) {
  VIcon* icon = picture.Get();
  if (!icon) return;
  // The division drops the half pixel: an icon 11 wide in a box 16 wide gets 2 pixels on the left
  // and 3 on the right.
  DrawPicture(p, picture, box.left + (box.width - icon->GetWidth()) / 2 + dx,
              box.top + (box.height - icon->GetHeight()) / 2 + dy, mode);
}

// The pictures come in threes (normal, checked, mixed) for the plain, pushed and disabled groups,
// so kDisabledOn is 2 * 3 + 1 = 7. kInactive has no picture of its own and gets 0.
int StatePictureIndex(SInt32 state) {
  switch (state) {
    case kOn: return 1;
    case kMixed: return 2;
    case kPushed: return 3;
    case kPushedOn: return 4;
    case kPushedMixed: return 5;
    case kDisabled: return 6;
    case kDisabledOn: return 7;
    case kDisabledMixed: return 8;
    default: return 0;
  }
}

}  // namespace looks
