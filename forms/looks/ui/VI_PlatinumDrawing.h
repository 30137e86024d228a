// What look 4's drawing files share besides the class's own helpers: a
// foreground of the grey ramp, a pen path between two points given in 32
// bits (the drawings compute coordinates as L + 3, R - 2 ...), and a saver
// that puts the port's pen and colours back when a drawing is done.
//
// Inline and named for the look, so the drawing files can be built as one
// unit without their own helpers meeting.
#pragma once

#include "forms/looks/ui/VI_Handler_Platinum.h"
#include "platform/draw/QuickDraw.h"

namespace forms {

// The foreground becomes grey `index` of the ramp.
inline void PlatinumForeGrey(SInt16 index) {
  RGBColor c;
  VI_Handler_Platinum::PlatinumGrey(index, &c);
  RGBForeColor(&c);
}

// A line from (h0, v0) to (h1, v1) with the current pen, both ends painted.
inline void PlatinumStroke(SInt32 h0, SInt32 v0, SInt32 h1, SInt32 v1) {
  MoveTo(SInt16(h0), SInt16(v0));
  LineTo(SInt16(h1), SInt16(v1));
}

// The pen continued to (h, v).
inline void PlatinumStrokeTo(SInt32 h, SInt32 v) { LineTo(SInt16(h), SInt16(v)); }

// The port's pen, foreground and background, put back when it goes.
class PlatinumPenSaver {
 public:
  PlatinumPenSaver() {
    GetPenState(&pen_);
    GetForeColor(&fore_);
    GetBackColor(&back_);
  }
  ~PlatinumPenSaver() {
    SetPenState(&pen_);
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
  }
  PlatinumPenSaver(const PlatinumPenSaver&) = delete;
  PlatinumPenSaver& operator=(const PlatinumPenSaver&) = delete;

 private:
  PenState pen_{};
  RGBColor fore_{};
  RGBColor back_{};
};

}  // namespace forms
