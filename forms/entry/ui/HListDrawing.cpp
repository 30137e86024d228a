/*
 * Turns the rows of a hierarchical list into pixels in the current port and follows the mouse on
 * an expand triangle. A row is built from left to right with the pen as the link: the indentation
 * step leaves the pen where the picture goes, the picture step moves it on, and the text starts
 * there. GetHListRowTextRect computes the same place without drawing, so the two calculations have
 * to agree. Positions are worked out in 32 bits from listRect, rowHeight and firstVisible, then
 * pinned to 16-bit coordinates. Colours and clip are restored by scope objects, so they must be
 * declared before the port is changed. InstallHListDrawing connects the code to the list's hooks.
 */
#include "forms/entry/ui/HListDrawing.h"

#include <algorithm>

#include "forms/entry/HListRows.h"
#include "forms/entry/HListSelection.h"
#include "forms/entry/ui/HListEditing.h"
#include "forms/entry/ui/HListLayout.h"
#include "framework/core/IconCache.h"
#include "framework/system/ColorIconDrawing.h"
#include "framework/ui/ToolboxHelpers.h"
#include "platform/Events.h"
#include "platform/TextUtils.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/draw/StandardColors.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Drag.h"
#include "platform/ui/Windows.h"

namespace forms {

namespace {

// Box of an expand icon or a picture: drawn at its natural size from the
// box's top-left.
constexpr SInt16 kPictureBox = 32;
// Pixels per depth level in the triangle style and in lists without parent rows; the tree-line
// style steps by indentWidth instead.
constexpr SInt16 kTriangleIndent = 10;
// The check mark's character in the system's fonts.
constexpr UInt8 kCheckMarkCharacter = 0x12;

// Row positions of a long list don't fit 16 bits. Row 5001 at 20 pixels a row lies 100000 pixels
// down; a plain cast would wrap to -31072 and could land near visible rows, while pinning gives
// 32767.
SInt16 PinRow(SInt32 value) {
  return static_cast<SInt16>(std::clamp<SInt32>(value, -32767, 32767));
}

// Restores the clip of the current port when it goes.
class HListClip {
 public:
  // Narrows the clip for a scope: the new clip is r cut by the bounding box of the clip in force,
  // so a nested HListClip can't draw outside the outer one's bounds.
  explicit HListClip(const Rect& r) : saved_(NewRgn()) {
    if (saved_) GetClip(saved_);
    Rect clip = r;
    if (saved_) {
      Rect bounds;
      GetRegionBounds(saved_, &bounds);
      // With no overlap the clip becomes empty and nothing is drawn.
      if (!SectRect(&clip, &bounds, &clip)) clip = Rect{0, 0, 0, 0};
    }
    ClipRect(&clip);
  }
  ~HListClip() {
    if (saved_) {
      SetClip(saved_);
      DisposeRgn(saved_);
    }
  }
  HListClip(const HListClip&) = delete;
  HListClip& operator=(const HListClip&) = delete;

 private:
  RgnHandle saved_;
};

// Keeps the port's fore and back colours.
class HListKeptColors {
 public:
  HListKeptColors() {
    GetForeColor(&fore_);
    GetBackColor(&back_);
  }
  ~HListKeptColors() {
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
  }
  HListKeptColors(const HListKeptColors&) = delete;
  HListKeptColors& operator=(const HListKeptColors&) = delete;

