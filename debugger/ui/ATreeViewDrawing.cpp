// The engine's geometry (where each part of a shown row lies, what a point
// hits) and its drawing.
//
// Every drawing call makes the engine's port current, draws through the
// program's offscreen buffer and puts the port's pen, colours, text state,
// clip and the current port back as it found them: the engine draws from
// inside clicks, keys and notifications, whose callers keep drawing after.
#include <algorithm>
#include <cstring>

#include "debugger/ui/ATreeView_Mac.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Appearance.h"
#include "shell/OffscreenDrawing.h"

namespace debugger {

namespace {

// Saves what the engine's drawing changes and restores it on leaving.
class TreeDrawingScope {
 public:
  // The port is made current first because the pen and colour getters read the current port, while
  // the text getters take the port as an argument.
  explicit TreeDrawingScope(CGrafPtr port) {
    GetPort(&savedPort_);
    SetPort(port);
    GetPenState(&pen_);
    GetForeColor(&fore_);
    GetBackColor(&back_);
    font_ = GetPortTextFont(port);
    size_ = GetPortTextSize(port);
    face_ = GetPortTextFace(port);
    mode_ = GetPortTextMode(port);
    clip_ = NewRgn();
    if (clip_) GetClip(clip_);
  }
  ~TreeDrawingScope() {
    // Without a region no clip was saved, so the clip is then left as it is.
    if (clip_) {
      SetClip(clip_);
      DisposeRgn(clip_);
    }
    SetPenState(&pen_);
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
    TextFont(font_);
    TextSize(size_);
    TextFace(face_);
    TextMode(mode_);
    // Comes last: the setters above act on the current port, which must still be the engine's.
    SetPort(savedPort_);
  }
  // A copy would restore the state twice and dispose of the clip region twice.
  TreeDrawingScope(const TreeDrawingScope&) = delete;
  TreeDrawingScope& operator=(const TreeDrawingScope&) = delete;

