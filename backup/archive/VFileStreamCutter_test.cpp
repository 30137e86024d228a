#include "backup/archive/VFileStreamCutter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/system/FileTestFolder.h"
#include "framework/system/VFile.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Responder.h"
#include "platform/ResponderTestSupport.h"

namespace {

constexpr SInt32 kCutterSetId = 0x01020304;
// Segments of 100 payload bytes.
constexpr UInt32 kCutterTestLimit = 112;

std::string CutterPayload(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = char(i * 13 + 1);
  return bytes;
}

std::string SegmentHeaderBytes(SInt32 setId, SInt32 number) {
  std::string header(12, '\0');
  platform::WriteBE32(header.data(), 'VFSC');
  platform::WriteBE32(header.data() + 4, UInt32(setId));
  platform::WriteBE32(header.data() + 8, UInt32(number));
  return header;
}

class VFileStreamCutterTest : public FileTestFolder {
 protected:
  // Writes bytes through a new cutter over name, in one put, and closes it.
  SInt32 WriteSet(const std::string& name, const std::string& bytes, UInt32 limit,
                  SInt16 order = VStream::kBigEndian) {
    VFile first(Colon(name));
    VFileStreamCutter cutter(&first, limit);
    cutter.SetSetIdentifier(kCutterSetId);
    cutter.SetByteOrder(order, -3);
    if (SInt32 status = cutter.DoOpenWriting()) return status;
    if (SInt32 status = cutter.DoPutData(bytes.data(), SInt32(bytes.size()))) return status;
    return cutter.DoCloseWriting(true);
  }

