// VCompressStream: the archive filter that compresses what is put into it in
// blocks of 32,768 plain bytes, each written behind a 48-byte header that
// carries both sizes and two MD5 digests, and that checks and expands those
// blocks when reading.
//
// Block layout (integers in the lower stream's order, big-endian as written):
//   0  'Comp'   4 codec method   8 stored size   12 plain size (<= 32,768)
//   16 MD5 of the plain bytes    32 MD5 of the stored bytes   48 stored bytes
// A block whose stored size equals its plain size holds the plain bytes; both
// digests are then the digest of the plain bytes. Every block but the last
// holds 32,768 plain bytes; the last holds fewer, possibly none, so a reader
// knows where the stream ends without any count ahead of it.
//
// The codecs are the program's own (VEngine::CompressData / ExpandData of
// Framework().engine): method 1 the fast codec, any other the compact one.
// While no engine or codec answers, every block is stored and the archive
// stays readable by any reader of the format.
//
// Reading trusts nothing of a header: a stored size beyond the stored block or
// a plain size beyond 32,768 is refused (220) before any byte is read into a
// block, and stored blocks are checked against their digest like compressed
// ones, so damage inside them does not pass unnoticed.
#pragma once

#include "backup/archive/VArchiveFilterStream.h"
#include "backup/archive/VChecksumMD5.h"

class VCompressStream : public VArchiveFilterStream {
 public:
  static constexpr SInt32 kBlockSize = 32768;
  // The codec bridge may write up to twice the length plus 34 bytes before it
  // answers that a block did not get smaller.
  static constexpr SInt32 kStoredBlockSize = 2 * kBlockSize + 34;
  static constexpr SInt32 kHeaderSize = 48;
  static constexpr OSType kTag = 'Comp';

  // The lower stream is not owned. Writers use method 1 (fast) or 0 (compact).
  VCompressStream(VStream* lower, SInt32 method);
  // A stream still open for writing writes its final block first (the lower
  // stream is not closed).
  ~VCompressStream() override;

  // Stores every block as it is, with its digests, without calling a codec:
  // every byte then carries a digest at no codec cost. Set before writing.
  void SetStoreEveryBlock(bool store) { fStoreEveryBlock = store; }
  SInt32 GetMethod() const { return fMethod; }

  SInt32 DoOpenReading() override;
  SInt32 DoOpenWriting() override;
  SInt32 DoCloseReading() override;
  SInt32 DoCloseWriting(bool flush) override;
  SInt32 DoPutData(const void* bytes, SInt32 count) override;
  SInt32 DoGetData(void* buffer, SInt32* count) override;

  // Writes the gathered plain bytes as one block: only a full one unless
  // final is set, which writes what there is, possibly nothing.
  SInt32 FlushBlock(bool final);
  // Reads on, delivering nothing, until the stream's last block (the first
  // one of fewer than 32,768 plain bytes) has been read, so that a lower
  // stream shared with a following chain stands just after this stream. The
  // plain bytes not yet delivered are dropped; *dropped (when given) receives
  // how many.
  SInt32 ReadThroughLastBlock(SInt64* dropped = nullptr);

 private:
  SInt32 Open(SInt32 state);
  bool AllocateBlocks();
  void FreeBlocks();
  // Reads, checks and expands the next block into the plain block.
  SInt32 ReadBlock();
  SInt32 CheckHeader(UInt32* storedSize);
  SInt32 Deliver(char* to, SInt32 want);

  SInt32 fMethod;
  bool fStoreEveryBlock = false;
  char* fStored = nullptr;
  char* fPlain = nullptr;
  // Writing: plain bytes gathered. Reading: the block at hand.
  SInt32 fGathered = 0;
  SInt32 fReadPos = 0;
  SInt32 fPlainSize = 0;
  bool fBlockAtHand = false;
  // The plain bytes of the block at hand: the plain block, or the stored
  // block itself when the block was stored.
  const char* fAtHand = nullptr;
  // The last block read held fewer than 32,768 plain bytes: the stream ended.
  bool fLastBlockRead = false;
  UInt8 fHeader[kHeaderSize] = {};
  VChecksumMD5 fMD5;
  SInt32 fHeaderHave = 0;
};
