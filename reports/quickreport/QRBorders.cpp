/*
 * Converts borders between their four bytes in memory and a packed colour, folds several sets into
 * one, and moves a set to and from an IFF file. The colour setter and getter are the only code
 * here that translates the default colour, and the chunk reader and writer go through them, so the
 * default is stored as -1 rather than as its marker bytes.
 */
#include "reports/quickreport/QRBorders.h"

#include <cstring>

#include "forms/layout/CIFF_File.h"
#include "forms/layout/IFFFile.h"
#include "framework/system/SystemColors.h"
#include "platform/Endian.h"

namespace quickreport {

namespace {

// The file keeps the outer borders together, the inner ones between them.
constexpr int kFileOrder[kQRBorderCount] = {
    kQRBorderLeft,          kQRBorderTop,   kQRBorderInnerHorizontal,
    kQRBorderInnerVertical, kQRBorderRight, kQRBorderBottom};

bool IsDefaultColor(const QRBorder& border) {
  return border.red == 1 && border.green == 2 && border.blue == 3;
}

void MakeMixed(QRBorder& border) {
  border.kind = kQRBorderMixed;
  SetBorderColor(border, kQRDefaultColor);
}

}  // namespace

SInt16 BorderAdjustX(const QRBorder& border) { return border.kind == kQRBorderTwo ? -1 : 0; }

SInt16 BorderAdjustY(const QRBorder& border) { return border.kind == kQRBorderTwo ? -1 : 0; }

void SetBorderColor(QRBorder& border, SInt32 packed) {
  if (packed == kQRDefaultColor) {
    border.red = 1;
    border.green = 2;
    border.blue = 3;
    return;
  }
  UnpackPackedRGB(PackedRGB(UInt32(packed)), &border.red, &border.green, &border.blue);
}

SInt32 GetBorderColor(const QRBorder& border) {
  if (IsDefaultColor(border)) return kQRDefaultColor;
  // Red lands in the low byte: red 16, green 32, blue 48 give 0x00302010.
  return SInt32(UInt32(border.blue) << 16 | UInt32(border.green) << 8 | border.red);
}

void MarkBorderSetMixed(QRBorderSet& set) {
  for (QRBorder& border : set.borders) MakeMixed(border);
}

// A mixed border stays mixed through later merges, since its kind 255 differs from every drawn
// kind, so sets can be folded in one after another.
void MergeBorderSets(QRBorderSet& set, const QRBorderSet& other) {
  for (int i = 0; i < kQRBorderCount; ++i) {
    const QRBorder& a = set.borders[i];
    const QRBorder& b = other.borders[i];
    if (a.kind != b.kind || a.red != b.red || a.green != b.green || a.blue != b.blue)
      MakeMixed(set.borders[i]);
  }
}

void CopyBorderSet(QRBorderSet& to, const QRBorderSet& from) {
  std::memcpy(&to, &from, sizeof(QRBorderSet));
}

bool SameBorderSets(const QRBorderSet& a, const QRBorderSet& b) {
  // Comparing raw bytes works because a border is four single bytes with no padding.
  return std::memcmp(&a, &b, sizeof(QRBorderSet)) == 0;
}

SInt32 WriteBorderSetChunk(const QRBorderSet& set, forms::CIFF_File& file, SInt32 chunkId) {
  SInt32 result = file.PushChunk(chunkId, forms::kIFFPendingSize);
  for (int i = 0; result == forms::kIFFOk && i < kQRBorderCount; ++i) {
    const QRBorder& border = set.borders[kFileOrder[i]];
    result = file.WriteByte(border.kind);
    if (result == forms::kIFFOk) result = file.WriteLong(GetBorderColor(border));
  }
  if (result == forms::kIFFOk) result = file.PopChunk();
  return result;
}

SInt32 ReadBorderSetChunk(QRBorderSet& set, forms::CIFF_File& file) {
  // Each record is read into locals first, so a failure midway never leaves a border half changed.
  for (int i = 0; i < kQRBorderCount; ++i) {
    UInt8 kind = 0;
    UInt8 color[4];
    SInt32 result = file.ReadBytes(&kind, 1);
    if (result == forms::kIFFOk) result = file.ReadLongs(color, 4);
    if (result != forms::kIFFOk) return result;
    QRBorder& border = set.borders[kFileOrder[i]];
    border.kind = kind;
    SetBorderColor(border, SInt32(platform::ReadBE32(color)));
  }
  return forms::kIFFOk;
}

}  // namespace quickreport
