#include "debugger/ui/ACodeView.h"

#include <algorithm>
#include <cstring>

#include "debugger/AStack.h"
#include "debugger/ProcessDebugger.h"
#include "debugger/breaks/BreakManager.h"
#include "debugger/ui/ADropDataHandler.h"
#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/AScrollerView.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/LookDrawing.h"
#include "debugger/ui/TipWindow.h"
#include "framework/core/IconCache.h"
#include "framework/system/PStrings.h"
#include "framework/system/SystemColors.h"
#include "language/core/CodeLineEditing.h"
#include "language/core/EditorServices.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodResources.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/TokenizedCode.h"
#include "language/core/TokensToText.h"
#include "language/core/WatchItems.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Scrap.h"
#include "platform/ui/Windows.h"
#include "shell/CodeFont.h"
#include "shell/OffscreenDrawing.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace {

constexpr SInt16 kCodeIBeamCursor = 1;
constexpr SInt16 kCodeHorizontalStep = 10;
// The look's colour kind of the margin's separator.
constexpr SInt32 kCodeSeparatorColourKind = -3;
// A 'crsr' keeps its black-and-white image, mask and hot spot here, after
// its type word and four handle-sized words of the colour part.
constexpr Size kColorCursorBitsOffset = 20;
// The 68 bytes are 32 of image, 32 of mask and 4 of hot spot, so a usable resource holds at least
// 20 + 68 = 88 bytes.
constexpr Size kColorCursorBytes = kColorCursorBitsOffset + 68;
// The editor a line is measured in lies far wider than any line.
constexpr SInt16 kCodeEditorWidth = 3000;
constexpr SInt16 kCodeEditorHeight = 50;

// The colour cursor's black-and-white form: there is nothing to show its
// colours on, but the choice is the program's.
void SetCodeColorCursor(SInt16 id) {
  Handle h = GetResource('crsr', id);
  // A missing or short resource gives the arrow cursor, so the reads below stay inside the handle.
  if (h == nullptr || GetHandleSize(h) < kColorCursorBytes) {
    InitCursor();
    return;
  }
  const UInt8* p = reinterpret_cast<const UInt8*>(*h) + kColorCursorBitsOffset;
  Cursor c{};
  for (int i = 0; i < 16; ++i) c.data[i] = platform::ReadBE16(p + 2 * i);
  for (int i = 0; i < 16; ++i) c.mask[i] = platform::ReadBE16(p + 32 + 2 * i);
  c.hotSpot.v = SInt16(platform::ReadBE16(p + 64));
  c.hotSpot.h = SInt16(platform::ReadBE16(p + 66));
  SetCursor(&c);
}

// The clip of the current port, restored on leaving.
class StCodeClip {
 public:
  // Each instance saves the clip it finds, so nested ones restore correctly as long as they end in
  // reverse order, which scoping ensures.
  StCodeClip() : saved_(NewRgn()) { GetClip(saved_); }
  ~StCodeClip() {
    SetClip(saved_);
    DisposeRgn(saved_);
  }
  StCodeClip(const StCodeClip&) = delete;
  StCodeClip& operator=(const StCodeClip&) = delete;

 private:
  RgnHandle saved_;
};

void EraseCodeWhite(const Rect& r) {
  RGBBackColor(&kWhiteColour);
  EraseRect(&r);
}

// Finds a CR or an LF; CommitLineEdit uses it to refuse text that would be more than one line.
bool CodeHasLineBreak(const char* text, SInt32 length) {
  for (SInt32 i = 0; i < length; ++i)
    if (text[i] == '\r' || text[i] == '\n') return true;
  return false;
}

std::string CodePascal(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

}  // namespace

// Returns the level to show a line at and moves the running level for the lines after it. From 0,
// a while line shows at 0 and leaves 1, its body shows at 1, and its end goes back to 0 before
// showing. A case adds 2, so its branches show at 1 and their bodies at 2. Only the shown level is
// held at 0 or more; the running one may go negative on unbalanced code.
SInt16 IndentForFirstToken(UInt8 kind, SInt16* running) {
  SInt16 shown = *running;
  switch (kind) {
    case language::kTokWhile:
    case language::kTokIf:
    case language::kTokFor:
    case language::kTokRepeat: *running = SInt16(*running + 1); break;
    case language::kTokEndWhile:
    case language::kTokEndIf:
    case language::kTokEndFor:
    case language::kTokUntil:
      *running = SInt16(*running - 1);
      shown = *running;
      break;
    case language::kTokElse:
    case language::kTokCaseBranch: shown = SInt16(*running - 1); break;
    case language::kTokCaseOf: *running = SInt16(*running + 2); break;
    case language::kTokEndCase:
      *running = SInt16(*running - 2);
      shown = *running;
      break;
    default: break;
  }
  return shown < 0 ? 0 : shown;
}

// Without a run state the view only gets its font and stays empty until SetFrame; with one, it
// opens centred on the current line.
ACodeView::ACodeView(language::MethodRunState* shown) {
  kind = kCodeViewKind;
  focusable = true;
  focusRing = false;
  tracksCursor = true;
  LoadFont();
  if (shown) {
    frame = shown;
    arrowLine = shown->currentLine;
    Layout(true);
  }
}

ACodeView::~ACodeView() {
  DropHoverEditor();
  DropLineEditor();
}

void ACodeView::LoadFont() {
  shell::GetCodeFont(&textFont, &textSize);
  platform::FontMetricsFor(textFont, textSize, normal, &fontInfo);
}

