// The grid fonts: copies under a mask, style sheet synchronisation, header
// titles drawn through the styled text boxes, the stream form and the chunk.
#include "forms/listbox/ui/VGridFont.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "forms/listbox/GridTestSupport.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "framework/system/StyleSheets.h"
#include "framework/ui/controls/text/MLTETextTestFixture.h"
#include "framework/ui/controls/text/StyledTextBoxes.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VPainter.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextWorldForTests.h"

namespace {

// A plain copy of a font's six fields, so that one comparison covers the whole font: a field
// changed by mistake fails a test just as one left unchanged does.
struct Fields {
  SInt16 sheet, number, size;
  UInt8 face;
  SInt32 alignment, color;
  bool operator==(const Fields&) const = default;
};

Fields FieldsOf(const VGridFont& f) {
  return {f.GetStyleSheetId(), f.GetFontNumber(), f.GetFontSize(),
          f.GetFace(),         f.GetAlignment(),  f.GetTextColor()};
}

// GoogleTest finds this function by its name and argument type and prints failed comparisons with
// it. The face is cast to int because a UInt8 would be written as a character.
void PrintTo(const Fields& f, std::ostream* os) {
  *os << "{sheet " << f.sheet << ", font " << f.number << ", size " << f.size << ", face "
      << int(f.face) << ", alignment " << f.alignment << ", colour " << f.color << "}";
}

// The setters store what they are given, so FieldsOf on the result gives the same fields back.
VGridFont MakeFont(const Fields& f) {
  VGridFont font;
  font.SetStyleSheetId(f.sheet);
  font.SetFontNumber(f.number);
  font.SetFontSize(f.size);
  font.SetFace(f.face);
  font.SetAlignment(f.alignment);
  font.SetTextColor(f.color);
  return font;
}

TEST(GridFontTest, AFreshFontAndItsFaceSetters) {
  VGridFont font;
  EXPECT_EQ(FieldsOf(font), (Fields{-1, 1, 9, 0, 0, -1}));
  font.SetItalic(true);
  font.SetUnderline(true);
  font.SetBold(true);
  // Clearing one bit must leave the others: the face goes 2, 6, 7 and then 5, which is bold and
  // underline.
  font.SetItalic(false);
  EXPECT_EQ(font.GetFace(), kGridFaceBold | kGridFaceUnderline);
}

// Only the fields the mask names are copied; each face bit by its own bit.
TEST(GridFontTest, CopyFromTakesOnlyTheMaskedFields) {
  // Source and target differ in every field, and their face bits are opposites (5 against 2), so
  // each mask bit has a visible effect.
  const Fields target{-1, 1, 9, kGridFaceItalic, 0, -1};
  const Fields source{7, 20, 14, kGridFaceBold | kGridFaceUnderline, 2, 0x00112233};
  struct Case {
    UInt32 mask;
    Fields expected;
  };
  // The italic case copies a cleared bit: the source is not italic, so the face goes from 2 to 0.
  // The mask 0xFFFFFFFF shows that bits above kGridFontAll are ignored.
  const Case cases[] = {
      {kGridFontBold, {-1, 1, 9, kGridFaceItalic | kGridFaceBold, 0, -1}},
      {kGridFontItalic, {-1, 1, 9, 0, 0, -1}},
      {kGridFontUnderline, {-1, 1, 9, kGridFaceItalic | kGridFaceUnderline, 0, -1}},
      {kGridFontStyleSheet | kGridFontNumber | kGridFontSize, {7, 20, 14, kGridFaceItalic, 0, -1}},
      {kGridFontTextColor | kGridFontAlignment, {-1, 1, 9, kGridFaceItalic, 2, 0x00112233}},
      {kGridFontAll, source},
      {0xFFFFFFFF, source},
      {0, target},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    VGridFont font = MakeFont(target);
    // Comparing addresses proves that CopyFrom answers the font itself and not a copy. The
    // temporary source lives until the whole expression ends.
    EXPECT_EQ(&font.CopyFrom(MakeFont(source), c.mask), &font);
    EXPECT_EQ(FieldsOf(font), c.expected);
  }
}

// The font's style sheet gives the font, size and face bits; what changed
// comes back as a mask, and a face bit the font has is never cleared.
class GridFontSheetTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // The resource lambda captures nothing and reaches the table through this static pointer, so
    // it has to be set before the first style sheet lookup.
    current_ = this;
    // Answers the one table the tests need; a request for any other type or id gets null.
    CurrentStyleSheetSources().getResource = [](ResType type, SInt16 id) -> Handle {
      return type == kStyleSheetTableType && id == kStructureStyleSheetTableId ? current_->table_
                                                                               : nullptr;
    };
    // One sheet, id 5: DejaVu Serif 14 bold in every variant.
    table_ = NewHandleClear(kStyleSheetTableHeaderBytes + kStyleSheetEntryBytes);
    auto* bytes = reinterpret_cast<UInt8*>(*table_);
    platform::WriteBE16(bytes, 1);
    platform::WriteBE16(bytes + 2, 7);
    UInt8* e = bytes + kStyleSheetTableHeaderBytes;
    e[0] = 1;
    e[1] = 's';
    platform::WriteBE16(e + kStyleSheetEntryIdOffset, 5);
    platform::WriteBE16(e + kStyleSheetEntryVariantCountOffset, kStyleSheetVariantCount);
    // Every variant gets the same font, size and face, so the expected results do not depend on
    // which variant a lookup picks.
    for (int v = 0; v < kStyleSheetVariantCount; ++v) {
      UInt8* spec = e + kStyleSheetEntryVariantsOffset + v * kStyleFontSpecBytes;
      const char name[] = "DejaVu Serif";
      // sizeof counts the closing zero too: 13 - 1 gives 12, the length byte of the Pascal name
      // whose 12 characters follow it.
      spec[0] = UInt8(sizeof name - 1);
      std::memcpy(spec + 1, name, sizeof name - 1);
      spec[kStyleFontSpecSizeOffset] = 14;
      spec[kStyleFontSpecFaceOffset] = bold;
    }
    GetStyleSheetFont(-1, nullptr, nullptr, nullptr);
    // The number that belongs to the family name is not fixed here, so it is looked up once and
    // the expected fields are built from it.
    GetStyleSheetFont(5, &sheetFont_, nullptr, nullptr);
  }
  void TearDown() override {
    // The sources are reset before the table is disposed of, so no lookup during the teardown can
    // reach a freed handle.
    CurrentStyleSheetSources() = StyleSheetSources{};
    FrameworkTest::TearDown();
    DisposeHandle(table_);
    current_ = nullptr;
  }
  Handle table_ = nullptr;
  SInt16 sheetFont_ = 0;
  static inline GridFontSheetTest* current_ = nullptr;
};