  // Reads up to want bytes from the set whose file is name; *status gets
  // the get's status.
  std::string ReadSet(const std::string& name, size_t want, SInt32* status,
                      VFileErrorStack* errors = nullptr) {
    VFile first(Colon(name));
    VFileStreamCutter cutter(&first, 0);
    std::string out(want, '\0');
    *status = cutter.DoOpenReading();
    if (*status != 0) return {};
    SInt32 count = SInt32(want);
    *status = cutter.DoGetData(out.data(), &count);
    out.resize(size_t(count));
    if (errors) {
      for (SInt32 i = 1; i <= cutter.GetErrorStack().GetCount(); ++i)
        errors->PushCopy(*cutter.GetErrorStack().GetError(i));
    }
    if (*status == 0) {
      EXPECT_EQ(cutter.DoCloseReading(), 0);
    }
    return out;
  }
};

// A 13-byte limit holds one payload byte per segment: a thousand bytes run
// through segment numbers of three and four digits, and the write that ends
// on the limit already makes the next, empty segment.
TEST_F(VFileStreamCutterTest, SegmentsAreNamedFromTheFirstFile) {
  const std::string bytes = CutterPayload(1000);
  ASSERT_EQ(WriteSet("Base.QBK", bytes, 13), 0);
  EXPECT_FALSE(Exists("Base.QBK"));
  const struct {
    const char* name;
    std::string content;
  } files[] = {
      {"Base.part001.QBK", SegmentHeaderBytes(kCutterSetId, 1) + bytes.substr(0, 1)},
      {"Base.part002.QBK", SegmentHeaderBytes(kCutterSetId, 2) + bytes.substr(1, 1)},
      {"Base.part999.QBK", SegmentHeaderBytes(kCutterSetId, 999) + bytes.substr(998, 1)},
      {"Base.part1000.QBK", SegmentHeaderBytes(kCutterSetId, 1000) + bytes.substr(999, 1)},
      {"Base.part1001.QBK", ""},
  };
  for (const auto& f : files) EXPECT_EQ(ReadFile(f.name), f.content) << f.name;
  EXPECT_FALSE(Exists("Base.part1002.QBK"));

  // Read from the renamed first segment, the set comes back whole.
  SInt32 status = -1;
  EXPECT_EQ(ReadSet("Base.part001.QBK", 1000, &status), bytes);
  EXPECT_EQ(status, 0);
}

TEST_F(VFileStreamCutterTest, MakeSegmentNameWithoutACallback) {
  VFile first(Colon("Base.QBK"));
  VFileStreamCutter cutter(&first, 0);
  EXPECT_EQ(cutter.GetBasePath(), Colon("Base"));
  EXPECT_EQ(cutter.GetBaseName(), "Base");
  EXPECT_EQ(cutter.GetExtension(), ".QBK");
  std::string name;
  cutter.MakeSegmentName(&name, false);
  EXPECT_EQ(name, Colon("Base.QBK"));
  cutter.MakeSegmentName(&name, true);
  EXPECT_EQ(name, "Base.part001.QBK");
}

// A callback alone makes every name, and may rewrite the base it is given.
TEST_F(VFileStreamCutterTest, ANamingCallbackMakesEveryName) {
  struct Call {
    SInt32 number;
    bool nameOnly;
    std::string given;
  };
  std::vector<Call> calls;
  auto naming = [&](std::string& basePath, std::string& baseName, const std::string& extension,
                    std::string& name, SInt32 number, bool nameOnly) {
    calls.push_back({number, nameOnly, name});
    if (number == 0) {  // opening for reading: the base comes from the given file
      basePath = Colon("Set");
      baseName = "Set";
      return;
    }
    const std::string bare = "Set-" + std::to_string(number) + extension;
    name = nameOnly ? bare : (number == 1 ? Colon("Set.bak") : Colon(bare));
    (void)basePath;
    (void)baseName;
  };
  const std::string bytes = CutterPayload(250);
  {
    VFile first(Colon("Set.bak"));
    VFileStreamCutter cutter(&first, kCutterTestLimit);
    cutter.SetNamingCallback(naming);
    ASSERT_EQ(cutter.DoOpenWriting(), 0);
    ASSERT_EQ(cutter.DoPutData(bytes.data(), SInt32(bytes.size())), 0);
    ASSERT_EQ(cutter.DoCloseWriting(true), 0);
    std::string firstPath;
    cutter.GetFirstSegmentPath(&firstPath);
    EXPECT_EQ(firstPath, Colon("Set-1.bak"));
  }
  EXPECT_TRUE(Exists("Set-1.bak"));
  EXPECT_TRUE(Exists("Set-2.bak"));
  EXPECT_TRUE(Exists("Set-3.bak"));
  EXPECT_FALSE(Exists("Set.bak"));
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].number, 1);
  EXPECT_TRUE(calls[0].nameOnly);
  EXPECT_EQ(calls[1].number, 2);
  EXPECT_FALSE(calls[1].nameOnly);

  calls.clear();
  VFile first(Colon("Set-1.bak"));
  VFileStreamCutter cutter(&first, 0);
  cutter.SetNamingCallback(naming);
  ASSERT_EQ(cutter.DoOpenReading(), 0);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].number, 0);
  EXPECT_EQ(calls[0].given, Colon("Set-1.bak"));
  EXPECT_EQ(cutter.GetBasePath(), Colon("Set"));
  std::string out(250, '\0');
  SInt32 count = 250;
  EXPECT_EQ(cutter.DoGetData(out.data(), &count), 0);
  EXPECT_EQ(out, bytes);
}

TEST_F(VFileStreamCutterTest, WritesFillEachSegmentToTheLimit) {
  const struct {
    size_t bytes;
    UInt32 limit;
    std::vector<size_t> sizes;  // of part001, part002, ...; empty: one file Base.QBK
  } cases[] = {
      {0, kCutterTestLimit, {}},
      {99, kCutterTestLimit, {}},
      {100, kCutterTestLimit, {112, 0}},  // ends on the limit: the next file is made, empty
      {350, kCutterTestLimit, {112, 112, 112, 62}},  // one put over more than three segments
      {2, 5, {13, 13, 0}},  // a limit below the header holds one byte a segment
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes, limit " << c.limit);
    MakeScratchFolder("q7cut.");
    const std::string bytes = CutterPayload(c.bytes);
    ASSERT_EQ(WriteSet("Base.QBK", bytes, c.limit), 0);
    std::string expected;
    if (c.sizes.empty()) {
      EXPECT_EQ(ReadFile("Base.QBK"), c.bytes ? SegmentHeaderBytes(kCutterSetId, 1) + bytes : "");
    } else {
      EXPECT_FALSE(Exists("Base.QBK"));
      for (size_t i = 0; i < c.sizes.size(); ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "Base.part%03zu.QBK", i + 1);
        const std::string content = ReadFile(name);
        EXPECT_EQ(content.size(), c.sizes[i]) << name;
        if (!content.empty()) {
          EXPECT_EQ(content.substr(0, 12), SegmentHeaderBytes(kCutterSetId, SInt32(i + 1))) << name;
        }
      }
      char past[40];
      std::snprintf(past, sizeof past, "Base.part%03zu.QBK", c.sizes.size() + 1);
      EXPECT_FALSE(Exists(past));
    }
    SInt32 status = -1;
    const std::string first = c.sizes.empty() ? "Base.QBK" : "Base.part001.QBK";
    if (c.bytes) {
      EXPECT_EQ(ReadSet(first, c.bytes, &status), bytes);
      EXPECT_EQ(status, 0);
    }
    RemoveScratchFolder();
  }
}