 private:
  GrafPtr savedPort_ = nullptr;
  PenState pen_{};
  RGBColor fore_{};
  RGBColor back_{};
  SInt16 font_ = 0;
  SInt16 size_ = 0;
  Style face_ = 0;
  SInt16 mode_ = 0;
  RgnHandle clip_ = nullptr;
};

// The list's colours, in the look's terms: its background, the selected
// text's background and text, the divider line.
void UseTreeBackground() { SetThemeBackground(kThemeBrushListViewBackground, 32, true); }
// Changes both the background, for a following EraseRect, and the text colour; the caller saves
// and restores the two, as DrawRowText does.
void UseTreeSelectionColors() {
  SetThemeBackground(kThemeBrushPrimaryHighlightColor, 32, true);
  SetThemeTextColor(kThemeTextColorListView, 32, true);
}
void UseTreeDividerColor() { SetThemePen(kThemeBrushListViewSeparator, 32, true); }

// The gray of the tree lines.
constexpr RGBColor kTreeLineColor = {0x4000, 0x4000, 0x4000};

SInt16 TreeTextWidth(SInt16 font, SInt16 size, Style face, const UInt8* text, SInt32 length) {
  // Clamped before narrowing, since a width of 40000 would otherwise turn into a negative SInt16
  // and pass for text that fits.
  return SInt16(std::min<SInt32>(platform::TextWidthFor(font, size, face, text, length), 32767));
}

}  // namespace

// ---- Geometry ----

void ATreeView_Mac::GetContentRect(Rect* out) const {
  Rect r = fBounds;
  InsetRect(&r, 2, 2);
  // Top and left are rounded up to even numbers: bounds with top 11 give 13 after the inset and
  // then 14.
  if (r.top & 1) ++r.top;
  if (r.left & 1) ++r.left;
  if (fScrollBar && IsValidControlHandle(fScrollBar)) {
    Rect bar;
    GetControlBounds(fScrollBar, &bar);
    // The bar's width comes off even while the bar is invisible, so showing or hiding it does not
    // move the columns. HitTest, by contrast, does check its visibility.
    r.right = SInt16(r.right - (bar.right - bar.left));
  }
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  *out = r;
}

SInt16 ATreeView_Mac::TextWidthOf(const Str255 text) const {
  return TreeTextWidth(fFont, fSize, 0, text + 1, text[0]);
}

// Takes the stored texts and asks the owner for those whose id is negative. Asking can run owner
// code that changes or deletes rows, so the ids are copied out first and the row pointer is not
// used afterwards; callers that go on with the row must allow for this too.
void ATreeView_Mac::GetRowTexts(SInt32 index, Str255 first, Str255 second) {
  first[0] = 0;
  second[0] = 0;
  const ATreeRow* row = UsedRow(index);
  if (!row) return;
  const SInt32 textId = row->textId;
  const SInt32 text2Id = row->text2Id;
  const bool wantsSecond = RowHasTwoColumns(*row);
  CopyText(textId, first);
  CopyText(text2Id, second);
  if (textId < 0 || (wantsSecond && text2Id < 0)) {
    Str255 asked1;
    Str255 asked2;
    if (AskOwnerForTexts(index, asked1, asked2, false)) {
      // Only a text without a stored id is replaced. The extra byte is the length byte in front of
      // the characters.
      if (textId < 0) std::memcpy(first, asked1, size_t(asked1[0]) + 1);
      if (text2Id < 0) std::memcpy(second, asked2, size_t(asked2[0]) + 1);
    }
  }
}

// Computes a shown row's boxes in port coordinates from its position among the visible rows. With
// content top 4, row height 18, scroll offset 10 and position 2, the row ends at 4 + 54 - 10 = 48
// and starts at 30.
void ATreeView_Mac::PlaceRow(SInt32 index, SInt32 position, const Str255 text, ATreeRowPlace* out) {
  Rect content;
  GetContentRect(&content);
  const ATreeRow row = *fRows.At(index);
  const SInt32 v = SInt32(content.top) + (position + 1) * fRowHeight - fScrollOffset;
  const SInt32 h = content.left;
  const SInt32 depth = Depth(index);
  const SInt32 nested = depth * fIndent;
  out->bottom = SInt16(v);
  out->top = SInt16(v - fRowHeight);
  out->depth = depth;

  // Style 1 indents the triangle with its row; style 0 keeps all triangles in one column and
  // indents just the text. With h 4, indent 16 and depth 2, the triangle is at 39 or at 7, and the
  // text starts at 59 in both.
  const SInt32 triangleLeft = h + 3 + (fStyle ? nested : 0);
  out->triangle =
      Rect{out->top, SInt16(triangleLeft), SInt16(out->top + 16), SInt16(triangleLeft + 16)};

  SInt32 left = (fOptions & kTreeFlat) ? h + 3 : triangleLeft + 20 + (fStyle ? 0 : nested);
  if (fOptions & kTreeIcons) left += 20;
  // Editing in place moves the text box down 2 pixels without changing its height: with v 48, row
  // height 18 and inset 2, it spans 30 to 46, or 32 to 48 when editable.
  const SInt32 bottom = v - fTextBottomInset + ((fOptions & kTreeEditInPlace) ? 2 : 0);
  const SInt32 top = bottom + fTextBottomInset - fRowHeight;
  // At least 5 pixels wide, so an empty text still has a box to hit and to highlight. The limits
  // then apply in order, content edge, divider, left edge; the last one wins, giving an empty box
  // and never an inverted one.
  SInt32 right = left + std::max<SInt32>(TextWidthOf(text) + 2, 5);
  right = std::min<SInt32>(right, SInt32(content.right) - 2);
  if (fOptions & kTreeTwoColumns) right = std::min<SInt32>(right, SInt32(fDivider.left) - 1);
  right = std::max<SInt32>(right, left);
  out->text = Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
  // Unlike the first column's box, this one runs to the content edge whatever the length of the
  // text.
  out->text2 = Rect{SInt16(top), SInt16(fDivider.left + 5), SInt16(bottom),
                    SInt16(std::max<SInt32>(SInt32(content.right) - 2, fDivider.left + 5))};
  out->icon = Rect{out->top, SInt16(left - 20), SInt16(out->top + 16), SInt16(left - 4)};
  (void)row;
}

bool ATreeView_Mac::GetRowPlace(SInt32 index, ATreeRowPlace* out) {
  const SInt32 position = VisiblePosition(index);
  if (position < 0 || !out) return false;
  Str255 first;
  Str255 second;
  // The first column's box depends on the text's width, so even asking for a place may notify the
  // owner.
  GetRowTexts(index, first, second);
  PlaceRow(index, position, first, out);
  return true;
}

SInt32 ATreeView_Mac::HitTest(Point point, SInt16* part) {
  SInt16 ignored = 0;
  if (!part) part = &ignored;
  *part = kTreePartNone;
  if (!PtInRect(point, &fBounds)) return -1;
  if (fScrollBar && IsValidControlHandle(fScrollBar) && IsControlVisible(fScrollBar)) {
    Rect bar;
    GetControlBounds(fScrollBar, &bar);
    if (PtInRect(point, &bar)) return -1;
  }
  // The divider is tested before the rows, which it crosses. It belongs to no row, so the index is
  // -1 and callers must look at the part.
  if ((fOptions & kTreeTwoColumns) && PtInRect(point, &fDivider)) {
    *part = kTreePartDivider;
    return -1;
  }
  Rect content;
  GetContentRect(&content);
  if (!PtInRect(point, &content)) return -1;
  // The scroll offset is in pixels: with content top 4, offset 10 and row height 18, a point at v
  // 45 gives 51 / 18, position 2.
  const SInt32 position = (SInt32(point.v) - content.top + fScrollOffset) / fRowHeight;
  const SInt32 index = VisibleRowAt(position);
  if (index < 0) return -1;
  ATreeRowPlace place;
  Str255 first;
  Str255 second;
  GetRowTexts(index, first, second);
  PlaceRow(index, position, first, &place);
  const ATreeRow row = *fRows.At(index);
  if (RowShowsTriangle(row) && PtInRect(point, &place.triangle)) {
    *part = kTreePartTriangle;
  } else if (fEdit && fEditRow == index && PtInRect(point, &(**fEdit).viewRect)) {
    *part = fEditSecondColumn ? kTreePartText2 : kTreePartText;
  } else if (PtInRect(point, &place.text)) {
    *part = kTreePartText;
  } else if ((fOptions & kTreeIcons) && PtInRect(point, &place.icon)) {
    *part = kTreePartIcon;
  } else if (RowHasTwoColumns(row) && PtInRect(point, &place.text2)) {
    *part = kTreePartText2;
  } else {
    return -1;
  }
  return index;
}

bool ATreeView_Mac::GetItemRegion(SInt32 index, RgnHandle region) {
  ATreeRowPlace place;
  if (!region || !GetRowPlace(index, &place)) return false;
  const ATreeRow row = *fRows.At(index);
  // The second-column flag counts only if the row really has two columns; otherwise the first
  // column's box is used.
  const bool second = (row.flags & kTreeRowSecondColumn) && RowHasTwoColumns(row);
  RectRgn(region, second ? &place.text2 : &place.text);
  const SInt32 icon = (row.flags & kTreeRowExpanded) ? row.expandedIcon : row.collapsedIcon;
  if ((fOptions & kTreeIcons) && icon > 0) {
    RgnHandle box = NewRgn();
    if (box) {
      RectRgn(box, &place.icon);
      UnionRgn(region, box, region);
      DisposeRgn(box);
    }
  }
  return true;
}

void ATreeView_Mac::GetColumnPositions(SInt16* textLeft, SInt16* dividerLeft, SInt16* dividerRight,
                                       SInt16* right) {
  Rect content;
  GetContentRect(&content);
  const bool two = fOptions & kTreeTwoColumns;
  // Without two columns the divider edges and the right edge all answer this one value, which lies
  // left of the text.
  const SInt16 none = SInt16(content.left - 2);
  if (textLeft) *textLeft = SInt16(content.left + 3);
  if (dividerLeft) *dividerLeft = two ? fDivider.left : none;
  if (dividerRight) *dividerRight = two ? SInt16(fDivider.left + 5) : none;
  if (right) *right = two ? SInt16(content.right - 2) : none;
}

// ---- Drawing ----

void ATreeView_Mac::SetTextState() const {
  TextFont(fFont);
  TextSize(fSize);
  TextFace(0);
  // Or mode paints just the glyphs, so the selection colour erased beneath them stays visible.
  TextMode(srcOr);
}

void ATreeView_Mac::Draw() {
  if (IsHidden() || !fPort) return;
  TreeDrawingScope scope(fPort);
  shell::BeginOffscreenDrawInPort(&fBounds, fPort);
  ClipRect(&fBounds);
  UseTreeBackground();
  EraseRect(&fBounds);
  Rect content;
  GetContentRect(&content);
  DrawRows(content);
  shell::EndOffscreenDraw();
  // Drawn after the offscreen pass has ended, so the control goes to the window on its own and is
  // not covered by the buffer.
  DrawScrollBar();
}

void ATreeView_Mac::RedrawContent() { Draw(); }

void ATreeView_Mac::RedrawRow(SInt32 index) {
  if (IsHidden() || !fPort) return;
  const SInt32 position = VisiblePosition(index);
  if (position < 0) return;
  Rect content;
  GetContentRect(&content);
  const SInt32 top = SInt32(content.top) + position * fRowHeight - fScrollOffset;
  Rect band{SInt16(std::max<SInt32>(top, -32767)), content.left,
            SInt16(std::min<SInt32>(top + fRowHeight, 32767)), content.right};
  Rect shown;
  // A row scrolled out of the content has no overlap with it and draws nothing; one partly out
  // draws just its shown part.
  if (SectRect(&band, &content, &shown)) DrawArea(shown);
}

void ATreeView_Mac::DrawArea(const Rect& area) {
  if (IsHidden() || !fPort) return;
  TreeDrawingScope scope(fPort);
  shell::BeginOffscreenDrawInPort(&area, fPort);
  DrawRows(area);
  shell::EndOffscreenDraw();
}

// Redraws whatever rows cross the clip, from top to bottom. The caller has already set up the port
// and the offscreen buffer; the clip is left at the area drawn.
void ATreeView_Mac::DrawRows(const Rect& clip) {
  Rect content;
  GetContentRect(&content);
  Rect area;
  if (!SectRect(&clip, &content, &area)) return;
  ClipRect(&area);
  UseTreeBackground();
  EraseRect(&area);
  SetTextState();
  // The division rounds down, so a partly scrolled row is included: offset 40 with height 18
  // starts at position 2, whose first 4 pixels are hidden.
  SInt32 position = fScrollOffset / fRowHeight;
  for (SInt32 index = VisibleRowAt(position); index >= 0; index = NextVisible(index), ++position) {
    Str255 first;
    Str255 second;
    GetRowTexts(index, first, second);
    if (!IsUsedRow(index)) break;  // the owner deleted it while giving its texts
    ATreeRowPlace place;
    PlaceRow(index, position, first, &place);
    // Rows come in display order, so the first one below the area ends the loop, while those above
    // it are merely skipped.
    if (place.top >= area.bottom) break;
    if (place.bottom <= area.top) continue;
    ClipRect(&area);
    DrawRow(index, place, first, second);
  }
  ClipRect(&area);
  // Covers the full content height, so the divider also shows below the last row.
  if (fOptions & kTreeTwoColumns) DrawDividerLine(content.top, content.bottom);
  DrawEditFrame();
}

void ATreeView_Mac::DrawRow(SInt32 index, const ATreeRowPlace& place, const Str255 first,
                            const Str255 second) {
  const ATreeRow row = *fRows.At(index);
  SetTextState();
  ForeColor(blackColor);
  // The lines go first, so that the triangle is drawn over them.
  if (fStyle == 1 && !(fOptions & kTreeFlat)) DrawTreeLines(index, place);
  if (RowShowsTriangle(row)) DrawTriangle(row, place.triangle, false);
  const SInt32 icon = (row.flags & kTreeRowExpanded) ? row.expandedIcon : row.collapsedIcon;
  if ((fOptions & kTreeIcons) && icon > 0) {
    RgnHandle saved = NewRgn();
    if (saved) {
      GetClip(saved);
      RgnHandle box = NewRgn();
      RectRgn(box, &place.icon);
      // Intersecting with the current clip keeps the icon inside both its own box and the area
      // being redrawn.
      SectRgn(box, saved, box);
      SetClip(box);
      DisposeRgn(box);
      AIcon drawn(SInt16(icon), false);
      Rect at = place.icon;
      drawn.Draw(&at, false, true);
      SetClip(saved);
      DisposeRgn(saved);
    }
  }
  const bool selected = row.flags & kTreeRowSelected;
  const bool inSecond = row.flags & kTreeRowSecondColumn;
  const bool editing = fEdit && fEditRow == index;
  // The column being edited is left to the text editor, which DrawEditFrame updates after the
  // rows; the row's other column is still drawn here.
  if (!(editing && !fEditSecondColumn)) DrawRowText(first, place.text, selected && !inSecond);
  if (RowHasTwoColumns(row) && !(editing && fEditSecondColumn))
    DrawRowText(second, place.text2, selected && inSecond);
  if (fOptions & kTreeTwoColumns) DrawDividerLine(place.top, place.bottom);
  // True when the column being edited is also the selected one; the gray frame is then left out
  // because the editor has its own.
  const bool editingSelected = editing && (fEditSecondColumn != 0) == inSecond;
  if (fStyle == 1 && selected && !editingSelected) {
    Rect frame = (inSecond && RowHasTwoColumns(row)) ? place.text2 : place.text;
    // One pixel wider on each side and one lower than the text box: 59 to 161 becomes 58 to 162.
    InsetRect(&frame, -1, 0);
    ++frame.bottom;
    PenState pen;
    GetPenState(&pen);
    Pattern gray;
    PenPat(GetQDGlobalsGray(&gray));
    FrameRect(&frame);
    SetPenState(&pen);
  }
}

void ATreeView_Mac::DrawTreeLines(SInt32 index, const ATreeRowPlace& place) {
  Rect content;
  GetContentRect(&content);
  const ATreeRow row = *fRows.At(index);
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  GetForeColor(&fore);
  RGBForeColor(&kTreeLineColor);
  Pattern gray;
  PenPat(GetQDGlobalsGray(&gray));
  const SInt16 x = SInt16(place.triangle.left + 7);
  const SInt16 middle = SInt16(place.top + fRowHeight / 2);
  const bool firstRoot = index == fFirstRoot;
  const bool last = row.nextSibling < 0;
  // The first top-level row has nothing above it and a last sibling nothing below, so their
  // vertical lines start or stop at the middle of the row.
  MoveTo(x, firstRoot ? middle : place.top);
  LineTo(x, last ? middle : SInt16(place.bottom - 1));
  // Only a childless row gets the short branch towards its text; a row with children has its
  // triangle there.
  if (row.firstChild < 0) {
    MoveTo(x, middle);
    LineTo(SInt16(x + 8), middle);
  }
  // The ancestors' own lines pass through this row where more siblings
  // follow them.
  SInt32 depth = place.depth;
  for (SInt32 a = row.parent; a >= 0; a = fRows.At(a)->parent) {
    // Lowered before use, so each ancestor gets its own column: from depth 2 with content left 4
    // and indent 16, the parent's line is at 30 and the grandparent's at 14.
    --depth;
    if (fRows.At(a)->nextSibling < 0) continue;
    const SInt16 ax = SInt16(content.left + 3 + depth * fIndent + 7);
    MoveTo(ax, place.top);
    LineTo(ax, SInt16(place.bottom - 1));
  }
  // The pen state does not include the colour, so it is put back separately.
  RGBForeColor(&fore);
  SetPenState(&pen);
}

void ATreeView_Mac::DrawTriangle(const ATreeRow& row, const Rect& box, bool pressed) {
  ThemeButtonDrawInfo info{};
  info.state = pressed ? kThemeStatePressed : kThemeStateActive;
  info.value = (row.flags & kTreeRowExpanded) ? kThemeButtonOn : kThemeButtonOff;
  info.adornment = kThemeAdornmentNone;
  DrawThemeButton(&box, kThemeDisclosureButton, &info, nullptr, nullptr, nullptr, 0);
}

void ATreeView_Mac::DrawRowText(const Str255 text, const Rect& box, bool selected) {
  RGBColor fore;
  RGBColor back;
  GetForeColor(&fore);
  GetBackColor(&back);
  if (selected) {
    UseTreeSelectionColors();
    EraseRect(&box);
  }
  Str255 shown;
  std::memcpy(shown, text, size_t(text[0]) + 1);
  Style face = 0;
  // The 2 matches the margin PlaceRow adds to the text's width: a text 100 wide gets a box of 102
  // and room for 100, so it is shortened only where its box was cut.
  const SInt32 room = SInt32(box.right) - box.left - 2;
  if (TextWidthOf(text) > room) {
    // Condensed, and cut after the last leading character that leaves room
    // for the three periods (only the first 128 are measured).
    face = condense;
    static const UInt8 kPeriods[3] = {'.', '.', '.'};
    // With room 60 and periods 9 wide, 51 pixels remain for characters. In a very narrow box this
    // is negative, nothing is kept and the periods stand alone.
    const SInt32 limit = room - TreeTextWidth(fFont, fSize, face, kPeriods, 3);
    SInt32 kept = 0;
    const SInt32 measured = std::min<SInt32>(text[0], 128);
    while (kept < measured && TreeTextWidth(fFont, fSize, face, text + 1, kept + 1) <= limit)
      ++kept;
    // At most 128 + 3 = 131, so both the length byte and the buffer hold it.
    shown[0] = UInt8(kept + 3);
    std::memcpy(shown + 1 + kept, kPeriods, 3);
  }
  TextFace(face);
  // One pixel in from the left, with the baseline raised by the font's descent so that tails end
  // at the box's bottom.
  MoveTo(SInt16(box.left + 1), SInt16(box.bottom - fDescent));
  DrawText(shown + 1, 0, shown[0]);
  TextFace(0);
  RGBForeColor(&fore);
  RGBBackColor(&back);
}

void ATreeView_Mac::DrawDividerLine(SInt16 top, SInt16 bottom) {
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  GetForeColor(&fore);
  if (fStyle == 1) {
    Pattern gray;
    PenPat(GetQDGlobalsGray(&gray));
  } else {
    UseTreeDividerColor();
  }
  const SInt16 x = SInt16(fDivider.left + 1);
  MoveTo(x, top);
  // LineTo paints its end point too, hence the 1 taken off the exclusive bottom.
  LineTo(x, SInt16(bottom - 1));
  RGBForeColor(&fore);
  SetPenState(&pen);
}

// Opens no drawing scope of its own, so the engine's port must already be current.
void ATreeView_Mac::EraseTreeRect(const Rect& r) {
  RGBColor back;
  GetBackColor(&back);
  UseTreeBackground();
  EraseRect(&r);
  RGBBackColor(&back);
}

void ATreeView_Mac::DrawEditFrame() {
  if (!fEdit) return;
  // Copied out of the handle, because the record it points to may move during toolbox calls.
  Rect view = (**fEdit).viewRect;
  TEUpdate(&view, fEdit);
  Rect frame = view;
  // Two pixels out with a pen one pixel wide leaves a blank pixel between the frame and the text.
  InsetRect(&frame, -2, -2);
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  ForeColor(blackColor);
  FrameRect(&frame);
  SetPenState(&pen);
}

void ATreeView_Mac::DrawScrollBar() {
  // Checked here as well as in Draw, since this can be called by itself.
  if (IsHidden() || !fScrollBar || !IsValidControlHandle(fScrollBar)) return;
  if (IsControlVisible(fScrollBar)) Draw1Control(fScrollBar);
}

ControlRef ATreeView_Mac::GetScrollBar() { return fScrollBar; }

}  // namespace debugger