// At least 1, because Layout, LineAt and Clicked divide by it.
SInt16 ACodeView::LineHeight() const {
  const SInt16 h = SInt16(fontInfo.ascent + fontInfo.descent + fontInfo.leading);
  return h > 0 ? h : 1;
}

// The bounds less the margin at the left. In a view narrower than the inset the left edge stops at
// the right one, giving an empty rectangle and not an inverted one.
Rect ACodeView::TextRect() const {
  Rect r = bounds;
  r.left = SInt16(r.left + kCodeTextInset);
  if (r.left > r.right) r.left = r.right;
  return r;
}

Rect ACodeView::MarkRect(SInt16 line) const {
  const SInt16 top = SInt16(bounds.top + LineHeight() * (line - firstLine - 1) + 2);
  return Rect{top, bounds.left, SInt16(top + kCodeMarkSize), SInt16(bounds.left + kCodeMarkSize)};
}

Rect ACodeView::ArrowRect(SInt16 line) const {
  Rect r = MarkRect(line);
  r.left = SInt16(r.left + kCodeMarkSize);
  r.right = SInt16(r.right + kCodeMarkSize);
  return r;
}

// Null for the end row (lineCount + 1), for lines out of range and without a frame. Both the
// frame's count and the count in the code itself are checked before indexing, so callers need only
// test for null.
Handle ACodeView::LineHandle(SInt16 line) const {
  if (!frame || !frame->code || line < 1 || line > frame->lineCount) return nullptr;
  if (language::MethodLineCount(frame->code) < line) return nullptr;
  return language::MethodLines(frame->code)[line - 1];
}

// The marker is the big-endian word that starts a line's handle, and 0 means no breakpoint. The
// end row has no handle, so its marker lives in the frame's endBreak.
SInt16 ACodeView::LineMarker(SInt16 line) const {
  if (!frame) return 0;
  if (line == frame->lineCount + 1) return frame->endBreak;
  Handle h = LineHandle(line);
  if (!h || GetHandleSize(h) < 2) return 0;
  return SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*h)));
}

void ACodeView::SetLineMarker(SInt16 line, SInt16 marker) {
  if (!frame) return;
  if (line == frame->lineCount + 1) {
    frame->endBreak = marker;
    return;
  }
  Handle h = LineHandle(line);
  if (h && GetHandleSize(h) >= 2) platform::WriteBE16(reinterpret_cast<UInt8*>(*h), UInt16(marker));
}

// Replays the first token of each line from 1 up to this one, since a level depends on all the
// lines before it; the cost grows with the line number. The end row has no handle and gets 0.
SInt16 ACodeView::IndentLevel(SInt16 line) {
  SInt16 running = 0;
  SInt16 shown = 0;
  for (SInt16 n = 1; n <= line; ++n) {
    Handle h = LineHandle(n);
    if (!h) return 0;
    SInt16 pos = 0;
    language::CodeToken token;
    language::NextToken(h, &token, &pos);
    shown = IndentForFirstToken(token.bytes[0], &running);
  }
  return shown;
}

// The pen position for a line's text, with v on the baseline. Each level is as wide as two spaces,
// matching the two spaces per level that BuildLineEditor puts into its record.
Point ACodeView::LineTextOrigin(SInt16 line, SInt16 level) const {
  const SInt16 indent = SInt16(
      platform::TextWidthFor(textFont, textSize, normal, reinterpret_cast<const UInt8*>("  "), 2));
  const Rect text = TextRect();
  Point p;
  p.h = SInt16(text.left - horizontalOffset + level * indent);
  p.v =
      SInt16(text.top + LineHeight() * (line - firstLine - 1) + fontInfo.ascent + fontInfo.leading);
  return p;
}

void ACodeView::SetFrame(language::MethodRunState* shown) {
  // The editor belongs to a line of the old frame, so it goes before the frame changes.
  DropLineEditor();
  LoadFont();
  frame = shown;
  arrowLine = shown ? shown->currentLine : 0;
  Layout(true);
  isTopFrame = false;
  if (AStack* chain = RunningCallChain(); chain && shown && chain->Count() > 0) {
    AStackEntry top;
    // The top frame is the last entry of the call chain. Only there can the arrow be dragged and a
    // line edit be armed.
    isTopFrame = chain->GetEntry(chain->Count() - 1, &top) && top.run == shown;
  }
  if (owner) Invalidate();
}

void ACodeView::Layout(bool centre) {
  DropHoverEditor();
  // One more than the code lines, for the end row. Without a frame the count is 0.
  lineCount = frame ? SInt16(frame->lineCount + 1) : 0;
  const Rect text = TextRect();
  visibleLines = SInt16((text.bottom - text.top) / LineHeight());
  // With 31 rows, 10 visible and the arrow at 20, firstLine becomes 15. With the arrow at 29 it
  // would be 24, and the next test pulls it back to 31 - 10 = 21 so that no blank rows show. Code
  // shorter than the view gives a negative value there, which is then raised to 0; the tests must
  // stay in this order.
  if (centre) firstLine = SInt16(arrowLine - visibleLines / 2);
  if (firstLine + visibleLines > lineCount) firstLine = SInt16(lineCount - visibleLines);
  if (firstLine < 0) firstLine = 0;
  UpdateScrollers();
}

