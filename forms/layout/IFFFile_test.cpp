/*
 * Pins down the chunk reader and writer by comparing real bytes, result codes and positions with
 * values worked out by hand. Writer tests build a file in a growing handle, close the stream to
 * trim it and then look at the bytes; reader tests go the other way, from hand-built bytes through
 * nested contexts. Many cases run a whole file through a walker that answers a result code and a
 * text trace, so one string comparison covers both structure and values. The fixture holds a
 * single stream, handle and top context, so a test that opens several files in turn must close the
 * stream, dispose the handle and clear both members before the next. Later tests add failing
 * allocations, a Python peer and damaged copies of a sample file.
 */
#include "forms/layout/IFFFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "forms/layout/IFFChunkFilesForTests.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "platform/DamagedInputs.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace forms {
namespace {

using test::ChunkBytes;
using test::SampleChunkFile;
using test::WalkWithHandle;

using test::ChunkId;

// Copies the bytes out, so the result stays good after the handle is grown, moved or disposed; the
// round-trip tests dispose the handle and go on using the vector.
std::vector<UInt8> BytesOf(Handle h) {
  return std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

// Owns the one handle and the one stream over it. A non-null member means there is still something
// to release, so code that closes or disposes early must also set the member to null, or TearDown
// releases it a second time.
class IFFFileTest : public FrameworkTest {
 protected:
  // The stream goes first because closing it trims the handle, which must therefore still exist.
  // The base fixture is torn down last, after both are released.
  void TearDown() override {
    if (file_ != nullptr) IFFCloseFile(file_);
    if (handle_ != nullptr) DisposeHandle(handle_);
    FrameworkTest::TearDown();
  }
  // A writer over a new empty handle; swapped writes the other order.
  IFFGroupContext* Writer(bool swapped = false) {
    // The handle starts empty, so the first write already has to grow it. Overwrites handle_ and
    // file_ without releasing them: a loop must clean up before calling this again.
    handle_ = NewHandle(0);
    file_ = IFFOpenFile(handle_, 0);
    IFFOpenWriter(file_, &top_);
    // Set after IFFOpenWriter, which makes the context big-endian, and before any push, so that
    // the very first header already goes out in the chosen order.
    top_.swap = swapped ? 1 : 0;
    return &top_;
  }
  // Closes the writer's stream and answers the file's bytes.
  std::vector<UInt8> Written() {
    // The close must come before the copy: until then the handle carries the growth slack after
    // the data. Only the stream is given up here; handle_ stays for TearDown or for the test to
    // dispose.
    EXPECT_EQ(IFFCloseFile(file_), kIFFOk);
    file_ = nullptr;
    return BytesOf(handle_);
  }
  // A reader over bytes, its top chunk read.
  IFFGroupContext* Reader(const std::vector<UInt8>& bytes) {
    // PtrToHand copies the bytes into a new handle, so callers may pass a temporary vector. The
    // file needs at least 8 bytes, or IFFOpenReader answers -4 and the expectation below fails.
    EXPECT_EQ(PtrToHand(bytes.data(), &handle_, Size(bytes.size())), noErr);
    file_ = IFFOpenFile(handle_, 0);
    EXPECT_EQ(IFFOpenReader(file_, &top_, &frame_), kIFFOk);
    return &top_;
  }

  Handle handle_ = nullptr;
  IFFFile* file_ = nullptr;
  // Serves as the whole-file context of either a writer or a reader; nested contexts are locals of
  // the tests and hand their progress back to this one when they are ended.
  IFFGroupContext top_;
  // Its handlers stay null: the tests that use Reader step through groups themselves with
  // IFFNextChunk and IFFOpenGroupReader, so no handler is called.
  IFFClientFrame frame_;
};

// The program's whole writing sequence against bytes written by hand: the
// pending sizes patched, the odd chunks padded, a nested group through its
// own context, and the growth slack gone at close.
TEST_F(IFFFileTest, WriterPutsOutTheFormatByteForByte) {
  IFFGroupContext* top = Writer();
  UInt8 type[4] = {'L', 'A', 'Y', 'O'};
  ASSERT_EQ(IFFPushChunk(top, ChunkId("FORM"), kIFFPendingSize), kIFFOk);
  // The group type is ordinary data of the FORM chunk and has to be written before the nested
  // context opens, since that context starts at the parent's current position, here 8 + 4 = 12.
  // IFFStartWriteGroup, used further down, does these three steps in one call.
  ASSERT_EQ(IFFWriteChunkBytes(top, type, 4), kIFFOk);
  IFFGroupContext body;
  ASSERT_EQ(IFFOpenWriteGroup(top, &body), kIFFOk);
  const UInt8 three[3] = {1, 2, 3};
  ASSERT_EQ(IFFWriteChunk(&body, ChunkId("RECT"), 3, three), kIFFOk);
  // Pushed with the pending size, ended after 5 bytes.
  const UInt8 five[5] = {9, 8, 7, 6, 5};
  ASSERT_EQ(IFFPushChunk(&body, ChunkId("PEND"), kIFFPendingSize), kIFFOk);
  // Two writes to one chunk, so the size patched in at the pop has to be the running total, 2 + 3
  // = 5, and not the length of the last write.
  ASSERT_EQ(IFFWriteChunkBytes(&body, five, 2), kIFFOk);
  ASSERT_EQ(IFFWriteChunkBytes(&body, five + 2, 3), kIFFOk);
  ASSERT_EQ(IFFPopChunk(&body), kIFFOk);
  IFFGroupContext group;
  ASSERT_EQ(IFFStartWriteGroup(&body, ChunkId("FORM"), kIFFPendingSize, ChunkId("OBJG"), &group),
            kIFFOk);
  ASSERT_EQ(IFFWriteChunk(&group, ChunkId("TEXT"), 1, "x"), kIFFOk);
  // The inner group is ended before body is used again, because body's position is brought up to
  // date only then. Ending in the other order would patch sizes from a stale position.
  ASSERT_EQ(IFFEndWriteGroup(&group), kIFFOk);
  ASSERT_EQ(IFFEndWriteGroup(&body), kIFFOk);
  EXPECT_GT(GetHandleSize(handle_), 4000);  // the slack, until close

  // A chunk's own size leaves its pad byte out, but the size of the group around it counts the
  // pad. Inner FORM: type 4 + TEXT 8 + 1 + 1 = 14. Outer FORM: type 4 + RECT (8 + 3 + 1) + PEND (8
  // + 5 + 1) + inner FORM (8 + 14) = 52.
  const std::vector<UInt8> want = {'F', 'O', 'R', 'M', 0, 0, 0, 52, 'L', 'A', 'Y', 'O',        //
                                   'R', 'E', 'C', 'T', 0, 0, 0, 3,  1,   2,   3,   0,          //
                                   'P', 'E', 'N', 'D', 0, 0, 0, 5,  9,   8,   7,   6,   5, 0,  //
                                   'F', 'O', 'R', 'M', 0, 0, 0, 14, 'O', 'B', 'J', 'G',        //
                                   'T', 'E', 'X', 'T', 0, 0, 0, 1,  'x', 0};
  EXPECT_EQ(Written(), want);
}

// The same file read back by the walker, and the hand-written sample of
// every shape read in each order: the trace is the same, and raw bytes come
// back as stored.
TEST_F(IFFFileTest, SwappedFileReadsLikeItsBigEndianTwin) {
  const auto [bigResult, big] = WalkWithHandle(SampleChunkFile(false).b);
  const auto [littleResult, little] = WalkWithHandle(SampleChunkFile(true).b);
  EXPECT_EQ(bigResult, kIFFOk);
  EXPECT_EQ(littleResult, kIFFOk);
  EXPECT_EQ(big, little);
  EXPECT_EQ(big,
            "FORM(LAYO){ WORD:8=01020304.0506.0708 ODD :3=a1a2.a3 STRG:10='Hi' PSTR:6=p'ok' "
            "LIST(OBJS)[ PROP(OBJS){ DRAW:2=0002. } FORM(OBJG){ TEXT:3=6162.63 } ] "
            "CAT (    )[ FORM(OBJG){ WORD:4=00000009. } ] } ");
  // Makes sure the second file really is in the swapped order; without this, two big-endian
  // samples would also give equal traces.
  const std::vector<UInt8> le = SampleChunkFile(true).b;
  EXPECT_EQ(std::string(le.begin(), le.begin() + 4), "MROF");
}

// A writer context with its swap flag writes what the reader takes for the
// swapped order: the two files differ in their bytes, not in what they say.
TEST_F(IFFFileTest, SwappedWriterAndReaderAgree) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    IFFGroupContext* top = Writer(swapped);
    IFFGroupContext group;
    ASSERT_EQ(IFFStartWriteGroup(top, ChunkId("FORM"), kIFFPendingSize, ChunkId("LAYO"), &group),
              kIFFOk);
    UInt8 words[6];
    // The words are laid down most significant byte first in both rounds, as the write calls
    // expect. Any swapping is left to the context, which is why the expected trace is the same for
    // both orders.
    platform::WriteBE32(words, 0x01020304);
    platform::WriteBE16(words + 4, 0x0506);
    ASSERT_EQ(IFFPushChunk(&group, ChunkId("WORD"), 6), kIFFOk);
    ASSERT_EQ(IFFWriteChunkLongs(&group, words, 4), kIFFOk);
    ASSERT_EQ(IFFWriteChunkShorts(&group, words + 4, 2), kIFFOk);
    ASSERT_EQ(IFFPopChunk(&group), kIFFOk);
    VText text;
    text.FromCString("Hi", kCharSetMacRoman);
    ASSERT_EQ(IFFPushChunk(&group, ChunkId("STRG"), kIFFPendingSize), kIFFOk);
    ASSERT_EQ(IFFWriteString(&group, text), kIFFOk);
    ASSERT_EQ(IFFPopChunk(&group), kIFFOk);
    ASSERT_EQ(IFFEndWriteGroup(&group), kIFFOk);
    const std::vector<UInt8> bytes = Written();
    // Written has already closed the stream, but the handle must go too before the next round,
    // whose Writer call replaces handle_.
    DisposeHandle(handle_);
    handle_ = nullptr;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), swapped ? "MROF" : "FORM");
    const auto [result, trace] = WalkWithHandle(bytes);
    EXPECT_EQ(result, kIFFOk);
    // STRG holds 10 bytes: a 4-byte count and three 2-byte units, 'H', 'i' and the closing 0.
    EXPECT_EQ(trace, "FORM(LAYO){ WORD:6=01020304.0506. STRG:10='Hi' } ");
  }
}

