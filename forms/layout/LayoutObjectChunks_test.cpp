// The object chunks against bytes written by hand, their short and damaged
// forms, and the round trip through the chunk calls in both byte orders.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "forms/layout/IFFChunkFilesForTests.h"
#include "forms/layout/IFFChunkFormat.h"
#include "forms/layout/IFFFile.h"
#include "forms/layout/LayoutObjectClasses.h"
#include "forms/layout/LayoutObjectFilesForTests.h"
#include "forms/layout/LayoutTestSupport.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormResources.h"
#include "platform/DamagedInputs.h"
#include "platform/Memory.h"

namespace forms {
namespace {

using layout_test::Name;
using layout_test::P;
using layout_test::RecordingSink;
using test::ChunkBytes;

constexpr platform::ByteOrder kBig = platform::kBigEndianOrder;
constexpr platform::ByteOrder kLittle = platform::kLittleEndianOrder;

// Returns a copy of the built bytes. ChunkBodyReader is given a bare pointer and a size, so tests
// that make a reader themselves first keep this copy in a local that lasts as long as the reader.
std::vector<UInt8> Bytes(const ChunkBytes& c) { return c.b; }

// Reads a body into an object of the class.
template <typename T>
SInt32 ReadBody(T* object, const std::vector<UInt8>& body, platform::ByteOrder order = kBig,
                const LayoutReadState& state = {}) {
  // The reader is bound to one byte order, so the body must have been built or written in the same
  // one. The state stands for what earlier DRAW and FONT chunks set; a test that does not care
  // about it gets a fresh one.
  ChunkBodyReader in(body.data(), Size(body.size()), order);
  return object->ReadChunk(state, in);
}

// ---- Golden bytes.

TEST(LayoutChunksTest, AShapeWritesItsDrawingStateOnceThenItsChunk) {
  RecordingSink sink;
  // One write state is passed to both shapes on purpose: it is what lets the second shape see that
  // its drawing attributes have already gone out.
  LayoutWriteState state;
  RectObject rect;
  rect.SetRect(Rect{10, 20, 30, 40});
  rect.SetName(P("R").bytes);
  rect.SetStoredLook(2);
  rect.SetLookOption(5);
  rect.recordOptionA = 1;
  rect.layer = 2;
  rect.recordOptionB = 3;
  rect.hidden = 4;
  rect.designOptionC = 5;
  std::memset(rect.fillPattern, 0x11, 8);
  std::memset(rect.borderPattern, 0x22, 8);
  rect.penWidth = 2;
  rect.penHeight = 3;
  rect.SetColors(0x00112233, 0x00445566);
  rect.filled = 1;
  rect.framed = 1;
  ASSERT_EQ(rect.WriteChunks(state, sink), 0);
  OvalObject oval;
  // Copying the rectangle's attributes makes the oval's DRAW identical to the one just written.
  // Any differing field would call for a second DRAW and make four chunks.
  oval.SetDrawAttributes(rect.DrawAttributes());
  ASSERT_EQ(oval.WriteChunks(state, sink), 0);
  ASSERT_EQ(sink.written.size(), 3u) << "no second DRAW for the same attributes";
  EXPECT_EQ(sink.written[0].id, "DRAW");
  EXPECT_EQ(sink.written[1].id, "RECT");
  EXPECT_EQ(sink.written[2].id, "OVAL");
  // The DRAW body is 32 bytes: two patterns of 8, pen width and height of 2 each, two colors of 4,
  // then four single bytes that start with filled and framed.
  ChunkBytes d;
  for (int i = 0; i < 8; ++i) d.U8(0x11);
  for (int i = 0; i < 8; ++i) d.U8(0x22);
  d.U16(2).U16(3).U32(0x00112233).U32(0x00445566).U8(1).U8(1).U8(0).U8(0);
  EXPECT_EQ(sink.written[0].data, Bytes(d));
  // The RECT body is 21 bytes: the rectangle as top, left, bottom, right (8), the name with its
  // length byte (2), the look as 32 bits (4), the look option (2), then recordOptionA, layer,
  // recordOptionB, hidden and designOptionC. The values 1 to 5 differ so that two swapped fields
  // would show.
  ChunkBytes r;
  r.U16(10).U16(20).U16(30).U16(40).U8(1).U8('R').U32(2).U16(5).U8(1).U8(2).U8(3).U8(4).U8(5);
  EXPECT_EQ(sink.written[1].data, Bytes(r));

  // The same in a little-endian stream: numbers swapped, patterns not.
  RecordingSink little(kLittle);
  // A fresh state is needed here. The earlier one has already seen these attributes, so no DRAW
  // would be written and the first chunk would be the RECT.
  LayoutWriteState fresh;
  ASSERT_EQ(rect.WriteChunks(fresh, little), 0);
  ChunkBytes dl(true);
  for (int i = 0; i < 8; ++i) dl.U8(0x11);
  for (int i = 0; i < 8; ++i) dl.U8(0x22);
  dl.U16(2).U16(3).U32(0x00112233).U32(0x00445566).U8(1).U8(1).U8(0).U8(0);
  EXPECT_EQ(little.written[0].data, Bytes(dl));
}

TEST(LayoutChunksTest, ShortShapeChunksLeaveDefaultsAndDamageIsReported) {
  LayoutReadState state;
  // These values arrive through the read state and not through the chunk. The checks below look
  // for them in the object, which shows that a shape takes its attributes from the last DRAW read.
  state.draw.penWidth = 4;
  state.draw.framed = 0;
  state.draw.foreColor = 0x00ABCDEF;
  // A body may stop after a complete field, and the fields not reached keep their defaults; one
  // that stops inside the rectangle or inside the name gives -9. In the 19-byte case the name,
  // look and look option are read, but the bytes end before hidden, which stays 0.
  const struct {
    const char* what;
    ChunkBytes body;
    SInt32 result;
    const char* name;
    SInt16 lookOption;
    UInt8 hidden;
  } cases[] = {
      {"only the rect", ChunkBytes().U16(1).U16(2).U16(3).U16(4), 0, "", 0, 0},
      {"rect and name", ChunkBytes().U16(1).U16(2).U16(3).U16(4).U8(2).U8('a').U8('b'), 0, "ab", 0,
       0},
      {"ends inside the option bytes",
       ChunkBytes().U16(1).U16(2).U16(3).U16(4).U8(1).U8('a').U32(0).U16(7).U8(1).U8(2).U8(3), 0,
       "a", 7, 0},
      {"every field",
       ChunkBytes()
           .U16(1)
           .U16(2)
           .U16(3)
           .U16(4)
           .U8(1)
           .U8('a')
           .U32(0)
           .U16(7)
           .U8(1)
           .U8(2)
           .U8(3)
           .U8(1)
           .U8(5),
       0, "a", 7, 1},
      {"a cut rect", ChunkBytes().U16(1).U16(2).U16(3), -9, "", 0, 0},
      {"a name passing the end", ChunkBytes().U16(1).U16(2).U16(3).U16(4).U8(9).U8('a'), -9, "", 0,
       0},
  };
  for (const auto& c : cases) {
    RectObject rect;
    EXPECT_EQ(ReadBody(&rect, Bytes(c.body), kBig, state), c.result) << c.what;
    // After a failed read nothing is promised about the fields, so only the result code is
    // compared.
    if (c.result != 0) continue;
    EXPECT_EQ(Name(rect), c.name) << c.what;
    EXPECT_EQ(rect.GetLookOption(), c.lookOption) << c.what;
    EXPECT_EQ(rect.hidden, c.hidden) << c.what;
    EXPECT_EQ(rect.Bounds().right, 4) << c.what;
    EXPECT_EQ(rect.penWidth, 4) << c.what << ": the drawing attributes are the reader's";
    EXPECT_EQ(rect.framed, 0) << c.what;
    EXPECT_EQ(rect.GetForeColor(), 0x00ABCDEF) << c.what;
  }
  // A name longer than 31 characters is cut, never copied past the field.
  ChunkBytes longName;
  // The body is 55 bytes, with the look option at offset 53. A reader that moved on by the 31
  // characters it keeps, and not by the 40 stored, would take the look option from the letters and
  // return 0x6E6E in place of 9.
  longName.U16(1).U16(2).U16(3).U16(4).U8(40);
  for (int i = 0; i < 40; ++i) longName.U8('n');
  longName.U32(0).U16(9);
  RectObject rect;
  ASSERT_EQ(ReadBody(&rect, Bytes(longName)), 0);
  EXPECT_EQ(Name(rect), std::string(31, 'n'));
  EXPECT_EQ(rect.GetLookOption(), 9) << "the fields after the long name are read in place";
}

TEST(LayoutChunksTest, StateChunksOfEveryLength) {
  // The older DRAW of 28 bytes holds palette indices.
  GetFormLoadingHooks().paletteColor = [](SInt16 f, SInt16 b, SInt32* fo, SInt32* bo) {
    *fo = f * 0x10;
    *bo = b * 0x10;
  };
  // This form is 28 bytes and not 32 because the two colors take 2 bytes each, as indices, where
  // the newer form has 4. The hook turns index 5 into 0x50 and index 6 into 0x60, so the results
  // prove that it was asked.
  ChunkBytes older;
  for (int i = 0; i < 16; ++i) older.U8(UInt8(i));
  older.U16(2).U16(3).U16(5).U16(6).U8(1).U8(0).U8(1).U8(0);
  LayoutDrawState draw;
  std::vector<UInt8> body = Bytes(older);
  ChunkBodyReader in(body.data(), Size(body.size()), kBig);
  ASSERT_EQ(ReadDrawChunkBody(in, &draw), 0);
  EXPECT_EQ(draw.foreColor, 0x50);
  EXPECT_EQ(draw.backColor, 0x60);
  EXPECT_EQ(draw.filled, 1);
  EXPECT_EQ(draw.framed, 0);
  EXPECT_EQ(draw.hairline, 1);
  // The hooks are shared by whoever calls GetFormLoadingHooks, so the test's function is taken out
  // again before other tests can reach it.
  GetFormLoadingHooks().paletteColor = nullptr;
  // 0xFFFF00FF is white; both orders read the same values.
  for (platform::ByteOrder order : {kBig, kLittle}) {
    LayoutDrawState written;
    written.foreColor = SInt32(0xFFFF00FFu);
    written.penWidth = 7;
    // Body and reader use the same order in each pass, so the values must agree although the
    // stored bytes differ.
    std::vector<UInt8> b = WriteDrawChunkBody(written, order);
    ASSERT_EQ(b.size(), 32u);
    ChunkBodyReader r(b.data(), Size(b.size()), order);
    LayoutDrawState read;
    ASSERT_EQ(ReadDrawChunkBody(r, &read), 0);
    EXPECT_EQ(read.foreColor, 0x00FFFFFF);
    EXPECT_EQ(read.penWidth, 7);
  }
  // A FONT of 8 bytes or fewer sets no style.
  const struct {
    ChunkBytes body;
    SInt16 size, style, lineHeight;
  } fonts[] = {
      {ChunkBytes().U16(3).U16(14).U16(0).U16(1), 14, -1, 20},
      {ChunkBytes().U16(3).U16(14).U16(0).U16(1).U16(6), 14, 6, 20},
      {ChunkBytes().U16(3).U16(14).U16(0).U16(1).U16(6).U16(16), 14, 6, 16},
      {ChunkBytes().U16(3), 12, -1, 20},
  };
  for (const auto& f : fonts) {
    LayoutFontState font;
    // Both fields start with values that tell "left alone" from "set". The style 9 does not
    // survive: it becomes -1 or the stored 6. The line height 20 stays until the chunk is long
    // enough to hold one: at 10 bytes it is still 20, at 12 bytes it becomes 16.
    font.textStyle = 9;
    font.lineHeight = 20;
    std::vector<UInt8> b = Bytes(f.body);
    ChunkBodyReader r(b.data(), Size(b.size()), kBig);
    ASSERT_EQ(ReadFontChunkBody(r, &font), 0);
    EXPECT_EQ(font.size, f.size) << b.size();
    EXPECT_EQ(font.textStyle, f.style) << b.size();
    EXPECT_EQ(font.lineHeight, f.lineHeight) << b.size();
  }
}

TEST(LayoutChunksTest, PictureChunks) {
  // A count of 0: no picture and no name, whatever follows.
  ImageObject empty;
  // The name "abc" after the zero count is there to be ignored: with no picture, reading ends at
  // the count and the result is still 0.
  ASSERT_EQ(
      ReadBody(
          &empty,
          Bytes(ChunkBytes().U16(1).U16(2).U16(3).U16(4).U32(0).U8(3).U8('a').U8('b').U8('c'))),
      0);
  EXPECT_EQ(empty.GetPicture(), nullptr);
  EXPECT_EQ(Name(empty), "");
  // A count passing the chunk is damage, and nothing is allocated.
  ImageObject past;
  // The count says 13 while 4 bytes follow it, so it has to be compared with what is left before a
  // handle is made.
  EXPECT_EQ(ReadBody(&past, Bytes(ChunkBytes().U16(1).U16(2).U16(3).U16(4).U32(13).U32(0))), -9);
  EXPECT_EQ(past.GetPicture(), nullptr);
  // As a signed 32-bit number this count is -16, which is below the bytes left. A comparison that
  // took it as signed and tested no lower bound would let it through.
  EXPECT_EQ(ReadBody(&past, Bytes(ChunkBytes().U16(1).U16(2).U16(3).U16(4).U32(0xFFFFFFF0))), -9);

  // In a little-endian stream the picture's first five words are swapped,
  // and nothing else of it.
  const std::vector<UInt8> picture = {0x00, 0x0C, 0x00, 0x01, 0x00, 0x02,
                                      0x00, 0x03, 0x00, 0x04, 0xAA, 0xBB};
  ImageObject image;
  Handle h = nullptr;
  // PtrToHand copies the bytes into a new handle, so the local vector keeps the original order and
  // can be compared with the picture read back.
  ASSERT_EQ(PtrToHand(picture.data(), &h, Size(picture.size())), noErr);
  image.SetPicture(h);
  image.SetName(P("Pic").bytes);
  image.drawMode = 1;
  image.pictureOptionB = 9;
  RecordingSink little(kLittle);
  LayoutWriteState state;
  ASSERT_EQ(image.WriteChunks(state, little), 0);
  // The body is 42 bytes: an empty rectangle, the count 12, the picture, the name, then the
  // options with drawMode first and pictureOptionB last. In the picture 00 0C becomes 0C 00, and
  // so on for ten bytes, while AA BB stays.
  ChunkBytes expected(true);
  expected.U16(0).U16(0).U16(0).U16(0).U32(12);
  expected.Raw({0x0C, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0xAA, 0xBB});
  expected.U8(3).U8('P').U8('i').U8('c').U8(1).U8(0).U8(0).U32(0).U16(0);
  expected.U8(0).U8(0).U8(0).U8(0).U8(9);
  EXPECT_EQ(little.written[0].id, "PICT");
  EXPECT_EQ(little.written[0].data, Bytes(expected));
  ImageObject back;
  // Reading in the same order must undo the swap. The comparison is made with the original bytes
  // and not with those in the chunk.
  ASSERT_EQ(ReadBody(&back, little.written[0].data, kLittle), 0);
  ASSERT_NE(back.GetPicture(), nullptr);
  ASSERT_EQ(GetHandleSize(back.GetPicture()), 12);
  EXPECT_EQ(std::memcmp(*back.GetPicture(), picture.data(), 12), 0);
  EXPECT_EQ(back.pictureOptionB, 9);
  EXPECT_EQ(Name(back), "Pic");
  // A picture of 10 bytes or fewer is carried as it stands.
  const std::vector<UInt8> tiny = {1, 2, 3, 4};
  ImageObject small;
  ASSERT_EQ(ReadBody(&small, Bytes(ChunkBytes(true).U16(0).U16(0).U16(0).U16(0).U32(4).Raw(tiny)),
                     kLittle),
            0);
  EXPECT_EQ(std::memcmp(*small.GetPicture(), tiny.data(), 4), 0);
}

TEST(LayoutChunksTest, LibraryPictureNamesAreCutToThirtyOne) {
  const std::string forty(40, 'L');
  ChunkBytes body;
  // After the rectangle come the picture id 77 and two names of 40 characters, the library's first
  // and the object's own second. Both lengths exceed 31, so each name must be cut in the object
  // yet skipped in full in the chunk; otherwise drawMode would be taken from a letter.
  body.U16(1).U16(2).U16(3).U16(4).U16(77).U8(40);
  for (char c : forty) body.U8(UInt8(c));
  body.U8(40);
  for (char c : forty) body.U8(UInt8(c));
  body.U8(1);  // drawMode, then the chunk ends
  LibraryImageObject read;
  ASSERT_EQ(ReadBody(&read, Bytes(body)), 0);
  SInt16 id = 0;
  Str255 name;
  ASSERT_TRUE(read.GetLibraryPicture(&id, name));
  EXPECT_EQ(id, 77);
  EXPECT_EQ(name[0], 31);
  EXPECT_EQ(Name(read), std::string(31, 'L'));
  EXPECT_EQ(read.drawMode, 1);
  RecordingSink sink;
  LayoutWriteState state;
  ASSERT_EQ(read.WriteChunks(state, sink), 0);
  const std::vector<UInt8>& written = sink.Last("SPIC");
  ASSERT_GT(written.size(), 12u);
  // The first length byte lies after the rectangle (8) and the id (2), at offset 10. With 31
  // characters kept, the second lies 32 bytes further on, at 42; had the name gone out uncut it
  // would be at 51.
  EXPECT_EQ(written[10], 31) << "the library name goes out cut to 31";
  EXPECT_EQ(written[10 + 32], 31);
}

TEST(LayoutChunksTest, TextChunks) {
  // The minimal TEXT: rect, pattern, flag, text.
  ChunkBytes minimal;
  // This body is 24 bytes: rectangle 0 to 7, pattern 8 to 15, the filled flag at 16, the text
  // length at 17 to 20, and the text from 21.
  minimal.U16(5).U16(6).U16(25).U16(90);
  for (int i = 0; i < 8; ++i) minimal.U8(0xF0);
  minimal.U8(1).U32(3).U8('a').U8('b').U8('c');
  // The chunk holds no font, so the font, size and face expected below come from this state, as a
  // FONT chunk read earlier would have left them.
  LayoutReadState state;
  state.font.font = 4;
  state.font.size = 10;
  state.font.face = 1;
  TextObject text;
  ASSERT_EQ(ReadBody(&text, Bytes(minimal), kBig, state), 0);
  EXPECT_EQ(Name(text), "");
  EXPECT_EQ(text.GetForeColor(), 0);
  EXPECT_EQ(text.GetBackColor(), 0x00FFFFFF);
  EXPECT_EQ(text.GetLook(), 0);
  EXPECT_EQ(text.filled, 1);
  EXPECT_EQ(text.font, 4);
  EXPECT_EQ(text.size, 10);
  EXPECT_EQ(text.face, 1);
  ASSERT_NE(text.GetText(), nullptr);
  EXPECT_EQ(std::string(*text.GetText(), 3), "abc");
  // The text length passing the chunk, and a chunk cut before it.
  ChunkBytes past = minimal;
  // Offset 20 is the low byte of the big-endian length at 17, so the length becomes 9 with 3 bytes
  // left.
  past.b[17 + 3] = 9;
  TextObject bad;
  EXPECT_EQ(ReadBody(&bad, Bytes(past)), -9);
  ChunkBytes cut;
  // These 12 bytes end halfway through the pattern. A text chunk must reach its text length,
  // unlike a shape, which may stop after its rectangle.
  cut.U16(5).U16(6).U16(25).U16(90).U32(0);
  EXPECT_EQ(ReadBody(&bad, Bytes(cut)), -9);

  // Written: a FONT first, then every field; read back the same.
  text.SetName(P("T").bytes);
  text.SetColors(0x010203, 0x040506);
  text.hidden = 1;
  for (platform::ByteOrder order : {kBig, kLittle}) {
    RecordingSink sink(order);
    // A new write state for each order makes the FONT go out again; with a shared one the second
    // pass would lack it.
    LayoutWriteState ws;
    ASSERT_EQ(text.WriteChunks(ws, sink), 0);
    ASSERT_EQ(sink.written.size(), 2u);
    EXPECT_EQ(sink.written[0].id, "FONT");
    EXPECT_EQ(sink.written[1].id, "TEXT");
    LayoutReadState rs;
    std::vector<UInt8> font = sink.written[0].data;
    ChunkBodyReader fin(font.data(), Size(font.size()), order);
    // The FONT must be read before the TEXT, because the text object takes its font, size and face
    // from the state this fills.
    ASSERT_EQ(ReadFontChunkBody(fin, &rs.font), 0);
    TextObject back;
    ASSERT_EQ(ReadBody(&back, sink.written[1].data, order, rs), 0);
    EXPECT_EQ(Name(back), "T");
    EXPECT_EQ(back.GetBackColor(), 0x040506);
    EXPECT_EQ(back.hidden, 1);
    EXPECT_EQ(back.font, 4);
    EXPECT_EQ(back.face, 1);
  }
  // A group box goes out under its own id. The last chunk is compared because state chunks may
  // come before it.
  GroupBoxObj box;
  RecordingSink sink;
  LayoutWriteState ws;
  ASSERT_EQ(box.WriteChunks(ws, sink), 0);
  EXPECT_EQ(sink.written.back().id, "GRPB");
}

// A MULT chunk up to recordOptionB, with the flag word and table given.
ChunkBytes SubformUpToOptionB(bool little, UInt16 flags, UInt16 table) {
  // The flag word lands at offset 16 and the table at 18, after rectangle (8), name (2), look (4)
  // and look option (2). Then come the names "D1" and "L1" and the four bytes recordOptionA,
  // autoOption, layer and recordOptionB, 30 bytes in all. Callers append more bytes to make the
  // newer form.
  ChunkBytes b(little);
  b.U16(0).U16(0).U16(100).U16(200).U8(1).U8('S').U32(0).U16(0).U16(flags).U16(table);
  b.U8(2).U8('D').U8('1').U8(2).U8('L').U8('1').U8(4).U8(5).U8(6).U8(7);
  return b;
}

TEST(LayoutChunksTest, SubformChunksOfBothAges) {
  // A body that ends after recordOptionB is the older form, where flags and table share one 32-bit
  // word and the scroll and paging values are derived from its bits. Further bytes make it the
  // newer form, which stores them: there 7 and 5 come back as 12 and 14, while 30 and 0 are kept.
  // In all six cases the flags read back have 0x0200 set, and the older form's bit 26 is not
  // carried over: 0x3C00 gives 0x3A00.
  const struct {
    const char* what;
    ChunkBytes body;
    UInt16 flags;
    SInt16 table;
    UInt8 scrollA, scrollB, paging;
  } cases[] = {
      // Older: w = 0x3C000005: bits 29 to 31 give 1, bits 27 and 28 are set.
      {"older, both bars", SubformUpToOptionB(false, 0x3C00, 5), 0x3A00, 5, 12, 14, 0},
      // w = 0x04000003: bit 26 without 28: paging, no bars.
      {"older, paging", SubformUpToOptionB(false, 0x0400, 3), 0x0200, 3, 0, 0, 1},
      // w = 0xE0000002: bits 29 to 31 are 7 -> 0xE0 + 2.
      {"older, plain", SubformUpToOptionB(false, 0xE000, 2), 0xE200, 2, 0, 0, 0},
      {"newer, values set right", SubformUpToOptionB(false, 0x0100, 2).U8(7).U8(5).U8(1), 0x0300, 2,
       12, 14, 1},
      {"newer, plain values", SubformUpToOptionB(false, 0x0000, 2).U8(30).U8(0).U8(0).U8(1), 0x0200,
       2, 30, 0, 0},
      {"older, little-endian word", SubformUpToOptionB(true, 0x0000, 0x3C00), 0x3A00, 5, 12, 14, 0},
  };
  for (const auto& c : cases) {
    SubFormObject subform;
    const platform::ByteOrder order = c.body.little ? kLittle : kBig;
    std::vector<UInt8> body = Bytes(c.body);
    if (c.body.little) {
      // The older writer kept one 32-bit word: 0x3C000005 least byte first.
      const UInt8 word[4] = {0x05, 0x00, 0x00, 0x3C};
      // The word replaces the flags and table at offsets 16 to 19. Read as two little-endian
      // halves it would give flags 5 and table 0x3C00, so a right result shows that the older form
      // is read as a single number.
      std::memcpy(body.data() + 16, word, 4);
    }
    ASSERT_EQ(ReadBody(&subform, body, order), 0) << c.what;
    EXPECT_EQ(subform.subformFlags, c.flags) << c.what;
    EXPECT_EQ(subform.subformTable, c.table) << c.what;
    EXPECT_EQ(subform.scrollOptionA, c.scrollA) << c.what;
    EXPECT_EQ(subform.scrollOptionB, c.scrollB) << c.what;
    EXPECT_EQ(subform.pagingFlag, c.paging) << c.what;
    Str255 name;
    subform.GetDetailFormName(name);
    EXPECT_EQ(name[0], 2) << c.what;
    EXPECT_EQ(name[1], 'D') << c.what;
    EXPECT_EQ(subform.recordOptionA, 4) << c.what;
    EXPECT_EQ(subform.autoOption, 5) << c.what;
    EXPECT_EQ(subform.layer, 6) << c.what;
    EXPECT_EQ(subform.recordOptionB, 7) << c.what;
  }
  // A related table past the database's tables reads as table 1.
  const struct {
    SInt16 table, tables, expected;
  } tables[] = {{-500, 20, 1}, {-20, 20, -20}, {-21, 20, 1}, {7, 20, 7}, {-500, 0, -500}};
  // Negative table numbers are held against tableCount by their size: with 20 tables -20 is kept,
  // while -21 is one too far and becomes 1. A tableCount of 0 sets no limit, so -500 stays. The
  // three zero bytes appended below choose the newer form, where the table is a 16-bit word of its
  // own.
  for (const auto& t : tables) {
    LayoutReadState state;
    state.tableCount = t.tables;
    SubFormObject subform;
    ASSERT_EQ(
        ReadBody(&subform, Bytes(SubformUpToOptionB(false, 0, UInt16(t.table)).U8(0).U8(0).U8(0)),
                 kBig, state),
        0);
    EXPECT_EQ(subform.subformTable, t.expected) << t.table << " of " << t.tables;
  }
}

TEST(LayoutChunksTest, AGroupWritesItsChildrenInAGroupOfTheirOwn) {
  GroupObject group;
  group.SetName(P("G").bytes);
  auto* rect = new RectObject;
  // Two different ids are needed to show the order in which they are written; the chunk is a count
  // followed by the ids.
  rect->Themes().GetThemes().AddLong(1);
  rect->Themes().GetThemes().AddLong(2);
  group.AppendChild(rect);
  group.AppendChild(new TextObject);
  RecordingSink sink;
  LayoutWriteState state;
  ASSERT_EQ(group.WriteChunks(state, sink), 0);
  std::vector<std::string> ids;
  for (const auto& w : sink.written) ids.push_back(w.id);
  // The group's own GRUP chunk comes before the FORM that holds its children. Each child brings
  // the state chunk it needs just ahead of itself, and the theme ids follow the object they belong
  // to.
  EXPECT_EQ(ids, (std::vector<std::string>{"GRUP", "FORM OBJG", "DRAW", "RECT", "Thm#", "FONT",
                                           "TEXT", "END"}));
  EXPECT_EQ(sink.Last("Thm#"), Bytes(ChunkBytes().U32(2).U32(2).U32(1)))
      << "theme ids go out from the last to the first";
  // A child's failure still ends the group, and its code comes back.
  RecordingSink failing;
  failing.failAt = 2;  // the RECT
  // With a fresh state the DRAW is due again, so the chunks are counted from the same start as in
  // the first run and the failure falls on the intended one.
  LayoutWriteState again;
  EXPECT_EQ(group.WriteChunks(again, failing), -3);
  EXPECT_EQ(failing.written.back().id, "END");
  // The GRUP chunk read back, cut after the name.
  GroupObject back;
  // The children are not in the GRUP chunk but in the FORM after it, so reading this chunk alone
  // gives a named group without any.
  ASSERT_EQ(ReadBody(&back, Bytes(ChunkBytes().U16(1).U16(2).U16(3).U16(4).U8(1).U8('g'))), 0);
  EXPECT_EQ(Name(back), "g");
  EXPECT_EQ(back.GetFirstChild(), nullptr);
}

// ---- The round trip through the chunk calls.

// The record's bytes without its slots (registry ids differ by copy) and
// the picture's unique number.
std::vector<UInt8> RecordImage(Handle record) {
  std::vector<UInt8> b(reinterpret_cast<UInt8*>(*record),
                       reinterpret_cast<UInt8*>(*record) + GetHandleSize(record));
  // The clearing stops at the end of the copy, so a record shorter than the offsets given is not
  // written past.
  auto clear = [&](Size at, Size n) {
    for (Size i = at; i < at + n && i < Size(b.size()); ++i) b[size_t(i)] = 0;
  };
  clear(0, 8);
  // The kind is taken from the record itself, not from the copy, whose first bytes are already
  // zero.
  switch (FormObjectRecord::kind::Get(record)) {
    case kPictureObject:
    case kLibraryPictureObject:
      clear(62, 4);
      clear(106, 4);
      break;
    case kTextObject:
    case kGroupBoxObject: clear(90, 8); break;
    case kMatrixObject: clear(96, 4); break;
    case kSubformObject: clear(136, 4); break;
    case kGroupObject: clear(62, 8); break;
    default: clear(92, 4); break;
  }
  return b;
}

TEST(LayoutChunksTest, GeneratedObjectsComeBackEqualInBothOrders) {
  // The fixed seed gives the same objects on each run, so a round number in a failure message is
  // enough to find the case again.
  std::mt19937 rng(20261221);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::unique_ptr<LayoutObject>> objects;
    for (int kind = 0; kind <= 10; ++kind)
      objects.push_back(test::GeneratedLayoutObject(kind, rng));
    for (bool swapped : {false, true}) {
      SInt32 err = 0;
      // All eleven kinds go into one file, so the state chunks shared between neighboring objects
      // are tested as well as the objects themselves.
      const std::vector<UInt8> bytes = test::WriteLayoutObjectsFile(objects, swapped, &err);
      ASSERT_EQ(err, 0) << "round " << round;
      std::vector<std::unique_ptr<LayoutObject>> back;
      ASSERT_EQ(test::ReadLayoutObjectsFile(bytes, &back), 0)
          << "round " << round << " swapped " << swapped;
      ASSERT_EQ(back.size(), objects.size());
      // The same chunks again, and the same records.
      SInt32 again = 0;
      // Comparing the second writing with the first catches what the records do not show, among it
      // the children of groups and the order of the chunks.
      EXPECT_EQ(test::WriteLayoutObjectsFile(back, swapped, &again), bytes) << "round " << round;
      for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(back[i]->GetObjectKind(), objects[i]->GetObjectKind());
        EXPECT_EQ(Name(*back[i]), Name(*objects[i]));
        if (back[i]->IsGroup()) {
          // The children are part of the chunks compared above.
          continue;
        }
        // The records are made from clones, which leaves the generated objects as they were for
        // the pass in the other byte order.
        std::unique_ptr<LayoutObject> a(objects[i]->Clone());
        std::unique_ptr<LayoutObject> b(back[i]->Clone());
        Handle ra = a->MakeObjectRecord();
        Handle rb = b->MakeObjectRecord();
        ASSERT_NE(ra, nullptr);
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(RecordImage(ra), RecordImage(rb))
            << "round " << round << " kind " << a->GetObjectKind() << " swapped " << swapped;
        // The records are plain handles with no owner to release them, so they are given back here
        // on each turn.
        DisposeObjectRecord(ra);
        DisposeObjectRecord(rb);
      }
    }
  }
}