void ACodeView::UpdateScrollers() {
  if (verticalScroller) {
    verticalScroller->SetRangeAndPage(0, std::max<SInt32>(lineCount - visibleLines, 0),
                                      visibleLines);
    verticalScroller->SetValue(firstLine);
  }
  if (horizontalScroller) {
    horizontalScroller->SetRange(0, horizontalRange);
    horizontalScroller->SetValue(horizontalOffset);
  }
}

void ACodeView::SetBounds(const Rect& rect, bool redraw) {
  AView::SetBounds(rect, redraw);
  // Keeps the scroll position where it still fits, instead of centring on the arrow again.
  Layout(false);
}

bool ACodeView::CanDraw() {
  return bounds.right - bounds.left >= kCodeMinimumDrawSize &&
         bounds.bottom - bounds.top >= kCodeMinimumDrawSize;
}

// --- Drawing.

void ACodeView::DrawArrow(SInt16 line) {
  const Rect r = ArrowRect(line);
  DrawIconById(&r, kCodeArrowIcon, false, false);
}

void ACodeView::EraseArrow(SInt16 line) { EraseCodeWhite(ArrowRect(line)); }

void ACodeView::DrawMark(SInt16 line) {
  const SInt16 marker = LineMarker(line);
  const Rect r = MarkRect(line);
  // Erased before the marker is tested, so a breakpoint that was just removed leaves a blank
  // square.
  EraseCodeWhite(r);
  if (marker == 0 || BreakManager() == nullptr) return;
  const SInt16 icon = BreakManager()->GetBreakIcon(marker);
  if (icon == 0) return;
  // The break icons are larger than the square, their mark in the middle:
  // centred and cut to the square, they leave the arrow's square alone.
  StCodeClip clip;
  Rect square;
  SectRect(&r, &bounds, &square);
  ClipRect(&square);
  DrawIconById(&r, icon, false, true);
}

void ACodeView::PlaceEditor(TEHandle te, SInt16 line) const {
  if (!te) return;
  const Rect text = TextRect();
  Rect r;
  // One pixel left of where LineTextOrigin starts a line at level 0. The level plays no part here
  // because the record's own text begins with the indent's spaces.
  r.left = SInt16(text.left - horizontalOffset - 1);
  r.top = SInt16(text.top + LineHeight() * (line - firstLine - 1));
  r.right = SInt16(text.right - 1);
  r.bottom = SInt16(r.top + LineHeight());
  (**te).destRect = r;
  (**te).viewRect = r;
  // The line starts are worked out again after the rectangles change, as later hit tests and
  // drawing read them.
  TECalText(te);
}

void ACodeView::DrawLine(SInt16 line, SInt16 level) {
  StCodeClip clip;
  ClipRect(&bounds);
  // The arrow and mark are drawn under the clip of the whole view; the text after them is clipped
  // to TextRect, so text scrolled sideways cannot run into the margin.
  if (line == arrowLine) DrawArrow(line);
  const SInt16 marker = LineMarker(line);
  if (marker != 0) DrawMark(line);
  // The end row can carry an arrow and a mark but has no text.
  if (!frame || line > frame->lineCount) return;
  const Rect text = TextRect();
  ClipRect(&text);
  if (line == editedLine && lineEditor) {
    // The record draws into the port drawn into now (the offscreen buffer
    // while double-buffered), not the window's.
    PlaceEditor(lineEditor, line);
    GrafPtr current = nullptr;
    GetPort(&current);
    GrafPtr own = (**lineEditor).inPort;
    (**lineEditor).inPort = current;
    const Rect area = (**lineEditor).viewRect;
    TEUpdate(&area, lineEditor);
    (**lineEditor).inPort = own;
    return;
  }
  const Point at = LineTextOrigin(line, level);
  MoveTo(at.h, at.v);
  TextFont(textFont);
  TextSize(textSize);
  TextMode(srcOr);
  language::DrawCodeLineStyled(frame->defaultTable, LineHandle(line), false);
  // Sets the pen back to black, whatever colour the styled drawing ended with.
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
}

void ACodeView::DrawContent() {
  if (!CanDraw()) return;
  shell::BeginOffscreenDraw(&bounds);
  {
    // This inner block ends before EndOffscreenDraw, so the saved clip is put back while the
    // offscreen port is still current.
    StCodeClip clip;
    ClipRect(&bounds);
    PenNormal();
    EraseCodeWhite(bounds);
    PackedRGB colour = GetSystemColor(UInt32(kCodeSeparatorColourKind));
    RGBColor pen{0x8000, 0x8000, 0x8000};
    // The grey set above stays when the look has no colour for the separator.
    if (colour != kNoPackedRGB) PackedRGBToRGBColor(colour, &pen);
    RGBForeColor(&pen);
    MoveTo(SInt16(bounds.left + kCodeSeparatorAt), bounds.top);
    LineTo(SInt16(bounds.left + kCodeSeparatorAt), SInt16(bounds.bottom - 1));
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    if (frame) {
      SInt16 running = 0;
      const SInt16 last = std::min<SInt16>(SInt16(firstLine + visibleLines), lineCount);
      for (SInt16 n = 1; n <= last; ++n) {
        SInt16 level = 0;
        if (Handle h = LineHandle(n)) {
          SInt16 pos = 0;
          language::CodeToken token;
          language::NextToken(h, &token, &pos);
          level = IndentForFirstToken(token.bytes[0], &running);
        }
        if (n > firstLine) DrawLine(n, level);
      }
    }
  }
  shell::EndOffscreenDraw();
}

// --- Lines and tokens.

