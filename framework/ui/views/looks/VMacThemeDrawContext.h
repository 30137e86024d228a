// VMacThemeDrawContext: the bracket around one theme drawing call of the
// theme look. Begin makes the painter's port current and saves the theme
// drawing state; while the port records a picture (or the painter uses
// picture comments) it also sends the drawing into an offscreen world
// holding a copy of the port's pixels, and End copies that world back, so
// that theme elements reach a picture as pixels.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Theme.h"

class VPainter;

class VMacThemeDrawContext : public VObject {
 public:
  VMacThemeDrawContext() = default;
  ~VMacThemeDrawContext() override;
  VMacThemeDrawContext(const VMacThemeDrawContext&) = delete;
  VMacThemeDrawContext& operator=(const VMacThemeDrawContext&) = delete;

  // rect is in port coordinates. Answers 0, or the error of NewGWorld when
  // the offscreen route was needed and failed: the context is active then
  // all the same, drawing straight into the port.
  OSErr Begin(VPainter* painter, const Rect& rect);
  // Copies the offscreen back (when there is one), restores the theme
  // drawing state and the port; nothing when not active.
  void End();

  bool IsActive() const { return fActive; }
  bool HasOffscreen() const { return fOffscreen != nullptr; }
  SInt16 GetDepth() const { return fDepth; }

 private:
  CGrafPtr fSavedPort = nullptr;
  CGrafPtr fSavedWorld = nullptr;
  GDHandle fSavedDevice = nullptr;
  ThemeDrawingState fSavedState = nullptr;
  SInt16 fDepth = 0;
  GWorldPtr fOffscreen = nullptr;
  Rect fRect{};
  bool fActive = false;
};
