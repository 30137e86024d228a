#include "framework/system/VImageParser.h"

#include "framework/system/VImageData.h"
#include "framework/system/VStream.h"

namespace {

// The walk begins after the size word and the frame, or after the 512-byte
// header of a picture file and those.
constexpr SInt32 kFirstOpcodeOffset = 10;
constexpr SInt32 kPictFileHeaderSize = 512;
constexpr UInt16 kOpEndPicture = 0x00FF;

struct FixedOpcodeLength {
  UInt16 first;
  UInt16 last;
  SInt32 bytes;
};
// Opcodes whose data has a fixed length.
constexpr FixedOpcodeLength kFixedOpcodeLengths[] = {
    {0x0000, 0x0000, 0},  {0x0017, 0x0019, 0},  {0x001C, 0x001C, 0},   {0x001E, 0x001E, 0},
    {0x0038, 0x003F, 0},  {0x0048, 0x004F, 0},  {0x0058, 0x005F, 0},   {0x0078, 0x007F, 0},
    {0x0088, 0x008F, 0},  {0x00CF, 0x00CF, 0},  {0x0B00, 0x0B00, 0},   {0x8000, 0x8000, 0},
    {0x80FF, 0x80FF, 0},  {0x0003, 0x0005, 2},  {0x0008, 0x0008, 2},   {0x000D, 0x000D, 2},
    {0x0011, 0x0011, 2},  {0x0015, 0x0016, 2},  {0x0023, 0x0023, 2},   {0x00A0, 0x00A0, 2},
    {0x0100, 0x0100, 2},  {0x01FF, 0x01FF, 2},  {0x02FF, 0x02FF, 2},   {0x0006, 0x0007, 4},
    {0x000B, 0x000C, 4},  {0x000E, 0x000F, 4},  {0x0021, 0x0021, 4},   {0x0068, 0x006F, 4},
    {0x0200, 0x0200, 4},  {0x001A, 0x001B, 6},  {0x001D, 0x001D, 6},   {0x001F, 0x001F, 6},
    {0x0022, 0x0022, 6},  {0x0002, 0x0002, 8},  {0x0009, 0x000A, 8},   {0x0010, 0x0010, 8},
    {0x0020, 0x0020, 8},  {0x002E, 0x002E, 8},  {0x0030, 0x0037, 8},   {0x0040, 0x0047, 8},
    {0x0050, 0x0057, 8},  {0x002D, 0x002D, 10}, {0x0060, 0x0064, 12},  {0x0067, 0x0067, 12},
    {0x0BFF, 0x0BFF, 22}, {0x0C00, 0x0C01, 24}, {0x7F00, 0x7F00, 254}, {0x7FFF, 0x7FFF, 254},
};

bool OpcodeInRange(UInt16 opcode, UInt16 first, UInt16 last) {
  return opcode >= first && opcode <= last;
}

// Reads through a stream, remembering its first failure: every reader
// answers 0 once the stream has failed, and Failed tells.
class OpcodeDataReader {
 public:
  explicit OpcodeDataReader(VStream* stream) : fStream(stream) {}
  bool Failed() const { return fStream->GetError() != 0; }
  UInt16 Word() { return UInt16(fStream->GetWord()); }
  UInt8 Byte() { return fStream->GetByte(); }
  void Skip(SInt64 count) {
    if (Failed()) return;
    const SInt64 to = SInt64(fStream->GetPos()) + count;
    // A target past the end or out of range fails the stream (200).
    fStream->SetPos(to > SInt64(INT32_MAX) ? INT32_MAX : SInt32(to));
  }
  // Skips rows of packed data, each after its byte count: one byte when
  // the row bytes are 250 or less, else a word.
  void SkipPackedRows(SInt32 rows, SInt32 rowBytes) {
    for (SInt32 row = 0; row < rows && !Failed(); ++row) Skip(rowBytes > 250 ? Word() : Byte());
  }
  // The pad byte to an even offset, or -1 when the stream failed.
  SInt32 PadOrFailure() {
    if (Failed()) return -1;
    return fStream->GetPos() & 1;
  }
  SInt32 Position() { return fStream->GetPos(); }

