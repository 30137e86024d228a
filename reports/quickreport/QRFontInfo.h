// The text style of one kind of quick report cell (a column's title or
// detail cells, a break line's cell, the page header and footer), with the
// markers that a style standing for several cells at once uses for the
// fields whose values differ, and its stored chunk. Applying a style to a
// painter is the screen models' (reports/quickreport/ui).
#pragma once

#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"
#include "platform/MacTypes.h"

namespace forms {
class CIFF_File;
}

namespace quickreport {

// Mixed markers of a common style.
constexpr SInt16 QRMixedFont = -1000;
constexpr SInt32 QRMixedColor = SInt32(0x8FFFFFFF);
constexpr SInt16 kQRMixedSize = -1;
constexpr SInt32 kQRMixedTextColor = -1;
// No alternate background colour.
constexpr SInt32 kQRNoAltColor = -1;

// Justification codes.
enum : SInt16 {
  kQRJustifyAuto = 0,
  kQRJustifyRight = 9,
  kQRJustifyLeft = 10,
  kQRJustifyCentre = 11
};

class CQR_FontInfo : public VObject {
 public:
  // Black on white, no alternate colour, the application font (1) at 12
  // points, automatic justification, plain.
  CQR_FontInfo();
  CQR_FontInfo(const CQR_FontInfo& other);
  CQR_FontInfo& operator=(const CQR_FontInfo& other);
  ~CQR_FontInfo() override;

  // Keeps the name in step with a new number.
  void SetFontNumber(SInt16 number);
  void UpdateFontName();
  // Turns this style into the common style of it and other: the face keeps
  // the bits both have; every other field that differs takes its mixed
  // marker. The justification is left as it is.
  void MergeWith(const CQR_FontInfo& other);

  // The style chunk under the caller's id ('Font', 'Tfon', 'Lfon'), every
  // word most significant byte first: text colour, font number, size,
  // justification, face word, font name (string field), background and
  // alternate colours. Reading takes the number from the stored name (so a
  // document moves between machines by font name); a chunk that ends after
  // the name (an older file) leaves white and no alternate colour. The
  // first IFF error is returned.
  SInt32 WriteToIFF(forms::CIFF_File& file, SInt32 chunkId) const;
  SInt32 ReadFromIFF(forms::CIFF_File& file);

  SInt32 textColor = 0;
  SInt32 backColor = 0x00FFFFFF;
  SInt32 altBackColor = kQRNoAltColor;
  SInt16 fontNumber = 1;
  SInt16 fontSize = 12;
  SInt16 justification = kQRJustifyAuto;
  UInt8 style = 0;
  VStr<63> fontName;
};

// The alignment code of the text drawing routines (0 left, 1 centre, 2
// right) of a justification; 0 outside -1 to 12.
UInt8 JustificationToTextAlign(SInt16 justification);

// Automatic justification resolved for a column's value type: right for
// numbers (1, 8, 9, 25), left for anything else.
SInt16 ResolveJustification(SInt16 justification, UInt8 valueType);

}  // namespace quickreport
