// The oscilloscope's read-out cursor: dragged across a process's trace, a
// grey vertical line follows the mouse and a box beside it names the state
// the process was in at that second.
//
// Before the feedback is drawn, the pixels under it are copied aside, and
// erasing it copies them back: the trace is never redrawn during a drag,
// and once the drag ends it shows exactly as it did.
#pragma once

#include "debugger/ui/explorer/MonitorSamples.h"
#include "framework/core/VString.h"
#include "framework/system/VShape.h"
#include "framework/ui/views/VDragger.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

class VClic;
class VFrame;
class VPainter;

namespace explorer {

// The state a read-out shows where the trace has no sample.
inline constexpr SInt16 kNoSampleState = 7;
// The label box sits this far right of the cursor.
inline constexpr SInt32 kReadOutLabelOffset = 10;
// The cursor never moves left of this while moving left.
inline constexpr SInt32 kReadOutLeftStop = 6;

// The cursor at x moved by dh, held to 0..limit; moving left it stops at
// kReadOutLeftStop (a cursor already left of it stays where it is).
SInt32 MoveReadOutCursor(SInt32 x, SInt32 dh, SInt32 limit);

// The state of the sample under the cursor at x, the newest sample being
// at traceWidth - 9 and each older one a pixel further left;
// kNoSampleState where the trace holds no sample (further left than its
// samples, or right of the newest).
SInt16 ReadOutState(const ProcessTrace& trace, SInt32 traceWidth, SInt32 x);

class TRItemDragger : public VDragger {
 public:
  // A drag from the click on `source` (an oscilloscope of process
  // `processNumber`, 1-based) over its trace; the cursor starts at the
  // click, its limit traceWidth - 9. The trace must outlive the dragger.
  TRItemDragger(VFrame* source, const VClic* click, const ProcessTrace* trace, SInt32 traceWidth,
                SInt16 processNumber);
  ~TRItemDragger() override;

  // BeginTracking: fill colour 36, line pattern 3, text colour 10, and the
  // first feedback.
  void BeginFeedback(VPainter* painter, DragDropInfo* info) override;
  // TrackTo: the cursor moves by dh; when it moved, the old feedback goes
  // and the new one is drawn with the label of its sample.
  void MoveFeedback(VPainter* painter, VFrame* oldTarget, VFrame* newTarget, SInt32 dh, SInt32 dv,
                    DragDropInfo* info) override;
  // EndTracking: the feedback goes; line pattern 6, pen mode 0.
  void EndDrag(VPainter* painter, VFrame* target, DragDropInfo* info) override;
  // The label box and the cursor line at the cursor, the pixels under them
  // kept; erase puts those pixels back.
  void DrawFeedback(VPainter* painter, bool erase) override;

  SInt32 GetCursor() const { return cursor_; }
  SInt32 GetLimit() const { return limit_; }
  const VString& GetLabel() const { return label_; }
  bool IsShown() const { return shown_; }

 private:
  // The label of the sample under the cursor.
  void UpdateLabel();

  const ProcessTrace* trace_;
  SInt32 traceWidth_;
  SInt16 processNumber_;
  SInt32 cursor_ = 0;
  SInt32 limit_ = 0;
  VStr<255> label_;
  bool shown_ = false;
  // What lies under the shown feedback, and where (painter coordinates).
  GWorldPtr under_ = nullptr;
  VRect underRect_;
};

}  // namespace explorer
