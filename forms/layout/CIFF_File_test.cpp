/*
 * Exercises the stream-based IFF reader and writer with exact bytes, round trips, damaged input
 * and misuse. Written runs a lambda on a CIFF_File over a new handle and returns the bytes, which
 * a test compares or copies into a second handle to read. Other tests build chunk files with
 * ChunkBytes or SampleChunkFile, then either step through OpenReader, NextChunk and
 * OpenGroupReader or let WalkWithStream give a result code and a text of the walk. Streams over a
 * handle live in an inner scope, so that they are closed and gone before the handle is disposed
 * of.
 */
#include "forms/layout/CIFF_File.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/layout/IFFChunkFilesForTests.h"
#include "framework/core/CUniString.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VByteString.h"
#include "framework/core/VUniString.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPtrStream.h"
#include "platform/DamagedInputs.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace forms {
namespace {

using test::ChunkBytes;
using test::SampleChunkFile;
using test::WalkWithStream;

using test::ChunkId;

class CIFFFileTest : public FrameworkTest {
 protected:
  // Writes through fn into a new block with a CIFF_File over it; the bytes.
  std::vector<UInt8> Written(const std::function<void(CIFF_File&, VStream&)>& fn,
                             bool swapped = false) {
    Handle h = nullptr;
    std::vector<UInt8> bytes;
    {
      VHandleStream stream(&h);
      EXPECT_EQ(stream.DoOpenWriting(), 0);
      CIFF_File file(&stream);
      file.SetWriteSwapped(swapped);
      // An ASSERT that fails in fn leaves only fn, so the stream is still closed and the handle
      // disposed of.
      fn(file, stream);
      EXPECT_EQ(stream.DoCloseWriting(true), 0);
    }
    bytes.assign(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
    DisposeHandle(h);
    return bytes;
  }
};

// The quick report document's shape: four bytes of its own, then a FORM
// of pending size, chunks of pending size, and string fields.
TEST_F(CIFFFileTest, WriterPutsOutTheFormatByteForByte) {
  const std::vector<UInt8> bytes = Written([](CIFF_File& file, VStream& stream) {
    const UInt8 prefix[4] = {0x80, 0x1A, 0x00, 0x02};
    ASSERT_EQ(stream.PutData(prefix, 4), 0);
    // Set before OpenWriter, which moves the stream there; the four prefix bytes are already
    // written, so the FORM follows them.
    file.SetBaseOffset(4);
    IFFGroupContext top, form;
    ASSERT_EQ(file.OpenWriter(&top, kIFFPendingSize), kIFFOk);
    ASSERT_EQ(file.PushGroup(ChunkId("FORM"), kIFFPendingSize, ChunkId("REPT"), &form), kIFFOk);
    // 1 + 2 + 2 bytes make 5, patched into the header by PopChunk; the pad byte after them is not
    // counted.
    ASSERT_EQ(file.PushChunk(ChunkId("PEND"), kIFFPendingSize), kIFFOk);
    ASSERT_EQ(file.WriteByte(1), kIFFOk);
    ASSERT_EQ(file.WriteShort(0x0203), kIFFOk);
    ASSERT_EQ(file.WriteShort(-1), kIFFOk);
    ASSERT_EQ(file.PopChunk(), kIFFOk);
    // Three string fields of 8, 8 + 6 and 8 + 2 bytes make the 32. The plain "abc" takes 6 because
    // a CUniString is written as UTF-16.
    ASSERT_EQ(file.PushChunk(ChunkId("STRS"), kIFFPendingSize), kIFFOk);
    VMacText empty;
    ASSERT_EQ(file.WriteString(empty), kIFFOk);
    CUniString abc("abc");
    ASSERT_EQ(file.WriteString(abc), kIFFOk);
    VMacText mac;
    mac.FromCString("xy", kCharSetMacRoman);
    ASSERT_EQ(file.WriteString(mac), kIFFOk);
    ASSERT_EQ(file.PopChunk(), kIFFOk);
    ASSERT_EQ(file.PutChunk(ChunkId("LONG"), 4, "\x01\x02\x03\x04"), kIFFOk);
    // The FORM's 70: 4 for the type, 14 for PEND with header and pad, 40 for STRS and 12 for LONG.
    ASSERT_EQ(file.PopGroup(), kIFFOk);
    EXPECT_EQ(file.GetCurrent(), &top);
  });
  const std::vector<UInt8> want = {
      0x80, 0x1A, 0x00, 0x02,                                               // the document's own
      'F',  'O',  'R',  'M',  0, 0, 0, 70, 'R', 'E', 'P', 'T',              //
      'P',  'E',  'N',  'D',  0, 0, 0, 5,  1,   2,   3,   0xFF, 0xFF, 0,    // pending 5, padded
      'S',  'T',  'R',  'S',  0, 0, 0, 32,                                  //
      0,    0,    0,    0,    0, 0, 0, 0,                                   // "" (Mac Roman)
      0,    0,    0,    6,    0, 0, 0, 2,  0,   'a', 0,   'b',  0,    'c',  // "abc" in UTF-16
      0,    0,    0,    2,    0, 0, 0, 0,  'x', 'y',                        // "xy" in Mac Roman
      'L',  'O',  'N',  'G',  0, 0, 0, 4,  1,   2,   3,   4};
  EXPECT_EQ(bytes, want);
}

// Each string form written and read back, in both orders; the 300-byte
// one needs the temporary block.
TEST_F(CIFFFileTest, StringsComeBackInBothOrders) {
  const std::string longText(300, 'q');
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    const std::vector<UInt8> bytes = Written(
        [&](CIFF_File& file, VStream&) {
          IFFGroupContext top, form;
          ASSERT_EQ(file.OpenWriter(&top, kIFFPendingSize), kIFFOk);
          ASSERT_EQ(file.PushGroup(ChunkId("FORM"), kIFFPendingSize, ChunkId("REPT"), &form),
                    kIFFOk);
          ASSERT_EQ(file.PushChunk(ChunkId("STRS"), kIFFPendingSize), kIFFOk);
          VText uni;
          uni.FromCString("r\xe9sum\xe9", kCharSetMacRoman);
          ASSERT_EQ(file.WriteString(uni), kIFFOk);
          VAnsiText ansi;
          ansi.FromCString("caf\xe9", kCharSetWindowsLatin);
          ASSERT_EQ(file.WriteString(ansi), kIFFOk);
          VMacText mac;
          mac.FromCString(longText.c_str(), kCharSetMacRoman);
          ASSERT_EQ(file.WriteString(mac), kIFFOk);
          // A marker after the strings: it reads back as -7 only if each string consumed exactly
          // its own bytes.
          ASSERT_EQ(file.WriteLong(-7), kIFFOk);
          ASSERT_EQ(file.PopChunk(), kIFFOk);
          ASSERT_EQ(file.PopGroup(), kIFFOk);
        },
        swapped);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), swapped ? "MROF" : "FORM");
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    {
      VHandleStream stream(&h);
      ASSERT_EQ(stream.DoOpenReading(), 0);
      // The reader is not told the byte order; it has to be found from the file itself.
      CIFF_File file(&stream);
      IFFGroupContext top, form;
      ASSERT_EQ(file.OpenReader(&top), kIFFOk);
      ASSERT_EQ(file.NextChunk(), ChunkId("FORM"));
      EXPECT_EQ(top.subtype, ChunkId("REPT"));
      ASSERT_EQ(file.OpenGroupReader(&form), kIFFOk);
      ASSERT_EQ(file.NextChunk(), ChunkId("STRS"));
      VText uni;
      ASSERT_EQ(file.ReadString(uni), kIFFOk);
      // Written as Windows Latin single bytes but read into a CUniString, so the conversion by
      // character set is tested too.
      CUniString ansi;
      ASSERT_EQ(file.ReadString(ansi), kIFFOk);
      VMacText mac;
      ASSERT_EQ(file.ReadString(mac), kIFFOk);
      UInt8 word[4];
      ASSERT_EQ(file.ReadLongs(word, 4), kIFFOk);
      EXPECT_EQ(SInt32(platform::ReadBE32(word)), -7);
      char out[400];
      uni.ToCString(out, sizeof out, kCharSetMacRoman);
      EXPECT_STREQ(out, "r\xe9sum\xe9");
      ASSERT_EQ(ansi.GetLength(), 4);
      // Byte E9 is this letter in Windows Latin and a different one in Mac Roman, so a wrong set
      // code would show here.
      EXPECT_EQ(ansi[3], u'\u00e9');
      mac.ToCString(out, sizeof out, kCharSetMacRoman);
      EXPECT_EQ(std::string(out), longText);
      EXPECT_EQ(file.NextChunk(), kIFFEndOfContext);
      EXPECT_EQ(file.CloseGroupReader(), kIFFOk);
      EXPECT_EQ(file.GetCurrent(), &top);
      stream.DoCloseReading();
    }
    DisposeHandle(h);
  }
}

