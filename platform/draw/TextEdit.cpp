/*
 * Edits, lays out and draws text held in a resizable handle, finding lines through a table of byte
 * offsets. An edit takes the selection's mark off, splices the bytes, updates the style runs,
 * recomputes the line starts, then scrolls and redraws. That order matters because marks are
 * inverted pixels, which must be undone against the layout they were drawn with. Hit testing and
 * caret placement use the same table and width measurement as drawing, so they agree. Drawing
 * borrows the record's port through a scope object that puts its state back. Cut, copy and paste
 * share one program-wide handle.
 */
#include "platform/draw/TextEdit.h"

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"
#include "platform/Script.h"
#include "platform/WordCharacters.h"
#include "platform/draw/TextEditInternal.h"
#include "platform/draw/TextMetrics.h"

namespace {

constexpr OSType kTextFlavor = 0x54455854;  // 'TEXT'

// The program-wide TextEdit scrap: what TECut and TECopy keep for TEPaste.
Handle gTEScrapText = nullptr;

// Made on first use. Null means the allocation failed, so callers test the result; the next call
// tries again.
Handle TEScrapText() {
  if (!gTEScrapText) gTEScrapText = NewHandle(0);
  return gTEScrapText;
}

// Points straight into the handle's block, so the result is good only until the handle is resized;
// fetch it again after a SetHandleSize.
const UInt8* TextBytes(const TERec& te) {
  return te.hText && *te.hText ? reinterpret_cast<const UInt8*>(*te.hText) : nullptr;
}

SInt32 ClampOffset(SInt32 offset, const TERec& te) {
  return std::clamp<SInt32>(offset, 0, te.teLength);
}

// Length in bytes of the character starting at offset, a character
// boundary (two for the first byte of a two-byte character that is whole in
// the text). Classified from the boundary itself, so a walk over the text
// stays linear.
SInt32 CharLengthAt(const TERec& te, SInt32 offset) {
  const UInt8* text = TextBytes(te);
  if (!text || offset >= te.teLength) return 0;
  // A first byte that is the text's last byte has no partner, so it counts as one byte and a walk
  // cannot step past teLength.
  if (offset + 1 < te.teLength &&
      CharacterByteType(text + offset, 0, smSystemScript) == smFirstByte)
    return 2;
  return 1;
}

// The character boundary at or before offset.
SInt32 BoundaryAtOrBefore(const TERec& te, SInt32 offset) {
  offset = ClampOffset(offset, te);
  const UInt8* text = TextBytes(te);
  // A positive byte type marks a later byte of a multi-byte character, so the loop backs up to the
  // first byte. The text's end is a boundary already and is not classified.
  while (offset > 0 && offset < te.teLength && text &&
         CharacterByteType(text, SInt16(offset), smSystemScript) > 0)
    --offset;
  return offset;
}

SInt32 NextBoundary(const TERec& te, SInt32 offset) {
  if (offset >= te.teLength) return te.teLength;
  return offset + CharLengthAt(te, offset);
}

// Stepping back one byte may land inside a two-byte character, and the rounding then takes it to
// that character's start.
SInt32 PrevBoundary(const TERec& te, SInt32 offset) {
  if (offset <= 0) return 0;
  return BoundaryAtOrBefore(te, offset - 1);
}

SInt32 WidthOf(const TERec& te, SInt32 from, SInt32 count) {
  const UInt8* text = TextBytes(te);
  if (!text || count <= 0) return 0;
  if (te.styleRec) return platform::te::StyledWidth(te, from, count);
  return platform::TextWidthFor(te.txFont, te.txSize, te.txFace, text + from, count);
}

}  // namespace

