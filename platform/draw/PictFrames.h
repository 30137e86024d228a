// The part of PICT the server writes and reads without a drawing layer: a
// picture's frame, and pictures made of one direct-pixels opcode (0x009A,
// 32 bits a pixel, each row's red, green and blue planes PackBits-packed).
// Image importers turn decoded images into such pictures and exporters read
// their pixels back; the drawing layer extends this module to every opcode.
//
// Every length read from a picture is checked against the bytes it has:
// a damaged picture answers an error, never a read outside its data.
#pragma once

#include <vector>

#include "platform/MacTypes.h"

namespace platform {

// Pixels as red, green, blue bytes, rows top to bottom.
struct RGBImage {
  SInt32 width = 0;
  SInt32 height = 0;
  std::vector<UInt8> rgb;
};

// The widest and tallest picture of one pixel opcode: a 32-bit row's byte
// count has 14 bits, a frame's coordinates 15.
inline constexpr SInt32 kLargestPixelPictWidth = 0x3FFE / 4;
inline constexpr SInt32 kLargestPixelPictHeight = 0x7FFF;

// True when an image of the size can become a picture of one pixel opcode;
// callers check it before allocating its pixels.
bool PixelPictSizeFits(SInt64 width, SInt64 height);

// The frame of PICT data (size word, then top, left, bottom, right).
// paramErr when the data is too short or the frame is empty or inverted.
[[nodiscard]] OSErr ReadPictFrame(const UInt8* data, SInt64 size, Rect* frame);

// True when the data starts like a PICT picture: a frame, then the version
// opcode of version 1 (0x1101) or 2 (0x0011 0x02FF).
bool LooksLikePict(const UInt8* data, SInt64 size);

// A version 2 picture of the image: the frame (0, 0, height, width), the
// extended header at 72 dpi, a clip of the frame, one 0x009A opcode and the
// end opcode. noErr and a new handle (the caller's) in *picture; paramErr
// for an empty or too large image; memFullErr.
[[nodiscard]] OSErr WritePixelPict(const RGBImage& image, Handle* picture);

// The pixels of a picture of one direct-pixels opcode (at most the version,
// header, highlight, clip, comment and no-op opcodes besides; 32-bit pixels
// of three or four planes, packed or not), its frame's size. unimpErr for
// any other drawing, paramErr for damaged data.
[[nodiscard]] OSErr ReadPixelPict(const UInt8* data, SInt64 size, RGBImage* image);

// The bytes every version 2 picture written in one piece starts with: the
// size word (0 until EndPictBytes), the frame, the version opcode, the
// extended header at 72 dpi and a clip of the frame. EndPictBytes pads to
// an even offset, adds the end opcode and sets the size word's low 16 bits.
void BeginPictBytes(const Rect& frame, std::vector<UInt8>* out);
void EndPictBytes(std::vector<UInt8>* out);

// PackBits: the packed form of a row, and the row back from exactly
// `packedSize` bytes (false when they do not give `rowSize` bytes). Units
// of 2 bytes pack 16-bit pixels by word (pack type 3): each count then
// counts words, rowSize stays in bytes.
void PackBitsRow(const UInt8* row, SInt32 rowSize, std::vector<UInt8>* out, int unitBytes = 1);
bool UnpackBitsRow(const UInt8* packed, SInt32 packedSize, UInt8* row, SInt32 rowSize,
                   int unitBytes = 1);

}  // namespace platform
