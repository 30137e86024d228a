// The redundancy stream: the groups it writes, and how reading survives one
// damaged record per group and refuses what it cannot rebuild.
#include "backup/archive/VRedundancyStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backup/archive/ArchiveTestSupport.h"
#include "platform/Endian.h"

namespace {

using archive::test::MemoryStream;
using Bytes = std::vector<UInt8>;
constexpr size_t kRedundancyRecord = kSecuredRecordSize;
// Of a record's 2,048 bytes 2,024 carry data; the other 24 are the tag (4), the count (4) and the
// MD5 digest (16).
constexpr size_t kRedundancyArea = kSecuredDataCapacity;

// The extra record is the parity and the 4 bytes are the group tag: for n = 8 a group takes 4 +
// 2,048 x 9 = 18,436 bytes.
size_t RedundancyGroupBytes(SInt32 n) { return 4 + kRedundancyRecord * size_t(n + 1); }
// Groups and records count from 0, and record n is the parity. For n = 8, record 0 of group 1
// starts at 18,436 + 4 = 18,440.
size_t RedundancyRecordOffset(SInt32 n, size_t group, size_t record) {
  return group * RedundancyGroupBytes(n) + 4 + record * kRedundancyRecord;
}

Bytes RedundancyData(size_t size) {
  Bytes b(size);
  // Without the i / 700 term the bytes would repeat every 256, and data delivered from a wrong
  // place could compare equal.
  for (size_t i = 0; i < size; ++i) b[i] = UInt8(i * 13 + i / 700);
  return b;
}

Bytes RedundancyWrite(SInt32 n, const Bytes& data, SInt16 order = VStream::kBigEndian) {
  MemoryStream lower;
  lower.SetByteOrder(order, -3);
  VRedundancyStream s(&lower, n);
  EXPECT_EQ(s.DoOpenWriting(), 0);
  for (size_t at = 0; at < data.size();) {
    // Puts are shorter than a record, so they straddle record edges: after a first put of 1,500
    // bytes the second gives 524 to record 0 and 976 to record 1.
    const size_t k = std::min<size_t>(data.size() - at, 1500 + at % 5);
    EXPECT_EQ(s.DoPutData(data.data() + at, SInt32(k)), 0);
    at += k;
  }
  EXPECT_EQ(s.DoCloseWriting(true), 0);
  // The lower stream is closed only when the final record, padding and parity were written without
  // error.
  EXPECT_EQ(lower.closesForWriting, 1);
  return lower.bytes_;
}

SInt32 RedundancyRead(MemoryStream& lower, SInt32 n, size_t want, Bytes* out,
                      VFileErrorStack* errors = nullptr) {
  VRedundancyStream s(&lower, n);
  EXPECT_EQ(s.DoOpenReading(), 0);
  out->assign(want, 0);
  // One get asks for the whole stream, so DoGetData must cross group edges itself. It sets got to
  // the bytes delivered even when it fails, and out is cut to that length so callers can check
  // what came through before the failure.
  SInt32 got = SInt32(want);
  const SInt32 st = s.DoGetData(out->data(), &got);
  out->resize(size_t(got));
  // The stream's error stack ends with s, so a caller that wants the errors gets copies.
  if (errors)
    for (SInt32 i = 1; i <= s.GetErrorStack().GetCount(); ++i)
      errors->PushCopy(*s.GetErrorStack().GetError(i));
  EXPECT_EQ(s.DoCloseReading(), 0);
  return st;
}

// Every record of every group is sound and holds the given counts.
void ExpectRedundancyCounts(const Bytes& w, SInt32 n,
                            const std::vector<std::vector<UInt32>>& counts) {
  // Must stop the helper on a mismatch, since the loops below index w by the expected number of
  // groups.
  ASSERT_EQ(w.size(), counts.size() * RedundancyGroupBytes(n));
  VChecksumMD5 md5;
  for (size_t g = 0; g < counts.size(); ++g) {
    EXPECT_EQ(platform::ReadBE32(w.data() + g * RedundancyGroupBytes(n)), UInt32('RDCY'));
    UInt32 parity = 0;
    for (size_t r = 0; r <= size_t(n); ++r) {
      const SecuredRecordCheck check =
          CheckSecuredRecord(w.data() + RedundancyRecordOffset(n, g, r), md5);
      // This holds for the parity too, so the expected counts must XOR to 2,024 or less; a parity
      // above that is reported as damaged although its digest matches. Counts 2,024 and 10 give
      // 2,018, which passes.
      EXPECT_EQ(check.kind, SecuredRecordKind::kSound) << "group " << g << " record " << r;
      if (r < size_t(n)) {
        EXPECT_EQ(check.count, counts[g][r]) << "group " << g << " record " << r;
        parity ^= check.count;
      } else {
        EXPECT_EQ(check.count, parity) << "group " << g << " parity";
      }
    }
  }
}

// Closing writes the staged record even when it holds 0 bytes. After exactly N full records that
// empty record opens a new group, which is why a second one made up of zero counts is expected.
TEST(RedundancyStreamTest, EveryStreamEndsWithAWholeGroup) {
  for (SInt32 n : {1, 8, 32}) {
    SCOPED_TRACE(n);
    // Nothing written: one group of a record of count 0, padding and parity.
    ExpectRedundancyCounts(RedundancyWrite(n, {}), n, {std::vector<UInt32>(size_t(n), 0)});
    // Exactly N full records: a full group and a group of padding.
    ExpectRedundancyCounts(
        RedundancyWrite(n, RedundancyData(kRedundancyArea * size_t(n))), n,
        {std::vector<UInt32>(size_t(n), kRedundancyArea), std::vector<UInt32>(size_t(n), 0)});
  }
  // One record and 10 bytes: the last record's area past its count keeps
  // what the staging block held from the record before, as written.
  const Bytes data = RedundancyData(kRedundancyArea + 10);
  const Bytes w = RedundancyWrite(8, data);
  ExpectRedundancyCounts(w, 8, {{kRedundancyArea, 10, 0, 0, 0, 0, 0, 0}});
  const UInt8* second = w.data() + RedundancyRecordOffset(8, 0, 1) + kSecuredDataOffset;
  EXPECT_TRUE(std::equal(second, second + 10, data.begin() + SInt32(kRedundancyArea)));
  // Record 0 left its bytes in the staging area and the last 10 bytes overwrote only the start, so
  // positions 10 to 2,023 still match the first record's data.
  EXPECT_TRUE(std::equal(second + 10, second + kRedundancyArea, data.begin() + 10));
  // The padding after it is zero.
  const UInt8* third = w.data() + RedundancyRecordOffset(8, 0, 2) + kSecuredDataOffset;
  // Closing clears the block's data before it writes padding; otherwise the leftovers of record 1
  // would be repeated here.
  EXPECT_EQ(std::count(third, third + kRedundancyArea, 0), SInt32(kRedundancyArea));
}

TEST(RedundancyStreamTest, RoundTrips) {
  for (SInt32 n : {1, 8, 32})
    for (size_t size :
         {size_t(0), size_t(1), kRedundancyArea - 1, kRedundancyArea, kRedundancyArea * size_t(n),
          kRedundancyArea * size_t(n) + 1, size_t(200000)}) {
      SCOPED_TRACE("N " + std::to_string(n) + " size " + std::to_string(size));
      const Bytes data = RedundancyData(size);
      MemoryStream lower(RedundancyWrite(n, data));
      Bytes back;
      EXPECT_EQ(RedundancyRead(lower, n, size, &back), 0);
      EXPECT_EQ(back, data);
      // The stream's data ends with its last group.
      lower.pos = 0;
      // One byte too many forces a read past the last group. The status is 200, yet the count
      // still covers the data already copied, so callers must use the count even with a nonzero
      // status.
      EXPECT_EQ(RedundancyRead(lower, n, size + 1, &back), 200);
      EXPECT_EQ(back, data);
    }
}

using RecordDamage = std::function<void(Bytes&, SInt32 n)>;

// Damage to record r of the second group: at offset `at` inside the record.
RecordDamage DamageRecordByte(size_t r, size_t at) {
  return [=](Bytes& b, SInt32 n) {
    // 99 stands for the parity, whose index is n and not known when the case table is built. XOR
    // with a nonzero value is sure to change the byte.
    b[RedundancyRecordOffset(n, 1, r == 99 ? size_t(n) : r) + at] ^= 0x5A;
  };
}
// Its count set to a value, in the order the record was written.
RecordDamage DamageRecordCount(size_t r, UInt32 count) {
  return [=](Bytes& b, SInt32 n) {
    platform::WriteBE32(b.data() + RedundancyRecordOffset(n, 1, r) + 4, count);
  };
}

TEST(RedundancyStreamTest, OneDamagedRecordPerGroupIsRebuilt) {
  struct Case {
    const char* name;
    std::vector<RecordDamage> damages;
    bool needsTwoRecords;
    SInt32 expect;  // 0: the data comes out unchanged
  } cases[] = {
      {"a data byte", {DamageRecordByte(0, 100)}, false, 0},
      {"a digest byte", {DamageRecordByte(0, 2040)}, false, 0},
      {"count within range", {DamageRecordCount(0, 17)}, false, 0},
      {"count to 0", {DamageRecordCount(0, 0)}, false, 0},
      {"tag", {DamageRecordByte(0, 2)}, false, 0},
      {"count above 2,024", {DamageRecordCount(0, 3000)}, false, 0},
      {"the parity's data", {DamageRecordByte(99, 500)}, false, 0},
      {"the parity's digest and tag",
       {DamageRecordByte(99, 2047), DamageRecordByte(99, 0)},
       false,
       0},
      {"one record in each of two groups",
       {DamageRecordByte(0, 9),
        [](Bytes& b, SInt32 n) { b[RedundancyRecordOffset(n, 0, 0) + 9] ^= 1; }},
       false,
       0},
      {"two records of one group", {DamageRecordByte(0, 100), DamageRecordByte(1, 100)}, true, 220},
      {"a record's tag and another's count",
       {DamageRecordByte(0, 1), DamageRecordCount(1, 3000)},
       true,
       220},
      {"the group tag",
       {[](Bytes& b, SInt32 n) { b[RedundancyGroupBytes(n) + 1] ^= 0x40; }},
       false,
       220},
      // A record is never rebuilt from a damaged parity: its bytes would
      // come out wrong with nothing above to see it.
      {"a record and the parity's data",
       {DamageRecordByte(0, 100), DamageRecordByte(99, 700)},
       false,
       220},
      {"a record and the parity's tag",
       {DamageRecordByte(0, 100), DamageRecordByte(99, 1)},
       false,
       220},
      {"a record and the parity's count",
       {DamageRecordByte(0, 100),
        [](Bytes& b, SInt32 n) {
          platform::WriteBE32(b.data() + RedundancyRecordOffset(n, 1, size_t(n)) + 4, 0x10000);
        }},
       false,
       220},
  };
  for (SInt32 n : {1, 8, 32}) {
    // This makes three groups: two full ones and a last one holding 700 bytes. The damaged group 1
    // therefore has sound data on both sides.
    const Bytes data = RedundancyData(kRedundancyArea * size_t(n) * 2 + 700);
    const Bytes sound = RedundancyWrite(n, data);
    for (const Case& c : cases) {
      // With N = 1 the record at index 1 is the parity, so these cases would not damage two data
      // records.
      if (c.needsTwoRecords && n < 2) continue;
      SCOPED_TRACE("N " + std::to_string(n) + ": " + c.name);
      Bytes b = sound;
      for (const RecordDamage& d : c.damages) d(b, n);
      MemoryStream lower(b);
      Bytes back;
      VFileErrorStack errors;
      const SInt32 st = RedundancyRead(lower, n, data.size(), &back, &errors);
      EXPECT_EQ(st, c.expect);
      if (c.expect == 0) {
        EXPECT_EQ(back, data);
      } else {
        // The first group came through; nothing of the damaged one did.
        EXPECT_EQ(back.size(), kRedundancyArea * size_t(n));
        // CheckGroup returns at its first failure, so a refused group leaves a single error.
        ASSERT_EQ(errors.GetCount(), 1);
        EXPECT_EQ(errors.GetLast()->GetCode(), 220);
      }
    }
  }
}

TEST(RedundancyStreamTest, AParityCountAbove2024StillServesARebuild) {
  // Counts 2,024 and 23 give the parity count 2,047: a sound parity all the
  // same.
  const Bytes data = RedundancyData(kRedundancyArea + 23);
  Bytes w = RedundancyWrite(8, data);
  // 2,024 and 23 have no binary digit in common, so their XOR equals their sum. The check makes
  // sure the case is really met: such a parity first counts as damaged, and ParityIsSound then
  // accepts it by its digest.
  ASSERT_EQ(platform::ReadBE32(w.data() + RedundancyRecordOffset(8, 0, 8) + 4), 2047u);
  // The rebuilt count is 2,047 ^ 23 = 2,024, the padding records adding only zeros.
  w[RedundancyRecordOffset(8, 0, 0) + 300] ^= 0x11;
  MemoryStream lower(w);
  Bytes back;
  EXPECT_EQ(RedundancyRead(lower, 8, data.size(), &back), 0);
  EXPECT_EQ(back, data);
}

TEST(RedundancyStreamTest, ShortGroupsAndLowerFailures) {
  // The second group holds the last 100 bytes in its record 0. A cut 3,000 bytes into that group
  // keeps this record whole, yet nothing of it is delivered, because a group is checked only once
  // it has been read completely.
  const Bytes data = RedundancyData(kRedundancyArea * 8 + 100);
  const Bytes w = RedundancyWrite(8, data);
  struct Case {
    const char* name;
    size_t keep;
    size_t failAt;  // the lower stream answers 203 from here (0: never)
    SInt32 expect;
  } cases[] = {
      {"cut inside the second group", RedundancyGroupBytes(8) + 3000, 0, 200},
      {"cut inside the group tag", RedundancyGroupBytes(8) + 2, 0, 200},
      {"a lower failure", w.size(), RedundancyGroupBytes(8) + 10, 203},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream lower(Bytes(w.begin(), w.begin() + SInt32(c.keep)));
    lower.getFailure = c.failAt ? 203 : 0;
    lower.failGetsAt = c.failAt;
    Bytes back;
    EXPECT_EQ(RedundancyRead(lower, 8, data.size(), &back), c.expect);
    EXPECT_EQ(back.size(), kRedundancyArea * 8);
  }
}

TEST(RedundancyStreamTest, OtherByteOrderAndOlderRecords) {
  // Three full records and one of 5 bytes fill a group of 4 exactly, so the stream has one group
  // and no padding.
  const Bytes data = RedundancyData(kRedundancyArea * 3 + 5);
  {
    SCOPED_TRACE("written little-endian: 'YCDR' groups of '2BCS' records, one of them damaged");
    Bytes w = RedundancyWrite(4, data, VStream::kLittleEndian);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "YCDR");
    EXPECT_EQ(std::string(w.begin() + 4, w.begin() + 8), "2BCS");
    // A count of 4 is within range, so only the digest gives it away. The parity count is 2,024 ^
    // 2,024 ^ 2,024 ^ 5 = 2,029, above the limit, so this rebuild also relies on the digest check
    // for a parity with a swapped tag; it gives back 5.
    platform::WriteLE32(w.data() + RedundancyRecordOffset(4, 0, 3) + 4,
                        4);  // the count of 5 damaged
    MemoryStream lower(w);
    Bytes back;
    EXPECT_EQ(RedundancyRead(lower, 4, data.size(), &back), 0);
    EXPECT_EQ(back, data);
  }
  {
    SCOPED_TRACE("an 'SCBK' record is read unchecked, its count at offset 6");
    Bytes w = RedundancyWrite(4, data);
    UInt8* record = w.data() + RedundancyRecordOffset(4, 0, 1);
    // Only the head changes form: two 16-bit fields take the place of the 32-bit count. The data
    // area stays as written.
    platform::WriteBE32(record, 'SCBK');
    platform::WriteBE16(record + 4, 7);  // its counter
    platform::WriteBE16(record + 6, 2024);
    record[2040] ^= 0xFF;  // a digest no one compares
    MemoryStream lower(w);
    Bytes back;
    EXPECT_EQ(RedundancyRead(lower, 4, data.size(), &back), 0);
    EXPECT_EQ(back, data);
  }
}

