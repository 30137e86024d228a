// The table of interface looks and two small drawing helpers of the painter.
//
// The framework draws its controls in one of seven looks, numbered 1 to 7.
// Framework().lookHandlers maps each number to its look handler (a VLookHandler
// subclass of the views framework, which knows the look's colours, fonts and
// pictures); frames, painters and the forms' appearance handlers ask it for
// the handler of a look. Entry 0 is never used.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

// The colour packing of the looks: 0x00BBGGRR, red in the low byte. A type
// of its own, so it never mixes with the 0x00RRGGBB colours of the toolbox
// helpers.
enum class PackedRGB : UInt32 {};

// The abstract base of the framework's look handlers; the views framework
// declares the drawing operations its handlers supply.
class VLookHandler : public VObject {
 public:
  VLookHandler() = default;
  ~VLookHandler() override;
  // The look's colour of a colour kind; black unless the look says otherwise.
  virtual PackedRGB GetColor(UInt32 kind);
  // The look's font of a font kind; 1 when it filled the outputs, else 0
  // (the caller then uses its built-in font).
  virtual SInt16 GetFont(SInt32 context, SInt32 kind, StringPtr name, SInt16* size, UInt8* bold,
                         UInt8* italic);
};

constexpr SInt32 kFirstLook = 1;
constexpr SInt32 kLastLook = 7;
// The look that stands in for a number outside 1 .. 7.
constexpr SInt32 kFallbackLook = 6;

// The handler of a look; numbers outside 1 .. 7 are taken as 6.
VLookHandler* GetLookHandler(SInt32 look);
// Deletes every handler of the table and clears it (TermFramework).
void TermLookHandlerTable();

// Darkens a colour in place for the painter's darkened icons: every component
// is halved; a coloured tint (not a grey, within a dead band of 512) halves
// all but its strongest component a second time. Answers the colour.
RGBColor& DarkenColor(RGBColor& color);

// Bytes of one pixel row of an offscreen pixel map: width pixels at depth
// bits (1, 2, 4, 8, 16, 24 or 32; any other depth answers fallback), rounded
// up to an alignment of 2, 4, 8 or 16 bytes (others leave it). 32-bit, so
// wide rows at deep depths do not turn negative.
SInt32 GetRowBytes(SInt32 width, SInt32 depth, SInt32 alignment, SInt32 fallback);
