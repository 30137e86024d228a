/*
 * Writes and checks the header of a saved form and supplies the guarded reads and table lookups
 * for what follows it. ReadSettingsHeader has to come first on a stream, because it may turn the
 * byte order for every later number. The typed reads then change their target only while the
 * stream is without error, so a caller sets its defaults beforehand and keeps them after a cut.
 */
#include "importexport/SettingsStream.h"

#include <cstring>

#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "importexport/IE.h"

namespace {

// The first word of every saved form (read back and ignored).
constexpr UInt32 kProgramVersionNumber = 0xF0010805;
constexpr UInt8 kWriterByteOrder = 1;
constexpr UInt8 kOtherByteOrder = 2;
constexpr SInt16 kUnknownVersionMessage = 14;

}  // namespace

void WriteSettingsHeader(VStream* stream) {
  stream->PutLong(SInt32(kProgramVersionNumber));
  stream->PutWord(SInt16(kSettingsVersion));
  stream->PutByte(kWriterByteOrder);
}

bool ReadSettingsHeader(VStream* stream, UInt16* version) {
  stream->GetLong();
  *version = UInt16(stream->GetWord());
  const UInt8 order = stream->GetByte();
  if (order == kOtherByteOrder) {
    // The writer's numbers lie the other way round: the version already
    // read is turned, and the stream turns everything after it.
    *version = UInt16((*version >> 8) | (*version << 8));
    const SInt16 now = stream->GetStreamByteOrder();
    stream->SetByteOrder(
        now == VStream::kLittleEndian ? VStream::kBigEndian : VStream::kLittleEndian, -3);
  }
  if (stream->GetError() != 0) return false;
  if (*version == 0 || *version > kSettingsVersion) {
    ShowImportExportMessage(kUnknownVersionMessage, 0, reinterpret_cast<const UInt8*>(""));
    return false;
  }
  return true;
}

void SettingsPutMacString(VStream* stream, ConstStr255Param text) {
  VMacStr<255> s;
  s.FromPString(text);
  stream->PutValue(&s, false);
}

void SettingsGetByte(VStream* stream, UInt8* out) {
  const UInt8 v = stream->GetByte();
  if (stream->GetError() == 0) *out = v;
}

void SettingsGetWord(VStream* stream, SInt16* out) {
  const SInt16 v = stream->GetWord();
  if (stream->GetError() == 0) *out = v;
}

void SettingsGetLong(VStream* stream, SInt32* out) {
  const SInt32 v = stream->GetLong();
  if (stream->GetError() == 0) *out = v;
}

void SettingsGetFour(VStream* stream, UInt8* out, SInt32 n) {
  UInt8 buffer[4] = {0, 0, 0, 0};
  SInt32 count = n;
  stream->GetData(buffer, &count);
  // The count comes back as the bytes really read, so a short read leaves `out` whole. `n` may be
  // at most 4, the size of the buffer.
  if (stream->GetError() == 0 && count == n) std::memcpy(out, buffer, size_t(n));
}

SInt64 SettingsBytesLeft(VStream* stream) {
  const SInt32 size = stream->GetSize(), pos = stream->GetPos();
  if (size < 0 || pos < 0) return 0;
  return SInt64(size) - pos;
}

const TableStructure* SettingsTableStructure(SInt16 table) {
  TableStructureList& list = OpenTableStructures();
  // Table numbers run from 1 to Count, so 0 and negative numbers from a saved form end here.
  if (table < 1 || table > list.Count()) return nullptr;
  return list.Structure(table);
}

bool SettingsFieldExists(SInt16 table, SInt16 field) {
  const TableStructure* structure = SettingsTableStructure(table);
  return structure != nullptr && field >= 1 && field <= structure->FieldCount();
}