// What a reader answers for files that are not sound, each written by hand.
TEST_F(IFFFileTest, ReaderAnswersEachDamageWithItsCode) {
  ChunkBytes d;
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    SInt32 result;
    const char* trace;
  };
  // The FORM's 16 bytes are type 4, RECT header 8 and data 4, so RECT claims 20 bytes where 4
  // remain.
  ChunkBytes passing;  // a chunk claiming 20 bytes in a group of 12
  passing.Id("FORM").U32(16).Id("LAYO").Id("RECT").U32(20).U32(0x0A0B0C0D);
  // Data starts at offset 8 and ends at 8 + 5 = 13. The header itself reads well; it is opening
  // the group that fails on the odd end, which the trace shows as "open -9".
  ChunkBytes oddGroup;
  oddGroup.Id("FORM").U32(5).Id("LAYO").U8(1).U8(0);
  // The outer size is right: 4 for its type and 12 for each of the five inner headers with their
  // types. The inner size of 1000 passes the outer group's end, so reading stops at the first
  // inner FORM and the trace shows none of them entered.
  ChunkBytes selfNested;  // FORMs inside a FORM, each claiming more than the file
  selfNested.Id("FORM").U32(4 + 5 * 12).Id("LAYO");
  for (int i = 0; i < 5; ++i) selfNested.Id("FORM").U32(1000).Id("LAYO");
  // The trace tells how far reading got before the code was answered: it is empty where the top
  // chunk is refused, and holds the earlier FORM where a PROP comes too late in a LIST. A group
  // with nothing but its type is sound and answers 0.
  const Case cases[] = {
      {"fewer than 8 bytes", {'F', 'O', 'R', 'M', 0, 0, 0}, kIFFNotIFF, ""},
      {"foreign top id", ChunkBytes().Chunk("JUNK", d.Data().U32(1)).b, kIFFNotIFF, ""},
      {"plain top chunk", ChunkBytes().Chunk("RECT", d.Data().U32(1)).b, kIFFNotIFF, ""},
      {"top PROP", ChunkBytes().Group("PROP", "LAYO", d.Data()).b, kIFFNotIFF, ""},
      {"chunk passing its group", passing.b, kIFFDamaged, "FORM(LAYO){ } "},
      {"group of odd size", oddGroup.b, kIFFDamaged, "FORM(LAYO){ open -9 } "},
      {"PROP in a CAT",
       ChunkBytes().Group("CAT ", "    ", d.Data().Group("PROP", "LAYO", d.Data())).b, kIFFDamaged,
       "CAT (    )[ ] "},
      {"PROP after a FORM in a LIST",
       ChunkBytes()
           .Group("LIST", "LAYO",
                  d.Data().Group("FORM", "OBJG", d.Data()).Group("PROP", "OBJG", d.Data()))
           .b,
       kIFFDamaged, "LIST(LAYO)[ FORM(OBJG){ } ] "},
      {"PROP in a FORM",
       ChunkBytes().Group("FORM", "LAYO", d.Data().Group("PROP", "OBJG", d.Data())).b, kIFFDamaged,
       "FORM(LAYO){ } "},
      {"group nested in itself past the file's end", selfNested.b, kIFFDamaged, "FORM(LAYO){ } "},
      {"empty group", ChunkBytes().Group("FORM", "LAYO", d.Data()).b, kIFFOk, "FORM(LAYO){ } "},
      {"empty LIST", ChunkBytes().Group("LIST", "LAYO", d.Data()).b, kIFFOk, "LIST(LAYO)[ ] "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [result, trace] = WalkWithHandle(c.bytes);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(trace, c.trace);
  }
}