 private:
  VStream* fStream;
};

SInt32 PixelPatternLength(OpcodeDataReader& in) {
  const UInt16 type = in.Word();
  if (type == 2) return in.Failed() ? -1 : 14;
  in.Skip(8);  // the one-bit pattern
  // The pixel map record as held in memory, 50 bytes: base address, row
  // bytes, bounds (top, left, bottom, right) and the rest.
  in.Skip(4);
  const SInt32 rowBytes = in.Word() & 0x7FFF;
  const SInt32 top = SInt16(in.Word());
  in.Skip(2);
  const SInt32 bottom = SInt16(in.Word());
  in.Skip(50 - 12);
  in.Skip(6);  // colour table seed and flags
  const SInt32 colors = in.Word();
  in.Skip((SInt64(colors) + 1) * 8);
  if (in.Failed()) return -1;
  if (rowBytes < 8) return rowBytes * (bottom - top) >= 0 ? rowBytes * (bottom - top) : -1;
  in.SkipPackedRows(bottom - top, rowBytes);
  return in.Failed() ? -1 : 0;
}

SInt32 PackBitsRectLength(OpcodeDataReader& in) {
  const SInt32 rowBytes = in.Word() & 0x7FFF;
  in.Skip(4);
  const SInt32 rows = SInt16(in.Word());
  in.Word();  // right
  in.Skip(18);
  in.Word();  // pixel size
  in.Skip(22);
  const SInt32 colors = in.Word();
  // Colour entries, source and destination rectangles, transfer mode.
  in.Skip((SInt64(colors) + 1) * 8 + 18);
  if (rowBytes < 8)
    in.Skip(SInt64(rowBytes) * rows);
  else
    in.SkipPackedRows(rows, rowBytes);
  return in.PadOrFailure();
}

SInt32 DirectBitsRectLength(OpcodeDataReader& in) {
  in.Skip(4);  // base address
  const SInt32 rowBytes = in.Word() & 0x7FFF;
  in.Skip(4);
  const SInt32 rows = SInt16(in.Word());
  in.Word();  // right
  in.Skip(2);
  const UInt16 packType = in.Word();
  // The rest of the pixel map, source and destination rectangles, mode.
  in.Skip(50);
  if (in.Failed()) return -1;
  switch (packType) {
    // Unpacked rows are the row bytes each, whatever the pixel size (for
    // 16-bit pixels that is the width times 2).
    case 1: in.Skip(SInt64(rows) * rowBytes); break;
    case 4: in.SkipPackedRows(rows, rowBytes); break;
    default: return -1;
  }
  return in.PadOrFailure();
}

}  // namespace

SInt32 GetPictOpcodeDataLength(VStream* stream, UInt16 opcode) {
  for (const FixedOpcodeLength& entry : kFixedOpcodeLengths)
    if (OpcodeInRange(opcode, entry.first, entry.last)) return entry.bytes;
  OpcodeDataReader in(stream);
  auto orFailure = [&](SInt64 length) -> SInt32 {
    return in.Failed() || length < 0 ? -1 : SInt32(length);
  };
  // Data of a counted length ends with the pad byte that puts the next
  // opcode on an even offset, as the recorder writes it and the player
  // reads it.
  auto withPad = [&](SInt64 length) -> SInt32 {
    if (in.Failed() || length < 0) return -1;
    return SInt32(length + ((in.Position() + length) & 1));
  };
  if (opcode == 0x0001 || OpcodeInRange(opcode, 0x0070, 0x0077) ||
      OpcodeInRange(opcode, 0x0080, 0x0087))
    return orFailure(SInt32(in.Word()) - 2);  // the size word counts itself
  if (OpcodeInRange(opcode, 0x0024, 0x0027) || opcode == 0x002F ||
      OpcodeInRange(opcode, 0x0092, 0x0097) || OpcodeInRange(opcode, 0x009C, 0x009F) ||
      opcode == 0x00A2 || opcode == 0x00AF)
    return withPad(in.Word());
  switch (opcode) {
    case 0x00A1:  // long comment: kind, then the length
      in.Skip(2);
      return withPad(in.Word());
    case 0x00D0:
    case 0x00FE:
    case 0x8100:
    case 0x8201:
    case 0xFFFF: {
      const UInt32 high = in.Word();
      const UInt32 length = high << 16 | in.Word();
      return withPad(length > UInt32(INT32_MAX) ? -1 : SInt64(length));
    }
    default: break;
  }
  if (OpcodeInRange(opcode, 0x0028, 0x002C)) {
    // What comes before the count byte: the baseline point, dh, dv, dh and
    // dv, or the font name's length word and font number.
    static constexpr SInt32 kTextSkips[] = {4, 1, 1, 2, 4};
    in.Skip(kTextSkips[opcode - 0x0028]);
    return withPad(in.Byte());
  }
  if (OpcodeInRange(opcode, 0x0012, 0x0014)) return PixelPatternLength(in);
  if (opcode == 0x0098) return PackBitsRectLength(in);
  if (opcode == 0x009A) return DirectBitsRectLength(in);
  return -1;
}

