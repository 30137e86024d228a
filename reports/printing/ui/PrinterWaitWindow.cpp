/*
 * Builds, paints and disposes the window of a process that waits for the printer. The caller holds
 * the WindowRef between calls and hands it back for each draw and for the close; nothing is
 * remembered here. The text is put together anew at each draw from the string list and the process
 * records, so a change of holder shows at the next one. Drawing and closing do nothing for a null
 * window, so a failed open can be passed on as it is.
 */
#include "reports/printing/ui/PrinterWaitWindow.h"

#include <algorithm>
#include <cstring>

#include "framework/system/StringLists.h"
#include "framework/ui/WindowRects.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"
#include "platform/draw/TextMetrics.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowList.h"

namespace reports {
namespace {

constexpr SInt16 kWindowWidth = 300;
constexpr SInt16 kAboveScreenBottom = 10;
constexpr SInt16 kBorder = 2;
constexpr SInt16 kTextFont = 1;  // the application font
constexpr SInt16 kTextSize = 12;

// Cuts the part that no longer fits: with 250 bytes in `text` and a part of 10, room is 5, so 5
// bytes are copied and the length byte stops at 255 instead of wrapping.
void Append(Str255 text, const unsigned char* part) {
  const size_t room = 255 - text[0];
  const size_t length = std::min<size_t>(part[0], room);
  std::memcpy(text + 1 + text[0], part + 1, length);
  text[0] = UInt8(text[0] + length);
}

// A line of the database's default font at its large size, as start-up
// measured it; 12-point application text when nothing was measured.
SInt16 LineHeight() {
  const SInt16 measured = shell::AppGlobals().lines[shell::kApplicationLine].height;
  if (measured > 0) return measured;
  FontInfo info;
  platform::FontMetricsFor(kTextFont, kTextSize, 0, &info);
  return SInt16(info.ascent + info.descent + info.leading);
}

}  // namespace

// A process whose record is not found loses only its name; the fixed parts around it still appear.
void PrinterWaitText(SInt16 awaitedProcess, Str255 text) {
  text[0] = 0;
  Str255 part;
  GetIndStringText(part, kPrinterWaitStrings, kPrinterWaitPrefix);
  Append(text, part);
  if (const shell::taskuser* self = shell::CurrentProcessRecord()) Append(text, self->name);
  GetIndStringText(part, kPrinterWaitStrings, kPrinterWaitInUse);
  Append(text, part);
  if (awaitedProcess != 0)
    if (const shell::taskuser* holder = shell::GetProcessContext(awaitedProcess))
      Append(text, holder->name);
}

WindowRef OpenPrinterWaitWindow() {
  Rect screen = {0, 0, 480, 640};
  GetMainScreenRect(&screen);
  // The 4 is kBorder above and below: lines of 16 give a height of 36, and the inset box keeps 32
  // for the two lines.
  const SInt16 height = SInt16(2 * LineHeight() + 4);
  // On a screen from 0 to 640 this is (640 - 300) / 2 = 170, so the window spans 170 to 470.
  const SInt16 left = SInt16(screen.left + (screen.right - screen.left - kWindowWidth) / 2);
  const Rect bounds = {SInt16(screen.bottom - kAboveScreenBottom - height), left,
                       SInt16(screen.bottom - kAboveScreenBottom), SInt16(left + kWindowWidth)};
  Str255 title;
  GetIndStringText(title, kPrinterWaitStrings, kPrinterWaitTitle);
  return shell::NewAppWindow(&bounds, false, title, true, 0, shell::kLayerFloating, nullptr,
                             reinterpret_cast<WindowRef>(-1), false, 0);
}

void DrawPrinterWaitWindow(WindowRef window, SInt16 awaitedProcess) {
  if (!window) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  CGrafPtr port = GetWindowPort(window);
  SetPort(port);
  TextFont(kTextFont);
  TextSize(kTextSize);
  TextFace(0);
  Rect box;
  GetPortBounds(port, &box);
  // Erasing comes after the inset, so each draw clears the former text and leaves the border
  // alone.
  InsetRect(&box, kBorder, kBorder);
  EraseRect(&box);
  Str255 text;
  PrinterWaitText(awaitedProcess, text);
  TETextBox(text + 1, text[0], &box, teFlushDefault);
  FlushWindowPort(window);
  SetPort(saved);
}

void ClosePrinterWaitWindow(WindowRef window) {
  if (!window) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // Compared before the disposal, while the window still has a port. If that port was the current
  // one it is not set again, since it goes with the window; the caller then has to choose another.
  const bool wasCurrent = saved == GetWindowPort(window);
  shell::DisposeAppWindow(window);
  if (saved && !wasCurrent) SetPort(saved);
}

}  // namespace reports