// What handlers answer goes up: a stop (-2) as it is, a chunk id that no
// handler took at the top as -4, and a positive answer inside a list as -9.
TEST_F(IFFFileTest, HandlerAnswersPassUp) {
  ChunkBytes d;
  const std::vector<UInt8> form = ChunkBytes().Group("FORM", "LAYO", d.Data()).b;
  const std::vector<UInt8> list =
      ChunkBytes().Group("LIST", "LAYO", d.Data().Group("FORM", "OBJG", d.Data())).b;
  struct Case {
    const char* what;
    // A reference, so form and list above must outlive the table.
    const std::vector<UInt8>& bytes;
    IFFGroupHandler form, list;
    SInt32 result;
  };
  const IFFGroupHandler stop = [](IFFGroupContext*) { return SInt32(kIFFStop); };
  // Stands for a handler that returns an id it did not deal with. The id of a FORM is a positive
  // number, neither 0 nor a result code, and the callers have to turn it into an error.
  const IFFGroupHandler id = [](IFFGroupContext* c) { return c->chunkId; };
  // Hands on the frame the context already carries, so the FORM inside the LIST reaches the
  // formHandler of the same case.
  const IFFGroupHandler readList = [](IFFGroupContext* c) {
    return IFFReadList(c, c->clientFrame);
  };
  // The first four rows parse a lone FORM, the last two a LIST with one FORM in it. A null handler
  // counts as a skip and gives 0, just as IFFSkipGroup does.
  const Case cases[] = {
      {"a stop", form, stop, nullptr, kIFFStop},
      {"an id at the top", form, id, nullptr, kIFFNotIFF},
      {"a skipped group", form, IFFSkipGroup, nullptr, kIFFOk},
      {"no handler", form, nullptr, nullptr, kIFFOk},
      {"a stop in a list", list, stop, readList, kIFFStop},
      {"an id in a list", list, id, readList, kIFFDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(c.bytes.data(), &h, Size(c.bytes.size())), noErr);
    IFFFile* file = IFFOpenFile(h, 0);
    IFFClientFrame frame;
    frame.formHandler = c.form;
    frame.listHandler = c.list;
    EXPECT_EQ(IFFParseFile(file, &frame), c.result);
    IFFCloseFile(file);
    DisposeHandle(h);
  }
}

