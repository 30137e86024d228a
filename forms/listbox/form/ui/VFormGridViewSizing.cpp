// The run-time list box view's sizes and drag feedback: the best width and
// height of a header and of a column (automatic column sizing), the drop
// position under a drag with its feedback, the image of a dragged row, and
// the header's tip.
#include <algorithm>
#include <cstring>
#include <memory>

#include "debugger/TipsManager.h"
#include "debugger/ui/TipWindow.h"
#include "forms/listbox/VGridVarData.h"
#include "forms/listbox/form/ui/FormGridViewSupport.h"
#include "forms/listbox/form/ui/VFormGridView.h"
#include "forms/listbox/form/ui/VFormGridViewOwner.h"
#include "forms/listbox/ui/GridDefaults.h"
#include "forms/listbox/ui/VGridColumn.h"
#include "forms/listbox/ui/VGridFormat.h"
#include "forms/listbox/ui/VGridHeader.h"
#include "framework/core/VValue.h"
#include "framework/system/VImageData.h"
#include "framework/system/VPoint.h"
#include "framework/ui/controls/cells/VCellScrolledView.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrollBar.h"
#include "framework/ui/views/splitters/VSplittedPane.h"
#include "platform/Events.h"

namespace {

// The hidden text frame's options the cells are measured with.
constexpr UInt32 kMeasureOptions = 0x60040;
// What the best sizes add: a pop-up arrow, the margins, a check box.
constexpr SInt32 kPopupArrowWidth = 9;
constexpr SInt32 kMargin = 4;
constexpr SInt32 kCheckBoxWidth = 14;
constexpr SInt32 kCheckBoxHeight = 16;
constexpr SInt32 kTitleGap = 2;
// Drop tracking: the auto-scroll strips and the horizontal step.
constexpr SInt32 kScrollZone = 12;
constexpr SInt32 kHorizontalScrollStep = 30;

// A text frame that measures texts in a font and the owner's encoding.
class TextMeasure {
 public:
  // The frame has no parent and gets the address of a static rectangle, which therefore stays
  // valid for as long as the frame lives.
  TextMeasure(const VGridFont& font, SInt32 encoding) : fFrame(nullptr, kMeasureOptions, &kEmpty) {
    ApplyGridFont(
        &fFrame, font,
        kGridFontNumber | kGridFontSize | kGridFontBold | kGridFontItalic | kGridFontUnderline);
    fFrame.SetTextEncoding(encoding);
  }
  void Measure(const VString& text, SInt32* width, SInt32* height) {
    *width = 0;
    *height = 0;
    fFrame.MeasureText(width, height, &text);
  }

 private:
  static inline const VRect kEmpty{0, 0, 0, 0};
  VFrameTextEdit fFrame;
};

// A text of the form ":list,item" replaced by that string-list item.
VStr<255> Resolved(const VString& text) {
  // Works on a copy because ResolveIndirectText rewrites its argument in place; the caller's text
  // stays as it was. In the tests ":145,1" comes out as "Yes".
  VStr<255> out;
  out.FromString(text);
  VGridView::ResolveIndirectText(out);
  return out;
}

}  // namespace

// ---- Best sizes.

void VFormGridView::GetBestHeaderSize(SInt32 column, SInt32* width, SInt32* height) {
  *width = 0;
  *height = GetHeaderHeight(false);
  VGridHeader* header = GetGridHeader(column);
  // The height is already set by now, so a column number without a header still answers the header
  // row's height, with width 0.
  if (!header) return;
  VStr<255> title;
  header->GetTitle(title);
  // Resolved before the length test and the measuring, so the width is that of the text shown and
  // not of its ":list,item" reference.
  title = Resolved(title);
  if (title.GetLength() > 0) {
    TextMeasure measure(header->GetEffectiveFont(), fFormOwner->GetGridTextEncoding());
    SInt32 w = 0, h = 0;
    // Only the width is used; the measured height is dropped because all headers share the header
    // row's height.
    measure.Measure(title, &w, &h);
    *width += w;
  }
  // The picture's width is added to the title's, and the image is released at the end of this
  // statement. A negative width counts as 0.
  if (std::unique_ptr<VImageData> picture{header->GetTitlePicture()})
    *width += std::max<SInt32>(picture->GetWidth(), 0);
  // A header with neither title nor picture stays at 0 instead of getting a bare margin. A title
  // of 30 with a picture of 16 gives 30 + 16 + 4 = 50.
  if (*width != 0) *width += kMargin;
}