namespace platform::te {

// Styled records keep one height per line. The index is clamped, so a line number past the table
// gets the last line's height rather than reading outside it.
SInt32 LineHeight(const TERec& te, SInt32 line) {
  if (!te.styleRec) return te.lineHeight;
  const auto& heights = te.styleRec->lhTab;
  if (heights.empty()) return te.lineHeight;
  return heights[size_t(std::clamp<SInt32>(line, 0, SInt32(heights.size()) - 1))];
}

// One font gives equal lines and a plain multiplication; styled lines can differ, so the heights
// above are summed and the cost grows with the line number.
SInt32 LineTop(const TERec& te, SInt32 line) {
  if (!te.styleRec) return SInt32(te.destRect.top) + line * te.lineHeight;
  SInt32 top = te.destRect.top;
  for (SInt32 i = 0; i < line; ++i) top += LineHeight(te, i);
  return top;
}

// Builds the line table greedily from offset 0. With characters 6 wide and a wrap width of 20, "ab
// cd" reaches 18 after the blank, then c would make 24, so the line ends at the break after the
// blank and the table becomes 0, 3, 5.
void CalcLines(TERec& te) {
  te.lineStarts.clear();
  te.lineStarts.push_back(0);
  const UInt8* text = TextBytes(te);
  const SInt32 wrap = SInt32(te.destRect.right) - te.destRect.left;
  SInt32 start = 0;
  while (text && start < te.teLength) {
    SInt32 width = 0;
    SInt32 lastBreak = -1;  // the offset just after the latest blank run
    SInt32 i = start;
    SInt32 end = te.teLength;
    while (i < te.teLength) {
      const UInt8 byte = text[i];
      if (byte == '\r') {
        end = i + 1;
        break;
      }
      const SInt32 length = CharLengthAt(te, i);
      const SInt32 w = WidthOf(te, i, length);
      if (byte == ' ') {
        // Blanks hang past the edge: the line may end after them.
        width += w;
        i += length;
        lastBreak = i;
        continue;
      }
      // The i > start test gives a line at least one character even when that character is wider
      // than the rectangle; without it end would equal start and the outer loop would not advance.
      // With no blank on the line, the break falls right before the character that does not fit.
      if (te.crOnly >= 0 && width + w > wrap && i > start) {
        end = lastBreak > start ? lastBreak : i;
        break;
      }
      width += w;
      i += length;
    }
    te.lineStarts.push_back(SInt16(end));
    start = end;
  }
  // Empty text skipped the loop, so a second entry is added to make one line running from 0 to 0;
  // nLines is therefore at least 1.
  if (te.lineStarts.size() == 1) te.lineStarts.push_back(0);
  // A text ending with a carriage return has an empty last line for the caret.
  if (text && te.teLength > 0 && text[te.teLength - 1] == '\r')
    te.lineStarts.push_back(te.teLength);
  te.nLines = SInt16(te.lineStarts.size() - 1);
  // The last entry is the text's end; an empty text has one empty line.
  te.lineStarts.back() = te.teLength;
  // Runs last, since per-line metrics need the finished line table.
  LineMetrics(te);
}

SInt32 LineOf(const TERec& te, SInt32 offset) {
  // The last line whose start is at or before offset (an empty last line
  // after a carriage return takes the text's end).
  SInt32 line = 0;
  for (SInt32 i = 1; i < te.nLines; ++i)
    if (te.lineStarts[i] <= offset) line = i;
  return line;
}

}  // namespace platform::te

namespace {

using platform::te::CalcLines;
using platform::te::LineHeight;
using platform::te::LineOf;
using platform::te::LineTop;

// Width of the line's text that counts for justification: without the
// trailing blanks and carriage return.
SInt32 JustifiedWidth(const TERec& te, SInt32 line) {
  const UInt8* text = TextBytes(te);
  SInt32 from = te.lineStarts[line];
  SInt32 to = te.lineStarts[line + 1];
  while (to > from && text && (text[to - 1] == ' ' || text[to - 1] == '\r')) --to;
  return WidthOf(te, from, to - from);
}

// Trailing blanks are left out of the measured width, so they do not shift the line. For a
// rectangle from 10 to 110 and text 40 wide, centring starts at 40 and flush right at 70. Default
// and flush left both take the last case.
SInt32 LineLeft(const TERec& te, SInt32 line) {
  const SInt32 wrap = SInt32(te.destRect.right) - te.destRect.left;
  switch (te.just) {
    case teCenter: return te.destRect.left + (wrap - JustifiedWidth(te, line)) / 2;
    case teFlushRight: return te.destRect.right - JustifiedWidth(te, line);
    default: return te.destRect.left;
  }
}

// Sets the port to the record's with its text state for the scope; restores
// both after.
class PortScope {
 public:
  explicit PortScope(const TERec& te) {
    // Saved before the early return, because the destructor sets this port again even when the
    // record has no port of its own.
    GetPort(&saved_);
    if (!te.inPort) return;
    // The pen, clip and text calls below act on the current port, so the record's port has to be
    // current first.
    SetPort(te.inPort);
    font_ = GetPortTextFont(te.inPort);
    size_ = GetPortTextSize(te.inPort);
    face_ = GetPortTextFace(te.inPort);
    mode_ = GetPortTextMode(te.inPort);
    GetPen(&pen_);
    clip_ = NewRgn();
    GetClip(clip_);
    TextFont(te.txFont);
    TextSize(te.txSize);
    TextFace(te.txFace);
    TextMode(te.txMode);
    // The view is intersected with the clip already in force, so drawing stays inside both the
    // view rectangle and whatever the caller had clipped to.
    RgnHandle view = NewRgn();
    RectRgn(view, &te.viewRect);
    SectRgn(view, clip_, view);
    SetClip(view);
    DisposeRgn(view);
    active_ = true;
  }
  ~PortScope() {
    // These calls restore the record's port and must run while it is still current; the saved port
    // is set last.
    if (active_) {
      SetClip(clip_);
      DisposeRgn(clip_);
      TextFont(font_);
      TextSize(size_);
      TextFace(face_);
      TextMode(mode_);
      MoveTo(pen_.h, pen_.v);
    }
    SetPort(saved_);
  }
  PortScope(const PortScope&) = delete;
  PortScope& operator=(const PortScope&) = delete;
  bool active() const { return active_; }