TEST_F(GridFontSheetTest, SynchronisingTakesWhatTheSheetGives) {
  // Font 1 is what a missing sheet gives and what a fresh font has; if the sheet's font were 1 as
  // well, the case that expects a changed font number could not hold.
  ASSERT_NE(sheetFont_, 1) << "the sheet's font family was not found";
  struct Case {
    const char* what;
    Fields font;
    UInt32 mask;
    Fields after;
  };
  // Each case leaves some fields equal to the sheet's, so the mask must name the real differences
  // only. In the second, font and size match already and bold alone is new; in the third, bold is
  // there already and is not reported.
  const Case cases[] = {
      {"no style sheet", {-1, 3, 12, 0, 1, 5}, 0, {-1, 3, 12, 0, 1, 5}},
      {"italic font, bold sheet",
       {5, sheetFont_, 14, kGridFaceItalic, 0, -1},
       kGridFontBold,
       {5, sheetFont_, 14, kGridFaceItalic | kGridFaceBold, 0, -1}},
      {"another font and size",
       {5, 1, 9, kGridFaceBold, 2, -1},
       kGridFontNumber | kGridFontSize,
       {5, sheetFont_, 14, kGridFaceBold, 2, -1}},
      // A sheet that no longer exists: font 1, size 0, only what differed.
      {"a missing sheet, font 1",
       {8, 1, 9, kGridFaceUnderline, 0, -1},
       kGridFontSize,
       {8, 1, 0, kGridFaceUnderline, 0, -1}},
      {"a missing sheet, size 0", {8, 4, 0, 0, 0, -1}, kGridFontNumber, {8, 1, 0, 0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VGridFont font = MakeFont(c.font);
    EXPECT_EQ(font.SyncWithStyleSheet(), c.mask);
    EXPECT_EQ(FieldsOf(font), c.after);
    // Synchronised again: nothing more changes.
    EXPECT_EQ(font.SyncWithStyleSheet(), 0u);
  }
}

// Header titles: the font's settings on the painter, its alignment mapped
// onto the box's justification, nothing drawn for an empty title.
class GridFontDrawingTest : public mlte::test::MLTETextTest {
 protected:
  void SetUp() override {
    MLTETextTest::SetUp();
    world_ = platform::test::NewTestFontWorld();
    ASSERT_NE(world_, nullptr);
    CreateSharedTextFrames();
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the shared frames go before the drawing world that
    // was made ahead of them.
    DisposeSharedTextFrames();
    DisposeGWorld(world_);
    platform::sim::ResetPorts();
    MLTETextTest::TearDown();
  }
  GWorldPtr world_ = nullptr;
};

TEST_F(GridFontDrawingTest, TitlesAreDrawnWithTheFontsSettings) {
  VPainter painter(world_, false);
  VStr<31> title;
  title.FromCString("Name", kCharSetMacRoman);
  struct Case {
    SInt32 alignment;
    SInt32 frameJustification;  // the frames' 1 left, 2 right, 3 centre
  };
  const Case cases[] = {
      {kGridAlignDefault, 1}, {kGridAlignLeft, 1}, {kGridAlignRight, 2}, {kGridAlignCentre, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    VGridFont font;
    font.SetFontSize(12);
    font.SetBold(true);
    font.SetAlignment(c.alignment);
    // A colour that is not negative must reach the painter as it is; the default of -1 would
    // arrive as 0.
    font.SetTextColor(0x000000FF);
    font.DrawText(&painter, title, kBoxAlignCentre, VRect(0, 0, 100, 20), true, nullptr);
    // The shared frame still holds the justification of the last draw, which shows how DrawText
    // mapped the alignment: 0 and 1 both end as 1.
    EXPECT_EQ(GetCurrentSharedFrame()->GetJustification(), c.frameJustification);
    EXPECT_EQ(painter.GetFontSize(), 12.0);
    EXPECT_TRUE(painter.IsBold());
    EXPECT_EQ(painter.GetTextColor(), 0x000000FF);
  }
  // The log is emptied of the titles drawn above, so an entry found afterwards could only come
  // from the empty text.
  platform::sim::ClearPortDrawLog(world_);
  VStr<31> empty;
  VGridFont().DrawText(&painter, empty, kBoxAlignCentre, VRect(0, 0, 100, 20), true, nullptr);
  EXPECT_TRUE(platform::sim::PortDrawLog(world_).empty());
}

// The stream form, field by field, read back whole; an early end reports the
// stream's error and keeps the fields it did not reach.
class GridFontStreamsTest : public FrameworkTest {};

TEST_F(GridFontStreamsTest, StreamAndChunkRoundTrip) {
  const Fields fields{3, 20, 14, kGridFaceBold | kGridFaceItalic, kGridAlignCentre, 0x00ABCDEF};
  const VGridFont font = MakeFont(fields);
  const std::vector<UInt8> bytes = forms::test::StreamBytes(font);
  // Big-endian throughout: the words 3, 20 and 14, face 3 (bold 1 + italic 2), alignment 3 in four
  // bytes, then the colour in four.
  EXPECT_EQ(bytes, (std::vector<UInt8>{0, 3, 0, 20, 0, 14, 3, 0, 0, 0, 3, 0, 0xAB, 0xCD, 0xEF}));
  VGridFont read;
  EXPECT_EQ(forms::test::ReadStreamBytes(read, bytes, bytes.size()), 0);
  EXPECT_EQ(FieldsOf(read), fields);
  // Cuts the stream at each length from 0 to 14, so a break inside a field is tried as well as one
  // between fields.
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    VGridFont early;
    EXPECT_NE(forms::test::ReadStreamBytes(early, bytes, n), 0);
  }
  VGridFont early;
  // Seven bytes end right after the face (2 + 2 + 2 + 1), so alignment and colour keep their
  // defaults of 0 and -1.
  forms::test::ReadStreamBytes(early, bytes, 7);
  EXPECT_EQ(FieldsOf(early), (Fields{3, 20, 14, fields.face, 0, -1}));

  const std::vector<UInt8> file =
      forms::test::ChunkFileBytes([&](forms::IFFGroupContext* c) { return font.WriteChunk(c); });
  VGridFont chunk;
  const forms::test::ChunkRead r = forms::test::ReadFirstChunk(
      file, [&](forms::IFFGroupContext* c) { return chunk.ReadChunk(c); });
  EXPECT_EQ(r.id, SInt32(kGridFontChunk));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(FieldsOf(chunk), fields);
  // A chunk too short for the colour reports it.
  const std::vector<UInt8> shortFile = forms::test::ChunkFileBytes([](forms::IFFGroupContext* c) {
    // Eight bytes hold the three words, face 1 and alignment 2, but none of the four colour bytes,
    // so it is the last read of ReadChunk that fails.
    const UInt8 body[8] = {0, 3, 0, 20, 0, 14, 1, 2};
    return forms::IFFWriteChunk(c, SInt32(kGridFontChunk), 8, body);
  });
  VGridFont cut;
  EXPECT_NE(forms::test::ReadFirstChunk(shortFile,
                                        [&](forms::IFFGroupContext* c) { return cut.ReadChunk(c); })
                .result,
            0);
}

}  // namespace