SInt16 ACodeView::LineAt(Point point, bool* outside) {
  const Rect text = TextRect();
  // The row on the screen, from 1. Division rounds toward zero, so a point just above the text
  // still gives row 1: with height 12 and top 100, v = 95 gives -5 / 12 + 1 = 1. That is why
  // outside also compares v with the top.
  const SInt16 k = SInt16((point.v - text.top) / LineHeight() + 1);
  const SInt16 shownCount = std::min<SInt16>(visibleLines, SInt16(lineCount - firstLine));
  if (outside) *outside = point.v < text.top || k < 1 || k > shownCount;
  const SInt16 line = SInt16(firstLine + k);
  // The result is held to the lines shown even when the point is outside. The upper limit is
  // raised to the lower one because clamp needs them in order, and with no lines shown it would
  // fall below.
  return std::clamp<SInt16>(
      line, SInt16(firstLine + 1),
      std::max<SInt16>(SInt16(firstLine + shownCount), SInt16(firstLine + 1)));
}

std::string ACodeView::LineText(SInt16 line) {
  Handle h = LineHandle(line);
  if (!h) return {};
  std::string text(size_t(2 * IndentLevel(line)), ' ');
  language::ForEachTokenText(frame->defaultTable, h, [&](ConstStr255Param piece, SInt16, SInt16) {
    text += CodePascal(piece);
    return true;
  });
  return text;
}

// Makes a TextEdit record of the line's text, indent included, for measuring and selecting. The
// caller owns it and must dispose of it; null means the line has no code, there is no port, or the
// text could not be built.
TEHandle ACodeView::BuildLineEditor(SInt16 line) {
  Handle h = LineHandle(line);
  if (!h) return nullptr;
  StViewWindowPort port(this);
  GrafPtr current = nullptr;
  GetPort(&current);
  if (!current) return nullptr;
  TextFont(textFont);
  TextSize(textSize);
  TextFace(normal);
  TEHandle te = nullptr;
  // The record may exist even when the call fails, so it is disposed of on that path too.
  if (language::DrawCodeLine(frame->defaultTable, h, &te, -1, true) != noErr) {
    if (te) TEDispose(te);
    return nullptr;
  }
  const Rect box{0, 0, kCodeEditorHeight, kCodeEditorWidth};
  (**te).destRect = box;
  (**te).viewRect = box;
  (**te).crOnly = -1;  // one line of code never wraps
  const std::string indent(size_t(2 * IndentLevel(line)), ' ');
  StCodeClip clip;
  const Rect nothing{0, 0, 0, 0};
  // Under an empty clip, inserting the indent into the record puts nothing on the screen.
  ClipRect(&nothing);
  TESetSelect(0, 0, te);
  if (!indent.empty()) TEInsert(indent.data(), SInt32(indent.size()), te);
  TESetSelect(0, 0, te);
  TECalText(te);
  return te;
}

// Finds the watchable item under the point, or null; the caller deletes it. A hit also leaves the
// line's record in hoverEditor and the item's character range in tokenStart_ and tokenEnd_, which
// ClickText relies on right afterwards.
language::AWatch* ACodeView::TokenAt(Point point, SInt16 line, Rect* rect) {
  if (!frame || line < 1 || line > frame->lineCount) return nullptr;
  if (!hoverEditor || hoverLine != line) {
    DropHoverEditor();
    hoverEditor = BuildLineEditor(line);
    if (!hoverEditor) return nullptr;
    hoverLine = line;
  }
  // Placed again at each call, as the record may be new or the view may have scrolled or moved
  // since it was built.
  PlaceEditor(hoverEditor, line);
  Handle h = LineHandle(line);
  const SInt16 level = IndentLevel(line);
  // The record's text starts with two spaces per level that the tokens know nothing of, so they
  // are taken off here and added back to the range below.
  const SInt32 offset = platform::TEOffsetOfPoint(point, hoverEditor) - 2 * level;
  const SInt16 position = language::FindTokenAtTextOffset(frame->defaultTable, h, offset, nullptr);
  SInt16 count = 0;
  language::AWatch* item = language::NewWatchAtToken(frame->defaultTable, h, position, &count);
  if (!item) return nullptr;
  // The characters of the covered tokens.
  SInt32 start = 0, end = 0, at = 0;
  SInt16 number = 0;
  language::ForEachTokenText(frame->defaultTable, h, [&](ConstStr255Param piece, SInt16, SInt16) {
    // Tokens are numbered from 1. For the pieces "a", "+" and "bc", position 3 with a count of 1
    // gives start 2 and end 4; at level 1 the range in the record becomes 4 to 6.
    ++number;
    if (number == position) start = at;
    at += piece[0];
    if (number == position + count - 1) {
      end = at;
      return false;
    }
    return true;
  });
  tokenStart_ = SInt16(start + 2 * level);
  tokenEnd_ = SInt16(end + 2 * level);
  const Point from = platform::TEPointOfOffset(tokenStart_, hoverEditor);
  const Point to = platform::TEPointOfOffset(tokenEnd_, hoverEditor);
  const Rect r{(**hoverEditor).viewRect.top, from.h, (**hoverEditor).viewRect.bottom, to.h};
  if (rect) *rect = r;
  // The nearest offset may belong to a token that the point lies beside and not on; such a hit is
  // refused and its item deleted.
  if (!PtInRect(point, &r)) {
    delete item;
    return nullptr;
  }
  return item;
}

