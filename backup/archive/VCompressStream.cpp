/*
 * Cuts the bytes put into it into blocks, packs each where that makes it smaller, and writes it
 * behind a header with its sizes and two digests; reading undoes this. Puts gather in fPlain until
 * FlushBlock sends a full block down, and closing sends the final short one. Gets are served by
 * Deliver from the block at hand, with ReadBlock fetching and verifying the next when it runs out.
 * A block shorter than kBlockSize marks the end, so a writer has to be closed for the data to be
 * complete.
 */
#include "backup/archive/VCompressStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "backup/archive/ArchiveStreamBytes.h"
#include "backup/archive/VChecksumMD5.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "platform/Endian.h"

namespace {

// The bridge takes the codec as a byte: 1 is the fast codec, and every other
// method must reach the compact one, so 257 may not wrap round to 1.
UInt8 CodecOfMethod(SInt32 method) { return method == 1 ? 1 : 0; }

// Gives text such as "plain size 40000 above 32768" for the error list.
std::string CompressSizeText(const char* what, UInt32 value, SInt32 limit) {
  return std::string(what) + " " + std::to_string(value) + " above " + std::to_string(limit);
}

}  // namespace

VCompressStream::VCompressStream(VStream* lower, SInt32 method)
    : VArchiveFilterStream(lower, -2), fMethod(method) {}

// A writer destroyed while open still sends its last block, so the lower stream must outlive this
// one. After DoCloseWriting the state is closed, and nothing is written twice.
VCompressStream::~VCompressStream() {
  if (IsOpenForWriting() && fPlain)
    IgnoreError(OSErr(FlushBlock(true)), "a destructor has no caller to tell");
  FreeBlocks();
}

// May leave one block allocated when the other fails; Open then frees both.
bool VCompressStream::AllocateBlocks() {
  if (!fStored) fStored = new (std::nothrow) char[kStoredBlockSize];
  if (!fPlain) fPlain = new (std::nothrow) char[kBlockSize];
  return fStored && fPlain;
}

void VCompressStream::FreeBlocks() {
  delete[] fStored;
  delete[] fPlain;
  // Null pointers let this run again, as it does when the destructor follows a close.
  fStored = fPlain = nullptr;
}

SInt32 VCompressStream::Open(SInt32 state) {
  SetStatus(kArchiveNoError);
  if (SInt32 st = CheckOpenAllowed()) return st;
  if (!AllocateBlocks()) {
    FreeBlocks();
    return SetStatus(kArchiveMemoryErr);
  }
  // The object can be opened again after a close, so nothing of an earlier run may remain, least
  // of all fLastBlockRead, which would make ReadThroughLastBlock stop at once.
  fGathered = fReadPos = fPlainSize = fHeaderHave = 0;
  fBlockAtHand = fLastBlockRead = false;
  const SInt32 st = state == kOpenForReading ? fLower->DoOpenReading() : fLower->DoOpenWriting();
  if (st != 0) {
    TakeLowerError();
    FreeBlocks();
    return SetStatus(st);
  }
  // Set only once the lower stream is open, so a failed open leaves the filter closed and ready
  // for another try.
  fOpenState = state;
  return kArchiveNoError;
}

SInt32 VCompressStream::DoOpenReading() { return Open(kOpenForReading); }
SInt32 VCompressStream::DoOpenWriting() { return Open(kOpenForWriting); }

SInt32 VCompressStream::DoPutData(const void* bytes, SInt32 count) {
  SetStatus(kArchiveNoError);
  if (SInt32 st = CheckPutAllowed()) return st;
  if (!fPlain || !fStored) return SetStatus(kArchiveNotOpenErr);
  const char* from = static_cast<const char*>(bytes);
  while (count > 0) {
    // There is room here each time, because FlushBlock empties a full block before the loop comes
    // round. A put of 40,000 bytes into an empty 32,768-byte block sends one block and leaves
    // 7,232 gathered.
    const SInt32 n = std::min(count, kBlockSize - fGathered);
    std::memcpy(fPlain + fGathered, from, size_t(n));
    fGathered += n;
    from += n;
    count -= n;
    if (SInt32 st = FlushBlock(false)) return st;
  }
  return kArchiveNoError;
}

