// VGridColor: the two background colours a list box (and each of its
// columns) alternates from row to row. Rows are numbered from 1, so the first
// row takes the odd colour.
//
// Colours are packed 0x00BBGGRR; -2 means not set. The owners that draw with
// the colours (the grid view and every column) overwrite both with white
// right after making them.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

namespace forms {
struct IFFGroupContext;
}

// The "not set" colour of a fresh VGridColor.
constexpr SInt32 kGridColorUnset = -2;
// White, packed: what drawing owners start their colours at.
constexpr SInt32 kGridColorWhite = 0xFFFFFF;

class VGridColor : public VObject {
 public:
  VGridColor() = default;
  ~VGridColor() override;

  void SetColors(SInt32 evenRowColor, SInt32 oddRowColor);
  void GetColors(SInt32* evenRowColor, SInt32* oddRowColor) const;
  SInt32 GetEvenRowColor() const { return fEvenRowColor; }
  SInt32 GetOddRowColor() const { return fOddRowColor; }
  // The background of a 1-based row: odd rows the odd colour.
  SInt32 GetRowColor(SInt32 row) const { return (row & 1) != 0 ? fOddRowColor : fEvenRowColor; }

  // The two colours as 32-bit numbers, even first; the tag is ignored.
  // Answer the stream's error (0 on success).
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

  // The 'GCLR' chunk of a form's layout stream (8 bytes: even, odd). The
  // reader keeps a colour the chunk is too short for. Answer the IFF error.
  SInt32 WriteChunk(forms::IFFGroupContext* context) const;
  SInt32 ReadChunk(forms::IFFGroupContext* context);

 private:
  SInt32 fEvenRowColor = kGridColorUnset;
  SInt32 fOddRowColor = kGridColorUnset;
};