// The ".part001" name replaces a file already there, and the cutter tells
// where the first segment went.
TEST_F(VFileStreamCutterTest, TheFirstSegmentIsRenamedOverAnOldFile) {
  WriteFile("Base.part001.QBK", "an older set");
  VFile first(Colon("Base.QBK"));
  VFileStreamCutter cutter(&first, kCutterTestLimit);
  cutter.SetSetIdentifier(kCutterSetId);
  std::string path;
  cutter.GetFirstSegmentPath(&path);
  EXPECT_EQ(path, Colon("Base.QBK"));
  const std::string bytes = CutterPayload(150);
  ASSERT_EQ(cutter.DoOpenWriting(), 0);
  ASSERT_EQ(cutter.DoPutData(bytes.data(), 150), 0);
  ASSERT_EQ(cutter.DoCloseWriting(true), 0);
  cutter.GetFirstSegmentPath(&path);
  EXPECT_EQ(path, Colon("Base.part001.QBK"));
  EXPECT_EQ(first.GetPath(), Colon("Base.part001.QBK"));
  EXPECT_EQ(ReadFile("Base.part001.QBK"),
            SegmentHeaderBytes(kCutterSetId, 1) + bytes.substr(0, 100));
}

// Two chains in turn over one cutter: the second continues in the same
// segment file, in both directions, across segment ends too.
TEST_F(VFileStreamCutterTest, ReopeningResumesInTheSameSegment) {
  const std::string bytes = CutterPayload(180);
  {
    VFile first(Colon("Base.QBK"));
    VFileStreamCutter cutter(&first, kCutterTestLimit);
    cutter.SetSetIdentifier(kCutterSetId);
    const size_t parts[] = {30, 90, 60};
    size_t at = 0;
    for (size_t n : parts) {
      ASSERT_EQ(cutter.DoOpenWriting(), 0);
      ASSERT_EQ(cutter.DoPutData(bytes.data() + at, SInt32(n)), 0);
      ASSERT_EQ(cutter.DoCloseWriting(true), 0);
      at += n;
    }
  }
  EXPECT_EQ(ReadFile("Base.part001.QBK"),
            SegmentHeaderBytes(kCutterSetId, 1) + bytes.substr(0, 100));
  EXPECT_EQ(ReadFile("Base.part002.QBK"), SegmentHeaderBytes(kCutterSetId, 2) + bytes.substr(100));

  VFile first(Colon("Base.part001.QBK"));
  VFileStreamCutter cutter(&first, 0);
  std::string got;
  for (size_t n : {size_t(30), size_t(90), size_t(60)}) {
    std::string piece(n, '\0');
    SInt32 count = SInt32(n);
    ASSERT_EQ(cutter.DoOpenReading(), 0);
    ASSERT_EQ(cutter.DoGetData(piece.data(), &count), 0);
    ASSERT_EQ(cutter.DoCloseReading(), 0);
    got += piece;
  }
  EXPECT_EQ(got, bytes);
}

