/*
 * Turns log headers and transaction payloads into the file's big-endian bytes and back, field by
 * field, so host byte order and struct padding never reach the file. Encoder and decoder share
 * fixed offsets, so a layout change has to be made in both. The header functions check no sizes:
 * the caller supplies 24 or 36 bytes.
 */
#include "engine/data/log/LogFormat.h"

#include "platform/Endian.h"

using platform::ReadBE16;
using platform::ReadBE32;
using platform::WriteBE16;
using platform::WriteBE32;

void EncodeLogActionHeader(const LogActionHeader& h, UInt8* out) {
  WriteBE32(out, h.tag);
  WriteBE32(out + 4, h.dateTime);
  out[8] = UInt8(h.kind);
  out[9] = h.spare;
  WriteBE16(out + 10, UInt16(h.process));
  WriteBE16(out + 12, UInt16(h.table));
  WriteBE32(out + 14, UInt32(h.record));
  WriteBE16(out + 18, UInt16(h.spare2));
  WriteBE32(out + 20, UInt32(h.payloadLength));
}

// The tag is copied, not checked, so any 24 bytes decode; comparing it with kLogActionTag is left
// to the caller.
LogActionHeader DecodeLogActionHeader(const UInt8* b) {
  LogActionHeader h;
  h.tag = ReadBE32(b);
  h.dateTime = ReadBE32(b + 4);
  h.kind = SInt8(b[8]);
  h.spare = b[9];
  h.process = SInt16(ReadBE16(b + 10));
  h.table = SInt16(ReadBE16(b + 12));
  h.record = SInt32(ReadBE32(b + 14));
  h.spare2 = SInt16(ReadBE16(b + 18));
  h.payloadLength = SInt32(ReadBE32(b + 20));
  return h;
}

void EncodeLogFileHeader(const LogFileHeader& header, UInt8* out) {
  for (SInt32 i = 0; i < kLogHeaderWords; ++i) WriteBE32(out + 4 * i, header.words[i]);
}

LogFileHeader DecodeLogFileHeader(const UInt8* bytes) {
  LogFileHeader h;
  for (SInt32 i = 0; i < kLogHeaderWords; ++i) h.words[i] = ReadBE32(bytes + 4 * i);
  return h;
}

std::vector<UInt8> EncodeTransactionPayload(SInt16 process,
                                            const std::vector<LogNumberMapping>* map) {
  std::vector<UInt8> p(2);
  WriteBE16(p.data(), UInt16(process));
  // A null map gives 2 bytes, an empty one 6 with a count of 0; DecodeNumberMap reads both as no
  // mappings.
  if (!map) return p;
  p.resize(6 + map->size() * 10);
  WriteBE32(p.data() + 2, UInt32(map->size()));
  UInt8* at = p.data() + 6;
  for (const LogNumberMapping& m : *map) {
    WriteBE16(at, UInt16(m.table));
    WriteBE32(at + 2, UInt32(m.transactionNumber));
    WriteBE32(at + 6, UInt32(m.finalNumber));
    at += 10;
  }
  return p;
}

bool DecodeNumberMap(const UInt8* payload, SInt32 length, std::vector<LogNumberMapping>* map) {
  map->clear();
  if (length == 2) return true;  // nothing was created
  if (length < 6) return false;
  const SInt64 count = ReadBE32(payload + 2);
  // Checked before reserve, so a damaged count cannot ask for huge memory; 64-bit math keeps count
  // * 10 from overflowing. Two mappings need length 26; extra bytes are ignored.
  if (SInt64(length) - 6 < count * 10) return false;
  map->reserve(size_t(count));
  const UInt8* at = payload + 6;
  for (SInt64 i = 0; i < count; ++i, at += 10)
    map->push_back({SInt16(ReadBE16(at)), SInt32(ReadBE32(at + 2)), SInt32(ReadBE32(at + 6))});
  return true;
}