// With final set, even an empty block is written. Data that ends exactly on a block boundary needs
// it, since a full last block would not tell the reader to stop.
SInt32 VCompressStream::FlushBlock(bool final) {
  if (!fPlain || !fStored) return SetStatus(kArchiveNotOpenErr);
  if (fGathered < kBlockSize && !final) return kArchiveNoError;
  const SInt32 plainSize = fGathered;
  fGathered = 0;
  UInt8 header[kHeaderSize];
  // The header holds the tag, method, stored size and plain size in four bytes each, then the
  // plain digest at 16 and the stored digest at 32.
  fMD5.Digest(fPlain, UInt32(plainSize), header + 16);
  SInt32 packed = 0;
  if (!fStoreEveryBlock && plainSize > 0 && Framework().engine)
    packed = Framework().engine->CompressData(fPlain, plainSize, fStored, CodecOfMethod(fMethod));
  // A codec's failure (0, or a negative error passed through) or a result
  // that did not get smaller leaves the block stored: writing goes on.
  const bool compressed = packed > 0 && packed < plainSize;
  // A block of 32,768 bytes packed to 20,000 goes out as 20,000. Packed to 32,768 or more, it goes
  // out plain with both size fields equal, which is how ReadBlock recognises it.
  const SInt32 storedSize = compressed ? packed : plainSize;
  const char* stored = compressed ? fStored : fPlain;
  // The header is sent as raw bytes, so its integers have to be put in the lower stream's order
  // here.
  const platform::ByteOrder order = archive::TypedOrderOf(fLower);
  platform::Write32(header, kTag, order);
  platform::Write32(header + 4, UInt32(fMethod), order);
  platform::Write32(header + 8, UInt32(storedSize), order);
  platform::Write32(header + 12, UInt32(plainSize), order);
  if (compressed)
    fMD5.Digest(stored, UInt32(storedSize), header + 32);
  else
    std::memcpy(header + 32, header + 16, VChecksumMD5::kDigestSize);
  SInt32 st = fLower->PutData(header, kHeaderSize);
  if (st == 0 && storedSize > 0) st = fLower->PutData(stored, storedSize);
  if (st != 0) TakeLowerError();
  return SetStatus(st);
}

SInt32 VCompressStream::DoCloseWriting(bool flush) {
  SetStatus(kArchiveNoError);
  if (fOpenState == kClosed) return SetStatus(kArchiveNotOpenErr);
  if (IsOpenForReading()) return SetStatus(kArchiveOpenForReadingErr);
  // The blocks are freed and the state closed whether or not this flush succeeds. The lower stream
  // is closed only after the last block has gone out.
  SInt32 st = FlushBlock(true);
  FreeBlocks();
  fOpenState = kClosed;
  if (st == 0) {
    st = fLower->DoCloseWriting(flush);
    if (st != 0) TakeLowerError();
  }
  return SetStatus(st);
}

SInt32 VCompressStream::DoCloseReading() {
  SetStatus(kArchiveNoError);
  if (fOpenState == kClosed) return SetStatus(kArchiveNotOpenErr);
  if (IsOpenForWriting()) return SetStatus(kArchiveOpenForWritingErr);
  FreeBlocks();
  fBlockAtHand = false;
  fOpenState = kClosed;
  const SInt32 st = fLower->DoCloseReading();
  if (st != 0) TakeLowerError();
  return SetStatus(st);
}

SInt32 VCompressStream::DoGetData(void* buffer, SInt32* count) {
  const SInt32 want = *count;
  *count = 0;
  SetStatus(kArchiveNoError);
  if (SInt32 st = CheckGetAllowed()) return st;
  if (!fPlain || !fStored) return SetStatus(kArchiveNotOpenErr);
  char* to = static_cast<char*>(buffer);
  // What is left of the current block goes first. Afterwards each round reads one block, until the
  // request is met or a read fails; the count then tells how much did arrive, alongside the
  // status.
  SInt32 delivered = Deliver(to, want);
  SInt32 st = kArchiveNoError;
  while (delivered < want) {
    st = ReadBlock();
    if (st != 0) break;
    delivered += Deliver(to + delivered, want - delivered);
  }
  *count = delivered;
  return SetStatus(st);
}

SInt32 VCompressStream::Deliver(char* to, SInt32 want) {
  if (!fBlockAtHand || want <= 0) return 0;
  const SInt32 n = std::min(want, fPlainSize - fReadPos);
  std::memcpy(to, fAtHand + fReadPos, size_t(n));
  fReadPos += n;
  // Dropping the block as soon as it is used up makes the next request read a new one. An empty
  // block is dropped here too, having delivered nothing.
  if (fReadPos == fPlainSize) fBlockAtHand = false;
  return n;
}

