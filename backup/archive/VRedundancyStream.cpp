#include "backup/archive/VRedundancyStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "backup/archive/ArchiveStreamBytes.h"
#include "framework/system/VPtrStream.h"
#include "platform/Endian.h"

namespace {

constexpr SInt32 kRedundancyTagSize = 4;

// Fills block from the whole staging area, as the format has it: the bytes
// past the count are what the area still held, and the digest and the
// parity cover them as written.
SInt32 FillFromStaging(VSecuredBlock& block, const UInt8* staging) {
  VPtrStream source(staging, SInt32(kSecuredDataCapacity));
  SInt32 st = source.DoOpenReading();
  if (st == 0) st = block.Fill(&source);
  IgnoreError(OSErr(source.DoCloseReading()), "a pointer stream holds nothing to release");
  return st;
}

}  // namespace

VRedundancyStream::VRedundancyStream(VStream* lower, SInt32 n)
    : VArchiveFilterStream(lower, 0), fRecordsPerGroup(n) {}

VRedundancyStream::~VRedundancyStream() { FreeBlocks(); }

SInt32 VRedundancyStream::GetGroupBytes() const {
  return SInt32(kSecuredRecordSize) * (fRecordsPerGroup + 1) + kRedundancyTagSize;
}

UInt8* VRedundancyStream::RecordAt(SInt32 index) const {
  return fA + kRedundancyTagSize + size_t(index) * kSecuredRecordSize;
}

void VRedundancyStream::FreeBlocks() {
  delete[] fA;
  delete[] fB;
  delete[] fCounts;
  fA = fB = nullptr;
  fCounts = nullptr;
}

SInt32 VRedundancyStream::Open(SInt32 state) {
  SetStatus(kArchiveNoError);
  if (SInt32 st = CheckOpenAllowed()) return st;
  if (!IsValidGroupSize(fRecordsPerGroup)) {
    const std::string what = "redundancy group of " + std::to_string(fRecordsPerGroup) +
                             " records outside 1 to " + std::to_string(kMaxGroupSize);
    return state == kOpenForReading ? Fail(what) : SetStatus(paramErr);
  }
  const size_t blockSize =
      state == kOpenForReading ? size_t(GetGroupBytes()) : size_t(kSecuredDataCapacity);
  fA = new (std::nothrow) UInt8[blockSize]();
  fB = new (std::nothrow) UInt8[blockSize]();
  if (state == kOpenForReading) fCounts = new (std::nothrow) UInt32[size_t(fRecordsPerGroup)]();
  if (!fA || !fB || (state == kOpenForReading && !fCounts)) {
    FreeBlocks();
    return SetStatus(kArchiveMemoryErr);
  }
  fStaged = fExtracted = fReadPos = 0;
  fParity.Clear();
  fBlock.SetCount(0);
  const SInt32 st = state == kOpenForReading ? fLower->DoOpenReading() : fLower->DoOpenWriting();
  if (st != 0) {
    TakeLowerError();
    FreeBlocks();
    return SetStatus(st);
  }
  fOpenState = state;
  return kArchiveNoError;
}

SInt32 VRedundancyStream::DoOpenReading() { return Open(kOpenForReading); }
SInt32 VRedundancyStream::DoOpenWriting() { return Open(kOpenForWriting); }

SInt32 VRedundancyStream::WriteRecord() {
  SInt32 st = kArchiveNoError;
  if (fParity.GetRecordCount() == 0) st = fLower->PutLong(SInt32(kTag));
  fParity.Fold(fBlock);
  if (st == 0) st = fBlock.WriteTo(fLower);
  if (st == 0 && fParity.GetRecordCount() == fRecordsPerGroup) {
    st = fParity.WriteTo(fLower);
    fParity.Clear();
  }
  if (st != 0) TakeLowerError();
  return st;
}

SInt32 VRedundancyStream::WriteStagedRecord(SInt32 count) {
  SInt32 st = FillFromStaging(fBlock, fA);
  if (st != 0) return st;
  fBlock.SetCount(UInt32(count));
  return WriteRecord();
}

SInt32 VRedundancyStream::DoPutData(const void* bytes, SInt32 count) {
  SetStatus(kArchiveNoError);
  if (!IsOpenForWriting()) return SetStatus(kArchiveOpenForReadingErr);
  if (!bytes) return kArchiveNoError;
  const UInt8* from = static_cast<const UInt8*>(bytes);
  while (count > 0) {
    const SInt32 n = std::min(count, SInt32(kSecuredDataCapacity) - fStaged);
    std::memcpy(fA + fStaged, from, size_t(n));
    fStaged += n;
    from += n;
    count -= n;
    if (fStaged == SInt32(kSecuredDataCapacity)) {
      fStaged = 0;
      if (SInt32 st = WriteStagedRecord(SInt32(kSecuredDataCapacity))) return SetStatus(st);
    }
  }
  return kArchiveNoError;
}

SInt32 VRedundancyStream::DoCloseWriting(bool flush) {
  SetStatus(kArchiveNoError);
  if (fOpenState == kClosed) return SetStatus(kArchiveNotOpenErr);
  if (IsOpenForReading()) return SetStatus(kArchiveOpenForReadingErr);
  // The last data record (possibly empty), then zero padding records up to a
  // whole group, then its parity.
  SInt32 st = WriteStagedRecord(fStaged);
  fBlock.ClearData();
  while (st == 0 && fParity.GetRecordCount() != 0) {
    fBlock.SetCount(0);
    st = WriteRecord();
  }
  fParity.Clear();
  fOpenState = kClosed;
  FreeBlocks();
  if (st == 0) {
    st = fLower->DoCloseWriting(flush);
    if (st != 0) TakeLowerError();
  }
  return SetStatus(st);
}