void ACodeView::DropHoverEditor() {
  if (hoverEditor) TEDispose(hoverEditor);
  hoverEditor = nullptr;
  // -1 matches no line, so the next TokenAt builds a new record.
  hoverLine = -1;
}

void ACodeView::DropLineEditor() {
  if (lineEditor) TEDispose(lineEditor);
  lineEditor = nullptr;
  editedLine = -1;
}

Rect ACodeView::SelectionRect() const {
  if (!lineEditor) return Rect{0, 0, 0, 0};
  // Moves the record to the line's present place first, so the result is right after scrolling
  // too.
  PlaceEditor(lineEditor, editedLine);
  const Point from = platform::TEPointOfOffset((**lineEditor).selStart, lineEditor);
  const Point to = platform::TEPointOfOffset((**lineEditor).selEnd, lineEditor);
  return Rect{(**lineEditor).viewRect.top, from.h, (**lineEditor).viewRect.bottom, to.h};
}

// An empty selection, a mere insertion point, contains no point.
bool ACodeView::InSelection(Point point) const {
  if (!lineEditor || (**lineEditor).selStart >= (**lineEditor).selEnd) return false;
  const Rect r = SelectionRect();
  return PtInRect(point, &r);
}

std::string ACodeView::SelectedText() const {
  if (!lineEditor) return {};
  const TERec& te = **lineEditor;
  if (te.selStart >= te.selEnd || !te.hText) return {};
  return std::string(*te.hText + te.selStart, size_t(te.selEnd - te.selStart));
}

void ACodeView::TakeHoverAsLineEditor(SInt16 line) {
  // Ownership moves from one field to the other, so the record is disposed of once. A previous
  // line editor goes first, unless both fields already hold the same record.
  if (lineEditor != hoverEditor) DropLineEditor();
  lineEditor = hoverEditor;
  editedLine = line;
  hoverEditor = nullptr;
  hoverLine = -1;
}

void ACodeView::ClickText(Point point, SInt16 line, UInt16 modifiers) {
  // 1. Command-click in the selection: the owner makes it a watch.
  if ((modifiers & cmdKey) && InSelection(point)) {
    if (owner) owner->DoMessage(kAddSelectionAsWatchCommand);
    return;
  }
  // 2. What the press is on.
  Rect tokenRect{0, 0, 0, 0};
  // Called for its side effects as well: it leaves the hover editor for this line that steps 4 and
  // 5 need. The item itself only tells whether a token was hit.
  language::AWatch* item = TokenAt(point, line, &tokenRect);
  const bool inSelection = InSelection(point);
  bool dragStarts = false;
  bool tokenClick = false;
  if (inSelection) {
    // A press inside the selection starts a drag of it at once, without the wait that a token
    // needs.
    dragOutline_ = SelectionRect();
    dragStarts = true;
  } else if (item) {
    tokenClick = true;
  }
  delete item;
  // 3. The old selection goes from the screen.
  if (lineEditor && !inSelection) {
    TEDeactivate(lineEditor);
    // Kept because DropLineEditor resets editedLine. The editor must be gone before the redraw, or
    // DrawLine would draw the record and its selection again.
    const SInt16 old = editedLine;
    DropLineEditor();
    RedrawLine(old);
  }
  bool plainClick = !inSelection && !tokenClick;
  // 4. A token: inverted while the press stays on it.
  if (tokenClick) {
    InvertRect(&tokenRect);
    // A box of 3 by 3 pixels around the press, cut to the token. Leaving it means the user is
    // selecting text and not picking the token.
    Rect near{SInt16(point.v - 1), SInt16(point.h - 1), SInt16(point.v + 2), SInt16(point.h + 2)};
    Rect area;
    SectRect(&tokenRect, &near, &area);
    const UInt32 start = TickCount();
    bool left = false;
    bool held = false;
    // Three ways out: leaving the box turns the press into a text selection, holding it past
    // kTokenHoldTicks starts a drag, and releasing the button before that just selects the token.
    while (Button()) {
      Point now;
      GetMouse(&now);
      if (!PtInRect(now, &area)) {
        left = true;
        break;
      }
      if (TickCount() - start > kTokenHoldTicks) {
        held = true;
        break;
      }
    }
    if (left) {
      // Inverting the same rectangle again restores the pixels.
      InvertRect(&tokenRect);
      plainClick = true;
    } else {
      if (hoverEditor && hoverLine == line) {
        TakeHoverAsLineEditor(line);
        StCodeClip clip;
        const Rect nothing{0, 0, 0, 0};
        // InvertRect already shows the token as selected, so TextEdit records the selection under
        // an empty clip; highlighting it a second time could undo the inversion.
        ClipRect(&nothing);
        TESetSelect(tokenStart_, tokenEnd_, lineEditor);
        TEActivate(lineEditor);
      }
      if (held) {
        dragOutline_ = tokenRect;
        dragStarts = true;
      }
    }
  }
  // 5. A plain click selects text of the line as TextEdit does.
  if (plainClick && hoverEditor && hoverLine == line) {
    PlaceEditor(hoverEditor, line);
    const SInt16 anchor = platform::TEOffsetOfPoint(point, hoverEditor);
    TEActivate(hoverEditor);
    TESetSelect(anchor, anchor, hoverEditor);
    while (Button()) {
      Point now;
      GetMouse(&now);
      const SInt16 at = platform::TEOffsetOfPoint(now, hoverEditor);
      // Ordered so that a drag to the left works too: anchor 8 and mouse at 3 select 3 to 8.
      TESetSelect(std::min(anchor, at), std::max(anchor, at), hoverEditor);
    }
    if ((**hoverEditor).selStart < (**hoverEditor).selEnd) {
      TakeHoverAsLineEditor(line);
    } else {
      TEDeactivate(hoverEditor);
      DropLineEditor();
    }
  }
  // 6. A drag of the selected text, or the click is over.
  if (dragStarts && owner && owner->handler) {
    owner->handler->BeginViewDrag(point, this);
  } else if (owner) {
    owner->capturedView = nullptr;
  }
}

