// The process monitor's plug-in and the frames of its detail rows.
#include "debugger/ui/explorer/MonitorPlugIn.h"

#include <algorithm>

#include "debugger/ui/explorer/MonitorReadOut.h"
#include "debugger/ui/explorer/RuntimeExplorer.h"
#include "framework/core/VString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/SystemServices.h"
#include "framework/system/VTip.h"
#include "framework/ui/views/VPainter.h"
#include "shell/ProcessControl.h"

namespace explorer {

// Draws each process's LED and trace from the explorer's sampler and keeps both frames in the cell
// view. The data is pulled: SampleTaken only marks frames for redrawing, and their Draw methods
// read the sampler again, so a frame keeps no sample of its own apart from the LED's peak and the
// grid's phase. The oscilloscopes share the plug-in's trace width through a pointer, so a resize
// reaches them all by changing one field. The explorer's rows must have grown before SampleTaken,
// which compares their process count with the frames already made.
TRLed::TRLed(const MonitorSampler* sampler, SInt16 processIndex)
    : VFrame(nullptr, nullptr), sampler_(sampler), processIndex_(processIndex) {}

void TRLed::Draw(VPainter* painter) {
  if (!painter || GetWidth() <= 0 || GetHeight() <= 0) return;
  SInt32 value = 0;
  SInt32 total = 0;
  if (sampler_) {
    const std::vector<SInt32>& values = sampler_->Values();
    if (processIndex_ >= 0 && size_t(processIndex_) < values.size())
      value = values[size_t(processIndex_)];
    total = sampler_->TotalCpu();
  }
  // Priority class 1 is the low one.
  const bool low = shell::GetProcessPriorityClass(SInt16(processIndex_ + 1)) > 0;
  // Runs without a sampler or a value too, with 0 of 0, so that the LED is still drawn.
  DrawProcessLed(painter, GetWidth(), GetHeight(), value, total, &peak_, low);
}

namespace {

// The framework tip's flag: set while the user acts, so that the next tip
// waits the whole delay; clear, a tip is due as soon as the mouse rests.
bool TipFlagSet() { return Framework().tip && Framework().tip->GetTag() != 0; }
void ClearTipFlag() {
  if (Framework().tip) Framework().tip->SetTag(0);
}

}  // namespace

// Only the waiting state can bring up the tip, so moving to the shown state cancels one that is
// still due.
bool TRLed::Click(VClic*) {
  tipState_ = kLedTipShown;
  RequestRedraw(kRedrawAtOnce);
  return true;
}

void TRLed::StartDrag(VClic*) { tipState_ = kLedTipShown; }

// There is one due tick, not a queue: a further delayed request starts the wait again, and an
// immediate one drops the delayed redraw.
void TRLed::RequestRedraw(SInt16 mode) {
  if (mode == kRedrawAtOnce) {
    redrawAt_ = 0;
    Invalidate(kInvalPending);
    return;
  }
  // 0 means none: a due tick of 0 (a wrapped clock) is taken one later.
  redrawAt_ = SysTickCount() + kLedRedrawDelay;
  if (redrawAt_ == 0) redrawAt_ = 1;
}

void TRLed::Idle(bool) {
  const UInt32 now = SysTickCount();
  // Unsigned differences: a tick count that wrapped still measures.
  if (redrawAt_ != 0 && SInt32(now - redrawAt_) >= 0) {
    redrawAt_ = 0;
    Invalidate(kInvalPending);
    return;
  }
  const UInt32 delay = SysTipDelayTicks();
  if (tipState_ == kLedTipWaiting) {
    // With a delay of 30 ticks, 29 after tipStart_ is too early and 30 shows the tip.
    if (UInt32(now - tipStart_) < delay) return;
    VStr<255> text;
    text.FromCString(kLedTipText, kCharSetMacRoman);
    if (Framework().tip) Framework().tip->Show(text, GetWindowRect(), nullptr);
    tipState_ = kLedTipShown;
  } else if (tipState_ == kLedTipShown) {
    SInt32 h = 0, v = 0;
    GetMouse(&h, &v);
    // The right and bottom edges count as inside: the mouse at h == GetWidth() keeps the tip.
    if (h < 0 || h > GetWidth() || v < 0 || v > GetHeight()) {
      ClearTipFlag();
      tipState_ = kLedTipIdle;
    } else if (UInt32(now - tipStart_) > 10 * delay) {
      // Counted from tipStart_, not from the showing: with a delay of 30 the tip expires at tick
      // 301. No branch here leaves the expired state; the mouse must enter again.
      ClearTipFlag();
      tipState_ = kLedTipExpired;
    }
  }
}

void TRLed::MouseEnter() {
  VFrame::MouseEnter();
  tipStart_ = SysTickCount();
  // Dating the start back by a whole delay makes the wait already over at the next Idle. The
  // subtraction may wrap below 0, which Idle's unsigned difference undoes.
  if (!TipFlagSet()) tipStart_ -= SysTipDelayTicks();
  tipState_ = kLedTipWaiting;
}

void TRLed::MouseLeave() {
  VFrame::MouseLeave();
  if (tipState_ == kLedTipShown) ClearTipFlag();
  tipState_ = kLedTipIdle;
}

TROscilloscope::TROscilloscope(const MonitorSampler* sampler, SInt16 processIndex,
                               const SInt32* traceWidth)
    : VFrame(nullptr, nullptr),
      sampler_(sampler),
      processIndex_(processIndex),
      traceWidth_(traceWidth) {}

// The answer is a reference, so the empty trace is static to outlive the call. The index is
// checked against the traces each time, because a frame can exist for a process the sampler has no
// trace for yet.
const ProcessTrace& TROscilloscope::Trace() const {
  static const ProcessTrace kNoSamples;
  if (!sampler_) return kNoSamples;
  const std::vector<ProcessTrace>& traces = sampler_->Traces();
  if (processIndex_ < 0 || size_t(processIndex_) >= traces.size()) return kNoSamples;
  return traces[size_t(processIndex_)];
}

void TROscilloscope::Draw(VPainter* painter) {
  // Both marks go before the size check, so even a drawing with no room for the trace takes the
  // click and the pending redraw away.
  hasClick_ = false;
  redrawPending_ = false;
  if (!painter || GetWidth() <= 0 || GetHeight() <= 0) return;
  const SInt32 elapsed = sampler_ ? sampler_->ElapsedSeconds() : 1;
  DrawProcessOscilloscope(painter, GetWidth(), GetHeight(), GetTraceWidth(), Trace(),
                          SInt16(processIndex_ + 1), &gridPhase_, elapsed);
}

bool TROscilloscope::Click(VClic* clic) {
  // A null click still presses the oscilloscope but leaves the kept position as it was.
  if (clic) {
    clickH_ = clic->GetX();
    clickV_ = clic->GetY();
    hasClick_ = true;
  }
  pressed_ = true;
  return true;
}

bool TROscilloscope::GetClick(SInt32* h, SInt32* v) const {
  if (!hasClick_) return false;
  if (h) *h = clickH_;
  if (v) *v = clickV_;
  return true;
}

void TROscilloscope::StartDrag(VClic* clic) {
  pressed_ = true;
  // The drag's loop never yields, so no sample changes the trace under it.
  TRItemDragger dragger(this, clic, &Trace(), GetTraceWidth(), SInt16(processIndex_ + 1));
  dragger.TrackDrag();
}

TRPlugIn::TRPlugIn(VDialQ7* owner, const VString& areaName, AreaSetupRecord* setup,
                   MonitorRows* rows, const MonitorSampler* sampler)
    : VPlugIn(owner, areaName, setup), rows_(rows), sampler_(sampler) {
  // Set before the frames are made, since they draw with this field: a width of 200 gives 139, and
  // one below 61 gives 0 rather than a negative width.
  traceWidth_ = std::max<SInt32>(GetWidth() - kMonitorTraceAllowance, 0);
  const VRect whole(0, 0, GetWidth(), GetHeight());
  cells_ = new TRCellView(this, rows_, traceWidth_, &whole);
  SetMainView(cells_);
  AddProcessFrames();
}

TRPlugIn::~TRPlugIn() {
  // The explorer samples on after its monitor's area closed.
  if (auto* explorer = dynamic_cast<TRDialBreakList*>(GetOwnerDialog()))
    explorer->ForgetMonitor(this);
}

void TRPlugIn::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  VPlugIn::ResizeTo(width, height, redraw);
  const SInt32 trace = std::max<SInt32>(width - kMonitorResizeAllowance, 0);
  // An unchanged trace width, such as after a change of height alone, leaves the columns as they
  // are.
  if (trace == traceWidth_ || !cells_) return;
  traceWidth_ = trace;
  cells_->SetTraceWidth(trace, redraw);
}

