/*
 * Answers questions about the printing port through hooks that stay empty until installed. A
 * missing hook reads as no port, so both tests then answer false.
 */
#include "framework/system/PrintPortAccess.h"

namespace {
PrintPortAccess gPrintPortAccess;
FormAppearanceAccess gFormAppearanceAccess;

CGrafPtr CurrentPort() {
  GrafPtr port = nullptr;
  GetPort(&port);
  return port;
}
}  // namespace

PrintPortAccess& CurrentPrintPortAccess() { return gPrintPortAccess; }
FormAppearanceAccess& CurrentFormAppearanceAccess() { return gFormAppearanceAccess; }

CGrafPtr GetPrintingPort() {
  return gPrintPortAccess.printingPort ? gPrintPortAccess.printingPort() : nullptr;
}

bool IsPrintingToPort() {
  const CGrafPtr port = GetPrintingPort();
  return port && gPrintPortAccess.printingOn && gPrintPortAccess.printingOn() &&
         CurrentPort() == port;
}

bool IsPrintPortMonochrome() {
  const CGrafPtr port = GetPrintingPort();
  if (!port || CurrentPort() != port) return false;
  // Reached only when the printing port is current; a port without a pixel map counts as
  // monochrome.
  PixMapHandle pixels = GetPortPixMap(port);
  return !pixels || GetPixDepth(pixels) == 1;
}