TEST(RedundancyStreamTest, GroupSizesOutsideTheRangeAreRefusedBeforeAllocating) {
  // The largest value shows why the range check comes first: the group size calculation adds 1 to
  // it, which would overflow.
  for (SInt32 n : {0, -1, VRedundancyStream::kMaxGroupSize + 1, 0x7FFFFFFF}) {
    SCOPED_TRACE(n);
    MemoryStream lower;
    VRedundancyStream reader(&lower, n);
    EXPECT_EQ(reader.DoOpenReading(), 220);
    // Only reading records an error entry; writing answers with the status alone.
    EXPECT_EQ(reader.GetErrorStack().GetCount(), 1);
    VRedundancyStream writer(&lower, n);
    EXPECT_EQ(writer.DoOpenWriting(), paramErr);
    EXPECT_EQ(lower.opensForReading + lower.opensForWriting, 0);
  }
}

TEST(RedundancyStreamTest, AFailingPutBelowEndsTheWrite) {
  MemoryStream lower;
  lower.failAfterPuts = 3;  // 'RDCY' and two records get through
  VRedundancyStream s(&lower, 8);
  ASSERT_EQ(s.DoOpenWriting(), 0);
  const Bytes data = RedundancyData(kRedundancyArea * 4);
  // The put fails on its third record and returns at once, leaving the fourth unstaged.
  EXPECT_EQ(s.DoPutData(data.data(), SInt32(data.size())), 203);
  // Closing still tries to write the staged record and meets the same failure. It then frees its
  // buffers but does not close the lower stream, which is left to its owner.
  EXPECT_EQ(s.DoCloseWriting(true), 203);
  EXPECT_EQ(lower.closesForWriting, 0);
  EXPECT_EQ(lower.bytes_.size(), 4 + 2 * kRedundancyRecord);
}

}  // namespace