SInt32 VRedundancyStream::DoCloseReading() {
  SetStatus(kArchiveNoError);
  if (fOpenState == kClosed) return SetStatus(kArchiveNotOpenErr);
  if (IsOpenForWriting()) return SetStatus(kArchiveOpenForWritingErr);
  fOpenState = kClosed;
  FreeBlocks();
  const SInt32 st = fLower->DoCloseReading();
  if (st != 0) TakeLowerError();
  return SetStatus(st);
}

SInt32 VRedundancyStream::DoGetData(void* buffer, SInt32* count) {
  const SInt32 want = *count;
  *count = 0;
  SetStatus(kArchiveNoError);
  if (SInt32 st = CheckGetAllowed()) return st;
  UInt8* to = static_cast<UInt8*>(buffer);
  SInt32 delivered = 0;
  SInt32 st = kArchiveNoError;
  while (delivered < want) {
    if (fReadPos == fExtracted) {
      SInt32 got = 0;
      st = archive::GatherFromLower(fLower, fA, GetGroupBytes(), &got);
      if (st != 0) {
        if (st != kArchiveHeaderEndedErr) TakeLowerError();
        break;
      }
      if ((st = CheckGroup()) != 0) break;
      ExtractGroup();
      continue;
    }
    const SInt32 n = std::min(want - delivered, fExtracted - fReadPos);
    std::memcpy(to + delivered, fB + fReadPos, size_t(n));
    fReadPos += n;
    delivered += n;
  }
  *count = delivered;
  return SetStatus(st);
}

SInt32 VRedundancyStream::CheckGroup() {
  // Either order: each record's own tag says how its count reads.
  if (platform::ReadBE32(fA) != kTag && platform::ReadLE32(fA) != kTag)
    return Fail("group tag 'RDCY' expected");
  SInt32 damaged = -1;
  for (SInt32 i = 0; i < fRecordsPerGroup; ++i) {
    const SecuredRecordCheck check = CheckSecuredRecord(RecordAt(i), fMD5);
    fCounts[i] = check.count;
    if (check.kind != SecuredRecordKind::kDamaged) continue;
    if (damaged >= 0)
      return Fail("records " + std::to_string(damaged) + " and " + std::to_string(i) +
                  " of a redundancy group damaged");
    damaged = i;
  }
  if (damaged < 0) return kArchiveNoError;
  // The one damaged record is the XOR of the others and the parity record,
  // so the parity must be sound itself: rebuilt from a damaged parity, the
  // record would pass on wrong bytes as if they were the archive's.
  const UInt8* parity = RecordAt(fRecordsPerGroup);
  UInt32 count = 0;
  if (!ParityIsSound(parity, &count))
    return Fail("record " + std::to_string(damaged) +
                " and the parity record of a redundancy group damaged");
  UInt8* data = RecordAt(damaged) + kSecuredDataOffset;
  std::memcpy(data, parity + kSecuredDataOffset, kSecuredDataCapacity);
  for (SInt32 i = 0; i < fRecordsPerGroup; ++i) {
    if (i == damaged) continue;
    const UInt8* other = RecordAt(i) + kSecuredDataOffset;
    for (UInt32 k = 0; k < kSecuredDataCapacity; ++k) data[k] ^= other[k];
    count ^= fCounts[i];
  }
  // A wrong parity shows here when it yields a count no record can hold.
  if (count > kSecuredDataCapacity)
    return Fail("record " + std::to_string(damaged) + " rebuilt with count " +
                std::to_string(count));
  fCounts[damaged] = count;
  return kArchiveNoError;
}

bool VRedundancyStream::ParityIsSound(const UInt8* parity, UInt32* count) {
  // A parity's count is the XOR of counts, so it may exceed 2,024: only its
  // tag and its digest (data area, then the count bytes as stored) say
  // whether it is sound. Older 'SCBK' records carry no digest to compare.
  const SecuredRecordCheck check = CheckSecuredRecord(parity, fMD5);
  *count = check.count;
  if (check.kind != SecuredRecordKind::kDamaged) return true;
  const UInt32 tag = platform::ReadBE32(parity);
  if (tag != UInt32('SCB2') && tag != platform::Swap32('SCB2')) return false;
  UInt8 digest[VChecksumMD5::kDigestSize];
  fMD5.Reset();
  fMD5.Update(parity + kSecuredDataOffset, kSecuredDataCapacity);
  fMD5.Update(parity + 4, 4);
  fMD5.Final(digest);
  return VChecksumMD5::IsEqual(digest, parity + kSecuredDigestOffset) == 1;
}

void VRedundancyStream::ExtractGroup() {
  fExtracted = fReadPos = 0;
  for (SInt32 i = 0; i < fRecordsPerGroup; ++i) {
    std::memcpy(fB + fExtracted, RecordAt(i) + kSecuredDataOffset, fCounts[i]);
    fExtracted += SInt32(fCounts[i]);
  }
}
