// Basic types and result codes of the toolbox that the rest of the program
// was written against. Subsystems keep using these names so their code reads
// call for call like the original design; only platform/ knows Linux.
//
// In-memory records hold host-order values. Anything stored or sent keeps its
// big-endian layout and goes through platform/Endian.h.
#pragma once

#include <cstddef>
#include <cstdint>

using UInt8 = std::uint8_t;
using SInt8 = std::int8_t;
using UInt16 = std::uint16_t;
using SInt16 = std::int16_t;
using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using UInt64 = std::uint64_t;
using SInt64 = std::int64_t;

using Byte = UInt8;
using SignedByte = SInt8;
using Boolean = bool;
using OSErr = SInt16;
using OSStatus = SInt32;

// Drops an error code on purpose. Every caller names why in `why`, so a
// reader (and a search for IgnoreError) finds each place an error is not
// passed on; a plain discarded result is a compile warning.
inline void IgnoreError(OSErr, const char* why) { (void)why; }
inline void IgnoreStatus(OSStatus, const char* why) { (void)why; }
using OSType = UInt32;
using ResType = UInt32;
using FourCharCode = UInt32;
using UniChar = char16_t;
using UniCharCount = std::size_t;

// Block sizes are signed 32-bit, as stored formats and callers expect; a
// negative size is an error, never a huge request.
using Size = SInt32;

using Ptr = char*;
using Handle = Ptr*;  // pointer to a master pointer: the identity stays while the block moves

using Fixed = SInt32;  // 16.16
using Fract = SInt32;  // 2.30

using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;
using StringHandle = unsigned char**;
using ConstStr255Param = const unsigned char*;
using Str255 = unsigned char[256];
using Str63 = unsigned char[64];
using Str31 = unsigned char[32];
using Str15 = unsigned char[16];

struct Point {
  SInt16 v;
  SInt16 h;
};

struct Rect {
  SInt16 top;
  SInt16 left;
  SInt16 bottom;
  SInt16 right;
};

namespace platform {
// A wider coordinate as a toolbox one: pinned to the 16-bit range, never
// wrapped, so a box far off to the right stays off to the right instead of
// landing on the visible area.
constexpr SInt16 PinCoordinate(SInt64 v) {
  return SInt16(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}
}  // namespace platform

// A colour as QuickDraw holds it: 16 bits per component.
struct RGBColor {
  UInt16 red;
  UInt16 green;
  UInt16 blue;
};

// Open permissions of files and resource files.
enum : SInt8 {
  fsCurPerm = 0,
  fsRdPerm = 1,
  fsWrPerm = 2,
  fsRdWrPerm = 3,
  fsRdWrShPerm = 4,
};

// A four-character code from its text, the same value a multi-character
// literal has: the first character in the high byte.
constexpr OSType MakeOSType(const char (&s)[5]) {
  return (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) |
         OSType(UInt8(s[3]));
}

// Point packed into 32 bits the way the toolbox did: vertical in the high half.
constexpr SInt32 PointToLong(Point p) { return SInt32((UInt32(UInt16(p.v)) << 16) | UInt16(p.h)); }
constexpr Point LongToPoint(SInt32 l) {
  return Point{SInt16(UInt32(l) >> 16), SInt16(UInt32(l) & 0xFFFF)};
}

// Result codes. The values are exact: callers compare against them.
enum : OSErr {
  noErr = 0,
  unimpErr = -4,  // a call whose service does not exist on this system
  userCanceledErr = -128,
  // File Manager
  dirFulErr = -33,
  dskFulErr = -34,
  nsvErr = -35,
  ioErr = -36,
  bdNamErr = -37,
  fnOpnErr = -38,
  eofErr = -39,
  posErr = -40,
  tmfoErr = -42,
  fnfErr = -43,
  wPrErr = -44,
  fLckdErr = -45,
  vLckdErr = -46,
  fBsyErr = -47,
  dupFNErr = -48,
  opWrErr = -49,
  paramErr = -50,
  rfNumErr = -51,
  gfpErr = -52,
  volOffLinErr = -53,
  permErr = -54,
  volOnLinErr = -55,
  wrPermErr = -61,
  dirNFErr = -120,
  afpAccessDenied = -5000,
  // Memory Manager
  memFullErr = -108,
  nilHandleErr = -109,
  memWZErr = -111,
  memPurErr = -112,
  memLockedErr = -117,
  // Resource Manager
  resNotFound = -192,
  resFNotFound = -193,
  addResFailed = -194,
  addRefFailed = -195,
  rmvResFailed = -196,
  rmvRefFailed = -197,
  resAttrErr = -198,
  mapReadErr = -199,
  // QuickDraw
  cNoMemErr = -152,         // no memory for an offscreen pixel map
  pixmapTooDeepErr = -148,  // a pixel map deeper than the call takes
  rgnTooBigErr = -500,      // a region whose byte form would pass 32,767 bytes
  // Events
  eventNotHandledErr = -9874,
  // Gestalt
  gestaltUndefSelectorErr = -5551,
  // Image compression
  codecErr = -8960,    // a codec failed on the data it was given
  noCodecErr = -8961,  // no codec of the kind asked for (or not for writing)
};
