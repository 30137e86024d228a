/*
 * Packs elements and fills into drawing descriptions and passes them to the look's handler through
 * one helper, whose false answer makes a rectangle fill fall back to erasing.
 */
#include "debugger/ui/LookDrawing.h"

#include "debugger/ui/GetThemeBackgroundColor.h"
#include "framework/system/DrawingUtilities.h"

namespace debugger {

namespace {

bool DrawDescription(const InterfaceDrawDescription& description) {
  auto drawObject = DrawingUtilityHooks().drawObject;
  // A missing handler and one that declines both give false, so callers need only one fallback.
  return drawObject && drawObject(0, nullptr, description);
}

}  // namespace

bool DrawLookElement(SInt16 element, SInt16 value, UInt16 stateFlags, const Rect& r) {
  InterfaceDrawDescription description;
  description.kind = element;
  description.bounds = r;
  description.width = SInt16(r.right - r.left);
  description.height = SInt16(r.bottom - r.top);
  description.frame = value;
  description.style = SInt16(stateFlags);
  return DrawDescription(description);
}

void FillLookRect(const Rect& r) {
  InterfaceDrawDescription description;
  SetupLookRect(r, &description);
  if (!DrawDescription(description)) EraseRect(&r);
}

void FillLookBackground(const Rect& r) {
  RGBColor saved;
  GetBackColor(&saved);
  RGBColor look;
  GetThemeBackgroundColor(&look);
  // Set before the fill, because the erase in FillLookRect takes its colour from the port's
  // background.
  RGBBackColor(&look);
  FillLookRect(r);
  RGBBackColor(&saved);
}

}  // namespace debugger
