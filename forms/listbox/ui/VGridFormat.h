// VGridFormat: the display formats of one list box column, and how one cell
// value becomes what the cell shows.
//
// A column without a format of its own draws with the program-wide default
// format (GridDefaults.h); a column makes its own copy at its first change.
// The format keeps no value: DrawValue is handed the value of the cell the
// column's data just read, and draws its text or picture into the cell box.
#pragma once

#include "framework/core/VObject.h"
#include "framework/core/VUniString.h"

class VFrameTextEdit;
class VGridColumn;
class VGridFont;
class VGridView;
class VPainter;
class VRect;
class VValue;
namespace forms {
struct IFFGroupContext;
}

// The fields a VGridFormat::CopyFrom copies.
enum VGridFormatMask : UInt32 {
  kGridFormatText = 0x001,
  kGridFormatNumber = 0x002,
  kGridFormatDate = 0x004,
  kGridFormatTime = 0x008,
  kGridFormatPicture = 0x010,
  kGridFormatBooleanDisplay = 0x020,
  kGridFormatTrueText = 0x040,
  kGridFormatFalseText = 0x080,
  kGridFormatCheckBoxTitle = 0x100,
  kGridFormatAll = 0xFFFFFFFF,
};

// Picture display modes, as the picture shape draws them.
enum : UInt8 {
  kGridPictureTopLeft = 1,
  kGridPictureCentred = 2,
  kGridPictureTiled = 3,
  kGridPictureProportional = 4,
  kGridPictureScaled = 5,
  kGridPictureProportionalCentred = 6,
};

// How a column shows booleans (and numbers, through the column's own flag).
enum : UInt8 {
  kGridBooleanAsTexts = 1,
  kGridBooleanAsCheckBox = 2,
};

class VGridFormat : public VObject {
 public:
  VGridFormat();
  ~VGridFormat() override;

  // The two texts, the four codes, then the three texts; the tag is
  // ignored. Reading stops at the first error and answers it.
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;
  // The 'GFOR' chunk of a form's layout stream: the two texts, the four
  // codes, the true and false texts and (optional on reading) the check
  // box title. Answer the IFF error.
  SInt32 WriteChunk(forms::IFFGroupContext* context) const;
  SInt32 ReadChunk(forms::IFFGroupContext* context);

  void SetTextFormat(const VString& text) { fTextFormat.FromString(text); }
  void GetTextFormat(VString& out) const { out.FromString(fTextFormat); }
  void SetNumberFormat(const VString& text) { fNumberFormat.FromString(text); }
  void GetNumberFormat(VString& out) const { out.FromString(fNumberFormat); }
  void SetDateFormat(UInt8 code) { fDateFormat = code; }
  UInt8 GetDateFormat() const { return fDateFormat; }
  void SetTimeFormat(UInt8 code) { fTimeFormat = code; }
  UInt8 GetTimeFormat() const { return fTimeFormat; }
  void SetPictureFormat(UInt8 code) { fPictureFormat = code; }
  UInt8 GetPictureFormat() const { return fPictureFormat; }
  void SetBooleanDisplay(UInt8 code) { fBooleanDisplay = code; }
  UInt8 GetBooleanDisplay() const { return fBooleanDisplay; }
  void SetTrueText(const VString& text) { fTrueText.FromString(text); }
  void GetTrueText(VString& out) const { out.FromString(fTrueText); }
  void SetFalseText(const VString& text) { fFalseText.FromString(text); }
  void GetFalseText(VString& out) const { out.FromString(fFalseText); }
  void SetCheckBoxTitle(const VString& text) { fCheckBoxTitle.FromString(text); }
  void GetCheckBoxTitle(VString& out) const { out.FromString(fCheckBoxTitle); }

  // Copies the fields the VGridFormatMask bits select; answers this format.
  VGridFormat& CopyFrom(const VGridFormat& source, UInt32 mask);

  // Draws one value of the column's cell into box: the value's text through
  // this format, put in the box inset by 2 and drawn by the column's text
  // renderer (which carries the cell's font), or its picture cut at the
  // box. Booleans and numbers shown as check boxes draw through the
  // column's control. Empty and unsupported values draw nothing.
  void DrawValue(VGridView* view, VGridColumn* column, VPainter* painter, const VValue* value,
                 SInt32 columnNumber, const VGridFont& font, const VRect& box) const;

  // The text DrawValue would draw for value; empty for a value drawn
  // otherwise or not at all.
  void GetValueText(VGridColumn* column, const VValue* value, VString& out) const;

 private:
  VStr<80> fTextFormat;
  VStr<80> fNumberFormat;
  UInt8 fDateFormat = 1;
  UInt8 fTimeFormat = 1;
  UInt8 fPictureFormat = kGridPictureTopLeft;
  UInt8 fBooleanDisplay = kGridBooleanAsTexts;
  VStr<80> fTrueText;
  VStr<80> fFalseText;
  VStr<80> fCheckBoxTitle;
};

// Gives renderer the font's fields that mask (VGridFontMask bits) selects:
// font number, size, the three face bits, the text colour (a negative one
// becomes black) and the alignment.
void ApplyGridFont(VFrameTextEdit* renderer, const VGridFont& font, UInt32 mask);

// Places a text of the given measured height in box: mode 0 keeps the
// box's top, 1 centres it, any other puts it at the box's bottom (top =
// bottom - height); left and width stay the box's.
void AlignTextRect(const VRect& box, SInt32 textHeight, SInt32 mode, VRect* out);
