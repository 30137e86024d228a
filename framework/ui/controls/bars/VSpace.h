// VSpace: the spacer item of tool bars and status bars. The bar sizes it:
// a separator between items ('XSPC', drawn as box kind 15) or blank space
// ('XTSP'). Both answer the frame type 'XSPC', by which bars tell spacers
// from other items.
#pragma once

#include "framework/ui/views/VFrame.h"

inline constexpr OSType kSpaceFrameType = MakeOSType("XSPC");
// The look box of a separator.
constexpr SInt32 kBoxSeparator = 15;
// The side of a spacer when made.
constexpr SInt32 kSpaceSide = 8;

class VSpace : public VFrame {
 public:
  VSpace(VView* parent, bool drawsSeparator);

  OSType GetFrameType() const override;
  void Draw(VPainter* painter) override;
  VFrame* Clone(VView* newParent, SInt32 options) override;

  bool DrawsSeparator() const { return drawsSeparator; }

 private:
  UInt8 drawsSeparator;
};