 private:
  GrafPtr saved_ = nullptr;
  RgnHandle clip_ = nullptr;
  SInt16 font_ = 0, size_ = 0, mode_ = 0;
  Style face_ = 0;
  Point pen_{0, 0};
  bool active_ = false;
};

Rect CaretRect(const TERec& te, SInt32 offset) {
  // The layout functions take a handle, so the address of a local pointer serves as a temporary
  // one; TEPointOfOffset only reads the record through it.
  TEPtr p = const_cast<TERec*>(&te);
  const Point at = platform::TEPointOfOffset(SInt16(offset), &p);
  // The caret takes the single pixel column left of the insertion point: at h = 50 it covers 49 to
  // 50, for the full height of its line.
  return Rect{at.v, SInt16(at.h - 1), SInt16(at.v + LineHeight(te, LineOf(te, offset))), at.h};
}

// Inverts the selection's rectangles, line by line (the port is set).
void InvertSelection(TERec& te) {
  if (te.selStart == te.selEnd) return;
  const SInt32 first = LineOf(te, te.selStart);
  // When the selection ends exactly at a line's start, that line counts as the last one but has
  // from equal to to, so it is skipped as empty. With starts 0, 3, 5 and a selection of 1 to 3,
  // just the first line is marked, out to the edge.
  const SInt32 last = LineOf(te, te.selEnd);
  for (SInt32 line = first; line <= last; ++line) {
    const SInt32 from = std::max<SInt32>(te.selStart, te.lineStarts[line]);
    const SInt32 to = std::min<SInt32>(te.selEnd, te.lineStarts[line + 1]);
    const SInt32 left =
        LineLeft(te, line) + WidthOf(te, te.lineStarts[line], from - te.lineStarts[line]);
    SInt32 right = LineLeft(te, line) + WidthOf(te, te.lineStarts[line], to - te.lineStarts[line]);
    // A selection running on to the next line covers to the rectangle's edge.
    if (line < last) right = std::max<SInt32>(right, te.destRect.right);
    if (right <= left) continue;
    const Rect r{SInt16(LineTop(te, line)), SInt16(left),
                 SInt16(LineTop(te, line) + LineHeight(te, line)), SInt16(right)};
    InvertRect(&r);
  }
}

// Inverting twice restores the pixels, so the same call shows and hides the caret. The rectangle
// is worked out afresh each time, so selEnd and the layout must be unchanged between the two
// calls.
void InvertCaret(TERec& te) {
  te.selRect = CaretRect(te, te.selEnd);
  InvertRect(&te.selRect);
  te.caretState = te.caretState ? 0 : 1;
}

// Takes the selection's or caret's mark off (before a change).
void HideSelection(TERec& te) {
  if (!te.active || !te.inPort) return;
  PortScope scope(te);
  if (te.selStart != te.selEnd) {
    InvertSelection(te);
  } else if (te.caretState) {
    InvertCaret(te);
  }
}

// Puts it back (after a change); the caret's blink starts over.
void ShowSelection(TERec& te) {
  // Expects no mark on the screen: inverting over an existing one would remove it. Callers first
  // hide the old mark or erase the view.
  if (!te.active || !te.inPort) return;
  PortScope scope(te);
  te.caretState = 0;
  te.caretTime = TickCount();
  if (te.selStart != te.selEnd) {
    InvertSelection(te);
  } else {
    InvertCaret(te);
  }
}

void DrawLines(TERec& te, const Rect& update) {
  const UInt8* text = TextBytes(te);
  SInt32 top = te.destRect.top;
  // The step adds the height of the line just handled before moving the index on, and it also runs
  // on continue, so skipped lines still push top down.
  for (SInt32 line = 0; line < te.nLines; top += LineHeight(te, line), ++line) {
    if (top >= update.bottom || top + LineHeight(te, line) <= update.top) continue;
    SInt32 from = te.lineStarts[line];
    SInt32 to = te.lineStarts[line + 1];
    // The ending carriage return is part of the line's range but is not drawn; a line holding
    // nothing else is then skipped.
    if (to > from && text[to - 1] == '\r') --to;
    if (to <= from) continue;
    if (te.styleRec) {
      // The pen goes to the baseline, set by the line's tallest ascent, so runs of different sizes
      // on the line share it.
      MoveTo(SInt16(LineLeft(te, line)), SInt16(top + te.styleRec->ascentTab[size_t(line)]));
      platform::te::DrawRuns(te, from, to);
      continue;
    }
    MoveTo(SInt16(LineLeft(te, line)), SInt16(top + te.fontAscent));
    DrawText(text, SInt16(from), SInt16(to - from));
  }
}

}  // namespace