// ---- Damaged chunks.

TEST(LayoutChunksTest, DamagedChunksNeverReadPastTheirBytes) {
  std::mt19937 rng(138);
  for (int kind = 0; kind <= 10; ++kind) {
    for (platform::ByteOrder order : {kBig, kLittle}) {
      std::unique_ptr<LayoutObject> sound = test::GeneratedLayoutObject(kind, rng);
      RecordingSink sink(order);
      LayoutWriteState state;
      ASSERT_EQ(sound->WriteChunks(state, sink), 0);
      // The object's own chunk (the first that is no state chunk).
      std::vector<UInt8> body;
      std::string id;
      // State chunks may precede the object's own, and a group is followed by its children's
      // chunks, so the search ends at the first chunk that is neither DRAW nor FONT.
      for (const auto& w : sink.written)
        if (w.id != "DRAW" && w.id != "FONT") {
          body = w.data;
          id = w.id;
          break;
        }
      // The counts and lengths the chunk holds: text and picture counts.
      std::vector<platform::damage::LengthWord> words = {{8, 4}, {17, 4}, {8, 1}};
      platform::damage::InputDamager damager(body, words, UInt32(kind * 10 + order),
                                             order == kLittle);
      for (UInt32 n = 0; n < 1500; ++n) {
        std::string what;
        std::vector<UInt8> copy = damager.Make(n, &what);
        // A new object for each copy keeps an earlier damaged read from affecting the next. The id
        // is four characters in reading order, so it is turned into a number big-endian in both
        // passes.
        std::unique_ptr<LayoutObject> object =
            test::LayoutObjectForChunk(SInt32(platform::ReadBE32(id.data())));
        ASSERT_NE(object, nullptr) << id;
        // The copy in a block of its own size, so the sanitizer sees any
        // read past it.
        std::unique_ptr<UInt8[]> exact(new UInt8[copy.size()]);
        std::memcpy(exact.get(), copy.data(), copy.size());
        ChunkBodyReader in(exact.get(), Size(copy.size()), order);
        const SInt32 result = object->ReadChunk(LayoutReadState{}, in);
        // Success is accepted too, since a damaged copy can still be a well-formed chunk, for
        // instance one cut exactly after its rectangle. The text in what describes the copy that
        // failed.
        EXPECT_TRUE(result == 0 || result == kIFFDamaged)
            << id << " copy " << n << " (" << what << "): " << result;
      }
    }
  }
}