// The context of a chunk that passes its group: clipped to what remains.
TEST_F(IFFFileTest, SizePassingTheGroupIsClippedBeforeAnyRead) {
  ChunkBytes file;
  // RECT's data starts at offset 20, and 20 + 0x7FFFFFF0 does not fit a signed 32-bit number. The
  // size therefore has to be held against what remains, 24 - 20 = 4; a test of the sum against the
  // bound could wrap round and let it through.
  file.Id("FORM").U32(16).Id("LAYO").Id("RECT").U32(0x7FFFFFF0).U32(0x0A0B0C0D);
  IFFGroupContext* top = Reader(file.b);
  ASSERT_EQ(IFFNextChunk(top), ChunkId("FORM"));
  IFFGroupContext group;
  ASSERT_EQ(IFFOpenGroupReader(top, &group), kIFFOk);
  // The -9 does not close the context: chunkSize now holds the clipped 4, reads are checked
  // against that, and the next call finds the end of the group.
  EXPECT_EQ(IFFNextChunk(&group), kIFFDamaged);
  EXPECT_EQ(group.chunkSize, 4);
  UInt8 bytes[5] = {0};
  EXPECT_EQ(IFFReadChunkBytes(&group, bytes, 5), kIFFPastChunk);
  EXPECT_EQ(IFFReadChunkBytes(&group, bytes, 4), kIFFOk);
  EXPECT_EQ(platform::ReadBE32(bytes), 0x0A0B0C0Du);
  EXPECT_EQ(IFFNextChunk(&group), kIFFEndOfContext);
}

// Reads of a chunk's data: one byte too many reads nothing; the end of the
// group is -1 and stays -1; skips stop at the chunk.
TEST_F(IFFFileTest, ChunkReadsStayInsideTheChunk) {
  ChunkBytes d;
  IFFGroupContext* top =
      Reader(ChunkBytes().Group("FORM", "LAYO", d.Data().Chunk("RECT", d.Data().U32(7).U8(1))).b);
  ASSERT_EQ(IFFNextChunk(top), ChunkId("FORM"));
  EXPECT_EQ(top->subtype, ChunkId("LAYO"));
  IFFGroupContext group;
  ASSERT_EQ(IFFOpenGroupReader(top, &group), kIFFOk);
  ASSERT_EQ(IFFNextChunk(&group), ChunkId("RECT"));
  UInt8 bytes[8];
  // Kept to show that a refused read leaves both position and bytesSoFar alone, so a caller may
  // try again with a smaller count.
  const SInt32 before = group.position;
  EXPECT_EQ(IFFReadChunkBytes(&group, bytes, 6), kIFFPastChunk);
  EXPECT_EQ(group.position, before);
  EXPECT_EQ(group.bytesSoFar, 0);
  EXPECT_EQ(IFFReadChunkBytes(&group, bytes, -1), kIFFMisuse);
  EXPECT_EQ(IFFSkipBytes(&group, 6), kIFFPastChunk);
  // Skipping 4 and then reading 1 must land on the fifth byte, value 1. That also proves the
  // refused skip of 6 just before did not move the position.
  EXPECT_EQ(IFFSkipBytes(&group, 4), kIFFOk);
  EXPECT_EQ(IFFReadChunkBytes(&group, bytes, 1), kIFFOk);
  EXPECT_EQ(bytes[0], 1);
  // The pad byte after the odd chunk is passed over.
  EXPECT_EQ(IFFNextChunk(&group), kIFFEndOfContext);
  EXPECT_EQ(IFFNextChunk(&group), kIFFEndOfContext);
  EXPECT_EQ(IFFCloseGroupReader(&group), kIFFOk);
  // The parent learns its new position only from the close above: FORM header 8, type 4, RECT
  // header 8, data 5 and pad 1 make 26.
  EXPECT_EQ(top->position, 26);
}