namespace platform::te {

// Erases the view and draws everything again (after an edit or a scroll).
void Redraw(TERec& te) {
  if (!te.inPort) return;
  {
    PortScope scope(te);
    EraseRect(&te.viewRect);
  }
  // The erase removed any caret from the screen, so the flag is cleared to match before TEUpdate
  // draws the text and the mark again.
  te.caretState = 0;
  TEPtr p = &te;
  TEUpdate(&te.viewRect, &p);
}

// Scrolls the destination so the caret's line shows in the view.
bool ScrollToSelection(TERec& te) {
  // Returns true only when the destination has moved, which tells the caller that what is on the
  // screen is out of date.
  if (!te.autoView) return false;
  const SInt32 line = LineOf(te, te.selEnd);
  const SInt32 top = LineTop(te, line);
  // Moves by the least amount that brings the line to the nearer edge. With a view from 0 to 100
  // and a line from 110 to 122, dv is 100 - 122 = -22.
  SInt32 dv = 0;
  if (top < te.viewRect.top)
    dv = te.viewRect.top - top;
  else if (top + LineHeight(te, line) > te.viewRect.bottom)
    dv = te.viewRect.bottom - (top + LineHeight(te, line));
  if (dv == 0) return false;
  OffsetRect(&te.destRect, 0, SInt16(dv));
  return true;
}

}  // namespace platform::te

namespace {

using platform::te::Redraw;
using platform::te::ScrollToSelection;

// Replaces bytes [from, to) with count bytes; false (nothing changed) when
// the result would be too long or memory is short.
bool Replace(TERec& te, SInt32 from, SInt32 to, const UInt8* bytes, SInt32 count) {
  // Callers pass 0 <= from <= to <= teLength. Replacing bytes 2 to 5 of a 10-byte text with 4
  // bytes gives 10 - 3 + 4 = 11.
  const SInt32 newLength = te.teLength - (to - from) + count;
  if (newLength > kTEMaxLength || count < 0) return false;
  // The new text is assembled in a separate buffer, because shrinking the handle first would cut
  // off the tail that still has to be moved.
  std::vector<UInt8> text(TextBytes(te), TextBytes(te) ? TextBytes(te) + te.teLength : nullptr);
  text.erase(text.begin() + from, text.begin() + to);
  text.insert(text.begin() + from, bytes, bytes + count);
  SetHandleSize(te.hText, newLength);
  if (MemError() != noErr) return false;
  // The handle is dereferenced again here since resizing may have moved its block.
  if (newLength > 0) std::memcpy(*te.hText, text.data(), size_t(newLength));
  te.teLength = SInt16(newLength);
  // Runs are adjusted before the lines are computed, because styled widths and heights are
  // measured from them.
  platform::te::ReplaceRuns(te, from, to, count);
  CalcLines(te);
  return true;
}

}  // namespace

namespace platform::te {

// Replaces [from, to) with bytes and redraws, caret after them.
void ReplaceRange(TERec& te, SInt32 from, SInt32 to, const UInt8* bytes, SInt32 count) {
  // Done while the old selection and line table still stand, so the inversion covers the same
  // pixels as when the mark was drawn.
  HideSelection(te);
  if (Replace(te, from, to, bytes, count)) {
    te.selStart = te.selEnd = SInt16(from + count);
    ScrollToSelection(te);
    // Redraws whether or not the scroll moved anything, as the text itself has changed.
    Redraw(te);
  } else {
    // Nothing was replaced, so the mark that was hidden goes back on the unchanged selection.
    ShowSelection(te);
  }
}

void SetSelection(TERec& te, SInt32 start, SInt32 end) {
  // Both ends are limited to the text and rounded down to a character start, then put in order, so
  // callers may pass them reversed or out of range.
  start = BoundaryAtOrBefore(te, start);
  end = BoundaryAtOrBefore(te, end);
  if (start > end) std::swap(start, end);
  // Called only for a real change: a style set on an empty selection lasts until the selection
  // moves, and selecting the same place again should not drop it.
  if (start != te.selStart || end != te.selEnd) SelectionMoved(te);
  HideSelection(te);
  te.selStart = SInt16(start);
  te.selEnd = SInt16(end);
  if (ScrollToSelection(te))
    Redraw(te);
  else
    ShowSelection(te);
}

}  // namespace platform::te