// A long string whose temporary block cannot be had: the memory error, and
// the target left empty; a short one is read without any allocation.
TEST_F(CIFFFileTest, LongStringWithoutATemporaryBlockLeavesTheTargetEmpty) {
  ChunkBytes d;
  // Two Mac Roman fields in one chunk: 8 bytes, within the stack buffer, then 300, beyond it.
  ChunkBytes strings = d.Data().U32(8).U32(0).Raw(std::vector<UInt8>(8, 's'));
  strings.U32(300).U32(0).Raw(std::vector<UInt8>(300, 'l'));
  const std::vector<UInt8> bytes =
      ChunkBytes().Group("FORM", "REPT", d.Data().Chunk("STRS", strings)).b;
  Handle h = nullptr;
  ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  {
    VHandleStream stream(&h);
    ASSERT_EQ(stream.DoOpenReading(), 0);
    CIFF_File file(&stream);
    IFFGroupContext top, form;
    ASSERT_EQ(file.OpenReader(&top), kIFFOk);
    ASSERT_EQ(file.NextChunk(), ChunkId("FORM"));
    ASSERT_EQ(file.OpenGroupReader(&form), kIFFOk);
    ASSERT_EQ(file.NextChunk(), ChunkId("STRS"));
    // A short string into a string of fixed room takes no memory at all.
    VStr<255> text;
    // Given old contents, so that the length of 0 below proves the target was cleared on the
    // failing path.
    CUniString uni("old");
    // Counted after both strings exist, so only ReadString's own requests could raise the number.
    const SInt64 requests = platform::sim::AllocationRequests();
    ASSERT_EQ(file.ReadString(text), kIFFOk);
    EXPECT_EQ(platform::sim::AllocationRequests(), requests);
    EXPECT_EQ(text.GetLength(), 8);
    // Armed only now that the short field is read, so that the request refused is the one for the
    // 300 bytes.
    platform::sim::FailAllocationAfter(1);
    EXPECT_EQ(file.ReadString(uni), memFullErr);
    EXPECT_EQ(uni.GetLength(), 0);
    platform::sim::FailAllocationAfter(0);
    stream.DoCloseReading();
  }
  DisposeHandle(h);
}

