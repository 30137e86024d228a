/*
 * Copies, synchronises, draws and stores the character style of list box text. Bold, italic and
 * underline share one face byte, so copying and synchronising treat them bit by bit while the
 * other fields move whole. CopyFrom selects fields with the same mask bits that SyncWithStyleSheet
 * answers, so a caller can pass on just what a sheet changed. The style is stored in two forms, a
 * plain stream and an IFF chunk, and in each the reader must follow its writer's order and widths.
 */
#include "forms/listbox/ui/VGridFont.h"

#include "forms/layout/IFFFile.h"
#include "framework/core/VUniString.h"
#include "framework/system/StyleSheets.h"
#include "framework/system/VStream.h"
#include "framework/ui/controls/text/StyledTextBoxes.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Endian.h"
#include "platform/draw/Fonts.h"

VGridFont::~VGridFont() = default;

VGridFont& VGridFont::CopyFrom(const VGridFont& source, UInt32 mask) {
  if (mask & kGridFontStyleSheet) fStyleSheetId = source.fStyleSheetId;
  if (mask & kGridFontNumber) fFontNumber = source.fFontNumber;
  if (mask & kGridFontSize) fFontSize = source.fFontSize;
  if (mask & kGridFontBold) SetBold(source.IsBold());
  if (mask & kGridFontItalic) SetItalic(source.IsItalic());
  if (mask & kGridFontUnderline) SetUnderline(source.IsUnderline());
  if (mask & kGridFontTextColor) fTextColor = source.fTextColor;
  if (mask & kGridFontAlignment) fAlignment = source.fAlignment;
  return *this;
}

UInt32 VGridFont::SyncWithStyleSheet() {
  if (fStyleSheetId == -1) return 0;
  // A sheet id that is not found ends as font 1 and size 0, and these are taken over like a real
  // sheet's values: a font of number 1 and 9 points goes to 0 points and reports only the size.
  SInt16 font = 1;
  SInt16 size = 0;
  Style face = 0;
  GetStyleSheetFont(fStyleSheetId, &font, &size, &face);
  UInt32 changed = 0;
  // The sheet's face bits are added; a bit the font has already is kept.
  static constexpr struct {
    UInt8 bit;
    UInt32 mask;
  } kFaces[] = {{kGridFaceBold, kGridFontBold},
                {kGridFaceItalic, kGridFontItalic},
                {kGridFaceUnderline, kGridFontUnderline}};
  for (const auto& f : kFaces) {
    // A face bit counts as changed only when the sheet has it and the font lacks it. Face 2 with a
    // sheet face of 1 becomes 3 and reports kGridFontBold; a second call finds the bit set and
    // reports nothing.
    if ((fFace & f.bit) == 0 && (UInt8(face) & f.bit) != 0) {
      fFace = UInt8(fFace | f.bit);
      changed |= f.mask;
    }
  }
  if (font != fFontNumber) {
    fFontNumber = font;
    changed |= kGridFontNumber;
  }
  if (size != fFontSize) {
    fFontSize = size;
    changed |= kGridFontSize;
  }
  return changed;
}

void VGridFont::DrawText(VPainter* painter, const VString& text, SInt32 verticalMode,
                         const VRect& box, bool truncate, VIntlMgr* intlMgr) const {
  if (painter == nullptr || text.GetLength() == 0) return;
  Str255 name = {0};
  GetFontName(fFontNumber, name);
  VStr<255> fontName;
  fontName.FromPString(name);
  painter->SetFontName(fontName);
  painter->SetFontSize(double(fFontSize));
  painter->SetBold(IsBold());
  painter->SetItalic(IsItalic());
  painter->SetUnderline(IsUnderline());
  // A negative colour is the default text colour, black.
  painter->SetTextColorRGB(fTextColor < 0 ? 0 : fTextColor);
  // Only 2 and 3 are tested for, so any other alignment is drawn at the left.
  SInt32 justification = kBoxJustifyLeft;
  if (fAlignment == kGridAlignRight)
    justification = kBoxJustifyRight;
  else if (fAlignment == kGridAlignCentre)
    justification = kBoxJustifyCentre;
  DrawStyledTextBox(painter, text, justification, verticalMode, box, truncate, false, false,
                    intlMgr, true);
}