// A segment whose header does not belong gives 220 and none of its bytes;
// a header written little-endian ('CSFV') reads with its fields swapped and
// its payload as it stands.
TEST_F(VFileStreamCutterTest, SegmentHeadersAreChecked) {
  const std::string bytes = CutterPayload(150);
  const struct {
    const char* what;
    std::string header;  // put over segment 2's header
    SInt32 status;
    const char* says;
  } cases[] = {
      {"another set", SegmentHeaderBytes(kCutterSetId + 1, 2), 220, "set identifier"},
      {"another number", SegmentHeaderBytes(kCutterSetId, 3), 220, "segment number"},
      {"another tag", "VFSX" + SegmentHeaderBytes(kCutterSetId, 2).substr(4), 220, "tag"},
      {"little-endian", std::string("CSFV\x04\x03\x02\x01\x02\x00\x00\x00", 12), 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeScratchFolder("q7cut.");
    ASSERT_EQ(WriteSet("Base.QBK", bytes, kCutterTestLimit), 0);
    std::string second = ReadFile("Base.part002.QBK");
    second.replace(0, 12, c.header);
    WriteFile("Base.part002.QBK", second);
    SInt32 status = -1;
    VFileErrorStack errors;
    const std::string got = ReadSet("Base.part001.QBK", 150, &status, &errors);
    EXPECT_EQ(status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(got, bytes);
    } else {
      EXPECT_EQ(got, bytes.substr(0, 100));
      ASSERT_GT(errors.GetCount(), 0);
      EXPECT_NE(errors.GetLast()->Message().find(c.says), std::string::npos)
          << errors.GetLast()->Message();
      EXPECT_EQ(errors.GetLast()->Path(), Colon("Base.part002.QBK"));
    }
    RemoveScratchFolder();
  }
}

// A set written in the other byte order reads back the same.
TEST_F(VFileStreamCutterTest, ASetWrittenLittleEndianReadsBack) {
  const std::string bytes = CutterPayload(250);
  ASSERT_EQ(WriteSet("Base.QBK", bytes, kCutterTestLimit, VStream::kLittleEndian), 0);
  EXPECT_EQ(ReadFile("Base.part002.QBK").substr(0, 4), "CSFV");
  SInt32 status = -1;
  EXPECT_EQ(ReadSet("Base.part001.QBK", 250, &status), bytes);
  EXPECT_EQ(status, 0);
}

// A missing middle segment is asked for by its name: an answer goes on with
// the file chosen; with no one to answer (the daemon) the get ends with 208.
TEST_F(VFileStreamCutterTest, AMissingSegmentIsAskedFor) {
  const std::string bytes = CutterPayload(250);
  ASSERT_EQ(WriteSet("Base.QBK", bytes, kCutterTestLimit), 0);
  ASSERT_EQ(std::rename(Posix("Base.part002.QBK").c_str(), Posix("moved.bin").c_str()), 0);
  {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kFileDialog, "Base.part002.QBK",
                  platform::Answer{noErr, 0, Colon("moved.bin")});
    SInt32 status = -1;
    EXPECT_EQ(ReadSet("Base.part001.QBK", 250, &status), bytes);
    EXPECT_EQ(status, 0);
  }
  platform::sim::TakeAskedQuestions();
  SInt32 status = -1;
  VFileErrorStack errors;
  EXPECT_EQ(ReadSet("Base.part001.QBK", 250, &status, &errors), bytes.substr(0, 100));
  EXPECT_EQ(status, 208);
  const auto asked = platform::sim::TakeAskedQuestions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, platform::QuestionKind::kFileDialog);
  ASSERT_GT(errors.GetCount(), 0);
  EXPECT_EQ(errors.GetLast()->Path(), Colon("Base.part002.QBK"));
}

