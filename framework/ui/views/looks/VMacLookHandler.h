// VMacLookHandler: the classic look (looks 1 and 7), drawn with lines and
// fills; only its scroll arrows are pictures.
#pragma once

#include "framework/core/VLookHandler.h"
#include "framework/ui/views/looks/LookDrawing.h"

class VMacLookHandler : public VLookHandler {
 public:
  VMacLookHandler() = default;
  ~VMacLookHandler() override = default;

  bool DrawBox(VPainter* painter, SInt32 type, SInt32 state, SInt32 left, SInt32 top, SInt32 width,
               SInt32 height, const VString* title, const SInt32* extra) override;
  PackedRGB GetColor(SInt32 index) override;
  bool GetSystemFont(CGrafPtr port, SInt32 kind, VString& name, SInt16& size, bool& bold,
                     bool& italic) override;
  SInt32 GetMetric(SInt32 kind) override;

 private:
  // Left, right, up, down.
  looks::LookPicture fArrows[4] = {
      looks::LookPicture("ArrowLeftMac"), looks::LookPicture("ArrowRightMac"),
      looks::LookPicture("ArrowTopMac"), looks::LookPicture("ArrowBottomMac")};
};