namespace {

using platform::te::ReplaceRange;
using platform::te::SetSelection;

void ReplaceSelection(TERec& te, const UInt8* bytes, SInt32 count) {
  ReplaceRange(te, te.selStart, te.selEnd, bytes, count);
}

// The caret's offset on the line above (-1) or below (+1), at the same
// horizontal place; the text's start above the first line and its end
// below the last.
SInt32 VerticalMove(TERec& te, SInt32 offset, SInt32 direction) {
  // The horizontal place comes from the current offset, not from an earlier one, so after passing
  // through a short line the caret carries on from that line's end.
  const SInt32 line = LineOf(te, offset);
  const SInt32 target = line + direction;
  if (target < 0) return 0;
  if (target >= te.nLines) return te.teLength;
  TEPtr p = &te;
  const Point at = platform::TEPointOfOffset(SInt16(offset), &p);
  const Point pt{SInt16(LineTop(te, target)), at.h};
  return platform::TEOffsetOfPoint(pt, &p);
}

// The word around offset: a run of word characters, or of other
// characters, as a double click selects.
void WordAround(const TERec& te, SInt32 offset, SInt32* start, SInt32* end) {
  const UInt8* text = TextBytes(te);
  *start = *end = offset;
  if (!text || te.teLength == 0) return;
  // At the text's end there is no character to look at, so the one before decides which kind of
  // run is taken.
  const SInt32 at = offset < te.teLength ? offset : PrevBoundary(te, offset);
  // The run grows both ways while characters are of the same kind. In "foo  bar" with two blanks,
  // offset 4 is a blank, so the result is 3 to 5, the blanks alone.
  const bool word = IsWordCharAt(text, te.teLength, at);
  SInt32 s = at;
  while (s > 0) {
    const SInt32 prev = PrevBoundary(te, s);
    if (IsWordCharAt(text, te.teLength, prev) != word) break;
    s = prev;
  }
  SInt32 e = NextBoundary(te, at);
  while (e < te.teLength && IsWordCharAt(text, te.teLength, e) == word) e = NextBoundary(te, e);
  *start = s;
  *end = e;
}

}  // namespace

namespace platform {

SInt16 TEOffsetOfPoint(Point pt, TEHandle hTE) {
  const TERec& te = **hTE;
  // Guards the division by lineHeight below, which a styled record does not use.
  if (te.lineHeight <= 0 && !te.styleRec) return 0;
  SInt32 line = 0;
  if (te.styleRec) {
    if (pt.v < te.destRect.top) return 0;
    SInt32 top = te.destRect.top;
    while (line < te.nLines && top + LineHeight(te, line) <= pt.v) top += LineHeight(te, line++);
  } else {
    line = (SInt32(pt.v) - te.destRect.top);
    line = line < 0 ? -1 : line / te.lineHeight;
  }
  if (line < 0) return 0;
  if (line >= te.nLines) return te.teLength;
  SInt32 x = LineLeft(te, line);
  SInt32 offset = te.lineStarts[line];
  // The end of a wrapped line is the next line's start, so the limit is pulled back one character
  // to keep the caret on the clicked line. With starts 0, 3, 5, a click far to the right on the
  // first line gives 2.
  SInt32 end = te.lineStarts[line + 1];
  const UInt8* text = TextBytes(te);
  // The caret stays before a line's ending carriage return, and before the
  // wrap point of a wrapped line's blanks only when it is the text's end.
  if (end > offset && text && text[end - 1] == '\r')
    --end;
  else if (line + 1 < te.nLines && end > offset)
    end = PrevBoundary(te, end);
  while (offset < end) {
    const SInt32 length = CharLengthAt(te, offset);
    const SInt32 w = WidthOf(te, offset, length);
    // Splits each character at its middle. One 6 wide starting at 10 has its threshold at 13: a
    // click at 12 lands before it and one at 13 after it.
    if (pt.h < x + (w + 1) / 2) break;
    x += w;
    offset += length;
  }
  return SInt16(offset);
}

// An offset outside the text is limited to it first. A wrap point gives the left end of the later
// line, following LineOf.
Point TEPointOfOffset(SInt16 offset, TEHandle hTE) {
  const TERec& te = **hTE;
  const SInt32 at = ClampOffset(offset, te);
  const SInt32 line = LineOf(te, at);
  const SInt32 h = LineLeft(te, line) + WidthOf(te, te.lineStarts[line], at - te.lineStarts[line]);
  return Point{SInt16(LineTop(te, line)), SInt16(h)};
}

}  // namespace platform

TEHandle TENew(const Rect* destRect, const Rect* viewRect) {
  GrafPtr port = nullptr;
  GetPort(&port);
  if (!port || !destRect || !viewRect) return nullptr;
  Handle text = NewHandle(0);
  if (!text) return nullptr;
  auto* te = new TERec;
  te->destRect = *destRect;
  te->viewRect = *viewRect;
  te->inPort = port;
  te->txFont = GetPortTextFont(port);
  te->txSize = GetPortTextSize(port);
  te->txFace = GetPortTextFace(port);
  te->txMode = GetPortTextMode(port);
  te->hText = text;
  FontInfo info{};
  platform::FontMetricsFor(te->txFont, te->txSize, te->txFace, &info);
  te->lineHeight = SInt16(info.ascent + info.descent + info.leading);
  te->fontAscent = info.ascent;
  // Even an empty record gets its one empty line here, so drawing and hit testing can index the
  // table straight away.
  CalcLines(*te);
  // The handle is a separately allocated cell holding the record's pointer; TEDispose frees both.
  return new TEPtr(te);
}

