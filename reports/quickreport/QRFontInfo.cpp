/*
 * Keeps a text style whole while it is built, copied, merged and stored. The font number and font
 * name describe the same font, so the constructor and the number setter look the name up, while
 * reading a chunk goes the other way and looks the number up from the name. Writing and reading
 * must keep the same field order, since the chunk carries no field tags. The two justification
 * functions work on their arguments alone.
 */
#include "reports/quickreport/QRFontInfo.h"

#include "forms/layout/CIFF_File.h"
#include "forms/layout/IFFChunkFormat.h"
#include "forms/layout/IFFFile.h"
#include "framework/system/VSystem.h"
#include "reports/quickreport/QRChunkWords.h"

namespace quickreport {

namespace {

using forms::kIFFOk;

}  // namespace

CQR_FontInfo::CQR_FontInfo() { UpdateFontName(); }

CQR_FontInfo::CQR_FontInfo(const CQR_FontInfo& other) : VObject() { *this = other; }

// Copies the name as it stands instead of looking it up, so a merged style keeps its cleared name.
// A new field must be added here too, as the copy constructor relies on this.
CQR_FontInfo& CQR_FontInfo::operator=(const CQR_FontInfo& other) {
  if (this == &other) return *this;
  textColor = other.textColor;
  backColor = other.backColor;
  altBackColor = other.altBackColor;
  fontNumber = other.fontNumber;
  fontSize = other.fontSize;
  justification = other.justification;
  style = other.style;
  fontName = other.fontName;
  return *this;
}

CQR_FontInfo::~CQR_FontInfo() = default;

void CQR_FontInfo::SetFontNumber(SInt16 number) {
  fontNumber = number;
  UpdateFontName();
}

void CQR_FontInfo::UpdateFontName() { VSystem::GetFontName(fontNumber, fontName); }

void CQR_FontInfo::MergeWith(const CQR_FontInfo& other) {
  // Only shared bits survive: 3 merged with 6 leaves 2.
  style = UInt8(style & other.style);
  if (fontSize != other.fontSize) fontSize = kQRMixedSize;
  if (fontNumber != other.fontNumber) {
    fontNumber = QRMixedFont;
    fontName.Clear();
  }
  // A marker differs from ordinary values, so a field once mixed stays mixed through further
  // merges.
  if (textColor != other.textColor) textColor = kQRMixedTextColor;
  if (backColor != other.backColor) backColor = QRMixedColor;
  if (altBackColor != other.altBackColor) altBackColor = QRMixedColor;
}

SInt32 CQR_FontInfo::WriteToIFF(forms::CIFF_File& file, SInt32 chunkId) const {
  SInt32 result = file.PushChunk(chunkId, forms::kIFFPendingSize);
  if (result == kIFFOk) result = file.WriteLong(textColor);
  if (result == kIFFOk) result = file.WriteShort(fontNumber);
  if (result == kIFFOk) result = file.WriteShort(fontSize);
  if (result == kIFFOk) result = file.WriteShort(justification);
  if (result == kIFFOk) result = file.WriteShort(SInt16(style));
  if (result == kIFFOk) result = file.WriteString(fontName);
  if (result == kIFFOk) result = file.WriteLong(backColor);
  if (result == kIFFOk) result = file.WriteLong(altBackColor);
  if (result == kIFFOk) result = file.PopChunk();
  return result;
}

// Reads straight into the fields, so a failure midway leaves the earlier ones already replaced.
SInt32 CQR_FontInfo::ReadFromIFF(forms::CIFF_File& file) {
  SInt16 face = 0;
  SInt32 result = ReadChunkLong(file, &textColor);
  if (result == kIFFOk) result = ReadChunkShort(file, &fontNumber);
  if (result == kIFFOk) result = ReadChunkShort(file, &fontSize);
  if (result == kIFFOk) result = ReadChunkShort(file, &justification);
  if (result == kIFFOk) result = ReadChunkShort(file, &face);
  if (result == kIFFOk) {
    style = UInt8(face & 0xFF);
    result = file.ReadString(fontName);
  }
  if (result == kIFFOk) {
    if (forms::IFFChunkBytesLeft(file.GetCurrent()) == 0) {
      // Set explicitly, because the object may hold other colours from before the read.
      backColor = 0x00FFFFFF;
      altBackColor = kQRNoAltColor;
    } else {
      result = ReadChunkLong(file, &backColor);
      if (result == kIFFOk) result = ReadChunkLong(file, &altBackColor);
    }
  }
  if (result == kIFFOk) fontNumber = VSystem::GetFontNumber(fontName);
  return result;
}

UInt8 JustificationToTextAlign(SInt16 justification) {
  // Indexed by justification + 1, for -1 to 12.
  static constexpr UInt8 kAlign[14] = {2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0};
  // Must precede the lookup: 13 would index entry 14, past the last one, 13.
  if (justification < -1 || justification > 12) return 0;
  return kAlign[justification + 1];
}

SInt16 ResolveJustification(SInt16 justification, UInt8 valueType) {
  if (justification != kQRJustifyAuto) return justification;
  switch (valueType) {
    case 1:
    case 8:
    case 9:
    case 25: return kQRJustifyRight;
    default: return kQRJustifyLeft;
  }
}

}  // namespace quickreport