void ACodeView::RedrawLine(SInt16 line) {
  // Lines that are scrolled out of view or past the end row are left alone, as their strip would
  // fall outside the rows.
  if (!frame || line <= firstLine || line > firstLine + visibleLines || line > lineCount) return;
  StViewWindowPort port(this);
  StCodeClip clip;
  const SInt16 top = SInt16(bounds.top + LineHeight() * (line - firstLine - 1));
  Rect strip = TextRect();
  strip.top = top;
  strip.bottom = SInt16(top + LineHeight());
  ClipRect(&strip);
  EraseCodeWhite(strip);
  DrawLine(line, IndentLevel(line));
}

// --- The margin and the arrow.

bool ACodeView::Clicked(Point point, UInt16 modifiers) {
  // False only for a press outside the mark column. A press inside it counts as handled even when
  // it lands below the last row or nothing can be set there.
  if (point.h < bounds.left || point.h >= bounds.left + kCodeMarkSize) return false;
  const Rect text = TextRect();
  const SInt32 n = firstLine + (point.v - text.top) / LineHeight() + 1;
  if (!frame || n < 1 || n > lineCount) return true;
  const SInt16 line = SInt16(n);
  SInt16 marker = LineMarker(line);
  ABreakManager* manager = BreakManager();
  if (!manager) return true;
  // The window hears of nothing it causes itself.
  const bool registered = owner && manager->HasView(owner);
  // Taken off for the length of the change and added back at the end, only if it was registered
  // before. No return may come between the two, or the window would stop hearing of changes.
  if (registered) manager->RemoveView(owner);
  AStack* chain = RunningCallChain();
  AStackEntry entry;
  // Breakpoints are set through the descriptor of the call chain's entry. For a frame that is not
  // on the chain nothing is added or removed, and the marker stays as it was.
  if (chain && chain->FindEntryByFrame(frame->frame, &entry) && entry.descriptor) {
    // On an empty line a plain or shift click adds a persistent breakpoint, shift-option a
    // temporary one, and option alone adds one and opens its dialog. On a marked line option alone
    // edits the breakpoint and other clicks remove it.
    const UInt16 m = modifiers & (shiftKey | optionKey);
    if (marker == 0) {
      const bool persistent = m != (shiftKey | optionKey);
      marker = SInt16(manager->AddBreak(*entry.descriptor, line, persistent));
      // Refusing the dialog for a breakpoint just made takes it away again, so the line ends up
      // unmarked.
      if (marker != 0 && m == optionKey && !RunBreakDialog(marker)) {
        manager->DeleteBreak(marker);
        marker = 0;
      }
    } else if (m == optionKey) {
      RunBreakDialog(marker);
    } else {
      manager->RemoveBreakAt(*entry.descriptor, line);
      marker = 0;
    }
  }
  // The new marker goes into the line before DrawMark, which reads it from there.
  SetLineMarker(line, marker);
  if (line > firstLine && line <= firstLine + visibleLines) {
    StViewWindowPort port(this);
    DrawMark(line);
  }
  if (registered) manager->AddView(owner);
  return true;
}

bool ACodeView::RunBreakDialog(SInt32 id) {
  // The dialog runs its own loop: the process is not stopped in the
  // debugger meanwhile.
  shell::taskuser* process = shell::CurrentProcessRecord();
  const bool wasStopped = process && process->inDebugger;
  if (wasStopped) shell::SetProcessInDebugger(0, false);
  const bool accepted = EditBreakpointDialog(id);
  // Put back whatever the dialog's answer, but only if the process was stopped before.
  if (wasStopped) shell::SetProcessInDebugger(0, true);
  return accepted;
}

void ACodeView::Click(Point point, UInt16 modifiers, bool mouseUp) {
  if (mouseUp) {
    // The drag moved only the arrow on the screen; execution moves to the new line here, when the
    // button is released.
    if (draggingArrow && frame) frame->currentLine = arrowLine;
    draggingArrow = false;
    if (owner) owner->tracking = false;
    return;
  }
  const Rect arrow = ArrowRect(arrowLine);
  if (isTopFrame && frame && PtInRect(point, &arrow)) {
    draggingArrow = true;
    if (owner) owner->tracking = true;
    return;
  }
  const Rect text = TextRect();
  if (!PtInRect(point, &text)) return;
  bool outside = false;
  const SInt16 line = LineAt(point, &outside);
  if (outside || !frame) return;
  StViewWindowPort port(this);
  ClickText(point, line, modifiers);
}

