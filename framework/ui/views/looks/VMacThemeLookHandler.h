// VMacThemeLookHandler: the theme look (looks 4, 5 and 6; 6 also stands in
// for any other look number). It draws the boxes the theme has an element
// for with the platform's theme calls (platform/ui/Appearance.h), each
// between Begin and End of its draw context, and hands every other box,
// and every box while the theme is older than version 1.1, to the Cop look
// it contains. Its colours, fonts and metrics take the theme's where it
// has them and the Cop look's otherwise.
#pragma once

#include "framework/core/VLookHandler.h"
#include "framework/ui/views/looks/LookDrawing.h"
#include "framework/ui/views/looks/VCopLookHandler.h"
#include "framework/ui/views/looks/VMacThemeDrawContext.h"
#include "platform/ui/Appearance.h"

class VMacThemeLookHandler : public VLookHandler {
 public:
  VMacThemeLookHandler();
  ~VMacThemeLookHandler() override;

  bool DrawBox(VPainter* painter, SInt32 type, SInt32 state, SInt32 left, SInt32 top, SInt32 width,
               SInt32 height, const VString* title, const SInt32* extra) override;
  PackedRGB GetColor(SInt32 index) override;
  bool GetSystemFont(CGrafPtr port, SInt32 kind, VString& name, SInt16& size, bool& bold,
                     bool& italic) override;
  SInt32 GetMetric(SInt32 kind) override;

  bool HasAppearance11() const { return hasAppearance11; }
  VCopLookHandler& GetFallback() { return fallback; }
  VMacThemeDrawContext& GetDrawContext() { return drawContext; }

 private:
  bool DrawThemeBox(VPainter* p, SInt32 type, SInt32 state, const Rect& r, const looks::Box& box,
                    const VString* title, const SInt32* extra);
  void DrawMenuBox(VPainter* p, SInt32 type, SInt32 state, const Rect& r, const VString* title,
                   const SInt32* extra);
  void DrawCheckBox(VPainter* p, SInt32 type, SInt32 state, const Rect& r, const looks::Box& box,
                    const VString* title);
  void DrawScrollBar(SInt32 state, const Rect& r, const SInt32* extra);

  looks::LookPicture popUpArrow{"ArrowBottom"};
  bool hasAppearance11 = false;
  VCopLookHandler fallback;
  VMacThemeDrawContext drawContext;
  ThemeButtonDrawUPP labelProc = nullptr;
};
