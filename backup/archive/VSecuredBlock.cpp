/*
 * Packs stream bytes into fixed-size records, folds an XOR parity over them and judges records
 * read back. Both block classes write through BuildSecuredRecord, so data and parity records share
 * one layout, and CheckSecuredRecord recomputes the digest with the same helper that produced it.
 * A data block goes round in the order Fill, Fold, WriteTo. WriteTo sets the count to 0, so a fold
 * made after it would miss the count.
 */
#include "backup/archive/VSecuredBlock.h"

#include <cstring>

#include "framework/system/VStream.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace {

constexpr OSType kSecuredTag = 'SCB2';
constexpr OSType kOldSecuredTag = 'SCBK';
constexpr SInt32 kSecuredCountOffset = 4;
constexpr SInt32 kOldSecuredCountOffset = 6;

// NewPtrClear gives null when memory runs out, so the methods that touch the area test fData
// first.
UInt8* NewSecuredArea() { return reinterpret_cast<UInt8*>(NewPtrClear(kSecuredRecordSize)); }

// The digest of a record: its data area, then its count bytes as stored.
void DigestSecuredRecord(const UInt8* record, VChecksumMD5& md5, UInt8* out) {
  md5.Reset();
  md5.Update(record + kSecuredDataOffset, kSecuredDataCapacity);
  // Hashing the stored bytes, not the host value, lets a reader verify either byte order without
  // converting.
  md5.Update(record + kSecuredCountOffset, 4);
  md5.Final(out);
}

// Whether a record put through destination lands little-endian.
bool RecordStoresSwapped(const VStream* destination) {
  return destination->GetStreamByteOrder() == VStream::kLittleEndian;
}

}  // namespace

void BuildSecuredRecord(UInt8* record, const UInt8* data, UInt32 count, bool swapped,
                        VChecksumMD5& md5) {
  const platform::ByteOrder order =
      swapped ? platform::kLittleEndianOrder : platform::kBigEndianOrder;
  // Tag and count share one byte order, which is how a reader learns from the tag how to read the
  // count.
  platform::Write32(record, kSecuredTag, order);
  platform::Write32(record + kSecuredCountOffset, count, order);
  std::memcpy(record + kSecuredDataOffset, data, kSecuredDataCapacity);
  // Comes last: it hashes the data and count bytes just stored in the record.
  DigestSecuredRecord(record, md5, record + kSecuredDigestOffset);
}

SecuredRecordCheck CheckSecuredRecord(const UInt8* record, VChecksumMD5& md5) {
  // Starts as kDamaged with count 0, so an early return reports damage.
  SecuredRecordCheck check;
  const UInt32 tag = platform::ReadBE32(record);
  if (tag == kSecuredTag || tag == platform::Swap32(kSecuredTag)) {
    const bool swapped = tag != kSecuredTag;
    check.count = swapped ? platform::ReadLE32(record + kSecuredCountOffset)
                          : platform::ReadBE32(record + kSecuredCountOffset);
    if (check.count > kSecuredDataCapacity) return check;
    UInt8 digest[VChecksumMD5::kDigestSize];
    DigestSecuredRecord(record, md5, digest);
    if (VChecksumMD5::IsEqual(digest, record + kSecuredDigestOffset))
      check.kind = SecuredRecordKind::kSound;
    return check;
  }
  if (tag == kOldSecuredTag || tag == platform::Swap32(kOldSecuredTag)) {
    const bool swapped = tag != kOldSecuredTag;
    // Sign-extended through SInt32: stored 0xFFFF becomes -1 and is reported as 0xFFFFFFFF.
    const SInt16 count = SInt16(swapped ? platform::ReadLE16(record + kOldSecuredCountOffset)
                                        : platform::ReadBE16(record + kOldSecuredCountOffset));
    // A negative count reads as a huge one: damaged either way.
    check.count = UInt32(SInt32(count));
    if (count >= 0 && UInt32(count) <= kSecuredDataCapacity)
      check.kind = SecuredRecordKind::kUnchecked;
  }
  return check;
}

VSecuredBlock::VSecuredBlock() : fData(NewSecuredArea()) {}

VSecuredBlock::~VSecuredBlock() { DisposePtr(reinterpret_cast<Ptr>(fData)); }

void VSecuredBlock::ClearData() {
  if (fData != nullptr) std::memset(fData, 0, kSecuredRecordSize);
}

SInt32 VSecuredBlock::Fill(VStream* source) {
  if (source == nullptr) return 208;
  if (fData == nullptr) return 100;
  const SInt64 remaining = SInt64(source->GetSize()) - source->GetPos();
  if (fCount == 0) {
    ++fFillCounter;
    // The digest and the parity cover the area past the count too, so bytes of an earlier record
    // must not stay there.
    ClearData();
  }
  const UInt32 room = fCapacity - fCount;
  // Compared as signed 64-bit, so a position past the end takes 0 bytes. With 1,000 bytes held and
  // 3,000 remaining, room is 1,024 and take is 1,024.
  const UInt32 take = remaining > SInt64(room) ? room : UInt32(remaining > 0 ? remaining : 0);
  SInt32 got = SInt32(take);
  const SInt32 status = source->GetData(fData + fCount, &got);
  fCount += UInt32(got > 0 ? got : 0);
  return status;
}

SInt32 VSecuredBlock::WriteTo(VStream* destination) {
  if (destination == nullptr) return 208;
  if (fData == nullptr) return 100;
  if (fCapacity == 0) return -1;
  UInt8 record[kSecuredRecordSize];
  BuildSecuredRecord(record, fData, fCount, RecordStoresSwapped(destination), fMD5);
  std::memcpy(fDigest, record + kSecuredDigestOffset, sizeof fDigest);
  // Reset before the put, so the block counts as empty whatever status the put returns.
  fCount = 0;
  return destination->PutData(record, kSecuredRecordSize);
}

VSecuredChecksumBlock::VSecuredChecksumBlock() : fData(NewSecuredArea()) {}

VSecuredChecksumBlock::~VSecuredChecksumBlock() { DisposePtr(reinterpret_cast<Ptr>(fData)); }

void VSecuredChecksumBlock::Fold(const VSecuredBlock& block) {
  FoldData(block.GetData(), block.GetCount());
}

void VSecuredChecksumBlock::FoldData(const UInt8* data, UInt32 count) {
  if (fData != nullptr && data != nullptr) {
    // Runs over the full capacity whatever count says, so data must have 2,024 readable bytes. XOR
    // undoes itself: folding the same record twice cancels its data and count, while fRecords
    // still grows by 2.
    for (UInt32 i = 0; i < fCapacity; ++i) fData[i] ^= data[i];
  }
  fCountParity ^= count;
  ++fRecords;
}

void VSecuredChecksumBlock::Clear() {
  if (fData != nullptr) std::memset(fData, 0, kSecuredRecordSize);
  fCountParity = 0;
  fRecords = 0;
}

SInt32 VSecuredChecksumBlock::WriteTo(VStream* destination) {
  if (destination == nullptr) return 208;
  if (fData == nullptr) return 100;
  UInt8 record[kSecuredRecordSize];
  BuildSecuredRecord(record, fData, fCountParity, RecordStoresSwapped(destination), fMD5);
  return destination->PutData(record, kSecuredRecordSize);
}