void VFormGridView::GetBestColumnSize(SInt32 column, SInt32* width, SInt32* height) {
  *width = 0;
  *height = 0;
  VGridColumn* record = GetGridColumn(column);
  VGridData* data = record ? record->GetData() : nullptr;
  if (!data) return;
  // Only a starting value: a check box clears it further down, and a boolean shown as a text pair
  // sets it even without a list.
  bool arrow = record->HasChoiceList() || record->HasRequiredList();
  TextMeasure measure(record->GetEffectiveFont(), fFormOwner->GetGridTextEncoding());
  const VGridFormat& format = record->GetEffectiveFormat();
  // The check box of a boolean or of a number shown as one: its box and
  // its title, no arrow.
  auto checkBox = [&] {
    *width += kCheckBoxWidth;
    // The box's width is added rather than compared, so this may run only once per column; both
    // callers stop the row loop after it. A title 30 wide and 12 high gives 14 + 30 + 2 = 46 by
    // 16, before the margins.
    VStr<255> title;
    format.GetCheckBoxTitle(title);
    if (title.GetLength() > 0) {
      SInt32 w = 0, h = 0;
      measure.Measure(Resolved(title), &w, &h);
      *width += w + kTitleGap;
      *height = std::max(kCheckBoxHeight, h);
    }
    arrow = false;
  };
  // Keeps the largest width and the largest height separately, so they may come from different
  // rows.
  auto widen = [&](const VString& text) {
    SInt32 w = 0, h = 0;
    measure.Measure(text, &w, &h);
    *width = std::max(*width, w);
    *height = std::max(*height, h);
  };

  bool stop = false;
  // Rows count from 1. The loop reads values until the rows run out or until one row settles the
  // size for the whole column.
  for (SInt32 row = 1; row <= GetRowCount() && !stop; ++row) {
    // The value is owned here and freed on each pass; a null one is treated as empty and ends the
    // loop through the default case.
    std::unique_ptr<VValue> value(data->GetValue(row));
    const SInt16 kind = value ? value->GetValueKind() : SInt16(kValueKindEmpty);
    VStr<255> text;
    switch (kind) {
      case kValueKindBoolean:
        if (format.GetBooleanDisplay() == kGridBooleanAsCheckBox) {
          checkBox();
        } else {
          // Both texts are measured whatever the row holds, so the first boolean row is enough and
          // the column fits either state.
          VStr<255> onText, offText;
          format.GetTrueText(onText);
          format.GetFalseText(offText);
          SInt32 w1 = 0, h1 = 0, w2 = 0, h2 = 0;
          measure.Measure(Resolved(onText), &w1, &h1);
          measure.Measure(Resolved(offText), &w2, &h2);
          *width = std::max(w1, w2);
          *height = std::max(h1, h2);
          arrow = true;
        }
        stop = true;
        break;
      case kValueKindWord:
      case kValueKindLong:
      case 4:
      case kValueKindReal:
        // The display setting belongs to the column, not the row, so the first number shown as a
        // check box decides the size. Otherwise each number's formatted text is measured.
        if (record->GetNumberDisplay() == 2) {
          checkBox();
          stop = true;
        } else {
          format.GetValueText(record, value.get(), text);
          widen(text);
        }
        break;
      case kValueKindHour:
        format.GetValueText(record, value.get(), text);
        widen(text);
        // One formatted time stands for the column; the rows after it are not measured.
        stop = true;
        break;
      case kValueKindDate:
      case kValueKindString:
        format.GetValueText(record, value.get(), text);
        widen(text);
        break;
      default:
        // Empty values, blobs and pictures have no best size.
        stop = true;
        break;
    }
  }
  // The arrow comes before the margin test so that its width counts there. A text 30 wide with
  // required items gives 30 + 9 + 4 = 43.
  if (arrow) *width += kPopupArrowWidth;
  if (*width > 0) *width += kMargin;
  if (*height > 0) *height += kMargin;
}

// ---- Drops.

