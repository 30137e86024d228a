// What the picture, icon and embossing calls need to know of the layers
// above: the printing port of the program's print port record (the print
// jobs fill it) and the colours of the current form's appearance handler
// (the form layer fills it). Unset, no port is the printing port and there
// is no current form.
#pragma once

#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

// Installed by app/PrintingServices.cpp (the print job's port and state,
// reports/printing/PrintJob.h). Empty: no print port (null), not printing.
struct PrintPortAccess {
  // The port of the program's print port record; null when there is none.
  CGrafPtr (*printingPort)() = nullptr;
  // Whether a print job is printing now.
  bool (*printingOn)() = nullptr;
};
PrintPortAccess& CurrentPrintPortAccess();

// Installed nowhere yet: it needs the form and window layer. Empty: no
// current form (false).
struct FormAppearanceAccess {
  // The port colours of the current form's appearance handler for the
  // background (code -3) and foreground (code -2); false when the current
  // process has no current form.
  bool (*currentFormColors)(RGBColor* background, RGBColor* foreground) = nullptr;
};
FormAppearanceAccess& CurrentFormAppearanceAccess();

// The port of the print port record, whether printing or not; null without one.
CGrafPtr GetPrintingPort();
// Printing is on and the current port is the printing port.
bool IsPrintingToPort();
// The current port is the printing port and has no colour or is one bit deep.
bool IsPrintPortMonochrome();
