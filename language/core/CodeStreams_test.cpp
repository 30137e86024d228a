// Field pointers and handles through streams: the round trips, the depth
// limit, sizes checked against what the stream holds, the failed
// allocation, and the head of a line converted only for a stream whose order
// is not the host's.
#include "language/core/CodeStreams.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/base/ByteSwap.h"
#include "framework/system/VStream.h"
#include "language/core/TokenTextTestSupport.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"

namespace language {
namespace {

// A stream over bytes of its own: written from the start, then read back
// from the start.
class CodeTestStream : public VStream {
 public:
  // The bytes stay and just the position and the error are reset, so a stream that ran out of data
  // can be read again from the start.
  SInt32 DoOpenReading() override {
    pos_ = 0;
    return fError = kStreamNoError;
  }
  SInt32 DoOpenWriting() override {
    bytes_.clear();
    pos_ = 0;
    return fError = kStreamNoError;
  }
  SInt32 DoCloseReading() override { return 0; }
  SInt32 DoCloseWriting(bool) override { return 0; }
  // Bytes go to the end of the store whatever pos_ is; the two agree because writing starts with
  // both at zero.
  SInt32 DoPutData(const void* bytes, SInt32 count) override {
    const auto* b = static_cast<const UInt8*>(bytes);
    bytes_.insert(bytes_.end(), b, b + count);
    pos_ += count;
    return fError;
  }
  // A short read hands over what is left, sets the count to it and leaves the end-of-data error.
  // With 8 bytes held and the position at 4, a request for 9 gives 4 bytes.
  SInt32 DoGetData(void* buffer, SInt32* count) override {
    if (fError > 0 || *count <= 0) {
      *count = 0;
      return fError;
    }
    if (SInt32(bytes_.size()) - pos_ < *count) {
      *count = SInt32(bytes_.size()) - pos_;
      fError = kStreamEndOfDataErr;
    }
    std::memcpy(buffer, bytes_.data() + pos_, size_t(*count));
    pos_ += *count;
    return fError;
  }
  SInt32 GetSize() override { return SInt32(bytes_.size()); }
  // Running out of data still gives a position; an error above kStreamEndOfDataErr gives -1.
  SInt32 GetPos() override { return fError <= kStreamEndOfDataErr ? pos_ : -1; }
  SInt32 DoSetSize(SInt32) override { return kStreamNotSupportedErr; }
  SInt32 SetPos(SInt32 position) override {
    pos_ = position;
    return fError = kStreamNoError;
  }

 private:
  std::vector<UInt8> bytes_;
  SInt32 pos_ = 0;
};

class CodeStreamsTest : public test::TokenTextFixture {
 protected:
  // The byte-swap templates come from a file below the directory named by Q7_SOURCE_DIR. The null
  // check is an ASSERT because a std::string must not be built from a null pointer.
  void SetUp() override {
    TokenTextFixture::SetUp();
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::string error;
    ASSERT_EQ(LoadByteSwapTemplates(FSRef{std::string(source) + "/resources/ByteSwap.txt"}, &error),
              noErr)
        << error;
  }
  // A fresh stream, open for writing, in the given orders.
  VStream* Writer(SInt16 streamOrder, SInt16 hostOrder) {
    // The former stream is destroyed here, so a pointer from an earlier Writer or Reader call is
    // dead after this.
    stream_ = std::make_unique<CodeTestStream>();
    stream_->SetByteOrder(streamOrder, hostOrder);
    EXPECT_EQ(stream_->DoOpenWriting(), 0);
    return stream_.get();
  }
  // The same stream, reopened for reading from the start.
  VStream* Reader() {
    // The object is kept, so the byte orders given to Writer hold for the reading too.
    EXPECT_EQ(stream_->DoCloseWriting(true), 0);
    EXPECT_EQ(stream_->DoOpenReading(), 0);
    return stream_.get();
  }

