// VGridFont: a complete character style of list box cells or header titles:
// style sheet, font, size, face, alignment and text colour. A column or
// header without a font of its own uses one of the program-wide defaults
// (GridDefaults.h) and makes its own copy at its first change.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VIntlMgr;
class VPainter;
class VRect;
class VStream;
class VString;
namespace forms {
struct IFFGroupContext;
}

// The bits that name VGridFont fields in copies and in what a style sheet
// synchronisation changed. 255 (or -1) selects all.
enum VGridFontMask : UInt32 {
  kGridFontStyleSheet = 0x01,
  kGridFontNumber = 0x02,
  kGridFontSize = 0x04,
  kGridFontBold = 0x08,
  kGridFontItalic = 0x10,
  kGridFontUnderline = 0x20,
  kGridFontTextColor = 0x40,
  kGridFontAlignment = 0x80,
  kGridFontAll = 0xFF,
};

// The face bits of VGridFont (other bits have no meaning).
enum : UInt8 {
  kGridFaceBold = 1,
  kGridFaceItalic = 2,
  kGridFaceUnderline = 4,
};

// Alignments: 0 chosen by the value's kind, 1 left, 2 right, 3 centre.
enum : SInt32 {
  kGridAlignDefault = 0,
  kGridAlignLeft = 1,
  kGridAlignRight = 2,
  kGridAlignCentre = 3,
};

// The chunk id of a font in a form's layout stream.
constexpr OSType kGridFontChunk = 'GFON';

class VGridFont : public VObject {
 public:
  // No style sheet, font 1, 9 points, plain, alignment 0, colour -1.
  VGridFont() = default;
  ~VGridFont() override;

  void SetStyleSheetId(SInt16 id) { fStyleSheetId = id; }
  void SetFontNumber(SInt16 number) { fFontNumber = number; }
  void SetFontSize(SInt16 size) { fFontSize = size; }
  // Each sets or clears its own face bit only.
  void SetBold(bool on) { SetFaceBit(kGridFaceBold, on); }
  void SetItalic(bool on) { SetFaceBit(kGridFaceItalic, on); }
  void SetUnderline(bool on) { SetFaceBit(kGridFaceUnderline, on); }
  void SetFace(UInt8 face) { fFace = face; }
  void SetTextColor(SInt32 color) { fTextColor = color; }
  void SetAlignment(SInt32 alignment) { fAlignment = alignment; }

  SInt16 GetStyleSheetId() const { return fStyleSheetId; }
  SInt16 GetFontNumber() const { return fFontNumber; }
  SInt16 GetFontSize() const { return fFontSize; }
  UInt8 GetFace() const { return fFace; }
  bool IsBold() const { return (fFace & kGridFaceBold) != 0; }
  bool IsItalic() const { return (fFace & kGridFaceItalic) != 0; }
  bool IsUnderline() const { return (fFace & kGridFaceUnderline) != 0; }
  // Packed 0x00BBGGRR; negative: the look's default text colour.
  SInt32 GetTextColor() const { return fTextColor; }
  SInt32 GetAlignment() const { return fAlignment; }

  // Copies the fields the mask selects (one face bit per mask bit; the
  // other face bits stay); answers this font.
  VGridFont& CopyFrom(const VGridFont& source, UInt32 mask);
  // Takes what the font's style sheet gives (face bits are only ever added)
  // and answers the mask of the fields it changed; 0 without a style sheet.
  UInt32 SyncWithStyleSheet();
  // Draws the text in the box with this font: left for alignments 0 and 1,
  // right for 2, centred for 3; nothing for an empty text. verticalMode is
  // the box's vertical placement (1 centred); truncate shortens a text wider
  // than the box.
  void DrawText(VPainter* painter, const VString& text, SInt32 verticalMode, const VRect& box,
                bool truncate, VIntlMgr* intlMgr) const;

  // The six fields in order: three 16-bit, the face byte, alignment and
  // colour as 32 bits. The tag is ignored; answers the stream's error.
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

  // The 'GFON' chunk (12 bytes: three 16-bit fields, the face, the
  // alignment's low byte, the colour). Answer the IFF error.
  SInt32 WriteChunk(forms::IFFGroupContext* context) const;
  SInt32 ReadChunk(forms::IFFGroupContext* context);

 private:
  void SetFaceBit(UInt8 bit, bool on) { fFace = on ? UInt8(fFace | bit) : UInt8(fFace & ~bit); }

  SInt16 fStyleSheetId = -1;
  SInt16 fFontNumber = 1;
  SInt16 fFontSize = 9;
  UInt8 fFace = 0;
  SInt32 fAlignment = kGridAlignDefault;
  SInt32 fTextColor = -1;
};
