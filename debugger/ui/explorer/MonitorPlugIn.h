// The process monitor as a component: the plug-in of the form area
// "vZoneScript" whose main view is the monitor's cell view (MonitorCellView.h)
// and whose detail rows hold, for each process, its oscilloscope (column 2)
// and its LED (column 3), drawn from the explorer's samples
// (MonitorSamples.h, MonitorDrawing.h).
//
// The explorer keeps the rows and the sampler and samples on its timer;
// after each sample it tells the plug-in, which gives new processes their
// frames and rows and redraws what changed.
#pragma once

#include <vector>

#include "debugger/ui/explorer/MonitorCellView.h"
#include "debugger/ui/explorer/MonitorDrawing.h"
#include "debugger/ui/explorer/MonitorRows.h"
#include "debugger/ui/explorer/MonitorSamples.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "framework/ui/views/VFrame.h"
#include "platform/MacTypes.h"

namespace explorer {

inline constexpr const char* kMonitorAreaName = "vZoneScript";
// The plug-in's margin, and what its width leaves to the trace beside the
// LED at construction (61) and after a resize (margin + 46).
inline constexpr SInt32 kMonitorMargin = 16;
inline constexpr SInt32 kMonitorTraceAllowance = 61;
inline constexpr SInt32 kMonitorResizeAllowance = kMonitorMargin + 46;

// The LED's help tip.
inline constexpr const char* kLedTipText = "CPU Usage";
// A redraw the LED is asked for (other than at once) comes this many ticks
// later, from its idle.
inline constexpr UInt32 kLedRedrawDelay = 2;
// RequestRedraw's mode that redraws at once.
inline constexpr SInt16 kRedrawAtOnce = 2;

// The tip states of a LED.
enum : UInt8 {
  kLedTipIdle = 0,
  kLedTipWaiting = 1,  // for the tip delay
  kLedTipShown = 2,    // or the LED pressed: no tip comes
  kLedTipExpired = 3,  // shown for ten tip delays
};

// The CPU bar graph of process index `processIndex` (0-based).
class TRLed : public VFrame {
 public:
  TRLed(const MonitorSampler* sampler, SInt16 processIndex);
  // DrawProcessLed over the frame with the last sample's value and total;
  // the peak holds from one drawing to the next.
  void Draw(VPainter* painter) override;
  // A click presses the LED (no tip then) and redraws it.
  bool Click(VClic* clic) override;
  // A due delayed redraw first (and nothing else in that call); then the
  // tip: shown once the tip delay passed since the mouse entered, gone
  // when the mouse left the frame or after ten tip delays.
  void Idle(bool eventPending) override;
  // Arms the tip; when no tip was up just before, it shows without delay.
  void MouseEnter() override;
  // Gives up a shown tip.
  void MouseLeave() override;
  bool CanStartDrag() override { return true; }
  void StartDrag(VClic* clic) override;
  // kRedrawAtOnce redraws now; any other mode kLedRedrawDelay ticks later.
  void RequestRedraw(SInt16 mode);

  SInt16 GetProcessIndex() const { return processIndex_; }
  const LedPeak& GetPeak() const { return peak_; }
  UInt8 GetTipState() const { return tipState_; }
  // The tick a delayed redraw is due at, 0 for none.
  UInt32 GetRedrawAt() const { return redrawAt_; }

 private:
  const MonitorSampler* sampler_;
  SInt16 processIndex_;
  LedPeak peak_;
  UInt32 redrawAt_ = 0;
  UInt32 tipStart_ = 0;
  UInt8 tipState_ = kLedTipIdle;
};

// The CPU trace of process index `processIndex` over the last seconds.
class TROscilloscope : public VFrame {
 public:
  // traceWidth: the monitor's trace width, read at each drawing.
  TROscilloscope(const MonitorSampler* sampler, SInt16 processIndex, const SInt32* traceWidth);
  // DrawProcessOscilloscope over the frame; the grid moves by the seconds
  // between the last two samples.
  // The drawing takes the click away.
  void Draw(VPainter* painter) override;
  // Keeps the click's position (until the next drawing) and presses the
  // oscilloscope.
  bool Click(VClic* clic) override;
  bool CanStartDrag() override { return true; }
  // Presses it and runs the read-out cursor (TRItemDragger) from the click
  // over its trace until the button is up.
  void StartDrag(VClic* clic) override;
  // Only marks a redraw as pending: the cell view's redraw draws it.
  void RequestRedraw(SInt16) { redrawPending_ = true; }

  SInt16 GetProcessIndex() const { return processIndex_; }
  SInt16 GetGridPhase() const { return gridPhase_; }
  bool IsPressed() const { return pressed_; }
  bool IsRedrawPending() const { return redrawPending_; }
  // The kept click, false when none.
  bool GetClick(SInt32* h, SInt32* v) const;
  // The trace width the oscilloscope draws with.
  SInt32 GetTraceWidth() const { return traceWidth_ ? *traceWidth_ : GetWidth(); }

 private:
  // Its process's trace, or an empty one.
  const ProcessTrace& Trace() const;

  const MonitorSampler* sampler_;
  SInt16 processIndex_;
  const SInt32* traceWidth_;
  SInt16 gridPhase_ = 0;
  bool hasClick_ = false;
  SInt32 clickH_ = 0, clickV_ = 0;
  bool pressed_ = false;
  bool redrawPending_ = false;
};

class TRPlugIn : public VPlugIn {
 public:
  // Over the explorer's rows and sampler (both outlive the plug-in). The
  // cell view fills it, column 2 its width minus 61; each process of the
  // rows gets its oscilloscope and LED in its detail row.
  TRPlugIn(VDialQ7* owner, const VString& areaName, AreaSetupRecord* setup, MonitorRows* rows,
           const MonitorSampler* sampler);
  ~TRPlugIn() override;

  // -- VFrame slots replaced --
  // The trace takes the width minus the margin and 46.
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  // The plug-in draws nothing of its own.
  void Draw(VPainter*) override {}

  // After the explorer sampled: processes the rows gained get their frames
  // and sheet rows, the frames of open rows are redrawn, then the cells.
  void SampleTaken();

  TRCellView* GetCells() const { return cells_; }
  SInt32 GetTraceWidth() const { return traceWidth_; }
  // Null for an index without frames.
  TRLed* GetLed(SInt16 processIndex) const;
  TROscilloscope* GetOscilloscope(SInt16 processIndex) const;
  SInt16 GetFramedProcessCount() const { return SInt16(leds_.size()); }

 private:
  // Frames for the processes of the rows that have none yet.
  void AddProcessFrames();

  MonitorRows* rows_;
  const MonitorSampler* sampler_;
  SInt32 traceWidth_ = 0;
  TRCellView* cells_ = nullptr;  // the main view
  // Children of the cell view's pane, which deletes them.
  std::vector<TROscilloscope*> oscilloscopes_;
  std::vector<TRLed*> leds_;
};

}  // namespace explorer