// ---------------------------------------------------------------- parsers

VImageParser::VImageParser(VStream* stream, bool hasFileHeader)
    : fStream(stream), fHasFileHeader(hasFileHeader) {}
VImageParser::~VImageParser() = default;
SInt32 VImageParser::GetImageCount() { return 0; }
VImageData* VImageParser::ReadPictData() { return nullptr; }
VImageData* VImageParser::ReadEmfData() { return nullptr; }
SInt32 VImageParser::Open() { return kErrNotSupported; }
void VImageParser::Close() {}

VEmfParser::~VEmfParser() = default;
VWmfParser::~VWmfParser() = default;
VDxfParser::~VDxfParser() = default;
VEpsfParser::~VEpsfParser() = default;
VBmpParser::~VBmpParser() = default;
VGifParser::~VGifParser() = default;
VPcxParser::~VPcxParser() = default;
VJpegParser::~VJpegParser() = default;
VTiffParser::~VTiffParser() = default;
VPixelParser::~VPixelParser() = default;

VPictParser::~VPictParser() = default;

SInt32 VPictParser::Open() {
  if (IsOpen()) return 202;
  const SInt32 err = fStream->DoOpenReading();
  if (err != 0) return err;
  fStreamSize = fStream->GetSize();
  if (fStreamSize < 0) fStreamSize = 0;
  fStream->SetByteOrder(-1, -3);  // picture data is big-endian
  fFoundOpcode = -1;
  return 0;
}

void VPictParser::Close() {
  if (!IsOpen()) return;
  fStream->DoCloseReading();
  fStreamSize = -1;
  fFoundOpcode = -1;
}

SInt32 VPictParser::FindOpcode(UInt16 opcode) {
  if (!IsOpen()) return -1;
  if (fStream->GetPos() == 0) {
    fFoundOpcode = -1;
    fStream->SetPos(fHasFileHeader ? kPictFileHeaderSize + kFirstOpcodeOffset : kFirstOpcodeOffset);
  } else if (fFoundOpcode >= 0) {
    const SInt32 length = GetPictOpcodeDataLength(fStream, UInt16(fFoundOpcode));
    fFoundOpcode = -1;
    if (length < 0) return -1;
    fStream->MovePos(length);
  }
  for (;;) {
    const UInt16 read = UInt16(fStream->GetWord());
    if (fStream->GetError() != 0) return -1;
    if (read == opcode) {
      fFoundOpcode = read;
      return fStream->GetPos() - 2;
    }
    if (read == kOpEndPicture) return -1;
    const SInt32 length = GetPictOpcodeDataLength(fStream, read);
    if (length < 0) return -1;
    fStream->MovePos(length);
  }
}

VImageParser* NewImageParser(SInt32 imageKind, VStream* stream, bool hasFileHeader) {
  switch (imageKind) {
    case kImageKindPict:
    case kImageKindQuickTime: return new VPictParser(stream, hasFileHeader);
    case kImageKindEmf: return new VEmfParser(stream, hasFileHeader);
    case kImageKindWmf: return new VWmfParser(stream, hasFileHeader);
    case kImageKindDxf: return new VDxfParser(stream, hasFileHeader);
    case kImageKindEpsf: return new VEpsfParser(stream, hasFileHeader);
    case kImageKindBmp: return new VBmpParser(stream, hasFileHeader);
    case kImageKindGif: return new VGifParser(stream, hasFileHeader);
    case kImageKindPcx: return new VPcxParser(stream, hasFileHeader);
    case kImageKindJpeg: return new VJpegParser(stream, hasFileHeader);
    case kImageKindTiff: return new VTiffParser(stream, hasFileHeader);
    case kImageKindPixels: return new VPixelParser(stream, hasFileHeader);
    default: return nullptr;
  }
}
