#include "framework/system/PictComponentSizes.h"

#include "framework/system/VImageParser.h"
#include "framework/system/VPtrStream.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

constexpr SInt32 kComponentSizeOffset = 38;  // from the opcode word
constexpr UInt16 kOpClipRegion = 0x0001;
constexpr UInt16 kOpDirectBitsRect = 0x009A;
constexpr UInt16 kOpDirectBitsRgn = 0x009B;
constexpr UInt16 kVersion2Word = 0x02FF;

// The picture bytes with every read checked against their size.
class ComponentSizeBytes {
 public:
  ComponentSizeBytes(UInt8* data, SInt64 size) : fData(data), fSize(size) {}
  bool Holds(SInt64 offset, SInt64 width) const { return offset >= 0 && offset + width <= fSize; }
  // The word at offset, or -1 when it does not lie inside.
  SInt32 Word(SInt64 offset) const {
    return Holds(offset, 2) ? SInt32(platform::ReadBE16(fData + offset)) : -1;
  }
  // Sets the component size of the pixel map whose opcode word is at
  // opcode to 8 when it is above 8; true when it changed.
  bool ClampAt(SInt64 opcode) {
    const SInt64 at = opcode + kComponentSizeOffset;
    if (opcode <= 0 || !Holds(opcode, 2) || !Holds(at, 2)) return false;
    if (SInt16(platform::ReadBE16(fData + at)) <= 8) return false;
    platform::WriteBE16(fData + at, 8);
    return true;
  }

 private:
  UInt8* fData;
  SInt64 fSize;
};

// Every occurrence of the opcode the walk from the start reaches.
bool ClampEveryOpcodeFound(VPictParser& parser, VPtrStream& stream, ComponentSizeBytes& bytes,
                           UInt16 opcode) {
  bool changed = false;
  stream.SetPos(0);
  for (SInt32 at = parser.FindOpcode(opcode); at != -1; at = parser.FindOpcode(opcode))
    changed |= bytes.ClampAt(at);
  return changed;
}

}  // namespace

void ClampPictComponentSize(Handle picture) {
  if (!picture || !*picture) return;
  const SInt8 state = HGetState(picture);
  HLock(picture);
  ComponentSizeBytes bytes(reinterpret_cast<UInt8*>(*picture), GetHandleSize(picture));
  // Only a version 2 picture whose header opcode is followed by a clip
  // region: the region's size word counts itself.
  if (GetHandleSize(picture) > 100 && bytes.Word(12) == kVersion2Word &&
      bytes.Word(40) == kOpClipRegion) {
    const SInt64 r = bytes.Word(42);
    SInt64 examined = 42 + r;
    if (bytes.Word(examined) == kOpClipRegion) {
      const SInt64 r2 = bytes.Word(44 + r);
      examined = r2 < 0 ? -1 : 44 + r + r2;
    }
    if (bytes.Word(examined) == kOpDirectBitsRect) bytes.ClampAt(examined);
  }
  HSetState(picture, state);
}

bool ClampPictComponentSizes(void* data, SInt32 size) {
  if (!data || size <= 0) return false;
  VPtrStream stream(data, size);
  VPictParser parser(&stream, false);
  if (parser.Open() != 0) return false;
  ComponentSizeBytes bytes(static_cast<UInt8*>(data), size);
  bool changed = ClampEveryOpcodeFound(parser, stream, bytes, kOpDirectBitsRect);
  changed |= ClampEveryOpcodeFound(parser, stream, bytes, kOpDirectBitsRgn);
  parser.Close();
  return changed;
}

bool ClampPictComponentSizes(Handle picture) {
  if (!picture || !*picture) return false;
  const SInt8 state = HGetState(picture);
  HLock(picture);
  const bool changed = ClampPictComponentSizes(*picture, SInt32(GetHandleSize(picture)));
  HSetState(picture, state);
  return changed;
}
