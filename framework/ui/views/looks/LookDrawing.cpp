#include "framework/ui/views/looks/LookDrawing.h"

#include "platform/Memory.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/QuickDraw.h"

namespace looks {

namespace {
VLookHandler* gDrawingLook = nullptr;
}  // namespace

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
    name.FromCString("Geneva", kCharSetMacRoman);
    size = 9;
    isBold = isItalic = false;
  }
  p->SetFontName(name);
  p->SetFontSize(size);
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

void Edges(VPainter* p, SInt32 a, SInt32 b, const Box& box) {
  TopLeftEdges(p, a, box);
  BottomRightEdges(p, b, box);
}

void TopLeftEdges(VPainter* p, SInt32 color, const Box& box) {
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
  Title(p, title, 20, hJust, {box.left + 1, box.top + 1, box.width, box.height}, useTheme);
  Title(p, title, 29, hJust, box, useTheme);
}

LookPicture::~LookPicture() { delete fIcon; }

VIcon* LookPicture::Get() {
  if (!fIcon) fIcon = new VIcon(nullptr, nullptr, fName);
  return fIcon->GetPixelImage() && fIcon->GetMask() ? fIcon : nullptr;
}

namespace {

// The icon's colours moved halfway to white, in a copy of its table that
// the caller disposes of; null when the icon has none or memory is short.
CTabHandle DimmedTable(CTabHandle table) {
  if (!table) return nullptr;
  Handle copy = reinterpret_cast<Handle>(table);
  if (HandToHand(&copy) != noErr) return nullptr;
  CTabHandle dimmed = reinterpret_cast<CTabHandle>(copy);
  CTabPtr t = *dimmed;
  for (SInt32 i = 0; i <= t->ctSize; ++i) {
    RGBColor& c = t->ctTable[i].rgb;
    c.red = UInt16((UInt32(c.red) + 65535) / 2);
    c.green = UInt16((UInt32(c.green) + 65535) / 2);
    c.blue = UInt16((UInt32(c.blue) + 65535) / 2);
  }
  t->ctSeed += 1;
  return dimmed;
}

}  // namespace

void DrawPicture(VPainter* p, LookPicture& picture, SInt32 left, SInt32 top, PictureMode mode) {
  VIcon* icon = picture.Get();
  if (!icon || !p->GetCurrentPort()) return;
  using namespace platform::draw;
  PixMap pixels = *ColorIconPixMap(icon->GetPixelImage());
  BitMap mask = *ColorIconBitMap(icon->GetMask());
  HLock(icon->GetPixelImage());
  HLock(icon->GetMask());
  pixels.baseAddr = reinterpret_cast<Ptr>(ColorIconPixelBits(icon->GetPixelImage()));
  mask.baseAddr = reinterpret_cast<Ptr>(ColorIconBits(icon->GetMask()));
  CTabHandle dimmed = mode == PictureMode::kDimmed ? DimmedTable(pixels.pmTable) : nullptr;
  if (dimmed) pixels.pmTable = dimmed;
  const SInt32 w = pixels.bounds.right - pixels.bounds.left;
  const SInt32 h = pixels.bounds.bottom - pixels.bounds.top;
  p->SetCurrentPort();
  const Rect dst = p->PortRect(left, top, w, h);
  // Black on white, so the copy keeps the icon's own colours.
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  RGBForeColor(&black);
  RGBBackColor(&white);
  CopyMask(reinterpret_cast<const BitMap*>(&pixels), &mask,
           GetPortBitMapForCopyBits(p->GetCurrentPort()), &pixels.bounds, &mask.bounds, &dst);
  RGBForeColor(&fore);
  RGBBackColor(&back);
  if (dimmed) DisposeHandle(reinterpret_cast<Handle>(dimmed));
  HUnlock(icon->GetMask());
  HUnlock(icon->GetPixelImage());
}

void DrawPictureCentred(VPainter* p, LookPicture& picture, const Box& box, PictureMode mode,
                        SInt32 dx, SInt32 dy) {
  VIcon* icon = picture.Get();
  if (!icon) return;
  DrawPicture(p, picture, box.left + (box.width - icon->GetWidth()) / 2 + dx,
              box.top + (box.height - icon->GetHeight()) / 2 + dy, mode);
}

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
