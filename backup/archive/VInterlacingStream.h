// VInterlacingStream: the archive filter that scatters consecutive 2,048-byte
// blocks of its data over a group of K = 3F + 1 slots before writing, so that
// damage to a run of neighbouring bytes of the archive file hits blocks that
// lie far apart in the data, where the redundancy stream above can repair
// them one per group.
//
// Group as written (integers in the lower stream's order, big-endian here):
//   0  'INTR'   4 group sequence number (1 for the first; never checked)
//   8  valid bytes: B x (blocks in the group - 1) + the bytes of the last one
//   12 K slots of B = 2,048 bytes
// Block n of a group lies in slot (n x F) mod K; F and 3F + 1 share no
// divisor, so a full group fills every slot. Every group is written whole; in
// the last one the slots without a block and the rest of a partial block are
// zero. A stream always ends with a group, one of 0 valid bytes when its data
// ended on a group boundary.
//
// A reader that meets 'RTNI' switches the lower stream to swapped reading for
// the rest of the stream. A group claiming more valid bytes than it holds is
// refused (220) before anything is copied.
#pragma once

#include "backup/archive/VArchiveFilterStream.h"

class VInterlacingStream : public VArchiveFilterStream {
 public:
  static constexpr SInt32 kBlockSize = 2048;
  static constexpr OSType kTag = 'INTR';
  // Factors a stream accepts: two groups of K blocks each are its memory, so
  // a factor read from a damaged archive may not claim gigabytes.
  static constexpr SInt32 kMaxFactor = 1024;
  static bool IsValidFactor(SInt32 factor) { return factor >= 1 && factor <= kMaxFactor; }

  // The lower stream is not owned. Opening with a factor outside 1 to
  // kMaxFactor answers 220 (reading) or -50 (writing).
  VInterlacingStream(VStream* lower, SInt32 factor);
  ~VInterlacingStream() override;

  SInt32 GetFactor() const { return fFactor; }
  SInt32 GetSlotCount() const { return fSlots; }
  SInt32 GetGroupSize() const { return fGroupSize; }

  SInt32 DoOpenReading() override;
  SInt32 DoOpenWriting() override;
  SInt32 DoCloseReading() override;
  SInt32 DoCloseWriting(bool flush) override;
  SInt32 DoPutData(const void* bytes, SInt32 count) override;
  SInt32 DoGetData(void* buffer, SInt32* count) override;

  // Places the block being staged in its slot once it holds B bytes (or at
  // once when final is set) and writes the group when it is full or final.
  SInt32 FlushBlock(bool final);
  // Reads the next group and puts its blocks back in order.
  SInt32 ReadGroup();

 private:
  SInt32 Open(SInt32 state);
  void FreeBuffers();
  SInt32 NextSlot(SInt32 slot) const;

  SInt32 fFactor;
  SInt32 fSlots;
  SInt32 fGroupSize;
  SInt32 fSlot = 0;
  SInt32 fSequence = 0;
  // Writing: blocks placed in the group. Reading: valid bytes of the group.
  SInt32 fBlocksPlaced = 0;
  SInt32 fValidBytes = 0;
  // Writing stages each block directly in its slot of fGroup.
  char* fGroup = nullptr;
  char* fOrdered = nullptr;
  // Writing: bytes staged in the current slot. Reading: position in fGroup.
  SInt32 fStaged = 0;
  SInt32 fReadPos = 0;
};