void TEDispose(TEHandle hTE) {
  if (!hTE) return;
  DisposeHandle((*hTE)->hText);
  // Has to come before the record is deleted, because the styles are reached through it.
  platform::te::DisposeStyles(**hTE);
  delete *hTE;
  delete hTE;
}

void TESetText(const void* text, SInt32 length, TEHandle hTE) {
  if (!hTE) return;
  TERec& te = **hTE;
  // Null text counts as length 0, which empties the record.
  length = std::clamp<SInt32>(text ? length : 0, 0, kTEMaxLength);
  SetHandleSize(te.hText, length);
  if (MemError() != noErr) return;
  if (length > 0) std::memcpy(*te.hText, text, size_t(length));
  // The style runs need the length being replaced, so it is kept before teLength is overwritten.
  const SInt32 oldLength = te.teLength;
  te.teLength = SInt16(length);
  platform::te::ReplaceRuns(te, 0, oldLength, length);
  te.selStart = te.selEnd = te.teLength;
  platform::te::SelectionMoved(te);
  CalcLines(te);
}

CharsHandle TEGetText(TEHandle hTE) { return hTE ? (*hTE)->hText : nullptr; }

// Refreshes the font's height and ascent as well as the line starts, so it must follow a change of
// font, size, face, wrap width or crOnly. It does not redraw.
void TECalText(TEHandle hTE) {
  if (!hTE) return;
  TERec& te = **hTE;
  FontInfo info{};
  platform::FontMetricsFor(te.txFont, te.txSize, te.txFace, &info);
  te.lineHeight = SInt16(info.ascent + info.descent + info.leading);
  te.fontAscent = info.ascent;
  CalcLines(te);
}

void TEUpdate(const Rect* rUpdate, TEHandle hTE) {
  if (!hTE || !rUpdate || !(*hTE)->inPort) return;
  TERec& te = **hTE;
  {
    PortScope scope(te);
    DrawLines(te, *rUpdate);
  }
  // The drawing scope has closed by now; ShowSelection opens its own. The caret flag is cleared so
  // that the caret counts as newly drawn.
  if (te.active) {
    te.caretState = 0;
    ShowSelection(te);
  }
}

void TETextBox(const void* text, SInt32 length, const Rect* box, SInt16 just) {
  if (!box) return;
  // A throwaway record with the box as both destination and view, so the text wraps at the box and
  // is clipped to it. It is not activated, so no caret appears.
  TEHandle h = TENew(box, box);
  if (!h) return;
  TESetText(text, length, h);
  TESetAlignment(just, h);
  {
    PortScope scope(**h);
    EraseRect(box);
  }
  TEUpdate(box, h);
  TEDispose(h);
}

void TESetSelect(SInt32 selStart, SInt32 selEnd, TEHandle hTE) {
  if (!hTE) return;
  SetSelection(**hTE, selStart, selEnd);
}

void TEActivate(TEHandle hTE) {
  // Activating twice would invert the selection a second time and wipe its mark, so a repeat does
  // nothing.
  if (!hTE || (*hTE)->active) return;
  (*hTE)->active = 1;
  // The active flag is set first because ShowSelection ignores an inactive record; deactivation
  // hides the mark before clearing the flag for the same reason.
  ShowSelection(**hTE);
}

void TEDeactivate(TEHandle hTE) {
  if (!hTE || !(*hTE)->active) return;
  HideSelection(**hTE);
  (*hTE)->active = 0;
  (*hTE)->caretState = 0;
}

void TEIdle(TEHandle hTE) {
  if (!hTE) return;
  TERec& te = **hTE;
  if (!te.active || te.selStart != te.selEnd || !te.inPort) return;
  const UInt32 now = TickCount();
  // The unsigned difference stays right when the tick counter wraps around. With a blink time of
  // 30 and the last blink at tick 100, nothing happens at 129 and the caret flips at 130.
  if (now - te.caretTime < GetCaretTime()) return;
  te.caretTime = now;
  PortScope scope(te);
  InvertCaret(te);
}