// The sample file of every shape reads the same in both orders, from a
// base offset as well.
TEST_F(CIFFFileTest, SwappedFileReadsLikeItsBigEndianTwin) {
  const auto [bigResult, big] = WalkWithStream(SampleChunkFile(false).b);
  const auto [littleResult, little] = WalkWithStream(SampleChunkFile(true).b);
  EXPECT_EQ(bigResult, kIFFOk);
  EXPECT_EQ(littleResult, kIFFOk);
  EXPECT_EQ(big, little);
  // The walk prints words as values, not as they lie in the file, which is why both orders give
  // one text. Comparing with a literal as well catches a mistake that both orders share.
  EXPECT_EQ(big,
            "FORM(LAYO){ WORD:8=01020304.0506.0708 ODD :3=a1a2.a3 STRG:10=00000002.00480069"
            "0000 PSTR:6=026f6b00eeee LIST(OBJS)[ PROP(OBJS){ DRAW:2=0002. } FORM(OBJG){ "
            "TEXT:3=6162.63 } ] CAT (    )[ FORM(OBJG){ WORD:4=00000009. } ] } ");
  // Four foreign bytes in front and a base offset of 4: the same text must come out, with
  // positions counted from the base.
  std::vector<UInt8> prefixed = {1, 2, 3, 4};
  const std::vector<UInt8> file = SampleChunkFile(true).b;
  prefixed.insert(prefixed.end(), file.begin(), file.end());
  EXPECT_EQ(WalkWithStream(prefixed, 4).second, little);
}