SInt32 VGridFont::ReadFromStream(VStream* stream, OSType) {
  // Each field keeps what it held when the stream ends before it.
  SInt16 word = 0;
  // Reading goes through a local, so a failed read cannot disturb the field.
  if (stream->GetWord(&word) == 0) fStyleSheetId = word;
  if (stream->GetWord(&word) == 0) fFontNumber = word;
  if (stream->GetWord(&word) == 0) fFontSize = word;
  UInt8 face = 0;
  if (stream->GetByte(&face) == 0) fFace = face;
  SInt32 number = 0;
  if (stream->GetLong(&number) == 0) fAlignment = number;
  if (stream->GetLong(&number) == 0) fTextColor = number;
  return stream->GetError();
}

SInt32 VGridFont::WriteToStream(VStream* stream, OSType) const {
  // The stream form takes 2 + 2 + 2 + 1 + 4 + 4 = 15 bytes.
  stream->PutWord(fStyleSheetId);
  stream->PutWord(fFontNumber);
  stream->PutWord(fFontSize);
  stream->PutByte(fFace);
  stream->PutLong(fAlignment);
  stream->PutLong(fTextColor);
  return stream->GetError();
}

namespace {
constexpr SInt32 kFontChunkId = SInt32(kGridFontChunk);
// Three words, two single bytes and the colour: 6 + 2 + 4 = 12. The size is declared when the
// chunk is pushed, so it must change together with the writes.
constexpr SInt32 kFontChunkSize = 12;
}  // namespace

SInt32 VGridFont::WriteChunk(forms::IFFGroupContext* context) const {
  UInt8 words[6];
  platform::WriteBE16(words, UInt16(fStyleSheetId));
  platform::WriteBE16(words + 2, UInt16(fFontNumber));
  platform::WriteBE16(words + 4, UInt16(fFontSize));
  // One byte holds alignments 0 to 255 unchanged, which covers the four defined ones.
  const UInt8 bytes[2] = {fFace, UInt8(fAlignment & 0xFF)};
  UInt8 color[4];
  platform::WriteBE32(color, UInt32(fTextColor));
  // The first failure skips every later step, the pop included, and is the result.
  SInt32 result = forms::IFFPushChunk(context, kFontChunkId, kFontChunkSize);
  if (result == forms::kIFFOk) result = forms::IFFWriteChunkShorts(context, words, 6);
  if (result == forms::kIFFOk) result = forms::IFFWriteChunkBytes(context, bytes, 2);
  if (result == forms::kIFFOk) result = forms::IFFWriteChunkLongs(context, color, 4);
  if (result == forms::kIFFOk) result = forms::IFFPopChunk(context);
  return result;
}

SInt32 VGridFont::ReadChunk(forms::IFFGroupContext* context) {
  UInt8 words[6];
  SInt32 result = forms::IFFReadChunkShorts(context, words, 6);
  // Fields are set only once their group has been read, so a chunk that ends early keeps the
  // groups before the break and leaves the later fields as they were.
  if (result != forms::kIFFOk) return result;
  fStyleSheetId = SInt16(platform::ReadBE16(words));
  fFontNumber = SInt16(platform::ReadBE16(words + 2));
  fFontSize = SInt16(platform::ReadBE16(words + 4));
  UInt8 bytes[2];
  result = forms::IFFReadChunkBytes(context, bytes, 2);
  if (result != forms::kIFFOk) return result;
  fFace = bytes[0];
  fAlignment = bytes[1];
  UInt8 color[4];
  result = forms::IFFReadChunkLongs(context, color, 4);
  if (result != forms::kIFFOk) return result;
  fTextColor = SInt32(platform::ReadBE32(color));
  return forms::kIFFOk;
}