void TEKey(SInt16 key, TEHandle hTE) {
  if (!hTE) return;
  TERec& te = **hTE;
  // Only the low byte is used; any high byte in key is dropped.
  const UInt8 byte = UInt8(key & 0xFF);
  switch (byte) {
    case 8:  // backspace
      // A selection is removed by itself; otherwise the character before the caret goes, both
      // bytes of it if it has two. At the text's start nothing happens.
      if (te.selStart != te.selEnd)
        ReplaceSelection(te, nullptr, 0);
      else if (te.selStart > 0)
        ReplaceRange(te, PrevBoundary(te, te.selStart), te.selStart, nullptr, 0);
      return;
    case 127:  // forward delete
      if (te.selStart != te.selEnd)
        ReplaceSelection(te, nullptr, 0);
      else if (te.selEnd < te.teLength)
        ReplaceRange(te, te.selEnd, NextBoundary(te, te.selEnd), nullptr, 0);
      return;
    case 28:
      // With a selection, the left arrow just collapses it to its start, and the right arrow to
      // its end; a step of one character needs an empty selection.
      if (te.selStart != te.selEnd)
        SetSelection(te, te.selStart, te.selStart);
      else
        SetSelection(te, PrevBoundary(te, te.selStart), PrevBoundary(te, te.selStart));
      return;
    case 29:
      if (te.selStart != te.selEnd)
        SetSelection(te, te.selEnd, te.selEnd);
      else
        SetSelection(te, NextBoundary(te, te.selEnd), NextBoundary(te, te.selEnd));
      return;
    case 30:
    case 31: {
      // Up measures from the selection's start and down from its end, so either arrow leaves the
      // selected range from its own side.
      const SInt32 from = byte == 30 ? te.selStart : te.selEnd;
      const SInt32 to = VerticalMove(te, from, byte == 30 ? -1 : 1);
      SetSelection(te, to, to);
      return;
    }
    default: ReplaceSelection(te, &byte, 1); return;
  }
}

void TEClick(Point pt, bool extend, TEHandle hTE) {
  if (!hTE) return;
  TERec& te = **hTE;
  const SInt32 offset = platform::TEOffsetOfPoint(pt, hTE);
  const UInt32 now = TickCount();
  // Both clicks must resolve to the same offset within the double-click time, and a click that
  // extends the selection does not count.
  const bool doubleClick = !extend && te.clickLoc == offset && now - te.clickTime <= GetDblTime();
  te.clickTime = now;
  te.clickLoc = SInt16(offset);
  te.selPoint = pt;
  if (doubleClick) {
    SInt32 start = 0, end = 0;
    WordAround(te, offset, &start, &end);
    SetSelection(te, start, end);
    // A third click starts over.
    te.clickLoc = -1;
    return;
  }
  SInt32 anchor = offset;
  if (extend) {
    // The end nearer the click stays where it was.
    if (offset < te.selStart) {
      anchor = te.selEnd;
    } else if (offset > te.selEnd) {
      anchor = te.selStart;
    } else {
      // With a selection of 10 to 20, a click at 13 is nearer the start, so 20 stays and the
      // result is 13 to 20. A tie at 15 keeps the start, giving 10 to 15.
      anchor = offset - te.selStart < te.selEnd - offset ? te.selEnd : te.selStart;
    }
  }
  SetSelection(te, std::min(anchor, offset), std::max(anchor, offset));
  if (!te.clickLoop) return;
  // With a click loop the selection follows the mouse while the button is
  // held, the loop running after each step (it may scroll the record).
  while (Button()) {
    Point mouse{0, 0};
    GetGlobalMouse(&mouse);
    {
      PortScope scope(te);
      // The conversion uses the current port's coordinates, so it runs inside the scope. The scope
      // closes before SetSelection, which sets up the port for itself.
      GlobalToLocal(&mouse);
    }
    const SInt32 at = platform::TEOffsetOfPoint(mouse, hTE);
    // Skipping an unchanged range avoids hiding and showing the same mark on each pass while the
    // mouse rests.
    if (std::min(anchor, at) != te.selStart || std::max(anchor, at) != te.selEnd)
      SetSelection(te, std::min(anchor, at), std::max(anchor, at));
    if (!te.clickLoop(&te)) break;
  }
}

void TEInsert(const void* text, SInt32 length, TEHandle hTE) {
  if (!hTE || !text || length <= 0) return;
  TERec& te = **hTE;
  HideSelection(te);
  // An empty range at selStart makes this a pure insertion, leaving the selected bytes in place.
  if (Replace(te, te.selStart, te.selStart, static_cast<const UInt8*>(text), length)) {
    // Both ends shift so the same characters stay selected: 4 bytes put in before a selection of 3
    // to 5 make it 7 to 9.
    te.selStart = SInt16(te.selStart + length);
    te.selEnd = SInt16(te.selEnd + length);
    ScrollToSelection(te);
    Redraw(te);
  } else {
    ShowSelection(te);
  }
}

void TEDelete(TEHandle hTE) {
  if (!hTE || (*hTE)->selStart == (*hTE)->selEnd) return;
  ReplaceSelection(**hTE, nullptr, 0);
}