TEST_F(CIFFFileTest, ReaderAnswersEachDamageWithItsCode) {
  ChunkBytes d;
  // The whole is 8 + 4 + 8 + 8 = 28 bytes, cut to 25, while the sizes in the headers still speak
  // of all 28.
  ChunkBytes cut =
      ChunkBytes().Group("FORM", "REPT", d.Data().Chunk("LONG", d.Data().U32(1).U32(2)));
  cut.b.resize(cut.b.size() - 3);  // the stream ends inside the chunk
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    SInt32 base;
    SInt32 result;
  };
  // The second row has 11 bytes, 7 of them after the base, one short of a chunk header. The last
  // row is a sound file, so that a reader which refuses everything fails as well.
  const Case cases[] = {
      {"empty stream", {}, 0, kIFFStreamFailure},
      {"fewer than 8 bytes after the base",
       {0, 0, 0, 0, 'F', 'O', 'R', 'M', 0, 0, 0},
       4,
       kIFFNotIFF},
      {"top PROP", ChunkBytes().Group("PROP", "REPT", d.Data()).b, 0, kIFFNotIFF},
      {"plain top chunk", ChunkBytes().Chunk("LONG", d.Data().U32(1)).b, 0, kIFFNotIFF},
      {"a chunk cut by the stream's end", cut.b, 0, kIFFDamaged},
      {"PROP in a FORM",
       ChunkBytes().Group("FORM", "REPT", d.Data().Group("PROP", "X   ", d.Data())).b, 0,
       kIFFDamaged},
      {"sound", ChunkBytes().Group("CAT ", "REPT", d.Data().Group("FORM", "X   ", d.Data())).b, 0,
       kIFFOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WalkWithStream(c.bytes, c.base).first, c.result);
  }
}

// Reads of a chunk: more than it holds is -8 and reads nothing.
TEST_F(CIFFFileTest, ReadsStayInsideTheChunk) {
  ChunkBytes d;
  const std::vector<UInt8> bytes =
      ChunkBytes().Group("FORM", "REPT", d.Data().Chunk("LONG", d.Data().U32(0x01020304))).b;
  Handle h = nullptr;
  ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  {
    VHandleStream stream(&h);
    ASSERT_EQ(stream.DoOpenReading(), 0);
    CIFF_File file(&stream);
    IFFGroupContext top, form;
    ASSERT_EQ(file.OpenReader(&top), kIFFOk);
    ASSERT_EQ(file.NextChunk(), ChunkId("FORM"));
    ASSERT_EQ(file.OpenGroupReader(&form), kIFFOk);
    ASSERT_EQ(file.NextChunk(), ChunkId("LONG"));
    UInt8 out[8] = {0};
    EXPECT_EQ(file.ReadBytes(out, 5), kIFFPastChunk);
    EXPECT_EQ(form.bytesSoFar, 0);
    EXPECT_EQ(file.ReadBytes(out, -1), kIFFMisuse);
    EXPECT_EQ(file.ReadBytes(out, 0), kIFFOk);
    // Two shorts filling the whole chunk: the value is right only if the three reads before left
    // the position at its start.
    EXPECT_EQ(file.ReadShorts(out, 4), kIFFOk);
    EXPECT_EQ(platform::ReadBE32(out), 0x01020304u);
    stream.DoCloseReading();
  }
  DisposeHandle(h);
}

