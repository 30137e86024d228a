#include "debugger/ui/GetThemeBackgroundColor.h"

#include "framework/system/DrawingUtilities.h"
#include "framework/ui/ToolboxHelpers.h"
#include "framework/ui/views/VPainter.h"

namespace debugger {

namespace {

// The appearance handlers' colour codes of the interface's text and of its
// background.
constexpr SInt16 kLookForegroundCode = -1;
constexpr SInt16 kLookBackgroundCode = -2;

}  // namespace

void GetThemeBackgroundColor(RGBColor* out) {
  // Until an appearance handler exists the look is the port's own: its
  // background before anything is normalised.
  if (!DrawingUtilityHooks().applyColors) {
    GetBackColor(out);
    return;
  }
  StNormalizeDrawingState normalized;
  ColorSaver saved;
  SaveColors(&saved);
  ApplyColorsWrapper(nullptr, kLookForegroundCode);
  ApplyColorsWrapper(nullptr, kLookBackgroundCode);
  GetBackColor(out);
  RestoreColors(saved);
}

}  // namespace debugger
