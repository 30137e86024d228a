// The oscilloscope's read-out cursor.
#include "debugger/ui/explorer/MonitorReadOut.h"

#include <algorithm>

#include "debugger/ui/explorer/ProcessCommands.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VPainter.h"
#include "platform/draw/QuickDraw.h"

namespace explorer {
namespace {

// The trace's newest sample lies this far left of the trace's width.
constexpr SInt32 kNewestInset = 9;
// The drag's own colours and patterns.
constexpr SInt32 kReadOutFillColour = 36;
constexpr SInt32 kReadOutTextColour = 10;
constexpr SInt32 kReadOutPattern = 3;
// The line pattern EndDrag leaves the painter with.
constexpr SInt32 kPlainPattern = 6;

}  // namespace

// Moves x by dh within 0 to limit, adding in 64 bits so that a large dh cannot overflow. Leftwards
// the cursor halts at kReadOutLeftStop, but one already left of it stays where it is instead of
// jumping right to the stop. The last min keeps the result within a limit smaller than the stop.
SInt32 MoveReadOutCursor(SInt32 x, SInt32 dh, SInt32 limit) {
  const SInt32 top = std::max<SInt32>(limit, 0);
  SInt64 next = std::clamp<SInt64>(SInt64(x) + dh, 0, top);
  if (dh < 0 && next < kReadOutLeftStop)
    next = std::min<SInt64>(std::max<SInt64>(x, 0), kReadOutLeftStop);
  return SInt32(std::min<SInt64>(next, top));
}

SInt16 ReadOutState(const ProcessTrace& trace, SInt32 traceWidth, SInt32 x) {
  // One pixel is one sample, counted back from the newest: at a trace width of 120, x = 111 is 0
  // back and x = 90 is 21 back. Right of the newest the count is negative and there is no state.
  const SInt64 back = SInt64(traceWidth) - kNewestInset - x;
  SInt16 state = kNoSampleState;
  if (back < 0 || back >= kTraceRingSize) return kNoSampleState;
  if (!trace.SampleBefore(SInt32(back), &state, nullptr)) return kNoSampleState;
  return state;
}

TRItemDragger::TRItemDragger(VFrame* source, const VClic* click, const ProcessTrace* trace,
                             SInt32 traceWidth, SInt16 processNumber)
    : VDragger(source, click),
      trace_(trace),
      traceWidth_(traceWidth),
      processNumber_(processNumber) {
  // The cursor's rightmost place is the newest sample, 111 for a width of 120; a press further
  // right is pulled back to it.
  limit_ = std::max<SInt32>(traceWidth - kNewestInset, 0);
  cursor_ = std::clamp<SInt32>(click ? click->GetX() : 0, 0, limit_);
  SetAreaKind(kDragAreaSourceFrame);
  // Comes last, since the label is looked up from the cursor, trace and width set above.
  UpdateLabel();
}

void TRItemDragger::UpdateLabel() {
  static const ProcessTrace kNone;
  const SInt16 state = ReadOutState(trace_ ? *trace_ : kNone, traceWidth_, cursor_);
  SInt16 colour = 0;
  label_.Clear();
  // The colour is a required output that the read-out does not use; its text has a fixed colour.
  GetProcessStateLabel(label_, state, processNumber_, &colour, true);
}

void TRItemDragger::BeginFeedback(VPainter* painter, DragDropInfo*) {
  if (!painter) return;
  // These settings stay on the painter for the drawings of later moves, which do not set them
  // again.
  painter->SetFillColor(kReadOutFillColour);
  painter->SetLinePattern(kReadOutPattern);
  painter->SetTextColor(kReadOutTextColour);
  DrawFeedback(painter, false);
}

void TRItemDragger::MoveFeedback(VPainter* painter, VFrame*, VFrame*, SInt32 dh, SInt32,
                                 DragDropInfo*) {
  const SInt32 next = MoveReadOutCursor(cursor_, dh, limit_);
  if (next == cursor_) return;
  // The old box must go before the new one is drawn: DrawFeedback ignores a drawing while one is
  // shown, and the pixels it saves must not contain the old box.
  if (painter && shown_) DrawFeedback(painter, true);
  cursor_ = next;
  UpdateLabel();
  if (painter) DrawFeedback(painter, false);
}

void TRItemDragger::EndDrag(VPainter* painter, VFrame*, DragDropInfo*) {
  if (!painter) return;
  if (shown_) DrawFeedback(painter, true);
  painter->SetLinePattern(kPlainPattern);
  painter->SetDrawingMode(patCopy);
}

TRItemDragger::~TRItemDragger() {
  // Still held when the drag ended without a painter, as EndDrag then returns before erasing.
  if (under_) DisposeGWorld(under_);
}

void TRItemDragger::DrawFeedback(VPainter* painter, bool erase) {
  // Drawing and erasing must alternate; a second call of the same kind does nothing, so the saved
  // pixels are not overwritten.
  if (!painter || erase != shown_) return;
  if (erase) {
    // What lay under the box and the line comes back.
    if (under_) {
      VPainter saved(under_, true);
      saved.CopyBitsTo(VRect(0, 0, underRect_.GetWidth(), underRect_.GetHeight()), painter,
                       underRect_, srcCopy);
      DisposeGWorld(under_);
      under_ = nullptr;
    }
    shown_ = false;
    return;
  }
  // The label box: the text's width + 4 by the line height, 10 pixels
  // right of the cursor; the line runs down the whole trace.
  const SInt32 width = SInt32(painter->GetStringWidth(label_)) + 4;
  const SInt32 height = painter->GetLineHeight();
  const SInt32 left = cursor_ + kReadOutLabelOffset;
  // At least a line high, so that the saved area covers the whole label box even in a lower frame.
  const SInt32 bottom = std::max<SInt32>(GetSource() ? GetSource()->GetHeight() : 0, height);
  // Spans the line and the box: with the cursor at 90 and a text 40 wide, the box runs from 100 to
  // 144 and the area is 54 wide. Erasing uses this kept rectangle, not the cursor.
  underRect_ = VRect(cursor_, 0, left + width - cursor_, bottom);
  const Rect bounds{0, 0, SInt16(underRect_.GetHeight()), SInt16(underRect_.GetWidth())};
  // If this fails, under_ is null and both copies are skipped, while the box is still drawn.
  if (NewGWorld(&under_, 32, &bounds, nullptr, nullptr, 0) != noErr) under_ = nullptr;
  if (under_) {
    VPainter saved(under_, true);
    // Has to precede the fill below, which covers these pixels.
    painter->CopyBitsTo(underRect_, &saved, VRect(0, 0, underRect_.GetWidth(), bottom), srcCopy);
  }
  painter->FillRectCoords(left, 0, width, height);
  // Two pixels in, half of the 4 added to the width; the ascent puts the baseline so that the text
  // starts at the top.
  painter->SetTextPosition(left + 2, painter->GetFontAscent());
  painter->DrawString(label_);
  const PainterColor savedLine = painter->GetLineColor();
  painter->SetLineWidth(1);
  painter->SetLineColorRGB(125, 125, 125);
  painter->DrawLine(cursor_, 0, cursor_, bottom);
  painter->SetLineColorValue(savedLine);
  shown_ = true;
}

}  // namespace explorer