void ACodeView::MouseDragged(Point point) {
  if (!draggingArrow || !frame) return;
  bool outside = false;
  SInt16 line = LineAt(point, &outside);
  const Rect text = TextRect();
  if (outside && point.v >= text.top) {
    // A drag below the rows scrolls one line for each call. The line is taken after the scroll,
    // since firstLine may have changed, and is the last one then visible. The branch below does
    // the same at the top.
    if (verticalScroller) verticalScroller->Scroll(kScrollerDownArrow, 0);
    line = std::min<SInt16>(lineCount, SInt16(firstLine + visibleLines));
  } else if (outside) {
    if (verticalScroller) verticalScroller->Scroll(kScrollerUpArrow, 0);
    line = SInt16(firstLine + 1);
  }
  if (line == arrowLine) return;
  StViewWindowPort port(this);
  StCodeClip clip;
  ClipRect(&bounds);
  // Erased before arrowLine changes, because the old square is found from it.
  EraseArrow(arrowLine);
  arrowLine = line;
  DrawArrow(arrowLine);
}

// --- Scrolling.

void ACodeView::ScrollByLine(SInt16 direction) {
  // direction -1: the lines move down and a new top line shows; +1: up.
  StViewWindowPort port(this);
  StCodeClip clip;
  const SInt16 lh = LineHeight();
  const SInt16 dv = SInt16(direction < 0 ? lh : -lh);
  Rect margin = bounds;
  // The margin and the text scroll as two areas with the separator between them, so the line
  // itself is not moved or erased.
  margin.right = SInt16(bounds.left + kCodeSeparatorAt - 1);
  Rect area = bounds;
  area.left = SInt16(bounds.left + kCodeSeparatorAt + 1);
  ClipRect(&bounds);
  RgnHandle uncovered = NewRgn();
  ScrollRect(&margin, 0, dv, uncovered);
  ScrollRect(&area, 0, dv, uncovered);
  DisposeRgn(uncovered);
  firstLine = SInt16(firstLine + direction);
  const SInt16 line = direction < 0 ? SInt16(firstLine + 1) : SInt16(firstLine + visibleLines);
  const SInt16 top = SInt16(bounds.top + lh * (line - firstLine - 1));
  // The strip of the new line (and, at the bottom, what lies below it).
  Rect strip{top, margin.left, direction < 0 ? SInt16(top + lh) : bounds.bottom, margin.right};
  EraseCodeWhite(strip);
  strip.left = area.left;
  strip.right = area.right;
  EraseCodeWhite(strip);
  if (line <= lineCount) DrawLine(line, IndentLevel(line));
}

void ACodeView::RedrawAll() {
  if (!GetOwnerWindow()) return;
  StViewWindowPort port(this);
  DrawContent();
}

bool ACodeView::Scrolled(SInt16 part, SInt32, SInt32* newValue, bool horizontal) {
  DropHoverEditor();
  if (!horizontal) {
    // The largest firstLine that still fills the view, or 0 for short code. With 31 rows and 10
    // visible it is 21, so a page down from 15 stops at 21 and not at 25.
    const SInt16 lowest = std::max<SInt16>(SInt16(lineCount - visibleLines), 0);
    switch (part) {
      case kScrollerUpArrow:
        if (firstLine > 0) ScrollByLine(-1);
        break;
      case kScrollerDownArrow:
        if (firstLine + visibleLines < lineCount) ScrollByLine(1);
        break;
      case kScrollerPageUp:
        firstLine = std::max<SInt16>(SInt16(firstLine - visibleLines), 0);
        RedrawAll();
        break;
      case kScrollerPageDown:
        firstLine = std::min<SInt16>(SInt16(firstLine + visibleLines), lowest);
        RedrawAll();
        break;
      case kScrollerThumb:
        if (newValue) firstLine = SInt16(std::clamp<SInt32>(*newValue, 0, lowest));
        RedrawAll();
        break;
      default: break;
    }
    // The scroller gets back the position really taken, which can differ from the one it asked
    // for.
    if (newValue) *newValue = firstLine;
    return true;
  }
  const Rect text = TextRect();
  SInt32 offset = horizontalOffset;
  switch (part) {
    case kScrollerUpArrow: offset -= kCodeHorizontalStep; break;
    case kScrollerDownArrow: offset += kCodeHorizontalStep; break;
    case kScrollerPageUp: offset -= text.right - text.left; break;
    case kScrollerPageDown: offset += text.right - text.left; break;
    case kScrollerThumb:
      if (newValue) offset = *newValue;
      break;
    default: break;
  }
  // Held between 0 and horizontalRange; the sum is made in 32 bits, so a large step is clamped
  // before it is narrowed.
  horizontalOffset = SInt16(std::clamp<SInt32>(offset, 0, horizontalRange));
  RedrawAll();
  if (newValue) *newValue = horizontalOffset;
  return true;
}

void ACodeView::WheelMoved(SInt32 delta, UInt16 modifiers) {
  AScrollerView* scroller =
      (modifiers & kHorizontalWheelModifier) ? horizontalScroller : verticalScroller;
  // Goes through the scroller with the sign reversed instead of setting the offset here; without a
  // scroller for that direction the wheel does nothing.
  if (scroller) scroller->Scroll(kScrollerThumb, -delta);
}

// --- Cursor and tips.

bool ACodeView::AdjustCursor(Point point) {
  // Three zones: the break cursor over the mark column, the arrow over the rest of the margin and
  // over selected text, which can be dragged, and the I-beam over other text.
  if (point.h >= bounds.left && point.h < bounds.left + kCodeMarkSize)
    SetCodeColorCursor(kBreakMarginCursor);
  else if (point.h < bounds.left + kCodeSeparatorAt || InSelection(point))
    InitCursor();
  else
    SetKitCursor(kCodeIBeamCursor);
  const Rect text = TextRect();
  if (PtInRect(point, &text) && MouseRestingForTip()) ShowHoverTip(point);
  return true;
}

