// VRedundancyStream: the archive filter that lets a reader survive damage. It
// cuts its data into secured records of 2,048 bytes (VSecuredBlock) and after
// every N of them writes a parity record, the XOR of the N; a reader checks
// every record's digest and rebuilds one damaged data record per group from
// the others and the parity.
//
// Group (integers in the lower stream's order, big-endian as written):
//   0                 'RDCY'
//   4 + 2,048 x i     data record i, i = 0 .. N - 1
//   4 + 2,048 x N     parity record: XOR of the data areas, XOR of the counts
// The data is the first `count` bytes of each data record, in order. Every
// stream ends with a whole group: its last data record holds what remains
// (possibly nothing) and padding records of count 0 complete it.
//
// A record counts as damaged when its tag is none of the accepted ones, its
// count is above 2,024 or its digest differs: one per group is rebuilt, from
// a parity record that must be sound itself; two damaged records, or one and
// a damaged parity, give 220. So the stream never delivers other or fewer
// bytes than were written without saying so. Damage to the parity alone
// changes nothing. A group whose tag is neither 'RDCY' nor 'YCDR' gives 220.
#pragma once

#include "backup/archive/VArchiveFilterStream.h"
#include "backup/archive/VChecksumMD5.h"
#include "backup/archive/VSecuredBlock.h"

class VRedundancyStream : public VArchiveFilterStream {
 public:
  static constexpr OSType kTag = 'RDCY';
  // Group sizes a stream accepts: a reading stream holds two groups, so a
  // size read from a damaged archive may not claim gigabytes.
  static constexpr SInt32 kMaxGroupSize = 1024;
  static bool IsValidGroupSize(SInt32 n) { return n >= 1 && n <= kMaxGroupSize; }

  // The lower stream is not owned. Opening with n outside 1 to
  // kMaxGroupSize answers 220 (reading) or -50 (writing).
  VRedundancyStream(VStream* lower, SInt32 n);
  ~VRedundancyStream() override;

  SInt32 GetGroupSize() const { return fRecordsPerGroup; }
  // Bytes of one group as written: 2,048 x (N + 1) + 4.
  SInt32 GetGroupBytes() const;

  SInt32 DoOpenReading() override;
  SInt32 DoOpenWriting() override;
  SInt32 DoCloseReading() override;
  SInt32 DoCloseWriting(bool flush) override;
  // 207 while not open for writing.
  SInt32 DoPutData(const void* bytes, SInt32 count) override;
  SInt32 DoGetData(void* buffer, SInt32* count) override;

  // Checks the group in the staging block and rebuilds a single damaged
  // data record in place; 220 for a bad group tag, two damaged records, or
  // one and a damaged parity record.
  SInt32 CheckGroup();
  // Copies the data of the checked group into the delivery block.
  void ExtractGroup();

 private:
  SInt32 Open(SInt32 state);
  void FreeBlocks();
  // Writes the staged bytes as one data record (count: staged) and the
  // group's parity record once it holds N records.
  SInt32 WriteStagedRecord(SInt32 count);
  SInt32 WriteRecord();
  UInt8* RecordAt(SInt32 index) const;
  // True when the parity record may serve a rebuild; *count its count.
  bool ParityIsSound(const UInt8* parity, UInt32* count);

  SInt32 fRecordsPerGroup;
  // Writing: the 2,024-byte staging block. Reading: the group as read.
  UInt8* fA = nullptr;
  // Reading: the data extracted from the group, delivered from here.
  UInt8* fB = nullptr;
  SInt32 fStaged = 0;
  SInt32 fExtracted = 0;
  SInt32 fReadPos = 0;
  // Reading: the counts of the group's records as checked or rebuilt.
  UInt32* fCounts = nullptr;
  VSecuredBlock fBlock;
  VSecuredChecksumBlock fParity;
  VChecksumMD5 fMD5;
};
