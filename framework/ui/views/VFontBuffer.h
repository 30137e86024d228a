// VFontBuffer: the character widths of one font, size and face, measured
// once each and kept in pages of 256 widths made only for the character
// ranges that occur. A painter owns one for its current font and makes a
// new one whenever its font, size or face changes.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"
#include "platform/draw/QuickDraw.h"

class VPainter;

class VFontBuffer : public VObject {
 public:
  // An unmeasured character's entry.
  static constexpr UInt16 kUnmeasured = 0xFFFF;

  // size is the size the widths are for (the painter's zoom applied).
  VFontBuffer(SInt32 painterSerial, SInt16 fontNumber, SInt16 fontSize, SInt16 face);
  ~VFontBuffer() override;
  VFontBuffer(const VFontBuffer&) = delete;
  VFontBuffer& operator=(const VFontBuffer&) = delete;

  // The width of a UTF-16 character in this buffer's font, measured on
  // first use; 0 when its page cannot be made (tried again next time).
  UInt16 GetCharWidth(UniChar c, VPainter* painter, CGrafPtr port);
  // Records the current tick count as the last use.
  void Touch();

  SInt16 GetAscent() const { return fAscent; }
  SInt16 GetDescent() const { return fDescent; }
  SInt16 GetLeading() const { return fLeading; }
  void SetMetrics(SInt16 ascent, SInt16 descent, SInt16 leading) {
    fAscent = ascent;
    fDescent = descent;
    fLeading = leading;
  }
  SInt16 GetFontNumber() const { return fFontNumber; }
  SInt16 GetFontSize() const { return fFontSize; }
  SInt16 GetFace() const { return fFace; }
  SInt32 GetPainterSerial() const { return fPainterSerial; }
  UInt32 GetLastUse() const { return fLastUse; }
  // Whether the page of a high byte has been made (tests).
  bool HasPage(UInt8 high) const { return fPages[high] != nullptr; }

 private:
  UInt32 fLastUse;
  SInt16 fFontNumber;
  SInt16 fFontSize;
  SInt16 fFace;
  SInt16 fAscent = -1;
  SInt16 fDescent = -1;
  SInt16 fLeading = -1;
  SInt32 fPainterSerial;
  UInt16* fPages[256] = {};
};
