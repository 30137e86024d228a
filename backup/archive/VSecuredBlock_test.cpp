/*
 * Checks the layout, digest, byte order and parity of secured records against bytes spelled out or
 * computed in the tests. Pattern bytes go through a pointer stream into a VSecuredBlock,
 * RecordSink collects what the block writes, and the result is compared directly or handed to
 * CheckSecuredRecord. A sink is emptied by Take only after its last record, because Take closes
 * the stream.
 */
#include "backup/archive/VSecuredBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPtrStream.h"
#include "platform/Memory.h"

namespace {

using RecordBytes = std::vector<UInt8>;

// Turns each pair of hex digits into one byte; an odd last digit is dropped. The loop looks at
// hex[i + 1] only after hex[i] proved not to be the terminator, so it stays inside the string.
RecordBytes RecordFromHex(const char* hex) {
  RecordBytes out;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
    out.push_back(UInt8(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  return out;
}

// Collects what a block writes, in the given stream order.
class RecordSink {
 public:
  // The stream is given the address of block_, not its value, so the handle that Take reads and
  // the destructor disposes of is the one the stream works on.
  explicit RecordSink(SInt16 order = VStream::kBigEndian) : stream_(&block_) {
    stream_.SetByteOrder(order, -3);
    EXPECT_EQ(stream_.DoOpenWriting(), 0);
  }
  ~RecordSink() { DisposeHandle(block_); }
  VStream* stream() { return &stream_; }
  RecordBytes Take() {
    // Closing comes before the handle is read, so the size and bytes are those of the finished
    // stream. The bytes are copied out and outlive the sink.
    EXPECT_EQ(stream_.DoCloseWriting(true), 0);
    const auto* p = reinterpret_cast<const UInt8*>(*block_);
    return RecordBytes(p, p + GetHandleSize(block_));
  }

 private:
  Handle block_ = nullptr;
  VHandleStream stream_;
};

// Gives 3, 10, 17 and so on, repeating every 256 bytes. As 256 does not divide 2,024, a second
// record starts with 91 instead of 3, so data taken from the wrong position shows up.
RecordBytes RecordPattern(size_t n) {
  RecordBytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = UInt8(i * 7 + 3);
  return bytes;
}

class VSecuredBlockTest : public FrameworkTest {};

// The record of count 0 written by hand: tag, zero count, a zero data area
// and the MD5 of 2,028 zero bytes.
TEST_F(VSecuredBlockTest, AnEmptyRecordHasAFullZeroAreaAndAFixedDigest) {
  RecordBytes expected = {'S', 'C', 'B', '2', 0, 0, 0, 0};
  // Eight header bytes grown with zeros to 2,032; the 16 digest bytes then complete the 2,048.
  expected.resize(kSecuredDigestOffset, 0);
  const RecordBytes digest = RecordFromHex("02a18579c0f8c3919bef3efe8eda0852");
  expected.insert(expected.end(), digest.begin(), digest.end());

  // Needs no Fill: a new block has a zeroed area and count 0.
  VSecuredBlock block;
  RecordSink sink;
  ASSERT_EQ(block.WriteTo(sink.stream()), 0);
  EXPECT_EQ(sink.Take(), expected);
}

// The digest covers the whole area, also the bytes past the count, and the
// count bytes as stored; writing empties the block.
TEST_F(VSecuredBlockTest, TheDigestCoversTheWholeAreaAndTheStoredCount) {
  const RecordBytes area = RecordPattern(kSecuredDataCapacity);
  VPtrStream source(area.data(), SInt32(area.size()));
  ASSERT_EQ(source.DoOpenReading(), 0);
  VSecuredBlock block;
  ASSERT_EQ(block.Fill(&source), 0);
  // Lowers the count after a full fill, leaving 1,924 pattern bytes past it that must still be
  // written and hashed.
  block.SetCount(100);

  RecordSink sink;
  ASSERT_EQ(block.WriteTo(sink.stream()), 0);
  EXPECT_EQ(block.GetCount(), 0u);
  RecordBytes expected = {'S', 'C', 'B', '2', 0, 0, 0, 100};
  expected.insert(expected.end(), area.begin(), area.end());
  const RecordBytes digest = RecordFromHex("db2819427fefb6544a3bf01072447b9e");
  expected.insert(expected.end(), digest.begin(), digest.end());
  EXPECT_EQ(sink.Take(), expected);
}

TEST_F(VSecuredBlockTest, FillTakesAtMostWhatTheBlockHolds) {
  const RecordBytes data = RecordPattern(5000);
  VPtrStream source(data.data(), SInt32(data.size()));
  ASSERT_EQ(source.DoOpenReading(), 0);
  VSecuredBlock block;
  RecordSink sink;
  // 5,000 bytes split as 2,024 + 2,024 + 952; the last fill is limited by the source, not by the
  // block.
  const UInt32 takes[] = {2024, 2024, 952};
  size_t at = 0;
  for (UInt32 take : takes) {
    ASSERT_EQ(block.Fill(&source), 0);
    EXPECT_EQ(block.GetCount(), take);
    EXPECT_EQ(source.GetPos(), SInt32(at + take));
    EXPECT_EQ(std::memcmp(block.GetData(), data.data() + at, take), 0);
    at += take;
    ASSERT_EQ(block.WriteTo(sink.stream()), 0);
  }
  // Each write set the count back to 0, so each of the three fills started on an empty block. The
  // byte checked next, at 952, held 99 in the second record, so a 0 there proves the clearing.
  EXPECT_EQ(block.GetFillCounter(), 3);
  // The last fill started on an empty block: what the earlier record left is gone.
  EXPECT_EQ(block.GetData()[952], 0);

  // A block that is not empty takes only what completes it.
  const RecordBytes more = RecordPattern(3000);
  VPtrStream first(more.data(), 1000), second(more.data(), 3000);
  ASSERT_EQ(first.DoOpenReading(), 0);
  ASSERT_EQ(second.DoOpenReading(), 0);
  ASSERT_EQ(block.Fill(&first), 0);
  // The first fill left 1,000 bytes, so this one takes 1,024 of the 3,000. It starts on a block in
  // use, so the fill counter rises by one for the pair, from 3 to 4.
  ASSERT_EQ(block.Fill(&second), 0);
  EXPECT_EQ(block.GetCount(), 2024u);
  EXPECT_EQ(second.GetPos(), 1024);
  EXPECT_EQ(block.GetFillCounter(), 4);

  EXPECT_EQ(block.Fill(nullptr), 208);
  EXPECT_EQ(block.WriteTo(nullptr), 208);
}

// A record written little-endian reads '2BCS' with its count swapped; its
// digest still holds over the count bytes as they lie.
TEST_F(VSecuredBlockTest, RecordsOfEitherByteOrderCheckSound) {
  for (SInt16 order : {VStream::kBigEndian, VStream::kLittleEndian}) {
    const RecordBytes data = RecordPattern(300);
    VPtrStream source(data.data(), SInt32(data.size()));
    ASSERT_EQ(source.DoOpenReading(), 0);
    VSecuredBlock block;
    ASSERT_EQ(block.Fill(&source), 0);
    RecordSink sink(order);
    ASSERT_EQ(block.WriteTo(sink.stream()), 0);
    const RecordBytes record = sink.Take();
    ASSERT_EQ(record.size(), kSecuredRecordSize);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 4),
              order == VStream::kBigEndian ? "SCB2" : "2BCS");
    VChecksumMD5 md5;
    // The count 300 is 0x012C: it lies as 00 00 01 2C in the big-endian record and as 2C 01 00 00
    // in the little-endian one, and both must come back as 300.
    const SecuredRecordCheck check = CheckSecuredRecord(record.data(), md5);
    EXPECT_EQ(check.kind, SecuredRecordKind::kSound) << "order " << order;
    EXPECT_EQ(check.count, 300u) << "order " << order;
  }
}

// Each case patches its own copy of one sound record of count 500, then expects both a kind and
// the count that the patched header reads as.
TEST_F(VSecuredBlockTest, DamagedAndOlderRecordsAreToldApart) {
  const RecordBytes data = RecordPattern(500);
  VPtrStream source(data.data(), SInt32(data.size()));
  ASSERT_EQ(source.DoOpenReading(), 0);
  VSecuredBlock block;
  ASSERT_EQ(block.Fill(&source), 0);
  RecordSink sink;
  ASSERT_EQ(block.WriteTo(sink.stream()), 0);
  const RecordBytes sound = sink.Take();

  auto setBytes = [](RecordBytes& r, size_t at, RecordBytes b) {
    std::copy(b.begin(), b.end(), r.begin() + long(at));
  };
  const struct {
    const char* what;
    std::function<void(RecordBytes&)> damage;
    SecuredRecordKind kind;
    UInt32 count;
  } cases[] = {
      {"a data byte", [](RecordBytes& r) { r[8 + 2000] ^= 1; }, SecuredRecordKind::kDamaged, 500},
      {"a digest byte", [](RecordBytes& r) { r[2047] ^= 0x80; }, SecuredRecordKind::kDamaged, 500},
      {"the count within range",
       [&](RecordBytes& r) {
         // Reads as 256, which is in range, so only the digest, made over the count bytes of 500,
         // gives the change away.
         setBytes(r, 4, {0, 0, 1, 0});
       },
       SecuredRecordKind::kDamaged, 256},
      {"the count past the area",
       [&](RecordBytes& r) {
         // 7 * 256 + 233 = 2,025, one more than the area holds; the range test rejects it before a
         // digest is computed.
         setBytes(r, 4, {0, 0, 7, 233});
       },
       SecuredRecordKind::kDamaged, 2025},
      {"the tag", [](RecordBytes& r) { r[0] = 'X'; }, SecuredRecordKind::kDamaged, 0},
      {"an older record",
       [&](RecordBytes& r) {
         // The older count is the 16 bits at offset 6, here 10; the 9 at offset 4 must be ignored.
         // The digest at the end no longer fits these bytes, but this kind is accepted without
         // testing it.
         setBytes(r, 0, {'S', 'C', 'B', 'K', 0, 9, 0, 10});
       },
       SecuredRecordKind::kUnchecked, 10},
      {"an older record, swapped",
       [&](RecordBytes& r) {
         // Read little-endian, 10, 0 is 10. Read the wrong way it would be 2,560, past the
         // capacity, and the record would count as damaged.
         setBytes(r, 0, {'K', 'B', 'C', 'S', 9, 0, 10, 0});
       },
       SecuredRecordKind::kUnchecked, 10},
      {"an older record with a negative count",
       [&](RecordBytes& r) {
         // 0xFFFF is -1 as a signed 16-bit count, and widening it with its sign gives the expected
         // 0xFFFFFFFF.
         setBytes(r, 0, {'S', 'C', 'B', 'K', 0, 0, 0xFF, 0xFF});
       },
       SecuredRecordKind::kDamaged, 0xFFFFFFFFu},
  };
  VChecksumMD5 md5;
  for (const auto& c : cases) {
    RecordBytes record = sound;
    c.damage(record);
    const SecuredRecordCheck check = CheckSecuredRecord(record.data(), md5);
    EXPECT_EQ(check.kind, c.kind) << c.what;
    EXPECT_EQ(check.count, c.count) << c.what;
  }
}

// The parity record is the XOR of the areas and of the counts it folded,
// and a record of its own form.
TEST_F(VSecuredBlockTest, TheParityRecordFoldsAreasAndCounts) {
  const RecordBytes data = RecordPattern(3000);
  VPtrStream source(data.data(), SInt32(data.size()));
  ASSERT_EQ(source.DoOpenReading(), 0);
  VSecuredBlock block;
  VSecuredChecksumBlock parity;
  RecordSink sink;
  RecordBytes expectedArea(kSecuredDataCapacity, 0);
  UInt32 expectedCount = 0;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(block.Fill(&source), 0);
    // Folded before the write, which sets the count to 0. The expected values are likewise taken
    // from the block while it still holds its count.
    parity.Fold(block);
    for (UInt32 k = 0; k < kSecuredDataCapacity; ++k) expectedArea[k] ^= block.GetData()[k];
    expectedCount ^= block.GetCount();
    ASSERT_EQ(block.WriteTo(sink.stream()), 0);
  }
  EXPECT_EQ(parity.GetRecordCount(), 2);
  // The 3,000 bytes make counts of 2,024 and 976, whose XOR is 1,080.
  EXPECT_EQ(parity.GetCountParity(), 2024u ^ 976u);
  ASSERT_EQ(parity.WriteTo(sink.stream()), 0);
  const RecordBytes records = sink.Take();
  ASSERT_EQ(records.size(), 3 * kSecuredRecordSize);
  // The parity record is the third in the sink, after the two data records.
  const UInt8* record = records.data() + 2 * kSecuredRecordSize;
  VChecksumMD5 md5;
  const SecuredRecordCheck check = CheckSecuredRecord(record, md5);
  EXPECT_EQ(check.kind, SecuredRecordKind::kSound);
  EXPECT_EQ(check.count, expectedCount);
  EXPECT_EQ(std::memcmp(record + kSecuredDataOffset, expectedArea.data(), kSecuredDataCapacity), 0);

  // Writing does not clear the parity; Clear does.
  EXPECT_EQ(parity.GetRecordCount(), 2);
  parity.Clear();
  EXPECT_EQ(parity.GetRecordCount(), 0);
  EXPECT_EQ(parity.GetCountParity(), 0u);
  // The OR is 0 only when both the first and the last byte of the area are 0.
  EXPECT_EQ(parity.GetData()[0] | parity.GetData()[2023], 0);
  EXPECT_EQ(parity.WriteTo(nullptr), 208);
}

}  // namespace