TEST(LayoutChunksTest, DamagedFilesOfObjectsEndWithACode) {
  std::mt19937 rng(7);
  for (bool swapped : {false, true}) {
    std::vector<std::unique_ptr<LayoutObject>> objects;
    for (int kind = 0; kind <= 10; ++kind)
      objects.push_back(test::GeneratedLayoutObject(kind, rng));
    SInt32 err = 0;
    // This is a whole file, so damage can also strike the group headers. The top FORM has its id
    // at 0, its size at 4 and its type at 8; the chunk after it starts at 12, which puts its size
    // at 16.
    const std::vector<UInt8> sound = test::WriteLayoutObjectsFile(objects, swapped, &err);
    ASSERT_EQ(err, 0);
    // The group sizes of the top FORM and of the LAYO group's first chunk.
    platform::damage::InputDamager damager(sound, {{4, 4}, {16, 4}}, swapped ? 2u : 1u, swapped);
    // The remainder by 12 takes the values 0 to 11 in turn, so 3000 copies give each way of
    // reading 250 of them.
    for (UInt32 n = 0; n < 3000; ++n) {
      std::string what;
      const std::vector<UInt8> copy = damager.Make(n, &what);
      std::vector<std::unique_ptr<LayoutObject>> back;
      // Every twelfth copy as each reader sees it; the others by chunk id.
      const SInt32 result = test::ReadLayoutObjectsFile(copy, &back, int(n % 12));
      // More codes are allowed than for a single chunk, because the file's own structure may be
      // broken before any object is reached. Any other value fails the test.
      EXPECT_TRUE(result == 0 || result == kIFFDamaged || result == kIFFNotIFF ||
                  result == kIFFPastChunk)
          << "copy " << n << " (" << what << "): " << result;
    }
  }
}

}  // namespace
}  // namespace forms
