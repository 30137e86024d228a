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
#include "platform/draw/QuickDraw.h"

class VPainter;
class VString;

// The colour packing of the looks: 0x00BBGGRR, red in the low byte. A type
// of its own, so it never mixes with the 0x00RRGGBB colours of the toolbox
// helpers.
enum class PackedRGB : UInt32 {};

// No colour: what a look answers for a colour index it has none for.
constexpr PackedRGB kNoPackedRGB = PackedRGB(0xFFFFFFFF);

// The base of the framework's look handlers. The base answers nothing, so
// that until a look registers its handler every caller takes its own
// built-in answer: the painter's default box, the built-in colour table,
// "Geneva" 9.
class VLookHandler : public VObject {
 public:
  VLookHandler() = default;
  ~VLookHandler() override;
  // Draws an element (a box) of a type in a state into the painter; false
  // when the look does not draw that type. extra may be null.
  virtual bool DrawBox(VPainter* painter, SInt32 type, SInt32 state, SInt32 left, SInt32 top,
                       SInt32 width, SInt32 height, const VString* title, const SInt32* extra);
  // The look's colour of a colour index; kNoPackedRGB when it has none.
  virtual PackedRGB GetColor(SInt32 index);
  // The look's font of a system font kind for a port; false (outputs
  // untouched) when the look has none.
  virtual bool GetSystemFont(CGrafPtr port, SInt32 kind, VString& name, SInt16& size, bool& bold,
                             bool& italic);
  // A metric of the look; 0 when it has none.
  virtual SInt32 GetMetric(SInt32 kind);
};

constexpr SInt32 kFirstLook = 1;
constexpr SInt32 kLastLook = 7;
// The look that stands in for a number outside 1 .. 7.
constexpr SInt32 kFallbackLook = 6;

// The handler of a look; numbers outside 1 .. 7 are taken as 6.
VLookHandler* GetLookHandler(SInt32 look);
// Deletes every handler of the table and clears it, disposes of
// FrameworkOffscreenWorld and empties FrameworkQDProcs (TermFramework).
void TermLookHandlerTable();

// The painter's bottleneck record for text boxes drawn without erasing:
// empty (every procedure null) until the painter first needs it, then the
// standard procedures with NoDrawRectProc as the rectangle procedure. A
// non-null first procedure marks it filled.
CQDProcs& FrameworkQDProcs();
// The offscreen world of the painter's rotated text, shared by every
// painter: null until the first rotated text, then the last one's.
GWorldPtr& FrameworkOffscreenWorld();
// A rectangle procedure that draws nothing.
void NoDrawRectProc(GrafVerb verb, const Rect* r);

// Darkens a colour in place for the painter's darkened icons: every component
// is halved; a coloured tint (not a grey, within a dead band of 512) halves
// all but its strongest component a second time. Answers the colour.
RGBColor& DarkenColor(RGBColor& color);

// Bytes of one pixel row of an offscreen pixel map: width pixels at depth
// bits (1, 2, 4, 8, 16, 24 or 32; any other depth answers fallback), rounded
// up to an alignment of 2, 4, 8 or 16 bytes (others leave it). 32-bit, so
// wide rows at deep depths do not turn negative.
SInt32 GetRowBytes(SInt32 width, SInt32 depth, SInt32 alignment, SInt32 fallback);
