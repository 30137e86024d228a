/*
 * Keeps a pair of row colours and carries it, even colour first, through two eight-byte forms: a
 * plain stream and an IFF chunk. Both readers fill the fields one at a time, so short input can
 * change the even colour alone and still return an error.
 */
#include "forms/listbox/VGridColor.h"

#include "forms/layout/IFFFile.h"
#include "framework/system/VStream.h"
#include "platform/Endian.h"

VGridColor::~VGridColor() = default;

void VGridColor::SetColors(SInt32 evenRowColor, SInt32 oddRowColor) {
  fEvenRowColor = evenRowColor;
  fOddRowColor = oddRowColor;
}

void VGridColor::GetColors(SInt32* evenRowColor, SInt32* oddRowColor) const {
  if (evenRowColor != nullptr) *evenRowColor = fEvenRowColor;
  if (oddRowColor != nullptr) *oddRowColor = fOddRowColor;
}

SInt32 VGridColor::ReadFromStream(VStream* stream, OSType) {
  SInt32 even = fEvenRowColor;
  SInt32 odd = fOddRowColor;
  // A colour the stream ends before keeps what it held.
  if (stream->GetLong(&even) == 0) fEvenRowColor = even;
  // With six bytes of input the even colour is replaced, this read fails, and the odd colour
  // stays.
  if (stream->GetLong(&odd) == 0) fOddRowColor = odd;
  return stream->GetError();
}

SInt32 VGridColor::WriteToStream(VStream* stream, OSType) const {
  stream->PutLong(fEvenRowColor);
  stream->PutLong(fOddRowColor);
  return stream->GetError();
}

namespace {
constexpr SInt32 kColorChunkId = SInt32(MakeOSType("GCLR"));
constexpr SInt32 kColorChunkSize = 8;
}  // namespace

SInt32 VGridColor::WriteChunk(forms::IFFGroupContext* context) const {
  UInt8 body[kColorChunkSize];
  platform::WriteBE32(body, UInt32(fEvenRowColor));
  platform::WriteBE32(body + 4, UInt32(fOddRowColor));
  // The size is declared before the body is written, so both must change together; a failed step
  // skips the rest and its code is returned.
  SInt32 result = forms::IFFPushChunk(context, kColorChunkId, kColorChunkSize);
  if (result == forms::kIFFOk) result = forms::IFFWriteChunkLongs(context, body, kColorChunkSize);
  if (result == forms::kIFFOk) result = forms::IFFPopChunk(context);
  return result;
}

// The caller must already have advanced to the chunk, since its id is not checked here.
SInt32 VGridColor::ReadChunk(forms::IFFGroupContext* context) {
  UInt8 word[4];
  SInt32 result = forms::IFFReadChunkLongs(context, word, 4);
  if (result != forms::kIFFOk) return result;
  fEvenRowColor = SInt32(platform::ReadBE32(word));
  result = forms::IFFReadChunkLongs(context, word, 4);
  if (result != forms::kIFFOk) return result;
  fOddRowColor = SInt32(platform::ReadBE32(word));
  return forms::kIFFOk;
}