void ACodeView::ShowHoverTip(Point point) {
  if (!frame) return;
  language::AWatch* item = nullptr;
  Rect rect{0, 0, 0, 0};
  // A selection under the mouse wins over the single token there, so the tip can show the value of
  // a longer expression.
  if (InSelection(point)) {
    const std::string text = SelectedText();
    Handle code = language::TokenizeText(frame->defaultTable, text.data(), SInt16(text.size()));
    if (code) item = language::NewWatchFromText(frame->defaultTable, code);
    rect = SelectionRect();
  } else {
    bool outside = false;
    const SInt16 line = LineAt(point, &outside);
    if (!outside) item = TokenAt(point, line, &rect);
  }
  if (!item) return;
  // A tip only reads: an expression that could change something or ask
  // something is never evaluated for one, whether it was selected or is
  // the call under the mouse.
  if (item->Type() == language::kWatchExpression) {
    auto* expression = static_cast<language::AWatchExpression*>(item);
    if (!language::IsSafeToEvaluate(expression->Code())) {
      delete item;
      return;
    }
  }
  Str255 label = {0};
  Str255 value = {0};
  Str255 middle = {0};
  item->GetLabel(label, 256, frame->frame, 0);
  item->GetValueText(value, 64, frame->frame, 0);
  // The item can go now, as its label and value have been copied into the strings above.
  delete item;
  GetIndString(middle, kCodeTipTexts, kCodeTipMiddleItem);
  const auto separator = PStringItem::Char(UInt8(TipWindow().separator));
  Str255 tip = {0};
  ConcatPStrings(tip, 256, {label, separator, middle, separator, value});
  StViewWindowPort port(this);
  ShowTipWindow(tip, rect, 0, 0);
}

// --- Dragging the selected text.

void ACodeView::BeginDrag(Point, ADropDataHandler* drag) {
  if (!drag) return;
  drag->AddFlavor(kTextFlavor);
  // Without a line editor, the outline is the one ClickText remembered at the press.
  drag->outline = lineEditor ? SelectionRect() : dragOutline_;
}

bool ACodeView::GetDragData(OSType flavor, Ptr* data, SInt32* size) {
  if (flavor != kTextFlavor) return false;
  const std::string text = SelectedText();
  if (text.empty()) return false;
  // The caller receives this block and its size; they are set only on success, so after false
  // neither may be used.
  Ptr block = NewPtr(Size(text.size()));
  if (!block) return false;
  std::memcpy(block, text.data(), text.size());
  *data = block;
  *size = SInt32(text.size());
  return true;
}

// --- Messages and the rewrite of a line.

bool ACodeView::DoMessage(SInt32 message, MsgWord word1, MsgWord word2) {
  switch (message) {
    case kArmLineEditMessage:
      // Arming needs the top frame, and a commit without arming changes nothing.
      if (isTopFrame) editArmed = true;
      return false;
    case kCommitLineEditMessage:
      if (editArmed) {
        CommitLineEdit();
        editArmed = false;
        if (owner) Invalidate();
      }
      return false;
    case kDisarmLineEditMessage:
      // Only the permission goes; the line editor and its text stay.
      editArmed = false;
      if (owner) Invalidate();
      return false;
    case kCopyMessage: {
      ClearCurrentScrap();
      const std::string text = SelectedText();
      ScrapRef scrap = nullptr;
      if (!text.empty() && GetCurrentScrap(&scrap) == noErr)
        PutScrapFlavor(scrap, 'TEXT', kScrapFlavorMaskNone, Size(text.size()), text.data());
      return true;
    }
    default: return AView::DoMessage(message, word1, word2);
  }
}

void ACodeView::CommitLineEdit() {
  // With no edited line, editedLine is -1 and this is null, so the commit ends without touching
  // the code.
  Handle old = LineHandle(editedLine);
  if (!old || !lineEditor) {
    DropLineEditor();
    return;
  }
  const TERec& te = **lineEditor;
  // Copied out of the handle first, since tokenising may allocate and move the record's text.
  const std::string text = te.hText ? std::string(*te.hText, size_t(te.teLength)) : std::string();
  // What cannot become one line of code leaves the line as it was: the
  // interpreter always finds a line where it reads one.
  Handle code = nullptr;
  if (!CodeHasLineBreak(text.data(), SInt32(text.size())))
    code = language::TokenizeText(frame->defaultTable, text.data(), SInt16(text.size()));
  // Code that fails validation is disposed of here, so from this point a null handle stands for
  // each kind of refusal.
  if (code && language::ValidateTokenizedCode(frame->defaultTable, code) != 0) {
    DisposeHandle(code);
    code = nullptr;
  }
  if (!code) {
    DropLineEditor();
    return;
  }
  // The line keeps its breakpoint.
  platform::WriteBE16(reinterpret_cast<UInt8*>(*code), UInt16(LineMarker(editedLine)));
  Handle& slot = language::MethodLines(frame->code)[editedLine - 1];
  // The run state may be holding this very line. It must be given the new handle before the old
  // one is disposed of, or the interpreter would go on with a dead handle.
  if (frame->lineHandle == slot) frame->lineHandle = code;
  DisposeHandle(slot);
  slot = code;
  // With the editor gone, the line is next drawn from its new tokens and indented afresh.
  DropLineEditor();
}

}  // namespace debugger