TEST_F(CIFFFileTest, WriterRefusesMisuse) {
  struct Case {
    const char* what;
    // Returns the code of the step under test, which has to be kIFFMisuse in every row. A set-up
    // step that fails returns 0 instead, so it cannot pass for the refusal.
    std::function<SInt32(CIFF_File&, IFFGroupContext*)> steps;
  };
  const Case cases[] = {
      {"a plain chunk at the top",
       [](CIFF_File& f, IFFGroupContext*) { return f.PushChunk(ChunkId("LONG"), 4); }},
      {"a PROP at the top",
       [](CIFF_File& f, IFFGroupContext*) {
         IFFGroupContext g;
         return f.PushGroup(ChunkId("PROP"), kIFFPendingSize, ChunkId("REPT"), &g);
       }},
      {"a second top-level group",
       [](CIFF_File& f, IFFGroupContext*) {
         // The whole-file level takes one group only. The first is complete and closed, so the
         // refusal concerns the second alone.
         IFFGroupContext g, h;
         if (f.PushGroup(ChunkId("FORM"), kIFFPendingSize, ChunkId("REPT"), &g) != kIFFOk)
           return SInt32(0);
         if (f.PopGroup() != kIFFOk) return SInt32(0);
         return f.PushGroup(ChunkId("FORM"), kIFFPendingSize, ChunkId("REPT"), &h);
       }},
      {"popping the whole-file level", [](CIFF_File& f, IFFGroupContext*) { return f.PopGroup(); }},
      {"popping a group with a chunk open",
       [](CIFF_File& f, IFFGroupContext* top) {
         IFFGroupContext g;
         if (f.PushGroup(ChunkId("FORM"), kIFFPendingSize, ChunkId("REPT"), &g) != kIFFOk)
           return SInt32(0);
         if (f.PushChunk(ChunkId("LONG"), kIFFPendingSize) != kIFFOk) return SInt32(0);
         const SInt32 r = f.PopGroup();
         return f.GetCurrent() == top ? r : SInt32(0);  // the parent is current all the same
       }},
      {"a whole chunk of pending size",
       [](CIFF_File& f, IFFGroupContext*) {
         // g dies with the lambda while the file's current level still points to it. That holds
         // only because Written just closes the stream afterwards and the CIFF_File destructor
         // does not follow the pointer.
         IFFGroupContext g;
         if (f.PushGroup(ChunkId("FORM"), kIFFPendingSize, ChunkId("REPT"), &g) != kIFFOk)
           return SInt32(0);
         return f.PutChunk(ChunkId("LONG"), kIFFPendingSize, "");
       }},
      {"writing past a declared size",
       [](CIFF_File& f, IFFGroupContext*) {
         IFFGroupContext g;
         if (f.PushGroup(ChunkId("FORM"), kIFFPendingSize, ChunkId("REPT"), &g) != kIFFOk)
           return SInt32(0);
         if (f.PushChunk(ChunkId("LONG"), 2) != kIFFOk) return SInt32(0);
         return f.WriteLong(1);
       }},
      {"a chunk passing the limit",
       [](CIFF_File& f, IFFGroupContext*) {
         IFFGroupContext g;
         if (f.PushGroup(ChunkId("FORM"), kIFFPendingSize, ChunkId("REPT"), &g) != kIFFOk)
           return SInt32(0);
         // The limit is 64, of which the group's header and type take 12, so 100 more cannot fit.
         return f.PushChunk(ChunkId("LONG"), 100);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new file for each row, since a refused call can leave levels or chunks open.
    Written([&](CIFF_File& file, VStream&) {
      IFFGroupContext top;
      ASSERT_EQ(file.OpenWriter(&top, 64), kIFFOk);
      EXPECT_EQ(c.steps(file, &top), kIFFMisuse);
    });
  }
  Written([](CIFF_File& file, VStream&) {
    IFFGroupContext top;
    EXPECT_EQ(file.OpenWriter(&top, 63), kIFFMisuse);
    EXPECT_EQ(file.GetCurrent(), nullptr);
  });
}

// A stream that refuses to be written: every write is -3.
TEST_F(CIFFFileTest, StreamFailuresAreStreamErrors) {
  const UInt8 bytes[16] = {0};
  VPtrStream stream(bytes, 16);
  ASSERT_EQ(stream.DoOpenReading(), 0);
  CIFF_File file(&stream);
  IFFGroupContext top, form;
  // OpenWriter succeeds, because it only moves the stream; the failure appears with the first
  // bytes written, the FORM's header.
  ASSERT_EQ(file.OpenWriter(&top, kIFFPendingSize), kIFFOk);
  EXPECT_EQ(file.PushGroup(ChunkId("FORM"), kIFFPendingSize, ChunkId("REPT"), &form),
            kIFFStreamFailure);
  stream.DoCloseReading();
}

// Damaged copies of the sample file, a few thousand, through the stream.
TEST_F(CIFFFileTest, DamagedFilesGiveTheirCodes) {
  for (bool little : {false, true}) {
    const std::vector<UInt8> sound = SampleChunkFile(little).b;
    // Offsets 4, 16, 32 and 44 are where the sizes of FORM, WORD, ODD and STRG stand: WORD's 8
    // bytes fill 20 to 27, so ODD begins at 28 and its size at 32.
    platform::damage::InputDamager damager(sound, {{4, 4}, {16, 4}, {32, 4}, {44, 4}}, 108, little);
    std::string what;
    for (UInt32 n = 0; n < 2500; ++n) {
      const std::vector<UInt8> bytes = damager.Make(n, &what);
      const SInt32 result = WalkWithStream(bytes).first;
      // A copy may still read as sound, hence kIFFOk. A stream failure counts as right only for a
      // copy with no bytes left, and kIFFMisuse in no case.
      ASSERT_TRUE(result == kIFFOk || result == kIFFNotIFF || result == kIFFDamaged ||
                  result == kIFFPastChunk || (bytes.empty() && result == kIFFStreamFailure))
          << "copy " << n << " (" << what << "): " << result;
    }
  }
}

}  // namespace
}  // namespace forms
