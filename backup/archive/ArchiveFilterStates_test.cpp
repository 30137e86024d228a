// What the redundancy, compression and interlacing streams answer outside
// their open direction, without a lower stream, and to positioning.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "backup/archive/ArchiveTestSupport.h"
#include "backup/archive/VCompressStream.h"
#include "backup/archive/VInterlacingStream.h"
#include "backup/archive/VRedundancyStream.h"

namespace {

using archive::test::MemoryStream;

// Holds only what differs between the filters; the answers they share stand as plain numbers in
// the tests.
struct FilterKind {
  const char* name;
  std::function<std::unique_ptr<VArchiveFilterStream>(VStream*)> make;
  // Expected from both GetSize and GetPos while the stream is open for writing.
  SInt32 sizeAnswer;
  // What a put answers while the stream is closed.
  SInt32 putWhileClosed;
};

const FilterKind kFilterKinds[] = {
    {"compress", [](VStream* l) { return std::make_unique<VCompressStream>(l, 1); }, -2, 201},
    {"redundancy", [](VStream* l) { return std::make_unique<VRedundancyStream>(l, 8); }, 0, 207},
    {"interlacing", [](VStream* l) { return std::make_unique<VInterlacingStream>(l, 16); }, 0, 201},
};

// One object passes through closed, writing and reading in that order, because the reading part
// gets back the four bytes that the writing part put into lower.
TEST(ArchiveFilterStatesTest, EachDirectionRefusesTheOther) {
  for (const FilterKind& k : kFilterKinds) {
    SCOPED_TRACE(k.name);
    MemoryStream lower;
    auto s = k.make(&lower);
    UInt8 b[4] = {1, 2, 3, 4};
    SInt32 n = 4;
    EXPECT_EQ(s->DoPutData(b, 4), k.putWhileClosed);
    EXPECT_EQ(s->DoGetData(b, &n), 201);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(s->DoCloseWriting(true), 201);
    EXPECT_EQ(s->DoCloseReading(), 201);

    ASSERT_EQ(s->DoOpenWriting(), 0);
    EXPECT_EQ(s->DoOpenWriting(), 202);
    EXPECT_EQ(s->DoOpenReading(), 202);
    // n carries the wanted count in and the delivered count out. The refused get before left it 0,
    // so without this reset the check for 0 below would prove nothing.
    n = 4;
    EXPECT_EQ(s->DoGetData(b, &n), 206);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(s->DoCloseReading(), 206);
    EXPECT_EQ(s->DoPutData(b, 4), 0);
    EXPECT_EQ(s->DoCloseWriting(true), 0);
    // One open and one close have reached lower, although a second open and a close on the closed
    // stream were also tried: refused calls must not be passed down.
    EXPECT_EQ(lower.opensForWriting, 1);
    EXPECT_EQ(lower.closesForWriting, 1);

    ASSERT_EQ(s->DoOpenReading(), 0);
    EXPECT_EQ(s->DoPutData(b, 4), 207);
    EXPECT_EQ(s->DoCloseWriting(true), 207);
    n = 4;
    EXPECT_EQ(s->DoGetData(b, &n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::string(b, b + 4), "\x01\x02\x03\x04");
    EXPECT_EQ(s->DoCloseReading(), 0);
    EXPECT_EQ(lower.closesForReading, 1);

    auto orphan = k.make(nullptr);
    EXPECT_EQ(orphan->DoOpenWriting(), 208);
    EXPECT_EQ(orphan->DoOpenReading(), 208);
  }
}

// The stream is open with nothing put. The closing 0 at the end also shows that the -2 answers do
// not stay behind as an error of the stream.
TEST(ArchiveFilterStatesTest, PositioningAndSearchingAnswerFixedValues) {
  for (const FilterKind& k : kFilterKinds) {
    SCOPED_TRACE(k.name);
    MemoryStream lower;
    auto s = k.make(&lower);
    ASSERT_EQ(s->DoOpenWriting(), 0);
    EXPECT_EQ(s->GetSize(), k.sizeAnswer);
    EXPECT_EQ(s->GetPos(), k.sizeAnswer);
    EXPECT_EQ(s->DoSetSize(10), -2);
    EXPECT_EQ(s->SetPos(10), -2);
    EXPECT_EQ(s->MovePos(10), -2);
    EXPECT_EQ(s->FindByte(1), 0);
    EXPECT_EQ(s->FindWord(1), 0);
    EXPECT_EQ(s->FindLong(1), 0);
    EXPECT_EQ(s->DoCloseWriting(true), 0);
  }
}

}  // namespace
