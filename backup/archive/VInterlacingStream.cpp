/*
 * Reorders a byte stream in fixed-size groups of blocks between the caller and the lower stream.
 * Writing stages each block directly in its slot of the group buffer and sends the group down
 * behind a 12-byte head once its slots are full or the stream closes. Reading fetches a whole
 * group, copies its blocks back into stream order and serves gets from that buffer. Both
 * directions walk the slots with the same step, so they must agree on the factor. Open allocates
 * the buffers and either close frees them.
 */
#include "backup/archive/VInterlacingStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "backup/archive/ArchiveStreamBytes.h"

namespace {
// Tag, sequence number and valid byte count, 32 bits each, as FlushBlock puts them.
constexpr SInt32 kInterlacingHeadSize = 12;
}  // namespace

// 3F + 1 shares no divisor with F, so steps of F visit each slot once before returning to 0:
// factor 2 gives 7 slots in the order 0, 2, 4, 6, 1, 3, 5. An invalid factor gets no slots and is
// refused in Open. fSlots must stay declared before fGroupSize, which is computed from it.
VInterlacingStream::VInterlacingStream(VStream* lower, SInt32 factor)
    : VArchiveFilterStream(lower, 0),
      fFactor(factor),
      fSlots(IsValidFactor(factor) ? 3 * factor + 1 : 0),
      fGroupSize(fSlots * kBlockSize) {}

VInterlacingStream::~VInterlacingStream() { FreeBuffers(); }

void VInterlacingStream::FreeBuffers() {
  delete[] fGroup;
  delete[] fOrdered;
  fGroup = fOrdered = nullptr;
}

SInt32 VInterlacingStream::NextSlot(SInt32 slot) const {
  // Both terms are below fSlots, so one subtraction is enough to wrap: with factor 2, 6 + 2 = 8
  // becomes 1.
  slot += fFactor;
  return slot >= fSlots ? slot - fSlots : slot;
}

SInt32 VInterlacingStream::Open(SInt32 state) {
  SetStatus(kArchiveNoError);
  // Must precede the resets below, which would drop a group in progress.
  if (SInt32 st = CheckOpenAllowed()) return st;
  if (!IsValidFactor(fFactor)) {
    const std::string what = "interlacing factor " + std::to_string(fFactor) + " outside 1 to " +
                             std::to_string(kMaxFactor);
    return state == kOpenForReading ? Fail(what) : SetStatus(paramErr);
  }
  if (!fGroup) fGroup = new (std::nothrow) char[size_t(fGroupSize)]();
  if (!fOrdered) fOrdered = new (std::nothrow) char[size_t(fGroupSize)];
  if (!fGroup || !fOrdered) {
    FreeBuffers();
    return SetStatus(kArchiveMemoryErr);
  }
  // fSequence is not reset, so group numbers run on when the stream is opened again.
  fSlot = fBlocksPlaced = fValidBytes = fStaged = fReadPos = 0;
  const SInt32 st = state == kOpenForReading ? fLower->DoOpenReading() : fLower->DoOpenWriting();
  if (st != 0) {
    TakeLowerError();
    FreeBuffers();
    return SetStatus(st);
  }
  fOpenState = state;
  return kArchiveNoError;
}

SInt32 VInterlacingStream::DoOpenReading() { return Open(kOpenForReading); }
SInt32 VInterlacingStream::DoOpenWriting() { return Open(kOpenForWriting); }

SInt32 VInterlacingStream::DoPutData(const void* bytes, SInt32 count) {
  SetStatus(kArchiveNoError);
  if (SInt32 st = CheckPutAllowed()) return st;
  const char* from = static_cast<const char*>(bytes);
  while (count > 0) {
    // The block is staged in its own slot: placing it costs no copy.
    const SInt32 n = std::min(count, kBlockSize - fStaged);
    std::memcpy(fGroup + size_t(fSlot) * kBlockSize + fStaged, from, size_t(n));
    fStaged += n;
    from += n;
    count -= n;
    // A filled block resets fStaged to 0, so the next round has room again and n is never 0.
    if (SInt32 st = FlushBlock(false)) return st;
  }
  return kArchiveNoError;
}

SInt32 VInterlacingStream::FlushBlock(bool final) {
  if (!fGroup) return SetStatus(kArchiveNotOpenErr);
  if (fStaged < kBlockSize && !final) return kArchiveNoError;
  ++fBlocksPlaced;
  SInt32 st = kArchiveNoError;
  if (fBlocksPlaced == fSlots || final) {
    // With factor 2, closing after three full blocks and 10 bytes makes fBlocksPlaced 4 and valid
    // 3 * kBlockSize + 10. With nothing staged the last block adds 0, so closing an empty stream
    // still writes a group, with valid 0.
    const SInt32 valid = kBlockSize * (fBlocksPlaced - 1) + fStaged;
    ++fSequence;
    st = fLower->PutLong(SInt32(kTag));
    if (st == 0) st = fLower->PutLong(fSequence);
    if (st == 0) st = fLower->PutLong(valid);
    // Goes out at full size even when partly filled, because ReadGroup gathers fGroupSize bytes
    // for each group.
    if (st == 0) st = fLower->PutData(fGroup, fGroupSize);
    if (st != 0) TakeLowerError();
    // The next group's unused slots must be zero again.
    std::memset(fGroup, 0, size_t(fGroupSize));
    fSlot = fBlocksPlaced = 0;
  } else {
    fSlot = NextSlot(fSlot);
  }
  fStaged = 0;
  return SetStatus(st);
}