bool VFormGridView::TrackDropPosition(const VPoint& point, bool hitOnly, UInt8 mode, SInt32* row,
                                      SInt32* column, VRect& feedback) {
  // Cleared before the early return so that no row or feedback of an earlier drag survives. The
  // caller's row, unlike its column, is left unchanged when the point is over no row.
  fDropRow = -1;
  fDropFeedback = kGridNoDropFeedback;
  if (column) *column = -1;
  VSplittedPane* pane = GetCurrentPane();
  VCellScrolledView* body = GetBodyView(pane);
  if (!body) return false;
  const SInt32 headerTop = IsHeaderRowShown() ? GetHeaderHeight(false) : 0;
  // Copies, because the loop reads the mouse again after each scroll and must then test the new
  // point.
  SInt32 h = point.GetX(), v = point.GetY();
  bool over = false;
  // Normally a single pass. It repeats only while the button is held and the last pass scrolled,
  // so it ends once the pane can go no further or the mouse leaves the strips.
  for (;;) {
    SInt32 scrollH = 0, scrollV = 0;
    body->GetScrollOffsets(&scrollH, &scrollV);
    bool scrolled = false;
    if (!hitOnly && Button()) {
      // The strips along the edges of the cells' area scroll the pane.
      const SInt32 areaBottom = headerTop + body->GetHeight();
      const SInt32 rowStep = GetRowHeight(0, false);
      SInt32 dh = 0, dv = 0;
      // With a header 20 high, points from 20 to 31 scroll up, and only while something is
      // scrolled off above; the header itself never scrolls.
      if (v >= headerTop && v < headerTop + kScrollZone && scrollV > 0) dv = -rowStep;
      // Tested second, so in a body too low for two separate strips scrolling down wins whenever
      // rows remain below.
      if (v < areaBottom && v >= areaBottom - kScrollZone &&
          scrollV + body->GetHeight() < GetRowEnd(GetRowCount(), false))
        dv = rowStep;
      if (h >= 0 && h < kScrollZone && scrollH > 0) dh = -kHorizontalScrollStep;
      if (h < body->GetWidth() && h >= body->GetWidth() - kScrollZone &&
          scrollH + body->GetWidth() < GetColumnEnd(GetColumnCount(), false))
        dh = kHorizontalScrollStep;
      if (dh != 0 || dv != 0) {
        ScrollPaneBy(dh, dv, pane->GetColumn(), pane->GetRow(), true);
        // The offsets are read again because the row and column lookups below must use the
        // position after the scroll.
        body->GetScrollOffsets(&scrollH, &scrollV);
        scrolled = true;
      }
    }

    // Cleared on each pass, since the mouse may have left the rows since the last one.
    fDropRow = -1;
    fDropFeedback = kGridNoDropFeedback;
    over = false;
    // Turns the view's coordinate into one within all the rows. With a header of 20, rows of 16
    // and 32 scrolled, v = 30 gives 42, which lies in row 3. Points over the header get row 0,
    // which the next test rejects.
    const SInt32 r = v >= headerTop ? GetRowAt(v - headerTop + scrollV, false) : 0;
    if (r >= 1 && r <= GetRowCount()) {
      over = true;
      const SInt32 c = GetColumnAt(h + scrollH, false);
      // The same conversion backwards: row 3 starts at 32, so its top in the view is 32 - 32 + 20
      // = 20.
      const SInt32 top = GetRowPosition(r, false) - scrollV + headerTop;
      const SInt32 rowHeight = GetRowHeight(r, false);
      // The feedback spans the whole view, not just the column under the point, but stops short of
      // a visible scroll bar.
      SInt32 width = GetWidth();
      if (VScrollBar* bar = pane->GetVerticalBar())
        if (bar->IsVisible()) width -= bar->GetWidth();
      if (row) *row = r;
      if (column) *column = c;
      if (hitOnly) {
        // The grid line is left out and the rest shrunk by 1 on each side: a row of 16 with a line
        // gives a box 13 high. The drop fields stay cleared, as a hit test proposes no drop.
        VRect box(0, top, width, rowHeight - (GetHorizontalLines() ? 1 : 0));
        box.Inset(1, 1);
        feedback = box;
      } else if (mode == kGridDropBetweenRows) {
        // A row of 16 splits at 8: 3 below its top means before row r, 12 below means before r +
        // 1. In the last row's lower half this is the row count plus 1, so callers must accept a
        // row past the end.
        const SInt32 half = rowHeight / 2;
        if (v < top + half) {
          fDropRow = r;
          feedback = VRect(0, top, width, half - 1);
        } else {
          fDropRow = r + 1;
          feedback = VRect(0, top + half, width, half - 1);
        }
        fDropFeedback = kGridDropInsertionBar;
        // Replaces the row under the point, stored above, with the one to insert before.
        if (row) *row = fDropRow;
      } else {
        feedback = VRect(0, top, width, rowHeight);
        fDropRow = r;
        fDropFeedback = kGridDropFrame;
      }
    }
    // Must precede the mouse reading below: GetMouse answers in the current port's coordinates,
    // and this call leaves the form object's port focused.
    if (scrolled) fFormOwner->InvalidateGridObject();
    if (!scrolled || hitOnly || !Button()) break;
    GetMouse(&h, &v);
  }
  return over;
}