// Each case ends in the one call that must be refused with -6. When a step leading up to it fails,
// the case answers 0 instead, so a broken setup shows up as a failure and cannot pass for the
// refusal.
TEST_F(IFFFileTest, WriterRefusesMisuse) {
  const UInt8 data[10] = {0};
  struct Case {
    const char* what;
    std::function<SInt32(IFFGroupContext*)> steps;
  };
  // Leaves an unsized FORM open at position 12, just after its type.
  const auto inForm = [](IFFGroupContext* top) {
    return IFFPushChunk(top, ChunkId("FORM"), kIFFPendingSize) == kIFFOk &&
           IFFWriteChunkBytes(top, "LAYO", 4) == kIFFOk;
  };
  const Case cases[] = {
      {"plain chunk at the top",
       [](IFFGroupContext* t) { return IFFPushChunk(t, ChunkId("RECT"), 0); }},
      {"PROP at the top", [](IFFGroupContext* t) { return IFFPushChunk(t, ChunkId("PROP"), 4); }},
      {"id 0", [](IFFGroupContext* t) { return IFFPushChunk(t, 0, 4); }},
      {"a second chunk while one is open",
       [&](IFFGroupContext* t) { return inForm(t) ? IFFPushChunk(t, ChunkId("RECT"), 0) : 0; }},
      {"a second top chunk",
       [&](IFFGroupContext* t) {
         // After the pop nothing is open, but the position is past 0, and a top-level chunk may
         // only start at 0: a file has one top chunk.
         return inForm(t) && IFFPopChunk(t) == kIFFOk ? IFFPushChunk(t, ChunkId("FORM"), 4) : 0;
       }},
      {"a negative size", [](IFFGroupContext* t) { return IFFPushChunk(t, ChunkId("FORM"), -2); }},
      {"declared size 10 ended after 9",
       [&](IFFGroupContext* t) {
         // The returns are written SInt32(0) so that all of this lambda's returns have one type,
         // as its deduced return type requires.
         IFFGroupContext g;
         if (!inForm(t) || IFFOpenWriteGroup(t, &g) != kIFFOk) return SInt32(0);
         if (IFFPushChunk(&g, ChunkId("RECT"), 10) != kIFFOk) return SInt32(0);
         if (IFFWriteChunkBytes(&g, data, 9) != kIFFOk) return SInt32(0);
         return IFFPopChunk(&g);
       }},
      {"writing past a declared size",
       [&](IFFGroupContext* t) {
         return IFFPushChunk(t, ChunkId("FORM"), 4) == kIFFOk ? IFFWriteChunkBytes(t, data, 5) : 0;
       }},
      {"writing with no chunk open",
       [&](IFFGroupContext* t) { return IFFWriteChunkBytes(t, data, 1); }},
      {"popping with no chunk open", [](IFFGroupContext* t) { return IFFPopChunk(t); }},
      {"a whole chunk of pending size",
       [&](IFFGroupContext* t) {
         return IFFWriteChunk(t, ChunkId("FORM"), kIFFPendingSize, data);
       }},
      {"a chunk passing its group's declared size",
       [&](IFFGroupContext* t) {
         IFFGroupContext g;
         // The declared 12 bytes are used up by the type (4) and RECT's header (8), so even 2
         // bytes of data would pass the group's end at offset 20.
         if (IFFStartWriteGroup(t, ChunkId("FORM"), 12, ChunkId("LAYO"), &g) != kIFFOk)
           return SInt32(0);
         return IFFPushChunk(&g, ChunkId("RECT"), 2);
       }},
      {"ending a group with a chunk open",
       [&](IFFGroupContext* t) {
         IFFGroupContext g;
         if (IFFStartWriteGroup(t, ChunkId("FORM"), kIFFPendingSize, ChunkId("LAYO"), &g) != kIFFOk)
           return SInt32(0);
         if (IFFPushChunk(&g, ChunkId("RECT"), kIFFPendingSize) != kIFFOk) return SInt32(0);
         // RECT still carries the pending size; ending the group now would leave that placeholder
         // in the file.
         return IFFEndWriteGroup(&g);
       }},
      {"a nested writer at an odd position",
       [&](IFFGroupContext* t) {
         IFFGroupContext g;
         if (IFFPushChunk(t, ChunkId("FORM"), kIFFPendingSize) != kIFFOk) return SInt32(0);
         // 8 header bytes and 3 data bytes put the position at 11, and chunks have to start on
         // even offsets.
         if (IFFWriteChunkBytes(t, data, 3) != kIFFOk) return SInt32(0);
         return IFFOpenWriteGroup(t, &g);
       }},
      {"a nested writer with no chunk open",
       [](IFFGroupContext* t) {
         IFFGroupContext g;
         return IFFOpenWriteGroup(t, &g);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IFFGroupContext* top = Writer();
    EXPECT_EQ(c.steps(top), kIFFMisuse);
    IFFCloseFile(file_);
    file_ = nullptr;
    DisposeHandle(handle_);
    handle_ = nullptr;
  }
}

TEST_F(IFFFileTest, StreamSeeksStopAtTheEnds) {
  const std::vector<UInt8> bytes(10, 1);
  ASSERT_EQ(PtrToHand(bytes.data(), &handle_, 10), noErr);
  file_ = IFFOpenFile(handle_, 2);
  ASSERT_NE(file_, nullptr);
  EXPECT_EQ(file_->end, 8);
  // The rows depend on their order, since each seek starts where the last one stopped. With end at
  // 10 - 2 = 8: 3, then 3 + 2 = 5, 8 - 1 = 7, 7 + 5 = 12 held at 8, 8 - 9 = -1 held at 0, and 9
  // held at 8. A seek that fails still moves the position to the nearer end.
  struct Case {
    SInt32 offset;
    SInt16 mode;
    SInt32 result, position;
  } const cases[] = {
      {3, kIFFSeekFromStart, noErr, 3}, {2, kIFFSeekFromMark, noErr, 5},
      {-1, kIFFSeekFromEnd, noErr, 7},  {5, kIFFSeekFromMark, eofErr, 8},
      {-9, kIFFSeekFromEnd, posErr, 0}, {9, kIFFSeekFromStart, eofErr, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IFFStreamSeek(file_, c.offset, c.mode), c.result) << c.offset << " " << c.mode;
    EXPECT_EQ(file_->position, c.position) << c.offset << " " << c.mode;
  }
  UInt8 out[4];
  EXPECT_EQ(IFFStreamRead(file_, out, 4), 0);  // at the end
  IFFStreamSeek(file_, 6, kIFFSeekFromStart);
  // Two bytes lie between 6 and the end at 8, so a request for 4 is cut short; the count answered
  // is the only sign of it.
  EXPECT_EQ(IFFStreamRead(file_, out, 4), 2);
  EXPECT_EQ(IFFOpenFile(handle_, 11), nullptr);
}

// A handle that cannot grow: the stream answers the memory error and
// writes nothing; the chunk calls answer -3.
TEST_F(IFFFileTest, HandleThatCannotGrowIsAStreamFailure) {
  IFFGroupContext* top = Writer();
  // Armed after Writer, which has to allocate the handle and stream itself, so that the failure
  // hits the growth for the first write.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(IFFStreamWrite(file_, "FORM", 4), memFullErr);
  EXPECT_EQ(file_->end, 0);
  EXPECT_EQ(file_->position, 0);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(IFFPushChunk(top, ChunkId("FORM"), kIFFPendingSize), kIFFStreamFailure);
  platform::sim::FailAllocationAfter(0);
  // Within the slack nothing is allocated.
  top->chunkId = 0;
  // A push is refused while a chunk is open, hence the id cleared above. This one grows the handle
  // to 4000 bytes beyond the need, so the 4-byte write below succeeds with the failure armed,
  // while 5000 bytes go past the slack and must allocate.
  ASSERT_EQ(IFFPushChunk(top, ChunkId("FORM"), kIFFPendingSize), kIFFOk);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(IFFWriteChunkBytes(top, "LAYO", 4), kIFFOk);
  std::vector<UInt8> big(5000, 0);
  EXPECT_EQ(IFFWriteChunkBytes(top, big.data(), 5000), kIFFStreamFailure);
}

TEST_F(IFFFileTest, StringsRoundTripAndLongCountsAreRefused) {
  // An empty string is its count alone, with no closing 0 unit; "ab" is the count 2 and three
  // units, 10 bytes.
  struct Case {
    const char* text;
    std::vector<UInt8> bytes;
  } const cases[] = {
      {"", {0, 0, 0, 0}},
      {"ab", {0, 0, 0, 2, 0, 'a', 0, 'b', 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    IFFGroupContext* top = Writer();
    IFFGroupContext g;
    ASSERT_EQ(IFFStartWriteGroup(top, ChunkId("FORM"), kIFFPendingSize, ChunkId("LAYO"), &g),
              kIFFOk);
    VText text;
    text.FromCString(c.text, kCharSetMacRoman);
    ASSERT_EQ(IFFPushChunk(&g, ChunkId("STRG"), kIFFPendingSize), kIFFOk);
    ASSERT_EQ(IFFWriteString(&g, text), kIFFOk);
    ASSERT_EQ(IFFPopChunk(&g), kIFFOk);
    ASSERT_EQ(IFFEndWriteGroup(&g), kIFFOk);
    const std::vector<UInt8> bytes = Written();
    // Offset 20 is where STRG's data begins: FORM header 8, type 4, STRG header 8.
    EXPECT_EQ(std::vector<UInt8>(bytes.begin() + 20, bytes.begin() + 20 + SInt32(c.bytes.size())),
              c.bytes);
    DisposeHandle(handle_);
    handle_ = nullptr;
    EXPECT_EQ(
        WalkWithHandle(bytes).second,
        std::string("FORM(LAYO){ STRG:") + std::to_string(c.bytes.size()) + "='" + c.text + "' } ");
  }
  // A count passing the chunk: -8 before anything is taken for it, and the
  // string is left empty.
  ChunkBytes d;
  // The chunk has 4 bytes left after the count. The count is the largest signed 32-bit number, so
  // adding 1 for the closing unit or doubling it for bytes would overflow unless it is checked
  // first.
  IFFGroupContext* top =
      Reader(ChunkBytes()
                 .Group("FORM", "LAYO", d.Data().Chunk("STRG", d.Data().U32(0x7FFFFFFF).U32(0)))
                 .b);
  IFFGroupContext g;
  ASSERT_EQ(IFFNextChunk(top), ChunkId("FORM"));
  ASSERT_EQ(IFFOpenGroupReader(top, &g), kIFFOk);
  ASSERT_EQ(IFFNextChunk(&g), ChunkId("STRG"));
  VText text;
  // Gives the string old contents, so that the length 0 below proves the failed read cleared it.
  text.FromCString("old", kCharSetMacRoman);
  EXPECT_EQ(IFFReadString(&g, text), kIFFPastChunk);
  EXPECT_EQ(text.GetLength(), 0);
}

// Length-prefixed strings fill an even count of bytes with their length.
TEST_F(IFFFileTest, PStringsTakeTheirPadByte) {
  ChunkBytes d;
  IFFGroupContext* top = Reader(ChunkBytes()
                                    .Group("FORM", "LAYO",
                                           d.Data().Chunk("PSTR", d.Data()
                                                                      .U8(0)
                                                                      .U8(0)  // "" and its pad
                                                                      .U8(1)
                                                                      .U8('a')  // odd: no pad
                                                                      .U8(2)
                                                                      .U8('b')
                                                                      .U8('c')
                                                                      .U8(0)
                                                                      .U8(5)
                                                                      .U8('d')))
                                    .b);
  IFFGroupContext g;
  ASSERT_EQ(IFFNextChunk(top), ChunkId("FORM"));
  ASSERT_EQ(IFFOpenGroupReader(top, &g), kIFFOk);
  ASSERT_EQ(IFFNextChunk(&g), ChunkId("PSTR"));
  Str255 p;
  // The last column is bytesSoFar after the read: 1 + 0 + pad = 2, 1 + 1 = 4 in all, 1 + 2 + pad =
  // 8. The last string claims 5 characters with one byte left, so only its length byte is taken,
  // giving 9, and the buffer is left as an empty string.
  const struct {
    SInt32 result;
    std::string text;
    SInt32 after;
  } steps[] = {{kIFFOk, "", 2}, {kIFFOk, "a", 4}, {kIFFOk, "bc", 8}, {kIFFPastChunk, "", 9}};
  for (const auto& s : steps) {
    EXPECT_EQ(IFFReadPString(&g, p), s.result);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), s.text);
    EXPECT_EQ(g.bytesSoFar, s.after);
  }
}

// Nesting: a hundred levels are read to the end; a file nesting past the
// readers' limit is refused rather than read on its reader's stack.
TEST_F(IFFFileTest, DeepNestingEndsEitherWay) {
  const auto nested = [](int levels) {
    ChunkBytes d;
    ChunkBytes inner = d.Data().Chunk("RECT", d.Data().U32(1));
    // Wraps from the inside out, so the plain RECT ends up at the deepest level. Finding it in the
    // trace means every level was entered; its absence at 600 means reading gave up on the way
    // down.
    for (int i = 0; i < levels; ++i) inner = d.Data().Group("FORM", "OBJG", inner);
    return inner.b;
  };
  const auto [deepResult, deep] = WalkWithHandle(nested(100));
  EXPECT_EQ(deepResult, kIFFOk);
  EXPECT_NE(deep.find("RECT:4=00000001."), std::string::npos);
  const auto [tooDeepResult, tooDeep] = WalkWithHandle(nested(600));
  EXPECT_EQ(tooDeepResult, kIFFDamaged);
  EXPECT_EQ(tooDeep.find("RECT"), std::string::npos);
}

// Python's chunk module reads a file our writer made, and our reader reads
// one Python's struct module wrote.
TEST_F(IFFFileTest, PythonChunkModuleIsAPeer) {
  const std::string folder = platform::test::MakeTempFolder("iffpeer");
  ASSERT_FALSE(folder.empty());
  IFFGroupContext* top = Writer();
  IFFGroupContext g;
  ASSERT_EQ(IFFStartWriteGroup(top, ChunkId("FORM"), kIFFPendingSize, ChunkId("LAYO"), &g), kIFFOk);
  ASSERT_EQ(IFFWriteChunk(&g, ChunkId("ODD "), 3, "abc"), kIFFOk);
  ASSERT_EQ(IFFPushChunk(&g, ChunkId("PEND"), kIFFPendingSize), kIFFOk);
  ASSERT_EQ(IFFWriteChunkBytes(&g, "12345", 5), kIFFOk);
  ASSERT_EQ(IFFPopChunk(&g), kIFFOk);
  ASSERT_EQ(IFFWriteChunk(&g, ChunkId("EVEN"), 2, "xy"), kIFFOk);
  ASSERT_EQ(IFFEndWriteGroup(&g), kIFFOk);
  const std::vector<UInt8> ours = Written();
  const std::string oursPath = folder + "/ours.iff";
  const std::string theirsPath = folder + "/theirs.iff";
  FILE* f = std::fopen(oursPath.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(ours.data(), 1, ours.size(), f);
  std::fclose(f);
  const std::string script = folder + "/peer.py";
  f = std::fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "import sys, struct, warnings\n"
      "warnings.simplefilter('ignore')\n"
      "import chunk\n"
      "with open(sys.argv[1], 'rb') as f:\n"
      "    top = chunk.Chunk(f, align=True, bigendian=True)\n"
      "    out = [top.getname().decode(), str(top.getsize()), top.read(4).decode()]\n"
      "    while True:\n"
      "        try:\n"
      "            c = chunk.Chunk(top, align=True, bigendian=True)\n"
      "        except EOFError:\n"
      "            break\n"
      "        out.append('%s:%d=%s' % (c.getname().decode(), c.getsize(), c.read().decode()))\n"
      "        c.skip()\n"
      "print(' '.join(out))\n"
      "def chunk_bytes(cid, data):\n"
      "    pad = b'\\0' if len(data) % 2 else b''\n"
      "    return cid + struct.pack('>i', len(data)) + data + pad\n"
      "inner = chunk_bytes(b'TEXT', b'hello') + chunk_bytes(b'WORD', struct.pack('>ih', 258, 3))\n"
      "group = chunk_bytes(b'FORM', b'OBJG' + inner)\n"
      "with open(sys.argv[2], 'wb') as f:\n"
      "    f.write(chunk_bytes(b'FORM', b'LAYO' + group + chunk_bytes(b'ODD ', b'z')))\n",
      f);
  std::fclose(f);
  // The command goes through the shell, so the paths are in single quotes to survive spaces in the
  // temp folder's name.
  const std::string command = "python3 '" + script + "' '" + oursPath + "' '" + theirsPath + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512] = {0};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  // Waits for the script to exit, so theirs.iff is complete before it is read below. A Python
  // error, such as a missing chunk module, comes back as a non-zero status.
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_TRUE(got);
  // 40 is the type 4, ODD 8 + 3 + 1, PEND 8 + 5 + 1 and EVEN 8 + 2. Python reaches PEND and EVEN
  // only if the pad bytes and the patched size are right.
  EXPECT_EQ(std::string(line), "FORM 40 LAYO ODD :3=abc PEND:5=12345 EVEN:2=xy\n");
  const std::string theirs = platform::test::ReadWholeFile(theirsPath);
  const auto [result, trace] = WalkWithHandle(std::vector<UInt8>(theirs.begin(), theirs.end()));
  EXPECT_EQ(result, kIFFOk);
  EXPECT_EQ(trace,
            "FORM(LAYO){ FORM(OBJG){ TEXT:5=68656c6c.6f "
            "WORD:6=00000102.0003. } ODD :1=7a } ");
  platform::test::RemoveTempFolder(folder);
}

// Damaged copies of the sample file, a few thousand: no read outside the
// bytes (the sanitizers watch), and every answer one of the format's codes.
TEST_F(IFFFileTest, DamagedFilesGiveTheirCodes) {
  for (bool little : {false, true}) {
    // The damaged fields follow from the sample's layout: the top size is at 4; the first chunk
    // starts at 12, so its size is at 16; its 8 + 8 bytes put the next size at 32; that chunk's 8
    // + 3 + 1 bytes put the one after at 44.
    const std::vector<UInt8> sound = SampleChunkFile(little).b;
    // The sizes of the top FORM, its first chunks and the LIST.
    platform::damage::InputDamager damager(sound, {{4, 4}, {16, 4}, {32, 4}, {44, 4}}, 138, little);
    std::string what;
    for (UInt32 n = 0; n < 2500; ++n) {
      const std::vector<UInt8> bytes = damager.Make(n, &what);
      // Only four codes are let through. A misuse or stream failure would mean that bad data drove
      // the reader into a wrong call, and a bare -1 that an end of context leaked out as the
      // file's result.
      const SInt32 result = WalkWithHandle(bytes).first;
      ASSERT_TRUE(result == kIFFOk || result == kIFFNotIFF || result == kIFFDamaged ||
                  result == kIFFPastChunk)
          << "copy " << n << " (" << what << "): " << result;
    }
  }
}

// Stored forms are read where they lie: every file, sound or damaged, walks
// in place as it does through a handle, and the bytes cannot be written.
TEST_F(IFFFileTest, BytesReadInPlaceAsThroughAHandle) {
  for (bool little : {false, true}) {
    const std::vector<UInt8> sound = SampleChunkFile(little).b;
    // Compares result and trace together, so both kinds of stream must fail at the same point as
    // well as with the same code.
    EXPECT_EQ(test::WalkInPlace(sound), WalkWithHandle(sound));
    platform::damage::InputDamager damager(sound, {{4, 4}, {16, 4}, {32, 4}, {44, 4}}, 138, little);
    std::string what;
    for (UInt32 n = 0; n < 300; ++n) {
      const std::vector<UInt8> bytes = damager.Make(n, &what);
      ASSERT_EQ(test::WalkInPlace(bytes), WalkWithHandle(bytes))
          << "copy " << n << " (" << what << ")";
    }
  }
  const std::vector<UInt8> sound = SampleChunkFile(false).b;
  const std::vector<UInt8> before = sound;
  IFFFile* file = IFFOpenBytes(sound.data(), SInt32(sound.size()));
  ASSERT_NE(file, nullptr);
  const UInt8 word[] = {1, 2, 3, 4};
  // The write is refused before anything moves: the position stays 0, and the comparison with the
  // copy after the close shows the caller's bytes untouched.
  EXPECT_EQ(IFFStreamWrite(file, word, 4), paramErr);
  EXPECT_EQ(file->position, 0);
  EXPECT_EQ(IFFCloseFile(file), kIFFOk);
  EXPECT_EQ(sound, before);
  // Empty is a stream of nothing; a negative length none.
  EXPECT_EQ(test::WalkInPlace({}), WalkWithHandle({}));
  EXPECT_EQ(IFFOpenBytes(sound.data(), -1), nullptr);
  // A null pointer is refused when the length says there are bytes to read.
  EXPECT_EQ(IFFOpenBytes(nullptr, 4), nullptr);
}

}  // namespace
}  // namespace forms
