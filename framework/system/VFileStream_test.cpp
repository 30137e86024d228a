/*
 * Drives a buffered stream laid over a VFile and compares what it delivers with plain files that
 * the fixture writes and reads. The usual course is to name a VFile, open a stream on it for
 * reading or writing, pass data through the stream and close it again. Streams over one VFile
 * share its open state and its single writer, so several tests look at the file's status or
 * attached stream after a close. Reads take the wanted count in n and leave the delivered count
 * there.
 */
#include "framework/system/VFileStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/system/FileTestFolder.h"
#include "framework/system/VFile.h"

using FileStreams = FileTestFolder;

namespace {
// Byte i is (i * 31 + 7) mod 256, so the text starts 7, 38, 69. As 31 is odd, each run of 256
// bytes holds every value once, and data shifted by less than 256 bytes cannot compare equal.
std::string FilledPattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 31 + 7) & 0xFF);
  return s;
}
}  // namespace

TEST_F(FileStreams, EmptyFileHasNoBufferAndEndsAtOnce) {
  WriteFile("empty", "");
  VFile file(Colon("empty"));
  VFileStream s(&file);
  ASSERT_EQ(s.DoOpenReading(), 0);
  EXPECT_FALSE(s.HasBuffer());
  char buf[4];
  SInt32 n = 4;
  EXPECT_EQ(s.DoGetData(buf, &n), kStreamEndOfDataErr);
  // n is overwritten even when nothing is delivered: it goes from 4 to 0.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(s.DoCloseReading(), 0);
  // The stream opened the file itself, so its close also closes the file.
  EXPECT_EQ(file.GetStatus(), kPathPresent);
}

TEST_F(FileStreams, ShortReadAtTheEndGivesWhatIsThere) {
  std::string data = FilledPattern(65536);
  WriteFile("f", data);
  VFile file(Colon("f"));
  VFileStream s(&file);
  ASSERT_EQ(s.DoOpenReading(), 0);
  EXPECT_EQ(s.GetSize(), 65536);
  // Six bytes remain after 65530, so the request for ten delivers six together with the end error;
  // a caller must use n and not drop the data on that result.
  EXPECT_EQ(s.SetPos(65530), 0);
  char buf[10];
  SInt32 n = 10;
  EXPECT_EQ(s.DoGetData(buf, &n), kStreamEndOfDataErr);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(std::string(buf, 6), data.substr(65530));
  // Positioning clears the end and reads come from the buffer again.
  EXPECT_EQ(s.SetPos(100), 0);
  n = 4;
  EXPECT_EQ(s.DoGetData(buf, &n), 0);
  EXPECT_EQ(std::string(buf, 4), data.substr(100, 4));
  EXPECT_EQ(s.GetPos(), 104);
  // A reader cannot be placed past the end; a writer can, and grows the file instead.
  EXPECT_EQ(s.SetPos(70000), kStreamEndOfDataErr);
  EXPECT_EQ(s.DoCloseReading(), 0);
}

TEST_F(FileStreams, SmallAndLargeWritesLandInOrder) {
  VFile file(Colon("out"));
  ASSERT_EQ(file.Create(false), 0);
  // Create leaves the file open. Closing it here makes the stream do its own opening and closing.
  ASSERT_EQ(file.Close(true), 0);
  VFileStream s(&file);
  ASSERT_EQ(s.DoOpenWriting(), 0);
  std::string expected;
  std::string big = FilledPattern(70000);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(s.PutLong(i), 0);
    // PutLong stores the high byte first. With i below 100 the first three bytes are zero, so the
    // expected bytes do not depend on the host's byte order.
    char be[4] = {0, 0, 0, char(i)};
    expected.append(be, 4);
  }
  // The total becomes 400 + 70000 + 1 = 70401 bytes; the large block must land after the longs
  // that came before it and ahead of the last byte.
  ASSERT_EQ(s.DoPutData(big.data(), SInt32(big.size())), 0);
  expected += big;
  ASSERT_EQ(s.PutByte(0xAB), 0);
  expected += char(0xAB);
  EXPECT_EQ(file.GetSize(), SInt32(expected.size()));  // the stream's size while attached
  EXPECT_EQ(s.DoCloseWriting(true), 0);
  EXPECT_EQ(ReadFile("out"), expected);
  EXPECT_EQ(file.GetAttachedStream(), nullptr);
}

TEST_F(FileStreams, OneWriterAndNoWriterOnAReadOnlyFile) {
  WriteFile("f", "abc");
  VFile file(Colon("f"));
  VFileStream first(&file), second(&file);
  ASSERT_EQ(first.DoOpenWriting(), 0);
  // Another stream's writer makes the file busy, while opening the same stream twice is reported
  // as the stream's own error.
  EXPECT_EQ(second.DoOpenWriting(), kFileBusyErr);
  EXPECT_EQ(first.DoOpenWriting(), kStreamAlreadyOpenErr);
  EXPECT_EQ(first.DoCloseWriting(false), 0);

  ASSERT_EQ(file.Open(fsRdPerm), 0);
  VFileStream writer(&file);
  EXPECT_EQ(writer.DoOpenWriting(), kFileNotOpenForWritingErr);
  // A reader over the already open file leaves it open when it closes.
  VFileStream reader(&file);
  ASSERT_EQ(reader.DoOpenReading(), 0);
  EXPECT_EQ(reader.DoCloseReading(), 0);
  EXPECT_EQ(file.GetStatus(), kPathOpenRead);
  EXPECT_EQ(file.Close(true), 0);
}