// ---- The drag image.

GWorldPtr VFormGridView::MakeRowImage(const VPoint& point) {
  VCellScrolledView* body = GetBodyView(GetCurrentPane());
  if (!body) return nullptr;
  SInt32 scrollH = 0, scrollV = 0;
  body->GetScrollOffsets(&scrollH, &scrollV);
  const SInt32 headerTop = IsHeaderRowShown() ? GetHeaderHeight(false) : 0;
  const SInt32 v = point.GetY();
  const SInt32 row = v >= headerTop ? GetRowAt(v - headerTop + scrollV, false) : 0;
  // Rejects the header, where the row is 0, and the space below the last row.
  if (row < 1 || row > GetRowCount()) return nullptr;
  const SInt32 width = body->GetWidth();
  const SInt32 height = GetRowHeight(row, false) - (GetHorizontalLines() ? 1 : 0);
  // The bounds below are 16-bit, so a larger size would wrap; an empty one has nothing to draw.
  if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return nullptr;
  const Rect bounds{0, 0, SInt16(height), SInt16(width)};
  GWorldPtr world = nullptr;
  // The caller owns the returned world and must release it with DisposeGWorld.
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || !world) return nullptr;
  {
    // The inner block ends the painter before the world is handed to the caller.
    VPainter painter(world, true);
    for (SInt32 c = 1; c <= GetColumnCount(); ++c) {
      VGridColumn* record = GetGridColumn(c);
      if (!record || !IsColumnVisible(c)) continue;
      const SInt32 left = GetColumnPosition(c, false) - scrollH;
      const SInt32 cellWidth = GetColumnWidth(c, false);
      // Skips columns scrolled wholly out of the pane: with 50 scrolled, a column at 0 and 40 wide
      // runs from -50 to -10.
      if (left + cellWidth <= 0 || left >= width) continue;
      painter.SaveClip(false);
      // The clip leaves out the grid line, but the cell is drawn with the full row height, so its
      // contents sit exactly where the list shows them.
      painter.ClipToRect(VRect(left, 0, cellWidth, height), true);
      record->DrawCell(this, &painter, c, row, left, 0, cellWidth, GetRowHeight(row, false), false);
      painter.RestoreClip();
    }
  }
  return world;
}

// ---- Header tips.

void VFormGridView::ShowHeaderTip(const VPoint& point) {
  if (!IsHeaderRowShown()) return;
  const SInt32 h = point.GetX(), v = point.GetY();
  if (v < 0 || v >= GetHeaderHeight(false) || h < 0 || h >= GetWidth()) return;
  VCellScrolledView* body = GetBodyView(GetCurrentPane());
  SInt32 scrollH = 0, scrollV = 0;
  // Without a body the offset stays 0 and the point is taken as unscrolled.
  if (body) body->GetScrollOffsets(&scrollH, &scrollV);
  const SInt32 column = GetColumnAt(h + scrollH, false);
  VGridHeader* header = GetGridHeader(column);
  if (!header || header->GetTipId() == 0) return;
  char tip[256] = {0};
  if (!debugger::GetTipText(header->GetTipId(), header->GetTipListId(), header->GetTipItem(),
                            nullptr, 0, tip, SInt32(sizeof tip)))
    return;
  Str255 text;
  // A Str255 keeps its length in the first byte, so at most 255 characters fit; the 256-byte
  // buffer holds just that many plus the terminator.
  text[0] = UInt8(std::min<size_t>(std::strlen(tip), 255));
  std::memcpy(text + 1, tip, text[0]);
  // The header cell in the window's coordinates, where the tip window
  // places itself.
  SInt32 originH = 0, originV = 0;
  GetOrigin(&originH, &originV);
  const SInt32 left = originH + GetColumnPosition(column, false) - scrollH;
  const SInt32 right = left + GetColumnWidth(column, false);
  // Rect takes top, left, bottom, right as 16-bit values. The sides are clamped because a wide
  // list scrolled far could push them out of range and wrap them to the opposite side.
  const Rect cell{SInt16(originV), SInt16(std::clamp<SInt32>(left, -0x8000, 0x7FFF)),
                  SInt16(originV + GetHeaderHeight(false)),
                  SInt16(std::clamp<SInt32>(right, -0x8000, 0x7FFF))};
  debugger::ShowTipWindow(text, cell, 0, 0);
}

void VFormGridView::ClearDropFeedback() {
  // The same values TrackDropPosition starts from; -1 cannot be mistaken for a row, as rows count
  // from 1.
  fDropRow = -1;
  fDropFeedback = kGridNoDropFeedback;
}
