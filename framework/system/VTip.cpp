/*
 * Converts a tip's text, frame and optional point to the host's types and passes them to the
 * engine.
 */
#include "framework/system/VTip.h"

#include "framework/core/VString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VPoint.h"
#include "framework/system/VShape.h"

VTip::~VTip() = default;

void VTip::Show(const VString& text, const VRect& windowRect, const VPoint* point) {
  VEngine* engine = Framework().engine;
  if (!engine) return;
  Str255 pascal;
  text.ToPString(pascal, 255, kCharSetMacRoman);
  Rect rect;
  windowRect.ToQDRect(&rect);
  if (!point) {
    engine->ShowTip(pascal, rect, nullptr);
    return;
  }
  // Point takes the vertical coordinate first. Values beyond 16 bits are pinned to the limit, so
  // 40000 becomes 32767.
  const Point where{platform::PinCoordinate(point->GetY()), platform::PinCoordinate(point->GetX())};
  engine->ShowTip(pascal, rect, &where);
}