// A failed switch to the next segment closes the cutter with its status:
// the earlier segments are whole, and every later call answers the same
// status without touching a file.
TEST_F(VFileStreamCutterTest, AFailedSwitchClosesTheCutter) {
  const std::string bytes = CutterPayload(150);
  const struct {
    const char* what;
    std::function<void(VFileStreamCutterTest&)> arrange;
  } cases[] = {
      {"the next file cannot be made",
       [](VFileStreamCutterTest& t) {
         std::filesystem::create_directory(t.Posix("Base.part002.QBK"));
       }},
      {"the segment's last write fails",
       [](VFileStreamCutterTest&) { platform::sim::FailFileIOAfter(1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeScratchFolder("q7cut.");
    VFile first(Colon("Base.QBK"));
    VFileStreamCutter cutter(&first, kCutterTestLimit);
    cutter.SetSetIdentifier(kCutterSetId);
    ASSERT_EQ(cutter.DoOpenWriting(), 0);
    ASSERT_EQ(cutter.DoPutData(bytes.data(), 50), 0);
    c.arrange(*this);
    const SInt32 failure = cutter.DoPutData(bytes.data() + 50, 100);
    platform::sim::FailFileIOAfter(0);
    EXPECT_NE(failure, 0);
    EXPECT_GT(cutter.GetErrorStack().GetCount(), 0);
    const SInt64 writes = platform::sim::FileWriteCalls();
    const SInt64 reads = platform::sim::FileReadCalls();
    SInt32 count = 10;
    char buffer[10];
    EXPECT_EQ(cutter.DoPutData(bytes.data(), 10), failure);
    EXPECT_EQ(cutter.DoGetData(buffer, &count), failure);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cutter.DoCloseWriting(true), failure);
    EXPECT_EQ(cutter.DoOpenWriting(), failure);
    EXPECT_EQ(platform::sim::FileWriteCalls(), writes);
    EXPECT_EQ(platform::sim::FileReadCalls(), reads);
    if (std::string(c.what) == "the next file cannot be made") {
      EXPECT_EQ(cutter.GetOpenState(), VArchiveFilterStream::kClosed);
      EXPECT_EQ(ReadFile("Base.part001.QBK"),
                SegmentHeaderBytes(kCutterSetId, 1) + bytes.substr(0, 100));
    }
    RemoveScratchFolder();
  }
}

TEST_F(VFileStreamCutterTest, CallsOutOfTurnAnswerTheirStatus) {
  VFile first(Colon("Base.QBK"));
  VFileStreamCutter cutter(&first, 0);
  char buffer[4] = {};
  SInt32 count = 4;
  // Closed.
  EXPECT_EQ(cutter.DoPutData("abcd", 4), 201);
  EXPECT_EQ(cutter.DoGetData(buffer, &count), 201);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(cutter.DoCloseWriting(true), 201);
  EXPECT_EQ(cutter.DoCloseReading(), 201);
  EXPECT_EQ(cutter.DoOpenReading(), 208);  // the file is not there
  // Open for writing.
  ASSERT_EQ(cutter.DoOpenWriting(), 0);
  EXPECT_EQ(cutter.DoOpenWriting(), 202);
  EXPECT_EQ(cutter.DoOpenReading(), 202);
  count = 4;
  EXPECT_EQ(cutter.DoGetData(buffer, &count), 206);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(cutter.DoCloseReading(), 206);
  ASSERT_EQ(cutter.DoPutData("abcd", 4), 0);
  ASSERT_EQ(cutter.DoCloseWriting(true), 0);
  // Open for reading.
  ASSERT_EQ(cutter.DoOpenReading(), 0);
  EXPECT_EQ(cutter.DoPutData("abcd", 4), 207);
  EXPECT_EQ(cutter.DoCloseWriting(true), 207);
  ASSERT_EQ(cutter.DoCloseReading(), 0);

  // A first file without a name has no base to name segments from.
  VFile nameless("");
  VFileStreamCutter none(&nameless, 0);
  EXPECT_EQ(none.DoOpenWriting(), 208);
  EXPECT_EQ(none.DoOpenReading(), 208);
}

TEST_F(VFileStreamCutterTest, ItCannotBePositionedOrSearched) {
  VFile first(Colon("Base.QBK"));
  VFileStreamCutter cutter(&first, 0);
  ASSERT_EQ(cutter.DoOpenWriting(), 0);
  ASSERT_EQ(cutter.DoPutData("abcd", 4), 0);
  EXPECT_EQ(cutter.GetSize(), -2);
  EXPECT_EQ(cutter.GetPos(), -2);
  EXPECT_EQ(cutter.DoSetSize(0), -2);
  EXPECT_EQ(cutter.SetPos(0), -2);
  EXPECT_EQ(cutter.MovePos(1), -2);
  EXPECT_EQ(cutter.FindByte('a'), 0);
  EXPECT_EQ(cutter.FindWord(0x6162), 0);
  EXPECT_EQ(cutter.FindLong('abcd'), 0);
  ASSERT_EQ(cutter.DoCloseWriting(true), 0);
}

}  // namespace
