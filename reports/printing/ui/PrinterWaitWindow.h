// The small window a process shows while it waits for the printer another
// process holds (WaitForPrinter, reports/printing/PrintJob.h): 300 points
// wide, centred on the main screen with its bottom 10 points above the
// screen's bottom, two lines of text high. It asks nothing: the process
// draws it at each look and goes on waiting. Its texts are 'STR#' 173.
#pragma once

#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace reports {

inline constexpr SInt16 kPrinterWaitStrings = 173;
enum : SInt16 {
  kPrinterWaitTitle = 1,   // the window's title
  kPrinterWaitInUse = 2,   // between the waiting process's name and the holder's
  kPrinterWaitPrefix = 3,  // before the waiting process's name
};

// The window of the current process; null when it cannot be made.
WindowRef OpenPrinterWaitWindow();
// Draws "<3><own name><2><holder's name>" (the holder's only while
// `awaitedProcess` is not 0) in the application font at 12 points, inside
// a 2-point border, and flushes the window. The current port is kept.
void DrawPrinterWaitWindow(WindowRef window, SInt16 awaitedProcess);
void ClosePrinterWaitWindow(WindowRef window);

// The window's text for the current process and the awaited one
// (length-prefixed, cut at 255 bytes).
void PrinterWaitText(SInt16 awaitedProcess, Str255 text);

}  // namespace reports