SInt32 VCompressStream::CheckHeader(UInt32* storedSize) {
  // The tag alone decides the order, block by block, and the lower stream's own order is not
  // changed.
  platform::ByteOrder order = platform::kBigEndianOrder;
  if (platform::ReadBE32(fHeader) == kTag)
    order = platform::kBigEndianOrder;
  else if (platform::ReadLE32(fHeader) == kTag)
    order = platform::kLittleEndianOrder;  // a writer of the other order: its sizes read swapped
  else
    return Fail("block tag 'Comp' expected");
  const UInt32 stored = platform::Read32(fHeader + 8, order);
  const UInt32 plain = platform::Read32(fHeader + 12, order);
  // Both sizes are checked before a byte is read into a block.
  if (plain > UInt32(kBlockSize)) return Fail(CompressSizeText("plain size", plain, kBlockSize));
  if (stored > UInt32(kStoredBlockSize))
    return Fail(CompressSizeText("stored size", stored, kStoredBlockSize));
  // The method named in the block replaces the one given to the constructor, so expansion uses the
  // codec the writer chose.
  fMethod = SInt32(platform::Read32(fHeader + 4, order));
  fPlainSize = SInt32(plain);
  *storedSize = stored;
  return kArchiveNoError;
}

SInt32 VCompressStream::ReadBlock() {
  fBlockAtHand = false;
  SInt32 st =
      archive::GatherFromLower(fLower, reinterpret_cast<char*>(fHeader), kHeaderSize, &fHeaderHave);
  if (st != 0) {
    // Data that simply ended is reported by the status alone; other failures bring the lower
    // stream's error along.
    if (st != kArchiveHeaderEndedErr) TakeLowerError();
    return SetStatus(st);
  }
  fHeaderHave = 0;  // the next block's header starts afresh
  UInt32 storedSize = 0;
  if ((st = CheckHeader(&storedSize)) != 0) return st;
  SInt32 have = 0;
  st = archive::GatherFromLower(fLower, fStored, SInt32(storedSize), &have);
  if (st != 0) {
    if (st != kArchiveHeaderEndedErr) TakeLowerError();
    return SetStatus(st);
  }
  UInt8 digest[VChecksumMD5::kDigestSize];
  // Checked before expansion, so the codec is not handed bytes whose digest differs.
  fMD5.Digest(fStored, storedSize, digest);
  if (!VChecksumMD5::IsEqual(digest, fHeader + 32))
    return Fail("digest of the stored bytes differs");
  // Equal sizes can only mean a plain block, because the writer keeps a packed result only when it
  // is smaller.
  if (storedSize == UInt32(fPlainSize)) {
    // Stored as it was: the plain digest must say the same.
    if (!VChecksumMD5::IsEqual(digest, fHeader + 16))
      return Fail("digest of the plain bytes differs");
    fAtHand = fStored;  // delivered from where it was read
  } else {
    // Without an engine the result counts as 0 bytes, which fails the size check for a block that
    // should hold data.
    VEngine* engine = Framework().engine;
    const SInt32 expanded = engine ? engine->ExpandData(fStored, SInt32(storedSize), fPlain,
                                                        fPlainSize, CodecOfMethod(fMethod))
                                   : 0;
    if (expanded != fPlainSize)
      return Fail("block expanded to " + std::to_string(expanded) + " bytes, not " +
                  std::to_string(fPlainSize));
    fMD5.Digest(fPlain, UInt32(fPlainSize), digest);
    if (!VChecksumMD5::IsEqual(digest, fHeader + 16))
      return Fail("digest of the plain bytes differs");
    fAtHand = fPlain;
  }
  // Reached only after both digests have matched, so Deliver hands out nothing from a block that
  // failed.
  fReadPos = 0;
  fBlockAtHand = true;
  // A full block promises another after it, if only an empty one.
  fLastBlockRead = fPlainSize < kBlockSize;
  return kArchiveNoError;
}

// Skips what the caller did not read and leaves the lower stream just behind the final block,
// where other data may follow. The skipped blocks are still verified. With 100 bytes unread in a
// full block and a last block of 50, dropped becomes 150.
SInt32 VCompressStream::ReadThroughLastBlock(SInt64* dropped) {
  if (dropped) *dropped = 0;
  SetStatus(kArchiveNoError);
  if (SInt32 st = CheckGetAllowed()) return st;
  if (!fPlain || !fStored) return SetStatus(kArchiveNotOpenErr);
  if (fBlockAtHand && dropped) *dropped += fPlainSize - fReadPos;
  fBlockAtHand = false;
  while (!fLastBlockRead) {
    if (SInt32 st = ReadBlock()) return st;
    if (dropped) *dropped += fPlainSize;
    fBlockAtHand = false;
  }
  return kArchiveNoError;
}