SInt32 VInterlacingStream::DoCloseWriting(bool flush) {
  SetStatus(kArchiveNoError);
  if (fOpenState == kClosed) return SetStatus(kArchiveNotOpenErr);
  if (IsOpenForReading()) return SetStatus(kArchiveOpenForReadingErr);
  // Has to run before FreeBuffers, as it writes from fGroup.
  SInt32 st = FlushBlock(true);
  FreeBuffers();
  fOpenState = kClosed;
  if (st == 0) {
    st = fLower->DoCloseWriting(flush);
    if (st != 0) TakeLowerError();
  }
  return SetStatus(st);
}

SInt32 VInterlacingStream::DoCloseReading() {
  SetStatus(kArchiveNoError);
  if (fOpenState == kClosed) return SetStatus(kArchiveNotOpenErr);
  if (IsOpenForWriting()) return SetStatus(kArchiveOpenForWritingErr);
  FreeBuffers();
  fOpenState = kClosed;
  const SInt32 st = fLower->DoCloseReading();
  if (st != 0) TakeLowerError();
  return SetStatus(st);
}

SInt32 VInterlacingStream::DoGetData(void* buffer, SInt32* count) {
  const SInt32 want = *count;
  *count = 0;
  SetStatus(kArchiveNoError);
  if (SInt32 st = CheckGetAllowed()) return st;
  char* to = static_cast<char*>(buffer);
  SInt32 delivered = 0;
  SInt32 st = kArchiveNoError;
  while (delivered < want) {
    // A group with no valid bytes leaves both positions at 0, so the loop moves on to the next
    // group. If ReadGroup fails, the bytes already copied are still reported in the count.
    if (fReadPos == fValidBytes) {
      if ((st = ReadGroup()) != 0) break;
      continue;
    }
    const SInt32 n = std::min(want - delivered, fValidBytes - fReadPos);
    std::memcpy(to + delivered, fGroup + fReadPos, size_t(n));
    fReadPos += n;
    delivered += n;
  }
  *count = delivered;
  return SetStatus(st);
}

SInt32 VInterlacingStream::ReadGroup() {
  if (!fGroup) return SetStatus(kArchiveNotOpenErr);
  // Equal positions make a get after a failure read a new group instead of delivering stale bytes.
  fReadPos = fValidBytes = 0;
  UInt8 head[kInterlacingHeadSize];
  SInt32 have = 0;
  SInt32 st = archive::GatherFromLower(fLower, head, kInterlacingHeadSize, &have);
  if (st != 0) {
    if (st != kArchiveHeaderEndedErr) TakeLowerError();
    return SetStatus(st);
  }
  // Decoded as the lower stream's typed reads would; a reversed tag switches
  // that stream for the rest of its groups.
  switch (MatchTag(platform::Read32(head, archive::TypedOrderOf(fLower)), kTag)) {
    case 1: break;
    case -1: SwitchToSwapped(fLower); break;
    default: return Fail("group tag 'INTR' expected");
  }
  // Fetched again because SwitchToSwapped may just have changed it.
  const platform::ByteOrder order = archive::TypedOrderOf(fLower);
  const UInt32 valid = platform::Read32(head + 8, order);
  // The unsigned comparison also rejects counts that would be negative as SInt32, and it keeps the
  // copies below inside both buffers.
  if (valid > UInt32(fGroupSize))
    return Fail("group of " + std::to_string(valid) + " valid bytes in " +
                std::to_string(fGroupSize));
  have = 0;
  st = archive::GatherFromLower(fLower, fGroup, fGroupSize, &have);
  if (st != 0) {
    if (st != kArchiveHeaderEndedErr) TakeLowerError();
    return SetStatus(st);
  }
  // Block i of the group lies in the slot reached after i steps of F.
  SInt32 slot = 0;
  for (SInt32 at = 0; at < SInt32(valid); at += kBlockSize) {
    const SInt32 n = std::min<SInt32>(kBlockSize, SInt32(valid) - at);
    std::memcpy(fOrdered + at, fGroup + size_t(slot) * kBlockSize, size_t(n));
    slot = NextSlot(slot);
  }
  // DoGetData reads from fGroup, so the ordered buffer takes its place without another copy.
  std::swap(fGroup, fOrdered);
  fValidBytes = SInt32(valid);
  return kArchiveNoError;
}
