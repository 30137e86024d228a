// A picture value is its PICT data followed by six bytes the language keeps
// for itself: the vertical offset, the horizontal offset and the mode word,
// each a big-endian 16-bit number. The operators move and combine pictures
// through these words; the picture commands add them to data read from
// documents, resources and the clipboard and take them off again before the
// data leaves the language.
#pragma once

#include "platform/Endian.h"
#include "platform/MacTypes.h"
#include "platform/Memory.h"

struct PictureTrailer {
  static constexpr SInt32 kSize = 6;

  SInt16 vertical = 0;
  SInt16 horizontal = 0;
  SInt16 mode = 0;

  static PictureTrailer Read(const UInt8* at) {
    return PictureTrailer{SInt16(platform::ReadBE16(at)), SInt16(platform::ReadBE16(at + 2)),
                          SInt16(platform::ReadBE16(at + 4))};
  }
  void Write(UInt8* at) const {
    platform::WriteBE16(at, UInt16(vertical));
    platform::WriteBE16(at + 2, UInt16(horizontal));
    platform::WriteBE16(at + 4, UInt16(mode));
  }
};

// Where a picture handle's trailer starts, or nullptr when the handle is
// too short to hold one.
inline UInt8* PictureTrailerBytes(Handle picture) {
  if (picture == nullptr || *picture == nullptr) return nullptr;
  const Size size = GetHandleSize(picture);
  if (size < PictureTrailer::kSize) return nullptr;
  return reinterpret_cast<UInt8*>(*picture) + size - PictureTrailer::kSize;
}

// Appends the trailer to PICT data; on a memory error the handle is left as
// it was and the error is answered.
inline OSErr AppendPictureTrailer(Handle picture, const PictureTrailer& trailer) {
  UInt8 bytes[PictureTrailer::kSize];
  trailer.Write(bytes);
  return PtrAndHand(bytes, picture, PictureTrailer::kSize);
}