void TECopy(TEHandle hTE) {
  if (!hTE) return;
  const TERec& te = **hTE;
  Handle scrap = TEScrapText();
  if (!scrap) return;
  const SInt32 count = te.selEnd - te.selStart;
  // An empty selection therefore empties the scrap. If the resize fails, the function leaves
  // before the kept styles are touched.
  SetHandleSize(scrap, count);
  if (MemError() != noErr) return;
  if (count > 0) std::memcpy(*scrap, TextBytes(te) + te.selStart, size_t(count));
  platform::te::KeepScrapStyles(&te);
}

void TECut(TEHandle hTE) {
  // The copy has to come first, since deleting collapses the selection it reads.
  TECopy(hTE);
  TEDelete(hTE);
}

void TEPaste(TEHandle hTE) {
  if (!hTE) return;
  Handle scrap = TEScrapText();
  if (!scrap) return;
  const SInt32 count = GetHandleSize(scrap);
  // Works from a private copy, so resizing handles during the replacement cannot move the bytes
  // being inserted. An empty scrap simply removes the selection.
  std::vector<UInt8> bytes(static_cast<size_t>(count));
  if (count > 0) std::memcpy(bytes.data(), *scrap, size_t(count));
  ReplaceSelection(**hTE, bytes.data(), count);
}

OSErr TEToScrap() {
  Handle scrap = TEScrapText();
  if (!scrap) return memFullErr;
  // Clearing comes before the reference is fetched, because a reference obtained earlier would no
  // longer name the current scrap. Later steps run only while err is still noErr.
  OSStatus err = ClearCurrentScrap();
  ScrapRef current = nullptr;
  if (err == noErr) err = GetCurrentScrap(&current);
  if (err == noErr)
    err = PutScrapFlavor(current, kTextFlavor, kScrapFlavorMaskNone, GetHandleSize(scrap),
                         *scrap ? static_cast<const void*>(*scrap) : "");
  if (err == noErr) err = platform::te::StylesToClipboard();
  return OSErr(err);
}

OSErr TEFromScrap() {
  Handle scrap = TEScrapText();
  if (!scrap) return memFullErr;
  ScrapRef current = nullptr;
  Size size = 0;
  OSStatus err = GetCurrentScrap(&current);
  if (err == noErr) err = GetScrapFlavorSize(current, kTextFlavor, &size);
  if (err != noErr) return OSErr(err);
  // More than a record could ever paste: the scrap keeps what it had.
  if (size > kTEMaxLength) return memFullErr;
  // The data is read into a temporary handle, so a failed read leaves the TextEdit scrap as it
  // was. The temporary is disposed on success and on failure.
  Handle incoming = NewHandle(size);
  if (!incoming) return memFullErr;
  err = GetScrapFlavorData(current, kTextFlavor, &size, *incoming);
  // Replaces the contents of the existing scrap handle, so a handle given out by TEGetScrapHandle
  // still refers to the scrap afterwards.
  OSErr result = err != noErr ? OSErr(err) : PtrToXHand(*incoming, scrap, size);
  DisposeHandle(incoming);
  // Styles are taken over only once their text has arrived, to keep the two in step.
  if (result == noErr) platform::te::StylesFromClipboard();
  return result;
}

Handle TEGetScrapHandle() { return TEScrapText(); }

// Unlike TEGetScrapHandle, asking for the length does not create the scrap.
SInt32 TEGetScrapLength() { return gTEScrapText ? GetHandleSize(gTEScrapText) : 0; }

void TESetAlignment(SInt16 just, TEHandle hTE) {
  if (!hTE) return;
  // Line breaks do not depend on justification, so a valid value needs no new line table; it shows
  // at the next drawing.
  if (just != teFlushDefault && just != teCenter && just != teFlushRight && just != teFlushLeft)
    return;
  (*hTE)->just = just;
}

void TEScroll(SInt16 dh, SInt16 dv, TEHandle hTE) {
  if (!hTE) return;
  TERec& te = **hTE;
  if (dh == 0 && dv == 0) return;
  // Moving the rectangle keeps its width, so the line starts stay valid and a redraw is enough. No
  // limit is applied to how far the text goes.
  OffsetRect(&te.destRect, dh, dv);
  Redraw(te);
}

void TEAutoView(bool fAuto, TEHandle hTE) {
  if (hTE) (*hTE)->autoView = fAuto;
}

namespace platform::sim {

void ResetTEScrap() {
  if (gTEScrapText) DisposeHandle(gTEScrapText);
  // Nulled so that the next TEScrapText call allocates a new empty handle; handles obtained before
  // the reset must not be used afterwards.
  gTEScrapText = nullptr;
  platform::te::ResetScrapStyles();
}

}  // namespace platform::sim