void TRPlugIn::AddProcessFrames() {
  if (!rows_ || !cells_) return;
  cells_->UpdateRows(false);
  // Starts at the first process without frames, so calling it again adds no duplicates. Both
  // vectors grow together and share the process index.
  for (SInt16 j = SInt16(leds_.size()); j < rows_->ProcessCount(); ++j) {
    auto* oscilloscope = new TROscilloscope(sampler_, j, &traceWidth_);
    auto* led = new TRLed(sampler_, j);
    // Sheet rows count from 1 and each process has two, the main row and then its detail row:
    // index 0 has rows 1 and 2, index 2 has rows 5 and 6.
    const SInt32 detailRow = 2 * SInt32(j) + 2;
    cells_->SetCellFrame(2, detailRow, oscilloscope, true, false);
    cells_->SetCellFrame(3, detailRow, led, true, false);
    oscilloscopes_.push_back(oscilloscope);
    leds_.push_back(led);
  }
}

void TRPlugIn::SampleTaken() {
  if (!rows_ || !cells_) return;
  // AddProcessFrames updates the rows itself, so either branch does it once.
  if (rows_->ProcessCount() > SInt16(leds_.size()))
    AddProcessFrames();
  else
    cells_->UpdateRows(false);
  for (size_t j = 0; j < leds_.size(); ++j) {
    // The main row of index j, just above its detail row. Closed rows are skipped, as their frames
    // have nothing to show.
    const MonitorRowFollower* main = rows_->Follower(SInt16(2 * j + 1));
    if (!main || !main->expanded) continue;
    // Invalidated directly, because the oscilloscope's own RequestRedraw only sets a mark. The
    // LED's mode 1 is the delayed one, carried out from its Idle.
    oscilloscopes_[j]->Invalidate(kInvalPending);
    leds_[j]->RequestRedraw(1);
  }
  cells_->Invalidate(kInvalPending);
}

TRLed* TRPlugIn::GetLed(SInt16 j) const {
  return j >= 0 && size_t(j) < leds_.size() ? leds_[size_t(j)] : nullptr;
}

TROscilloscope* TRPlugIn::GetOscilloscope(SInt16 j) const {
  return j >= 0 && size_t(j) < oscilloscopes_.size() ? oscilloscopes_[size_t(j)] : nullptr;
}

}  // namespace explorer