  std::unique_ptr<CodeTestStream> stream_;
};

TEST_F(CodeStreamsTest, FieldPointersComeBackResolvedUpToFiveLevels) {
  // A row's words are what the stream holds, in order. {1, 3, 2, 2, 1} is table 1, field 3, depth
  // 2 and the path 2, 1, which ends at field 1 of a subtable; the last row announces two path
  // words and brings one.
  struct Case {
    const char* name;
    std::vector<SInt16> words;  // table, field, depth, path
    SInt32 answer;
    bool isOrders;  // the field is one of [Orders] itself
    SInt16 field;
  } cases[] = {
      {"a field of a table", {1, 1, 0}, 0, true, 1},
      {"a subfield two levels down", {1, 3, 2, 2, 1}, 0, false, 1},
      {"five levels: read, names nothing", {1, 3, 5, 2, 1, 1, 1, 1}, 0, false, 0},
      {"six levels", {1, 3, 6, 2, 1, 1, 1, 1, 1}, -1, false, 0},
      {"a negative depth", {1, 3, -1}, -1, false, 0},
      {"a table past the last", {9, 1, 0}, 0, false, 0},
      {"cut short", {1, 3, 2, 2}, kStreamEndOfDataErr, false, 0},
  };
  for (const Case& c : cases) {
    VStream* out = Writer(VStream::kBigEndian, VStream::kLittleEndian);
    for (SInt16 w : c.words) out->PutWord(w);
    VStream* in = Reader();
    CodeToken pointer;
    TableStructure* structure = orders_;
    // The field starts at -1 and the structure at a real table, so the 0 and the null expected
    // below show that the call cleared them.
    SInt16 field = -1;
    EXPECT_EQ(ReadFieldPointer(in, &pointer, &structure, &field), c.answer) << c.name;
    EXPECT_EQ(field, c.field) << c.name;
    if (c.isOrders) {
      EXPECT_EQ(structure, orders_) << c.name;
    }
    // A pointer that names no field gives no structure either, even where the answer is 0, as in
    // the five-level row.
    if (c.answer != 0 || c.field == 0) {
      EXPECT_EQ(structure, nullptr) << c.name;
    }
  }
  // Two levels down: [Orders]Lines'Parts'Code, a field of the parts subtable.
  VStream* out = Writer(VStream::kBigEndian, VStream::kLittleEndian);
  CodeToken written;
  const SInt16 path[] = {2, 1};
  // The same path as in the second row above, built here as a token so that the writer is tested
  // too.
  MakeFieldToken(&written, 1, 3, path, 2);
  EXPECT_EQ(WriteFieldPointer(out, written), 0);
  CodeToken read;
  TableStructure* structure = nullptr;
  SInt16 field = 0;
  EXPECT_EQ(ReadFieldPointer(Reader(), &read, &structure, &field), 0);
  // The length is given outright, so the comparison covers all 12 bytes and does not stop at a
  // zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read.bytes), 12),
            std::string(reinterpret_cast<char*>(written.bytes), 12));
  EXPECT_EQ(field, 1);
  EXPECT_EQ(structure, lines_->Subtable(2));
}

// A line head with distinct bytes in every word, and a tail.
std::vector<UInt8> StreamLineBytes() {
  // The 24 bytes run from 0x10 to 0x27, no two alike, so that any exchange shows.
  std::vector<UInt8> bytes(24);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = UInt8(0x10 + i);
  return bytes;
}

// Copies the bytes into a new handle, which the caller must dispose of.
Handle StreamHandleOf(const std::vector<UInt8>& bytes) {
  Handle h = nullptr;
  EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  return h;
}

// Copies the contents out and leaves the handle to the caller. The handle must not be null, hence
// the ASSERT_NE before each use.
std::vector<UInt8> StreamBytesOf(Handle h) {
  return std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

TEST_F(CodeStreamsTest, HandlesComeBackAsTheyWereInEitherOrder) {
  const std::vector<UInt8> bytes = StreamLineBytes();
  struct Case {
    const char* name;
    SInt16 streamOrder;
    SInt16 hostOrder;
  } cases[] = {
      {"host order", VStream::kBigEndian, VStream::kBigEndian},
      {"other order", VStream::kBigEndian, VStream::kLittleEndian},
      {"other order, reversed", VStream::kLittleEndian, VStream::kBigEndian},
  };
  for (const Case& c : cases) {
    Handle h = StreamHandleOf(bytes);
    EXPECT_EQ(WriteHandleToStream(Writer(c.streamOrder, c.hostOrder), h), 0) << c.name;
    DisposeHandle(h);
    Handle read = nullptr;
    EXPECT_EQ(ReadHandleFromStream(Reader(), &read), 0) << c.name;
    ASSERT_NE(read, nullptr) << c.name;
    EXPECT_EQ(StreamBytesOf(read), bytes) << c.name;
    DisposeHandle(read);
  }
  // An empty handle, and none, are size 0.
  EXPECT_EQ(WriteHandleToStream(Writer(VStream::kBigEndian, VStream::kLittleEndian), nullptr), 0);
  Handle read = nullptr;
  EXPECT_EQ(ReadHandleFromStream(Reader(), &read), 0);
  // Size 0 comes back as a handle of no bytes, not as a null handle.
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(GetHandleSize(read), 0);
  DisposeHandle(read);
}

TEST_F(CodeStreamsTest, OnlyAStreamInTheOtherOrderConvertsTheLineHead) {
  const std::vector<UInt8> bytes = StreamLineBytes();
  std::vector<UInt8> converted = bytes;
  // The expected bytes come from the template itself; the spot checks below pin down what it does
  // to them.
  ASSERT_EQ(SwapByTemplate(kStreamedHandleTemplate, converted.data(), 1, nullptr,
                           SInt32(converted.size())),
            noErr);
  // If the template changed nothing, both rows below would expect the same bytes and could not
  // tell the orders apart.
  ASSERT_NE(converted, bytes);
  // The words of the head are reversed, the single bytes and the tail not.
  EXPECT_EQ(converted[0], bytes[1]);
  EXPECT_EQ(converted[6], bytes[6]);
  // The tail begins at byte 16, so 0x20 to 0x27 stay in place.
  EXPECT_EQ(std::vector<UInt8>(converted.begin() + 16, converted.end()),
            std::vector<UInt8>(bytes.begin() + 16, bytes.end()));
  struct Case {
    const char* name;
    SInt16 streamOrder;
    SInt16 hostOrder;
    const std::vector<UInt8>* expected;
  } cases[] = {
      {"host order", VStream::kLittleEndian, VStream::kLittleEndian, &bytes},
      {"other order", VStream::kBigEndian, VStream::kLittleEndian, &converted},
  };
  for (const Case& c : cases) {
    // Written raw, as a writer of the other order left it.
    VStream* out = Writer(c.streamOrder, c.hostOrder);
    // The size goes through PutLong and so follows the stream's order, while the record goes out
    // byte for byte.
    out->PutLong(SInt32(bytes.size()));
    out->PutData(bytes.data(), SInt32(bytes.size()));
    Handle read = nullptr;
    EXPECT_EQ(ReadHandleFromStream(Reader(), &read), 0) << c.name;
    ASSERT_NE(read, nullptr) << c.name;
    EXPECT_EQ(StreamBytesOf(read), *c.expected) << c.name;
    DisposeHandle(read);
  }
}

TEST_F(CodeStreamsTest, SizesAreCheckedBeforeAnyAllocation) {
  // The first three sizes fail against the 8 bytes that follow the size. The last one fits the
  // stream but is shorter than the head, which matters where the head has to be converted.
  struct Case {
    const char* name;
    SInt32 size;
    SInt32 bytesPresent;
    SInt16 streamOrder;
    SInt32 answer;
  } cases[] = {
      {"larger than the stream", 0x7FFFFFF0, 8, VStream::kLittleEndian, kStreamEndOfDataErr},
      {"one past the stream", 9, 8, VStream::kLittleEndian, kStreamEndOfDataErr},
      {"negative", -4, 8, VStream::kLittleEndian, kStreamEndOfDataErr},
      {"a record too short for its head, other order", 8, 8, VStream::kBigEndian, eofErr},
  };
  for (const Case& c : cases) {
    VStream* out = Writer(c.streamOrder, VStream::kLittleEndian);
    out->PutLong(c.size);
    const std::vector<UInt8> filler(size_t(c.bytesPresent), 0xAB);
    out->PutData(filler.data(), c.bytesPresent);
    VStream* in = Reader();
    // Both counts are taken after the stream is made and filled, so a difference below comes from
    // the read alone.
    const SInt32 handles = platform::sim::LiveHandleCount();
    const SInt64 requests = platform::sim::AllocationRequests();
    Ptr notNil = nullptr;
    // Starts as a non-null handle, so the null expected afterwards shows that the read cleared it.
    Handle read = &notNil;
    EXPECT_EQ(ReadHandleFromStream(in, &read), c.answer) << c.name;
    EXPECT_EQ(read, nullptr) << c.name;
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << c.name;
    // The short record is left out: its size passes the stream check, so memory may be asked for
    // before the head is found too short.
    if (c.answer == kStreamEndOfDataErr) {
      EXPECT_EQ(platform::sim::AllocationRequests(), requests) << c.name << ": nothing asked";
    }
  }

  // A size the stream holds but memory cannot: -108, and nothing is left.
  VStream* out = Writer(VStream::kLittleEndian, VStream::kLittleEndian);
  Handle h = StreamHandleOf(StreamLineBytes());
  EXPECT_EQ(WriteHandleToStream(out, h), 0);
  DisposeHandle(h);
  VStream* in = Reader();
  const SInt32 handles = platform::sim::LiveHandleCount();
  // Set after the source handle is made and the stream filled, so that the request that fails is
  // one of the read's own.
  platform::sim::FailAllocationAfter(1);
  Handle read = nullptr;
  EXPECT_EQ(ReadHandleFromStream(in, &read), -108);
  // Taken back before the checks, so that the failure does not reach later tests.
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(read, nullptr);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
}

}  // namespace
}  // namespace language