 private:
  RGBColor fore_{};
  RGBColor back_{};
};

// Takes 0xRRGGBB and repeats each byte in both halves of a 16-bit component, so that 0xFF becomes
// the full 0xFFFF: 0x2040FF gives 0x2020, 0x4040, 0xFFFF.
RGBColor Unpack(SInt32 packed) {
  const auto expand = [](SInt32 value, int shift) {
    const auto byte = static_cast<UInt16>((value >> shift) & 0xFF);
    return static_cast<UInt16>(byte << 8 | byte);
  };
  return RGBColor{expand(packed, 16), expand(packed, 8), expand(packed, 0)};
}

// A negative code is the look's own colour: the port keeps what the look
// (through the object's colour setting) gave it.
void ApplyFore(SInt32 color) {
  if (color < 0) return;
  const RGBColor rgb = Unpack(color);
  RGBForeColor(&rgb);
}
void ApplyBack(SInt32 color) {
  if (color < 0) return;
  const RGBColor rgb = Unpack(color);
  RGBBackColor(&rgb);
}
// In dialogMode the port's colours are left as the caller set them.
void ApplyListColors(HListRecord* list) {
  if (list->dialogMode) return;
  ApplyFore(list->foreColor);
  ApplyBack(list->backColor);
}
// A row colour of -1 means the list's text colour. Another negative value passes through to
// ApplyFore, which leaves the port's colour alone.
void ApplyRowColors(HListRecord* list, HListItemHandle item) {
  if (list->dialogMode) return;
  ApplyFore((**item).color == -1 ? list->foreColor : (**item).color);
  ApplyBack(list->backColor);
}

// The look's colours 30 (selection background) and 28 (selected text).
void ApplySelectionBackground() { RGBBackColor(&platform::draw::kSystemHiliteColor); }
void ApplySelectionText() {
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
}

// Rows count from 1 and firstVisible is the number of rows scrolled off above. With a list top of
// 4, a row height of 15 and firstVisible 1, row 2 is at 4 and row 3 at 19. Rows scrolled off get
// tops above listRect, which the tree lines rely on.
SInt32 RowTop(const HListRecord* list, SInt32 row) {
  return SInt32(list->listRect.top) + SInt32(list->rowHeight) * (row - list->firstVisible - 1);
}

bool ValidRow(const HListRecord* list, SInt32 row) {
  return row >= 1 && row <= list->rowCount && list->rowTable != nullptr;
}

bool TreeLineStyle(const HListRecord* list) { return list->triangleStyle == 0; }

SInt16 TreeIndent(const HListRecord* list) { return std::max<SInt16>(1, list->indentWidth); }

// The item's picture size, 0 x 0 without one (or when its resource is
// missing: the row keeps no room for it).
void ItemPictureSize(HListItemHandle item, SInt16* height, SInt16* width) {
  *height = 0;
  *width = 0;
  if ((**item).iconRef == 0) return;
  (void)GetPictureByRef((**item).iconRef, height, width);
}

// The expanded icon must have the reference right after the collapsed one, for the list's own icon
// as well as for the two defaults.
PictureRef ExpandIcon(const HListRecord* list, HListItemHandle item) {
  PictureRef base = list->expandIconRef;
  if (base == 0) base = TreeLineStyle(list) ? kHListTreeLineIcon : kHListTriangleIcon;
  return base + ((**item).expanded ? 1 : 0);
}

// The row of the item's next sibling, 0 when it has none among the rows.
SInt32 NextSiblingRow(HListRecord* list, HListItemHandle item) {
  HListItemHandle next = (**item).next;
  return next ? GetHListItemRow(list, next) : 0;
}

// bottom is exclusive: LineTo paints the end pixel too, hence the 1 subtracted. An empty or
// reversed span draws nothing.
void VerticalLine(SInt16 h, SInt32 top, SInt32 bottom) {
  if (bottom <= top) return;
  MoveTo(h, PinRow(top));
  LineTo(h, PinRow(bottom - 1));
}

// The dotted tree lines of a row and the expand box; the pen ends where the
// row's picture or text starts.
void DrawTreeLines(HListRecord* list, SInt32 row, HListItemHandle item, bool dragImage) {
  const SInt16 indent = TreeIndent(list);
  const SInt32 top = RowTop(list, row);
  const SInt32 height = list->rowHeight;
  // Scrolling moves pixels by whole rows: with an odd row height an odd
  // first row would put the pattern out of phase with the moved pixels.
  const bool shifted = (list->rowHeight & 1) != 0 && (list->firstVisible & 1) != 0;
  // A checkerboard whose odd and even lines swap when shifted. Patterns are anchored to the port
  // and not to the row, so after a scroll by one 15-pixel row the moved dots sit on lines of the
  // other parity, and newly drawn ones have to match them.
  Pattern dots;
  for (int i = 0; i < 8; ++i)
    dots.pat[i] = static_cast<UInt8>(((i & 1) != 0) != shifted ? 0xAA : 0x55);
  PenState savedPen;
  GetPenState(&savedPen);
  PenNormal();
  PenSize(1, 1);
  PenPat(&dots);
  // The centre of the item's line column. With a list left of 4, an indent of 16 and depth 1 it is
  // 29; the expand icon then starts at 24 and the text pen at 42.
  const SInt16 x = PinRow(SInt32(list->listRect.left) + SInt32((**item).depth) * indent + 9);
  if (!dragImage) {
    const SInt16 mid = PinRow(top + height / 2);
    MoveTo(x, mid);
    LineTo(PinRow(SInt32(x) + indent - 6), mid);
  }
  // The line runs down to the next sibling's top, across the rows of an expanded branch in
  // between. A last sibling's line stops at the middle of its own row, where the horizontal stub
  // leaves.
  const SInt32 siblingRow = NextSiblingRow(list, item);
  VerticalLine(x, top, siblingRow > 0 ? RowTop(list, siblingRow) : top + height / 2);
  if (!dragImage) {
    // Redraws the ancestors' lines that pass through this row, so that a row drawn alone doesn't
    // leave gaps in them. An ancestor without a later sibling has no line here.
    for (HListItemHandle ancestor = (**item).parent; ancestor; ancestor = (**ancestor).parent) {
      const SInt32 ancestorSiblingRow = NextSiblingRow(list, ancestor);
      if (ancestorSiblingRow == 0) continue;
      const SInt32 ancestorRow = GetHListItemRow(list, ancestor);
      const auto ax = PinRow(SInt32(list->listRect.left) + SInt32((**ancestor).depth) * indent + 9);
      SInt32 bottom = RowTop(list, ancestorSiblingRow) + height;
      // The line ends halfway down the sibling's row if that sibling is the last one, else at its
      // bottom. With a list top of 4 and 16-pixel rows, a parent in row 1 whose sibling is in row
      // 4 gets a line from 20 to 68, or to 60 when row 4 is the last sibling.
      if (NextSiblingRow(list, (**ancestor).next) == 0) bottom -= height / 2;
      VerticalLine(ax, RowTop(list, ancestorRow) + height, bottom);
    }
  }
  // This also puts back the old pen position, so the MoveTo that hands the pen on has to come
  // later.
  SetPenState(&savedPen);
  // The icon is drawn after the lines so that it covers their crossing.
  if (!dragImage && (**item).siblingsHaveChildren && GetHListItemChildren(item) != nullptr) {
    SInt16 iconHeight = 0;
    SInt16 iconWidth = 0;
    const PictureRef icon = ExpandIcon(list, item);
    (void)GetPictureByRef(icon, &iconHeight, &iconWidth);
    // Centred by the list's iconHeight and not by the box: with a row height of 16 and an
    // iconHeight of 9 the icon starts 3 pixels down.
    const Rect box{PinRow(top + (height - list->iconHeight) / 2), PinRow(SInt32(x) - 5),
                   PinRow(top + (height - list->iconHeight) / 2 + kPictureBox),
                   PinRow(SInt32(x) - 5 + kPictureBox)};
    DrawPictureByRef(icon, &box, true, false, 0);
  }
  MoveTo(PinRow(SInt32(x) - 5 + indent + 2), PinRow(top + list->fontLeading + list->fontAscent));
}

// Draws what stands left of the picture and text, and leaves the pen at the row's baseline in each
// of the three layouts. The pen's horizontal place must equal the one GetHListRowTextRect computes
// for an item without a picture; change both together. dragImage matters only for the tree lines.
void DrawIndentation(HListRecord* list, SInt32 row, HListItemHandle item, bool dragImage) {
  const SInt32 top = RowTop(list, row);
  const SInt16 baseline = PinRow(top + list->fontLeading + list->fontAscent);
  const SInt32 depth = (**item).depth;
  if (!list->hasParentRows) {
    MoveTo(PinRow(SInt32(list->listRect.left) + depth * kTriangleIndent + 2), baseline);
    return;
  }
  if (TreeLineStyle(list)) {
    DrawTreeLines(list, row, item, dragImage);
    return;
  }
  // Triangles share one column at the list's left edge whatever the depth; only the text is
  // indented.
  if (GetHListItemChildren(item) != nullptr) {
    const SInt16 left = PinRow(SInt32(list->listRect.left) + 2);
    const SInt16 boxTop = PinRow(top + (list->rowHeight - list->iconHeight) / 2);
    const Rect box{boxTop, left, PinRow(SInt32(boxTop) + kPictureBox),
                   PinRow(SInt32(left) + kPictureBox)};
    DrawPictureByRef(ExpandIcon(list, item), &box, true, false, 0);
  }
  MoveTo(PinRow(SInt32(list->listRect.left) + 2 + depth * kTriangleIndent + list->indentWidth),
         baseline);
}

// The item picture at the pen, centred in the row; the pen moves past it.
void DrawItemPicture(HListRecord* list, SInt32 row, HListItemHandle item) {
  SInt16 height = 0;
  SInt16 width = 0;
  ItemPictureSize(item, &height, &width);
  // Without a picture the pen stays put, so the text closes up to the indentation.
  if (height <= 0) return;
  Point pen;
  GetPen(&pen);
  const SInt16 top = PinRow(RowTop(list, row) + (list->rowHeight - height) / 2);
  const Rect box{top, pen.h, PinRow(SInt32(top) + kPictureBox),
                 PinRow(SInt32(pen.h) + kPictureBox)};
  DrawPictureByRef((**item).iconRef, &box, true, false, 0);
  // The gap of 4 matches the amount GetHListRowTextRect adds to its pen for a picture.
  MoveTo(PinRow(SInt32(pen.h) + width + 4), pen.v);
}

void RowText(HListItemHandle item, Str255 text) { GetHListItemText(item, text); }

// Only the pen's horizontal position counts; DrawHListText computes the baseline from the row's
// box and the font.
void DrawRowTextFromPen(HListRecord* list, SInt32 row, HListItemHandle item) {
  Point pen;
  GetPen(&pen);
  const SInt32 top = RowTop(list, row);
  const Rect box{PinRow(top), pen.h, PinRow(top + list->rowHeight), list->listRect.right};
  Str255 text;
  RowText(item, text);
  DrawHListText(text, &box, list, 1);
}

// The mark is a number when positive, the check mark at -1, and otherwise the character whose code
// is -mark: 7 draws "7", -65 draws "A". It is right-aligned 2 pixels inside the list's edge.
void DrawMark(HListRecord* list, SInt32 row, HListItemHandle item) {
  const SInt16 mark = (**item).mark;
  if (mark == 0) return;
  Str255 text = {0};
  if (mark > 0) {
    NumToString(mark, text);
  } else if (mark == -1) {
    text[0] = 1;
    text[1] = kCheckMarkCharacter;
  } else {
    text[0] = 1;
    text[1] = static_cast<UInt8>(-mark);
  }
  // The mark is drawn plain even when the item's text has a style.
  TextFace(0);
  const SInt32 top = RowTop(list, row);
  const Rect box{PinRow(top), list->listRect.left, PinRow(top + list->rowHeight),
                 PinRow(SInt32(list->listRect.right) - 2)};
  DrawHListText(text, &box, list, 2);
}

void SetRowFont(HListRecord* list, HListItemHandle item) {
  TextFont(list->listFont);
  TextSize(list->listSize);
  TextFace(static_cast<Style>((**item).style));
}

// The selection's or the row colours' background behind the text, the
// text and the mark (the part of a row DrawHListRowHilite redraws).
void DrawRowTextPart(HListRecord* list, SInt32 row, HListItemHandle item, bool selected,
                     bool framed) {
  Rect textRect;
  Point textPen;
  GetHListRowTextRect(list, row, &textRect, &textPen);
  // A disabled list gets neither selection nor erased background here.
  if (list->enabled) {
    if (selected) {
      PaintHListSelection(&textRect, false, framed);
      ApplySelectionText();
      TextMode(srcOr);
    } else {
      ApplyRowColors(list, item);
      EraseRect(&textRect);
    }
  }
  MoveTo(textPen.h, textPen.v);
  DrawRowTextFromPen(list, row, item);
  // The text rectangle reaches the list's right edge, so filling it wiped the mark as well.
  DrawMark(list, row, item);
  TextMode(srcOr);
}

// While multiple selection is on, only the items' own marks count and selectedRow is ignored.
bool RowSelected(HListRecord* list, SInt32 row) {
  if (list->multiSelectAllowed && list->multiSelectOn) {
    HListItemHandle item = GetHListRowItem(list, row);
    return item && (**item).marked;
  }
  return row == list->selectedRow;
}

bool EditedRow(HListRecord* list, SInt32 row) {
  return list->editor != nullptr && row == list->selectedRow;
}

}  // namespace

// One shared instance that the next self-drawing row overwrites; a drawing routine that needs the
// values later has to copy them.
HListDrawnItem& CurrentHListDrawnItem() {
  static HListDrawnItem drawn;
  return drawn;
}

void GetHListRowTextRect(HListRecord* list, SInt32 row, Rect* textRect, Point* pen) {
  *textRect = Rect{0, 0, 0, 0};
  *pen = Point{0, 0};
  if (!ValidRow(list, row)) return;
  HListItemHandle item = GetHListRowItem(list, row);
  if (!item) return;
  const SInt32 top = RowTop(list, row);
  const SInt32 depth = (**item).depth;
  SInt32 left = 0;
  if (list->hasParentRows) {
    const SInt32 unit = TreeLineStyle(list) ? TreeIndent(list) : kTriangleIndent;
    left = SInt32(list->listRect.left) + list->indentWidth + depth * unit +
           (TreeLineStyle(list) ? 4 : 0);
  } else {
    left = SInt32(list->listRect.left) + depth * kTriangleIndent;
  }
  // The text starts 2 pixels inside the rectangle, which gives the selection a small margin. A
  // picture adds 3 to the rectangle and 4 to the pen: in a flat list with a left of 4, a 12-pixel
  // picture puts the rectangle at 19 and the text at 22.
  SInt32 penH = left + 2;
  if ((**item).drawProc == nullptr) {
    SInt16 height = 0;
    SInt16 width = 0;
    ItemPictureSize(item, &height, &width);
    if (height > 0) {
      left += width + 3;
      penH += width + 4;
    }
  }
  *textRect = Rect{PinRow(top), PinRow(left), PinRow(top + list->rowHeight), list->listRect.right};
  *pen = Point{PinRow(top + list->fontLeading + list->fontAscent), PinRow(penH)};
}

// Erases no more than the text rectangle, and nothing at all for a self-drawing item, so the
// caller must have cleared the rest of the row. The colours are saved before the list's are
// applied, and both helpers restore the port on each return.
void DrawHListRow(HListRecord* list, SInt32 row, bool selected, bool dragImage) {
  HListKeptColors keepColors;
  ApplyListColors(list);
  HListClip clip(list->listRect);
  if (!ValidRow(list, row)) return;
  HListItemHandle item = GetHListRowItem(list, row);
  if (!item) return;
  TextFont(list->listFont);
  TextSize(list->listSize);
  TextFace(0);
  ApplyRowColors(list, item);
  TextFace(static_cast<Style>((**item).style));
  DrawIndentation(list, row, item, dragImage);
  SetRowFont(list, item);
  const bool edited = EditedRow(list, row);
  // The edited row takes the ordinary path even if its item draws itself, because the editor
  // stands in for the text.
  if ((**item).drawProc == nullptr || edited) {
    DrawItemPicture(list, row, item);
    if (edited) {
      DrawHListEditor(list);
    } else {
      Point pen;
      GetPen(&pen);
      Rect textRect;
      Point textPen;
      GetHListRowTextRect(list, row, &textRect, &textPen);
      // The selection's background covers the text rectangle only, so the indentation and picture
      // keep the row's colours.
      if (list->enabled && selected) {
        PaintHListSelection(&textRect, false, TreeLineStyle(list));
        ApplySelectionText();
        TextMode(srcOr);
      } else if (list->enabled) {
        ApplyRowColors(list, item);
        EraseRect(&textRect);
      }
      MoveTo(pen.h, pen.v);
      DrawRowTextFromPen(list, row, item);
      TextMode(srcOr);
    }
    DrawMark(list, row, item);
    return;
  }
  // From here the item's routine is responsible for everything right of the indentation: no
  // background, picture, text or mark is drawn for it. The shared record must be filled before the
  // call because the routine reads its text from there.
  HListDrawnItem& drawn = CurrentHListDrawnItem();
  drawn.list = list;
  drawn.key = (**item).key;
  Str255 text;
  RowText(item, text);
  // The first byte is the length, so a text of 120 characters is passed on as its first 80.
  drawn.text[0] = std::min<UInt8>(text[0], 80);
  std::copy(text + 1, text + 1 + drawn.text[0], drawn.text + 1);
  Rect textRect;
  Point textPen;
  GetHListRowTextRect(list, row, &textRect, &textPen);
  MoveTo(textPen.h, textPen.v);
  const HListDrawBlock block{list, item, selected};
  (**item).drawProc(&block);
}

void DrawHListRowHilite(HListRecord* list, SInt32 row, bool selected) {
  if (!ValidRow(list, row) || !list->enabled) return;
  HListItemHandle item = GetHListRowItem(list, row);
  if (!item) return;
  if (list->multiSelectAllowed && list->multiSelectOn && (**item).marked) selected = true;
  HListKeptColors keepColors;
  ApplyListColors(list);
  HListClip clip(list->listRect);
  // A self-drawing item can't redraw just its text part, so the whole row is erased and drawn
  // again, indentation included.
  if ((**item).drawProc != nullptr && !EditedRow(list, row)) {
    const SInt32 top = RowTop(list, row);
    const Rect whole{PinRow(top), list->listRect.left, PinRow(top + list->rowHeight),
                     list->listRect.right};
    ApplyRowColors(list, item);
    EraseRect(&whole);
    DrawHListRow(list, row, selected, false);
    return;
  }
  SetRowFont(list, item);
  DrawRowTextPart(list, row, item, selected,
                  TreeLineStyle(list) && selected && row == list->selectedRow);
}

void DrawHList(HListRecord* list) {
  // Comes before the loop reads firstVisible and visibleRows.
  UpdateHListIfDirty(list);
  (void)NormalizeThemeState();
  HListKeptColors keepColors;
  ApplyListColors(list);
  HListClip clip(list->listRect);
  EraseRect(&list->listRect);
  // The range may run past the last row; DrawHListRow ignores such rows and they stay blank from
  // the erase above.
  for (SInt32 i = 1; i <= list->visibleRows; ++i) {
    const SInt32 row = list->firstVisible + i;
    DrawHListRow(list, row, RowSelected(list, row), false);
  }
  Rect editorFrame;
  // The focus ring goes on after the rows so that they don't paint over it, and is left out when
  // the editor's frame is scrolled out of the list.
  if (list->editor && list->focusRing && GetHListEditorFrame(list, &editorFrame)) {
    Rect meets;
    if (SectRect(&editorFrame, &list->listRect, &meets))
      (void)DrawThemeFocusRect(&editorFrame, true);
  }
  // Greying works on finished pixels, so it has to be the last step.
  if (!list->enabled && !list->dialogMode) EmbossRectContents(&list->listRect);
}

void DrawHListPopupBox(HListRecord* list) {
  HListKeptColors keepColors;
  ApplyListColors(list);
  Rect box = list->areaRect;
  // Leaves room for the shadow. An area of 10, 10, 30, 130 (top, left, bottom, right) gives a box
  // ending at 28, 128 and a shadow ending at 29, 129.
  box.right = PinRow(SInt32(box.right) - 2);
  box.bottom = PinRow(SInt32(box.bottom) - 2);
  Rect shadow = box;
  OffsetRect(&shadow, 1, 1);
  Pattern black;
  FillRect(&shadow, GetQDGlobalsBlack(&black));
  // Erasing the box over the shadow leaves only its one-pixel edge at the right and bottom.
  EraseRect(&box);
  FrameRect(&box);
  Rect inside = box;
  InsetRect(&inside, 1, 1);
  HListClip clip(inside);
  UpdateHListIfDirty(list);
  HListItemHandle item = GetHListSelectedItem(list);
  if (!item) return;
  Str255 text;
  GetHListItemText(item, text);
  text[0] = std::min<UInt8>(text[0], 31);
  TextFont(list->listFont);
  TextSize(list->listSize);
  TextFace(0);
  FontInfo info{};
  GetFontInfo(&info);
  MoveTo(PinRow(SInt32(inside.left) + 2), PinRow(SInt32(inside.top) + info.ascent + 1));
  DrawString(text);
}

void HiliteHListSelectedRow(HListRecord* list) {
  if (!list->enabled || !ValidRow(list, list->selectedRow)) return;
  Rect textRect;
  Point pen;
  GetHListRowTextRect(list, list->selectedRow, &textRect, &pen);
  HListClip clip(list->listRect);
  // Clearing this bit makes the next invert swap the background with the highlight colour.
  // QuickDraw sets the bit again after one drawing call, so nothing may be drawn in between. A
  // second call on the same pixels takes the highlight off.
  LMSetHiliteMode(static_cast<UInt8>(LMGetHiliteMode() & ~(1u << pHiliteBit)));
  InvertRect(&textRect);
}

CGImageRef MakeHListDragImage(HListRecord* list, SInt32 row, SInt16* offset) {
  *offset = PinRow(SInt32(list->rowHeight) * (row - list->firstVisible - 1));
  GWorldPtr world = nullptr;
  // The offscreen world has listRect as its bounds, so the row drawing works with the same
  // coordinates as on screen.
  if (NewGWorld(&world, 32, &list->listRect, nullptr, nullptr, 0) != noErr || !world)
    return nullptr;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  ApplyListColors(list);
  EraseRect(&list->listRect);
  UpdateHListIfDirty(list);
  for (SInt32 i = 1; i <= list->visibleRows; ++i) {
    const SInt32 r = list->firstVisible + i;
    // Rows are passed as unselected to keep the highlight out of the image. Selected rows that are
    // scrolled out of view are not included.
    if (RowSelected(list, r)) DrawHListRow(list, r, false, true);
  }
  SetGWorld(savedPort, savedDevice);
  PixMapHandle pixels = GetGWorldPixMap(world);
  CGImageRef image = CreateCGImageFromPixMaps(pixels, pixels);
  // The world owns the pixels, so it goes only after the image is made and the old port is current
  // again. The caller releases the image.
  DisposeGWorld(world);
  return image;
}

// Leaves the port's back colour at the highlight, so callers need to have saved their colours.
// With clip set, the clip is replaced by rect for the duration; callers that already clip to the
// list pass false.
void PaintHListSelection(const Rect* rect, bool clip, bool frame) {
  RgnHandle saved = nullptr;
  if (clip) {
    saved = NewRgn();
    if (saved) GetClip(saved);
    ClipRect(rect);
  }
  ApplySelectionBackground();
  EraseRect(rect);
  if (frame) {
    PenState pen;
    GetPenState(&pen);
    PenNormal();
    Pattern gray;
    PenPat(GetQDGlobalsGray(&gray));
    FrameRect(rect);
    SetPenState(&pen);
  }
  if (saved) {
    SetClip(saved);
    DisposeRgn(saved);
  }
}

// Centres the line in the rectangle by the current font. With a height of 16, ascent 9, descent 2
// and leading 1, 2 pixels remain above and the baseline is 12 below the top. Text taller than the
// rectangle sticks out on both sides. An alignment other than 2 is treated as left.
void DrawHListText(ConstStr255Param text, const Rect* rect, HListRecord*, SInt16 alignment) {
  FontInfo info{};
  GetFontInfo(&info);
  const SInt32 height = SInt32(rect->bottom) - rect->top;
  const SInt32 down = (height - info.ascent - info.descent - info.leading) / 2;
  const SInt32 baseline = SInt32(rect->top) + down + info.leading + info.ascent;
  const SInt32 h = alignment == 2 ? SInt32(rect->right) - StringWidth(text) : rect->left;
  MoveTo(PinRow(h), PinRow(baseline));
  DrawString(text);
}

// For pictures only the rectangle's top-left counts, as the size comes from the picture itself.
// For icons, pressed takes precedence over plain, and transform is used only as zero or non-zero
// in the pressed case. A picture that can't be found draws nothing.
void DrawPictureByRef(PictureRef ref, const Rect* rect, bool plain, bool pressed,
                      SInt16 transform) {
  HListKeptColors keepColors;
  (void)NormalizeThemeState();
  switch (GetPictureRefKind(ref)) {
    case PictureRefKind::kIcon: {
      AIcon icon(static_cast<SInt16>(ref), true);
      if (pressed)
        icon.DrawTransformed(rect, false, transform != 0);
      else
        icon.Draw(rect, !plain, false);
      return;
    }
    case PictureRefKind::kResourcePicture:
    case PictureRefKind::kStructurePicture: {
      SInt16 height = 0;
      SInt16 width = 0;
      Handle picture = GetPictureByRef(ref, &height, &width);
      if (!picture) return;
      const Rect frame{rect->top, rect->left, PinRow(SInt32(rect->top) + height),
                       PinRow(SInt32(rect->left) + width)};
      DrawPicture(reinterpret_cast<PicHandle>(picture), &frame);
      return;
    }
    case PictureRefKind::kNone: return;
  }
}

void DrawHListRowForView(HListRecord* list, SInt32 row) {
  DrawHListRow(list, row, RowSelected(list, row), false);
}

// The row number isn't checked, so blank rows below the last item can be erased too.
void EraseHListRowForView(HListRecord* list, SInt32 row) {
  HListKeptColors keepColors;
  ApplyListColors(list);
  HListClip clip(list->listRect);
  const SInt32 top = RowTop(list, row);
  const Rect r{PinRow(top), list->listRect.left, PinRow(top + list->rowHeight),
               list->listRect.right};
  EraseRect(&r);
}

void DrawHListForView(HListRecord* list, bool) { DrawHList(list); }

// ScrollRect fills the uncovered strip with the back colour, so the list's colours must be set
// first. The uncovered region is dropped and nothing is marked for redrawing: the caller has to
// draw the rows that come in.
void ScrollHListPixels(HListRecord* list, SInt16 dv) {
  HListKeptColors keepColors;
  ApplyListColors(list);
  RgnHandle exposed = NewRgn();
  ScrollRect(&list->listRect, 0, dv, exposed);
  if (exposed) DisposeRgn(exposed);
}

namespace {

// The triangle's box of a row: the expand icon's frame, or the triangle
// column of the row when the icon is missing.
Rect TriangleBox(HListRecord* list, HListItemHandle item, SInt32 row) {
  SInt16 height = 0;
  SInt16 width = 0;
  (void)GetPictureByRef(ExpandIcon(list, item), &height, &width);
  const SInt32 top = RowTop(list, row);
  const SInt32 left = SInt32(list->listRect.left) + 2;
  // Without an icon size the box is the full height of the row, from 2 pixels inside the list's
  // left edge to 2 pixels before the end of indentWidth.
  if (width <= 0 || height <= 0)
    return Rect{PinRow(top), PinRow(left), PinRow(top + list->rowHeight),
                PinRow(SInt32(list->listRect.left) + list->indentWidth - 2)};
  // The same centring as in DrawIndentation, so the tracked box lies on the drawn triangle.
  const SInt32 boxTop = top + (list->rowHeight - list->iconHeight) / 2;
  return Rect{PinRow(boxTop), PinRow(left), PinRow(boxTop + height), PinRow(left + width)};
}

// Erases first because the pressed and normal looks are drawn in the same place. The box is the
// icon's natural size, while the icon is drawn into the usual 32-pixel box.
void DrawTriangle(HListRecord* list, HListItemHandle item, const Rect& box, bool pressed) {
  HListClip clip(list->listRect);
  HListKeptColors keepColors;
  ApplyListColors(list);
  EraseRect(&box);
  const Rect at{box.top, box.left, PinRow(SInt32(box.top) + kPictureBox),
                PinRow(SInt32(box.left) + kPictureBox)};
  DrawPictureByRef(ExpandIcon(list, item), &at, true, pressed, 0);
}

}  // namespace

SInt16 TrackHListTriangle(Point where, HListItemHandle item, HListRecord* list, SInt32 row) {
  if (!ValidRow(list, row) || !item) return -1;
  const Rect box = TriangleBox(list, item, row);
  if (!PtInRect(where, &box)) return -1;
  CGrafPtr port = nullptr;
  GetPort(&port);
  WindowRef window = port ? GetWindowFromPort(port) : nullptr;
  // The press has already been found inside the box, so tracking starts in the pressed look.
  bool inside = true;
  DrawTriangle(list, item, box, true);
  Point mouse = where;
  while (StillDownAt(window, &mouse)) {
    const bool now = PtInRect(mouse, &box);
    // Redraws only when the mouse crosses the box's edge, which avoids flicker while it moves
    // within or outside.
    if (now != inside) DrawTriangle(list, item, box, now);
    inside = now;
  }
  // Where the button was released decides.
  GetGlobalMouse(&mouse);
  Rect content;
  // The global position is brought into the window's coordinates, in which the box is given: a
  // global 310 with the content's left at 300 becomes 10.
  if (window && GetWindowBounds(window, kWindowContentRgn, &content) == noErr) {
    mouse.h = PinRow(SInt32(mouse.h) - content.left);
    mouse.v = PinRow(SInt32(mouse.v) - content.top);
  }
  inside = PtInRect(mouse, &box);
  // Ends in the normal look whatever the result. The item's expanded state isn't changed here; the
  // caller acts on the returned 1.
  DrawTriangle(list, item, box, false);
  return inside ? 1 : 0;
}

// Only the members named here are set or cleared; the rest of both hook structures keeps its
// values.
void InstallHListDrawing(bool install) {
  HListInteraction().trackTriangle = install ? TrackHListTriangle : nullptr;
  HListViewHooks& view = HListView();
  view.drawRow = install ? DrawHListRowForView : nullptr;
  view.eraseRow = install ? EraseHListRowForView : nullptr;
  view.drawList = install ? DrawHListForView : nullptr;
  view.scrollPixels = install ? ScrollHListPixels : nullptr;
}

}  // namespace forms