TEST_F(FileStreams, PositionPastTheEndGrowsAndTrimmingCuts) {
  WriteFile("f", "0123456789");
  VFile file(Colon("f"));
  VFileStream s(&file);
  ASSERT_EQ(s.DoOpenWriting(), 0);
  ASSERT_EQ(s.DoPutData("ab", 2), 0);
  // The position lies 18 bytes past what was written and 10 past the old end, so the file is 20
  // bytes long before another byte is put.
  ASSERT_EQ(s.SetPos(20), 0);
  EXPECT_EQ(std::filesystem::file_size(Posix("f")), 20u);  // at once
  ASSERT_EQ(s.DoPutData("z", 1), 0);
  EXPECT_EQ(s.GetSize(), 21);
  // "ab" replaced "01" and the cut to 5 drops the rest, "z" at offset 20 included, which leaves
  // "ab234".
  ASSERT_EQ(s.DoSetSize(5), 0);
  EXPECT_EQ(s.DoCloseWriting(true), 0);
  EXPECT_EQ(ReadFile("f"), "ab234");
}

TEST_F(FileStreams, ReaderSeesWhatTheAttachedWriterBuffered) {
  VFile file(Colon("f"));
  ASSERT_EQ(file.Create(false), 0);
  VFileStream writer(&file), reader(&file);
  ASSERT_EQ(writer.DoOpenWriting(), 0);
  ASSERT_EQ(writer.DoPutData("hello", 5), 0);
  // The reader opens while the writer is still open, so "hello" has to reach it without the
  // writer's close.
  ASSERT_EQ(reader.DoOpenReading(), 0);
  char buf[5];
  SInt32 n = 5;
  EXPECT_EQ(reader.DoGetData(buf, &n), 0);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(reader.DoCloseReading(), 0);
  EXPECT_EQ(writer.DoCloseWriting(true), 0);
  // Create opened the file before either stream, so it is still open here and the test closes it.
  EXPECT_EQ(file.Close(true), 0);
}

TEST_F(FileStreams, FindSearchesFromThePositionInFileOrder) {
  std::string data = FilledPattern(5000);
  data[4000] = 'Q';
  data[4001] = 'R';
  WriteFile("f", data);
  VFile file(Colon("f"));
  VFileStream s(&file);
  ASSERT_EQ(s.SetBufferSize(1024), 0);  // the match lies outside the buffer
  ASSERT_EQ(s.DoOpenReading(), 0);
  // The find calls answer a one-based position, with 0 for no match: offset 0 gives 1 and offset
  // 4000 gives 4001.
  EXPECT_EQ(s.FindByte(UInt8(data[0])), 1);
  ASSERT_EQ(s.SetPos(3990), 0);
  EXPECT_EQ(s.FindByte('Q'), 4001);
  UInt16 word;
  // Copying the bytes gives the word the same memory order as the file, whatever the host's byte
  // order is.
  std::memcpy(&word, "QR", 2);
  EXPECT_EQ(s.FindWord(word), 4001);
  EXPECT_EQ(s.GetPos(), 3990);
  // Neighbouring pattern bytes differ, so four bytes of 0xFF in a row never occur.
  EXPECT_EQ(s.FindLong(0xFFFFFFFF), 0);
  EXPECT_EQ(s.DoCloseReading(), 0);
}

TEST_F(FileStreams, FailedLastFlushIsReportedByTheClose) {
  VFile file(Colon("f"));
  ASSERT_EQ(file.Create(false), 0);
  ASSERT_EQ(file.Close(true), 0);
  VFileStream s(&file);
  ASSERT_EQ(s.DoOpenWriting(), 0);
  ASSERT_EQ(s.DoPutData("0123456789", 10), 0);
  // The put above succeeded, so the shortage shows only when the close writes out ten bytes and
  // four are let through.
  platform::sim::StopWritingAfterBytes(4);
  EXPECT_NE(s.DoCloseWriting(true), 0);
  EXPECT_GE(s.GetErrorStack().GetCount(), 1);
  // A close that fails still closes the file and detaches the stream.
  EXPECT_EQ(file.GetStatus(), kPathPresent);
  EXPECT_EQ(file.GetAttachedStream(), nullptr);
}

TEST_F(FileStreams, ClosedStreamsAnswerNotOpen) {
  WriteFile("f", "x");
  VFile file(Colon("f"));
  VFileStream s(&file);
  char c;
  SInt32 n = 1;
  EXPECT_EQ(s.DoGetData(&c, &n), kStreamNotOpenErr);
  EXPECT_EQ(s.GetPos(), -1);
  ASSERT_EQ(s.DoOpenReading(), 0);
  EXPECT_EQ(s.DoPutData("y", 1), kStreamNotOpenForWritingErr);
  // The wrong kind of close changes nothing: the reader is still open for the close that follows.
  EXPECT_EQ(s.DoCloseWriting(false), kStreamNotOpenForWritingErr);
  EXPECT_EQ(s.DoCloseReading(), 0);
  EXPECT_EQ(s.DoCloseReading(), kStreamNotOpenErr);
  VFileStream none(nullptr);
  EXPECT_EQ(none.DoOpenReading(), kStreamNoStorageErr);
  VFile missing(Colon("missing"));
  VFileStream m(&missing);
  // The stream reports a missing file as one that cannot be opened, not as the file's own
  // not-found error.
  EXPECT_EQ(m.DoOpenReading(), kFileCannotOpenErr);
}
