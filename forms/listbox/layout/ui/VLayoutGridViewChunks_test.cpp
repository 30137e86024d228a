/*
 * Checks that a design-mode list box survives its run of chunks in the layout stream, byte for
 * byte on writing and field by field on reading, in both byte orders. One list box is built by
 * hand next to the bytes it must give, so writer and reader are each held against the same
 * written-out run, and generated list boxes then go through both in turn. The settings stream
 * serves as a second witness: two views count as equal when their settings bytes are equal. The
 * remaining tests feed the reader short, cut, mislabelled and mutated runs and look at the error
 * answered, the columns kept and where the reading stopped.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "forms/layout/IFFChunkFilesForTests.h"
#include "forms/listbox/layout/ui/LayoutGridViewTestFixture.h"
#include "framework/core/VScalarArrays.h"
#include "platform/DamagedInputs.h"

namespace listbox::layout::test {
namespace {

using forms::test::ChunkBytes;
using forms::test::StringData;
using listbox::test::StreamBytes;

// Keeps the list box and its expected bytes side by side. MakeOneColumnListBox and OneColumnGolden
// are two statements of the same values, so a value changed in one must be changed in the other,
// or both the writing and the reading test fail.
class LayoutGridChunksTest : public LayoutGridViewTest {
 protected:
  // A row array binding of the name and scope.
  static VGridVarData* RowArray(const char* name, SInt32 scope) {
    // The binding is allocated here and nothing in the helper keeps or deletes it; each caller
    // passes it straight on to AdoptRowArray.
    auto* array = new VGridVarData;
    array->SetArrayName(VStr<31>(name));
    array->SetArrayScope(scope);
    array->SetArrayType(kGridStringColumn);
    return array;
  }
  // The style sheet id of -1 is set on purpose: FontData writes the same id as 0xFFFF, so a font
  // made here and the bytes made there describe one font.
  static VGridFont Font(SInt16 number, SInt16 size, UInt8 face, SInt32 alignment, SInt32 color) {
    VGridFont font;
    font.SetStyleSheetId(-1);
    font.SetFontNumber(number);
    font.SetFontSize(size);
    font.SetFace(face);
    font.SetAlignment(alignment);
    font.SetTextColor(color);
    return font;
  }
  static ChunkBytes FontData(bool little, SInt16 number, SInt16 size, UInt8 face, UInt8 alignment,
                             UInt32 color) {
    // Twelve bytes in stream order: style sheet, number and size of two bytes each, face and
    // alignment of one, colour of four. The alignment is the stored number, so the golden run
    // passes 2 where the view was given kGridAlignRight, 1 for left and 3 for centre.
    ChunkBytes d(little);
    d.U16(0xFFFF).U16(UInt16(number)).U16(UInt16(size)).U8(face).U8(alignment).U32(color);
    return d;
  }

  // One list box with one column, every field given a value of its own:
  // the stretched column (80 wide in a 300-pixel view), an interprocess row
  // array named by one letter.
  VLayoutGridView* MakeOneColumnListBox() {
    // Neighbouring settings get different values where their type allows it, so that two fields
    // swapped in the stream show up as a difference instead of cancelling out.
    VLayoutGridView* view = MakeLayoutView(1, 300, 100);
    view->SetRowHeight(18, 0, false);
    view->SetColumnHeaderShown(true, false);
    view->SetRowPanesScrollBars(false, true);
    view->SetColumnPanesScrollBars(true, true);
    view->SetSortable(false);
    view->SetSelectionMode(1);
    view->SetHorizontalLines(false);
    view->SetVerticalLines(true);
    view->SetHorizontalLineColor(0x102030);
    view->SetVerticalLineColor(0x405060);
    view->SetMovableRows(false);
    // Only two of the three row arrays are bound. The font colour array is left out so that the
    // run also has to hold an empty name in the middle, and the reader has to make no binding from
    // it.
    view->AdoptRowArray(VGridView::kRowStyleArray, RowArray("a", 2));
    view->AdoptRowArray(VGridView::kRowBackColorArray, RowArray("aBack", 1));
    view->SetLockedColumns(1);
    view->GetDefaultFont().CopyFrom(Font(3, 10, 1, kGridAlignRight, 0x112233), kGridFontAll);
    view->GetDefaultColors().SetColors(0xFFFFFF, 0xEEEEEE);

    view->SetHeaderFont(1, Font(4, 11, 0, kGridAlignLeft, 0), kGridFontAll);
    view->SetHeaderName(1, VStr<63>("H1"));
    view->SetHeaderVariable(1, VStr<63>("vH"), 1);
    view->SetHeaderTitle(1, VStr<63>("Name"));
    VGridHeader* header = view->GetGridHeader(1);
    header->SetPicture(kGridHeaderPictureResource, VStr<63>("300"), 1, kGridHeaderPictureRight);
    header->SetTip(4, 5, 6);
    view->SetColumnFont(1, Font(5, 12, 2, kGridAlignCentre, 0x0000FF), kGridFontAll);
    VGridFormat format;
    format.SetTextFormat(VStr<80>("&@"));
    format.SetNumberFormat(VStr<80>("###"));
    format.SetDateFormat(2);
    format.SetTimeFormat(3);
    format.SetPictureFormat(4);
    format.SetBooleanDisplay(1);
    format.SetTrueText(VStr<80>("Y"));
    format.SetFalseText(VStr<80>("N"));
    format.SetCheckBoxTitle(VStr<80>("Ok"));
    view->SetColumnFormat(1, format, kGridFormatAll);
    VGridColor colors;
    colors.SetColors(0xABCDEF, 0x123456);
    view->SetColumnColors(1, colors, 3);
    view->SetColumnArray(1, VStr<255>("aNames"), 1);
    view->SetColumnName(1, VStr<63>("C1"));
    VGridColumn* column = view->GetGridColumn(1);
    column->SetWidthLimits(10, 200);
    column->SetResizable(false);
    column->SetEntryFilter(VStr<255>("&9"));
    // The two list numbers stand apart in 'GCLM': 2, then 0xFFFF for the list between them that is
    // not set here, then 3.
    column->SetChoiceList(2);
    column->SetExcludedList(3);
    // The mask is stored behind its own length in bytes: 8, then 0x11, then 0x22.
    column->SetEventMask(0x11, 0x22);
    column->SetMethodId(12);
    column->SetNumberDisplay(2);
    // This is the width the user gives, not the one displayed: the only column is stretched to the
    // pane's edge, and 'GCLM' must still hold 80.
    view->SetGridColumnWidth(1, 80);
    return view;
  }

  // The same list box's run, written by hand.
  static std::vector<UInt8> OneColumnGolden(bool little, SInt16 headerHeight) {
    ChunkBytes d(little);
    // Gives a string's stored form as raw bytes in the byte order under test. An empty string
    // still takes four bytes, which the offset sums in the later tests count on.
    auto s = [&](const std::u16string& text) { return StringData(little, text).b; };
    ChunkBytes run(little);
    // 'GRID' has no scope field for the row arrays; the name carries it. The style array "a" of
    // scope 2 is stored with a lozenge before its name, "aBack" of scope 1 is stored plain, and
    // the unbound font colour array between them is an empty string. The header height is a
    // parameter because the writer stores the view's live height, while the reading test wants a
    // number the view would not have by itself.
    run.Chunk("GRID", d.Data()
                          .U32(1)
                          .U16(18)
                          .U16(UInt16(headerHeight))
                          .U8(1)
                          .U8(0)
                          .U8(1)
                          .U8(0)
                          .U8(0)
                          .U16(1)
                          .U8(0)
                          .U8(1)
                          .U32(0x102030)
                          .U32(0x405060)
                          .U8(0)
                          .Raw(s(u"\u25CAa"))
                          .Raw(s(u""))
                          .Raw(s(u"aBack"))
                          .U32(1)
                          .U8(1))
        .Chunk("GFON", FontData(little, 3, 10, 1, 2, 0x112233))
        .Chunk("GCLR", d.Data().U32(0xFFFFFF).U32(0xEEEEEE))
        .Chunk("GFON", FontData(little, 4, 11, 0, 1, 0))
        .Chunk("GHDR", d.Data()
                           .Raw(s(u"H1"))
                           .Raw(s(u"vH"))
                           .U8(1)
                           .Raw(s(u"Name"))
                           .U8(0)
                           .U8(2)
                           .U8(3)
                           .Raw(s(u"300"))
                           .U8(1)
                           .U16(4)
                           .U16(5)
                           .U16(6))
        .Chunk("GFON", FontData(little, 5, 12, 2, 3, 0x0000FF))
        .Chunk("GFOR", d.Data()
                           .Raw(s(u"&@"))
                           .Raw(s(u"###"))
                           .U8(2)
                           .U8(3)
                           .U8(4)
                           .U8(1)
                           .Raw(s(u"Y"))
                           .Raw(s(u"N"))
                           .Raw(s(u"Ok")))
        .Chunk("GCLR", d.Data().U32(0xABCDEF).U32(0x123456))
        .Chunk("GVDT", d.Data().Raw(s(u"aNames")).U8(1).U8(1))
        .Chunk("GCLM", d.Data()
                           .Raw(s(u"C1"))
                           .U8(1)
                           .U16(80)
                           .U16(10)
                           .U16(200)
                           .U8(0)
                           .U8(1)
                           .Raw(s(u"&9"))
                           .U16(2)
                           .U16(0xFFFF)
                           .U16(3)
                           .U32(8)
                           .U32(0x11)
                           .U32(0x22)
                           .U16(12)
                           .U8(2));
    // The run is wrapped in a group of its own, since RunBytes and ReadRun deal in whole files and
    // not in bare chunks.
    ChunkBytes file(little);
    file.Group("FORM", "LAYO", run);
    return file.b;
  }
};

TEST_F(LayoutGridChunksTest, AListBoxIsWrittenAsTheRunWrittenByHandInBothOrders) {
  VLayoutGridView* view = MakeOneColumnListBox();
  // The last column reaches the pane's edge; the file keeps the width the
  // user gave, and writing leaves the stretch alone.
  ASSERT_EQ(view->GetStretchedColumn(), 1);
  // Taken before any writing, for the comparison after the loop. It must be above 80, otherwise
  // the golden width could not tell the user's width from the stretched one.
  const SInt16 liveWidth = view->GetColumnWidth(1, false);
  ASSERT_GT(liveWidth, 80);
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "swapped" : "program's order");
    EXPECT_EQ(RunBytes(view, little), OneColumnGolden(little, view->GetHeaderHeight(false)));
  }
  // Holds after two writes, one in each order: a writer that put the user's width into the column
  // to store it and did not undo that would be caught here.
  EXPECT_EQ(view->GetColumnWidth(1, false), liveWidth);
}

TEST_F(LayoutGridChunksTest, TheRunWrittenByHandReadsBackFieldByFieldInBothOrders) {
  // The expected settings come from the view built by hand and not from a chunk run, so a mistake
  // shared by the chunk writer and reader cannot hide in them.
  const std::vector<UInt8> settings = StreamBytes(*MakeOneColumnListBox());
  const SInt16 headerHeight = view_->GetHeaderHeight(false);
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "swapped" : "program's order");
    VLayoutGridView* read = MakeOtherView(300, 100);
    // The stored header height (here 99) has no effect.
    std::vector<UInt8> golden = OneColumnGolden(little, 99);
    ASSERT_EQ(ReadRun(read, golden), 0);
    EXPECT_EQ(read->GetHeaderHeight(false), headerHeight);
    ASSERT_EQ(read->GetColumnCount(), 1);
    VStr<31> name;
    read->GetRowArrayName(VGridView::kRowStyleArray, name);
    EXPECT_EQ(name.CompareStrings(VStr<31>("a"), true), 0);
    // The scope comes out of the name: the lozenge is taken off, leaving "a", and turns into scope
    // 2. The plain "aBack" gives 1 further down.
    EXPECT_EQ(read->GetRowArrayScope(VGridView::kRowStyleArray), 2);
    EXPECT_EQ(read->GetRowArray(VGridView::kRowFontColorArray), nullptr);
    EXPECT_EQ(read->GetRowArrayScope(VGridView::kRowBackColorArray), 1);
    const VGridColumn* column = read->GetGridColumn(1);
    ASSERT_NE(column, nullptr);
    ASSERT_NE(column->GetHeader(), nullptr);
    EXPECT_EQ(column->GetHeader()->GetColumn(), column);
    EXPECT_EQ(column->GetMethodId(), 12);
    // The view is 300 wide, so the column is stretched again after reading. The width of 80 must
    // be remembered as the stretched column's own width, or the next writing would store the
    // displayed one.
    EXPECT_EQ(read->GetStretchedColumn(), 1);
    EXPECT_EQ(read->GetStretchedColumnWidth(), 80);
    // Everything the settings stream holds came back.
    EXPECT_EQ(FirstDifference(StreamBytes(*read), settings), "same");
  }
}

TEST_F(LayoutGridChunksTest, AListBoxWithoutColumnsIsFourChunksAndReadsAsNone) {
  VLayoutGridView* view = MakeLayoutView(0);
  const std::vector<UInt8> bytes = RunBytes(view, false);
  EXPECT_EQ(ChunkIds(bytes), "GRID GFON GCLR");
  VLayoutGridView* read = MakeOtherView();
  // The reading view starts with two columns so that the zero counts below prove something: the
  // read has to remove what was there and bring the header's pressed flags down to the same count.
  read->InsertColumns(1, 2, false);
  EXPECT_EQ(ReadRun(read, bytes), 0);
  EXPECT_EQ(read->GetColumnCount(), 0);
  EXPECT_EQ(read->GetHeaderPressed()->GetCount(), 0);
}

// The first error of a chunk operation is answered, never passed over: in
// a group with room for 'GRID' alone, the list box font's chunk fails and
// the group holds 'GRID' whole.
TEST_F(LayoutGridChunksTest, WritingStopsAtTheFirstError) {
  VLayoutGridView* view = MakeLayoutView(2);
  // 'GRID' with three empty row array names: 43 bytes, padded, and its
  // header; the group's type before it.
  constexpr SInt32 kGroupSize = 4 + 8 + 44;
  Handle handle = NewHandle(0);
  // The file works on the handle's memory, which is why it is closed before the handle is disposed
  // of at the end of the test.
  forms::IFFFile* file = forms::IFFOpenFile(handle, 0);
  forms::IFFGroupContext top;
  forms::IFFOpenWriter(file, &top);
  forms::IFFGroupContext group;
  ASSERT_EQ(forms::IFFStartWriteGroup(&top, forms::kIFFFormId, kGroupSize,
                                      SInt32(MakeOSType("LAYO")), &group),
            forms::kIFFOk);
  EXPECT_NE(view->WriteChunks(&group), forms::kIFFOk);
  // The group's own header of 8 bytes plus its 56 bytes of content gives 64. The position is
  // exactly at the group's end, so 'GRID' went in whole and nothing of the failing font chunk was
  // counted.
  EXPECT_EQ(group.position, 8 + kGroupSize);
  forms::IFFCloseFile(file);
  DisposeHandle(handle);
}

// A 'GRID' that ends after field 13: the later fields keep their values,
// the list box font becomes the default cell font.
TEST_F(LayoutGridChunksTest, AShortGridChunkKeepsTheLaterFields) {
  // The data stops after 25 bytes (4 + 2 + 2 + 5 + 2 + 2 + 8), and the group ends with it. Neither
  // is an error when the column count is 0.
  ChunkBytes d;
  ChunkBytes run;
  run.Chunk(
      "GRID",
      d.Data().U32(0).U16(20).U16(17).U8(1).U8(1).U8(1).U8(0).U8(1).U16(3).U8(1).U8(1).U32(0).U32(
          0));
  ChunkBytes file;
  file.Group("FORM", "LAYO", run);
  VLayoutGridView* view = MakeLayoutView(0);
  // These values are set before the read and differ from what a reader filling in defaults would
  // be likely to leave. The locked count of 3 stays although the view has no columns, because the
  // field is not in the chunk.
  view->SetMovableRows(false);
  view->AdoptRowArray(VGridView::kRowFontColorArray, RowArray("aInk", 1));
  view->SetLockedColumns(3);
  view->GetDefaultColors().SetColors(0x010203, 0x040506);
  view->GetDefaultFont().SetFontSize(30);
  ASSERT_EQ(ReadRun(view, file.b), 0);
  EXPECT_FALSE(view->HasMovableRows());
  EXPECT_NE(view->GetRowArray(VGridView::kRowFontColorArray), nullptr);
  EXPECT_EQ(view->GetLockedColumns(), 3);
  EXPECT_EQ(view->GetDefaultColors().GetOddRowColor(), 0x040506);
  // The font behaves differently from the colours: with neither 'GFON' nor 'GCLR' in the run the
  // colours stay as set, but the size of 30 gives way to the default cell font's.
  EXPECT_EQ(view->GetDefaultFont().GetFontSize(), DefaultCellFont().GetFontSize());
  EXPECT_EQ(view->GetSelectionMode(), 3);
}

// Generated list boxes written and read back give the same settings
// stream, in both orders.
TEST_F(LayoutGridChunksTest, GeneratedListBoxesRoundTripInBothOrders) {
  for (UInt32 seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The engine's sequence for a seed is fixed by the standard, so the seed in a failure message
    // repeats the case. Several calls below draw more than one number in a single argument list,
    // whose order of evaluation is left to the compiler; another compiler may therefore build
    // other list boxes from the same seed.
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % UInt32(n)); };
    const SInt32 columns = pick(5);
    VLayoutGridView* view = MakeLayoutView(columns, 120 + pick(300), 100);
    view->SetRowHeight(SInt16(14 + pick(20)), 0, false);
    view->SetColumnHeaderShown(pick(2) != 0, false);
    view->SetRowPanesScrollBars(pick(2) != 0, true);
    view->SetColumnPanesScrollBars(pick(2) != 0, true);
    view->SetSortable(pick(2) != 0);
    view->SetSelectionMode(pick(2) != 0 ? 1 : 3);
    view->SetHorizontalLines(pick(2) != 0);
    view->SetVerticalLines(pick(2) != 0);
    view->SetHorizontalLineColor(pick(2) != 0 ? -1 : SInt32(rng() & 0xFFFFFF));
    view->SetVerticalLineColor(SInt32(rng() & 0xFFFFFF));
    view->SetMovableRows(pick(2) != 0);
    for (int which = 0; which < 3; ++which)
      if (pick(2) != 0)
        view->AdoptRowArray(VGridView::RowArray(which),
                            RowArray(("aRow" + std::to_string(which)).c_str(), 1 + pick(2)));
    // From 0 to the column count at most. A larger number would be cut to the count on reading,
    // and the settings would then rightly differ.
    view->SetLockedColumns(columns > 0 ? pick(columns + 1) : 0);
    view->GetDefaultFont().CopyFrom(
        Font(SInt16(pick(5)), SInt16(8 + pick(10)), UInt8(pick(8)), pick(4), pick(2) - 1),
        kGridFontAll);
    view->GetDefaultColors().SetColors(SInt32(rng() & 0xFFFFFF), -1);
    for (SInt32 c = 1; c <= columns; ++c) {
      view->SetColumnName(c, VStr<63>(("Column" + std::to_string(c)).c_str()));
      view->SetGridColumnWidth(c, SInt16(20 + pick(100)));
      // Columns left without an array have no 'GVDT', so the generated runs mix columns with and
      // without that chunk.
      if (pick(2) != 0)
        view->SetColumnArray(c, VStr<255>(("aCol" + std::to_string(c)).c_str()), 1 + pick(2));
      // The run always holds a column's font and format (the defaults for
      // one without) and a header variable's scope of 1 or 2: the layout's
      // columns have all three.
      view->SetColumnFont(c, Font(SInt16(pick(4)), SInt16(9 + pick(4)), 0, pick(4), -1),
                          kGridFontAll);
      VGridFormat format;
      format.SetTextFormat(VStr<80>(pick(2) != 0 ? "" : "&@"));
      format.SetBooleanDisplay(UInt8(pick(3)));
      view->SetColumnFormat(c, format, kGridFormatAll);
      if (pick(2) != 0)
        view->SetHeaderTitle(c, VStr<63>(("T" + std::to_string(pick(100))).c_str()));
      view->SetHeaderVariable(c, VStr<63>(pick(2) != 0 ? "vSort" : ""), 1 + pick(2));
      view->SetColumnEnterable(c, pick(2) != 0);
      view->SetColumnMethodId(c, SInt16(pick(3)));
      view->SetColumnEventMask(c, rng(), rng());
      // About one column in three is designed hidden. The settings are captured after this loop,
      // once all columns are complete.
      if (pick(3) == 0) view->SetColumnVisible(c, false);
    }
    const std::vector<UInt8> settings = StreamBytes(*view);
    for (bool little : {false, true}) {
      // The reading view takes the source's width, so that a last column stretched to the pane's
      // edge has the same room in both.
      VLayoutGridView* read = MakeOtherView(view->GetWidth(), 100);
      ASSERT_EQ(ReadRun(read, RunBytes(view, little)), 0) << (little ? "swapped" : "");
      const std::vector<UInt8> readSettings = StreamBytes(*read);
      EXPECT_EQ(FirstDifference(readSettings, settings), "same") << (little ? "swapped" : "");
      // GetColumnVisible answers the designed visibility, which is compared by itself because
      // hidden columns may still be displayed in the editor.
      for (SInt32 c = 1; c <= columns; ++c)
        EXPECT_EQ(read->GetColumnVisible(c), view->GetColumnVisible(c)) << c;
    }
  }
}

// ---- Damaged runs: every case ends, with -9 or the IFF error, and keeps
// the columns read before the damage.

// A run that announces `announced` columns and holds `columns` of them,
// each a header (unless left out) and a column.
ChunkBytes ColumnRun(SInt32 announced, SInt32 columns, bool withHeaders = true) {
  // Written in one byte order only. The announced count goes into 'GRID' unchecked and need not
  // match the columns that follow, which is what the damage cases use.
  ChunkBytes d;
  ChunkBytes run;
  run.Chunk("GRID", d.Data()
                        .U32(UInt32(announced))
                        .U16(20)
                        .U16(17)
                        .U8(1)
                        .U8(1)
                        .U8(1)
                        .U8(0)
                        .U8(1)
                        .U16(3)
                        .U8(1)
                        .U8(1)
                        .U32(0)
                        .U32(0)
                        .U8(1)
                        .Raw(StringData(false, u"").b)
                        .Raw(StringData(false, u"").b)
                        .Raw(StringData(false, u"").b)
                        .U32(0)
                        .U8(1));
  run.Chunk("GFON", d.Data().U16(0xFFFF).U16(1).U16(9).U8(0).U8(0).U32(0))
      .Chunk("GCLR", d.Data().U32(0xFFFFFF).U32(0xFFFFFF));
  // A column here is just 'GHDR' and 'GCLM', without fonts, format or colours, and its 'GCLM'
  // stops after seven fields. The reader accepts that as a sound column, so each damage case
  // differs from a good run in one respect only.
  for (SInt32 c = 1; c <= columns; ++c) {
    if (withHeaders)
      run.Chunk("GHDR", d.Data()
                            .Raw(StringData(false, u"H").b)
                            .Raw(StringData(false, u"").b)
                            .U8(1)
                            .Raw(StringData(false, u"T").b)
                            .U8(0)
                            .U8(1));
    run.Chunk(
        "GCLM",
        d.Data().Raw(StringData(false, u"C").b).U8(1).U16(50).U16(0xFFFF).U16(0xFFFF).U8(1).U8(1));
  }
  return run;
}

std::vector<UInt8> InFile(const ChunkBytes& run) {
  ChunkBytes file;
  file.Group("FORM", "LAYO", run);
  return file.b;
}

TEST_F(LayoutGridChunksTest, DamagedRunsEndWithTheColumnsReadSoFar) {
  ChunkBytes d;
  // Two columns share one header: the second 'GCLM' has none of its own.
  ChunkBytes sharedHeader = ColumnRun(2, 1);
  // The first column has used up the only header, so this 'GCLM' must be refused and must not take
  // the earlier column's header away from it.
  sharedHeader.Chunk(
      "GCLM", d.Data().Raw(StringData(false, u"C2").b).U8(1).U16(50).U16(0).U16(0).U8(1).U8(1));
  // A 'GCLM' cut inside its width field.
  ChunkBytes cutColumn = ColumnRun(2, 1);
  // The data is six bytes: an empty name (4), the visibility (1) and a single byte where the
  // two-byte width should be. The column has a header of its own, so the cut is the only reason
  // for the error, and the half-read column is not kept.
  cutColumn
      .Chunk("GHDR", d.Data()
                         .Raw(StringData(false, u"").b)
                         .Raw(StringData(false, u"").b)
                         .U8(1)
                         .Raw(StringData(false, u"").b)
                         .U8(0)
                         .U8(1))
      .Chunk("GCLM", d.Data().Raw(StringData(false, u"").b).U8(1).U8(0));
  // The expected column count tells when the damage is noticed. Announcing 3 and holding 2 keeps
  // both, since the shortage shows only at the group's end; announcing 0x10000 keeps none, not
  // even the whole column present, since the count is refused before any column is read.
  struct Case {
    const char* what;
    std::vector<UInt8> file;
    SInt32 result;
    SInt32 columns;
  } cases[] = {
      {"a column before any header", InFile(ColumnRun(1, 1, false)), forms::kIFFDamaged, 0},
      {"the group ends before the announced columns", InFile(ColumnRun(3, 2)), forms::kIFFDamaged,
       2},
      {"two columns on one header", InFile(sharedHeader), forms::kIFFDamaged, 1},
      {"a column chunk cut short", InFile(cutColumn), forms::kIFFPastChunk, 1},
      {"more columns than the group can hold", InFile(ColumnRun(0x10000, 1)), forms::kIFFDamaged,
       0},
      {"a negative column count", InFile(ColumnRun(-1, 1)), forms::kIFFDamaged, 0},
      {"the grid chunk cut in its count", InFile(ChunkBytes().Chunk("GRID", d.Data().U16(0))),
       forms::kIFFPastChunk, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VLayoutGridView* view = MakeOtherView();
    // Four columns beforehand show that a failed read does not leave old ones behind, even when
    // 'GRID' is cut inside its count and no number of columns was ever read.
    view->InsertColumns(1, 4, false);
    EXPECT_EQ(ReadRun(view, c.file), c.result);
    EXPECT_EQ(view->GetColumnCount(), c.columns);
    // What is kept must be usable: header and column point at each other, the pressed flags match
    // the count even after an error, and the settings can still be written out.
    for (SInt32 col = 1; col <= view->GetColumnCount(); ++col) {
      ASSERT_NE(view->GetGridHeader(col), nullptr);
      EXPECT_EQ(view->GetGridHeader(col)->GetColumn(), view->GetGridColumn(col));
    }
    EXPECT_EQ(view->GetHeaderPressed()->GetCount(), c.columns);
    (void)StreamBytes(*view);
  }
}

// The reader takes exactly the run: the chunk after the last 'GCLM' is the
// next object's, left to the list it belongs to; chunks of other ids
// inside the run are passed over.
TEST_F(LayoutGridChunksTest, TheReadEndsAtTheLastColumnOfTheRun) {
  ChunkBytes d;
  ChunkBytes run = ColumnRun(2, 1);
  // An unknown chunk between two columns. It must neither end the run nor count as a column.
  run.Chunk("Thm#", d.Data().U32(0))
      .Chunk("GHDR", d.Data()
                         .Raw(StringData(false, u"").b)
                         .Raw(StringData(false, u"").b)
                         .U8(2)
                         .Raw(StringData(false, u"").b)
                         .U8(0)
                         .U8(1))
      // A mask stored with 12 bytes: its first 8 are taken, the rest
      // passed over, and the method id after it read.
      .Chunk("GCLM", d.Data()
                         .Raw(StringData(false, u"C2").b)
                         .U8(0)
                         .U16(40)
                         .U16(0xFFFF)
                         .U16(0xFFFF)
                         .U8(1)
                         .U8(1)
                         .Raw(StringData(false, u"").b)
                         .U16(0xFFFF)
                         .U16(0xFFFF)
                         .U16(0xFFFF)
                         .U32(12)
                         .U32(0x5)
                         .U32(0x6)
                         .U32(0x7)
                         .U16(9))
      .Chunk("PAGE", d.Data());
  VLayoutGridView* view = MakeLayoutView(0);
  SInt32 next = 0;
  // The next chunk is asked for inside the callback, from the same context right after ReadChunks.
  // A reader that looked one chunk ahead after the last 'GCLM' would already have used up 'PAGE'.
  const auto read = forms::test::ReadFirstChunk(InFile(run), [&](forms::IFFGroupContext* c) {
    const SInt32 result = view->ReadChunks(nullptr, c);
    next = forms::IFFNextChunk(c);
    return result;
  });
  ASSERT_EQ(read.result, 0);
  EXPECT_EQ(forms::test::IdText(next), "PAGE");
  ASSERT_EQ(view->GetColumnCount(), 2);
  EXPECT_EQ(view->GetHeaderVariableScope(2), 2);
  // Shows that the stored length of 12 is followed. A reader that always took 8 bytes would go on
  // at the mask's third word, 0x7, and find 0 in its upper half as the method id.
  EXPECT_EQ(view->GetColumnMethodId(2), 9);
  UInt32 mask[2] = {0, 0};
  view->GetColumnEventMask(2, mask);
  EXPECT_EQ(mask[0], 0x5u);
  EXPECT_EQ(mask[1], 0x6u);
  // Designed hidden, displayed while hidden columns are shown.
  EXPECT_FALSE(view->GetColumnVisible(2));
  EXPECT_TRUE(view->IsColumnVisible(2));
}

TEST_F(LayoutGridChunksTest, LockedColumnsBeyondTheColumnCountAreCutToIt) {
  ChunkBytes run = ColumnRun(2, 2);
  // Field 18 of 'GRID' (the locked columns): after the chunk's header (8),
  // fields 1 to 13 (4 + 2 + 2 + 5 + 2 + 2 + 8), field 14 (1) and the three
  // empty names (12).
  const size_t lockedAt = 8 + 4 + 2 + 2 + 5 + 2 + 2 + 8 + 1 + 12;
  // The offset is 46 and counts from the 'GRID' header, so the patch has to be made on the bare
  // run, before InFile puts the group's header in front. It is written big-endian because
  // ColumnRun uses that order.
  platform::WriteBE32(run.b.data() + lockedAt, 40);
  VLayoutGridView* view = MakeLayoutView(0);
  ASSERT_EQ(ReadRun(view, InFile(run)), 0);
  EXPECT_EQ(view->GetLockedColumns(), 2);
}

// Seeded mutations of a sound run: every read ends, inside the group,
// with the view whole.
TEST_F(LayoutGridChunksTest, DamagedRunsFromSeededMutationsLeaveTheViewWhole) {
  VLayoutGridView* source = MakeOneColumnListBox();
  // The second column keeps its defaults, so the mutated run holds both a fully set column and a
  // plain one.
  source->InsertColumns(2, 1, false);
  for (bool little : {false, true}) {
    const std::vector<UInt8> sound = RunBytes(source, little);
    // The offsets name the fields where damage matters most: 4 is the group's size, 16 the size of
    // 'GRID' (after the group's 12 bytes and the chunk id) and 20 the column count, the first
    // field of its data. A change to the layout of these headers needs new offsets here.
    platform::damage::InputDamager damager(sound, {{4, 4}, {16, 4}, {20, 4}}, 143, little);
    for (UInt32 n = 0; n < 300; ++n) {
      std::string what;
      const std::vector<UInt8> bytes = damager.Make(n, &what);
      VLayoutGridView* view = MakeOtherView();
      const SInt32 result = ReadRun(view, bytes);
      // Zero is allowed because a mutation may hit a value that is still valid, such as a colour.
      // A positive result would be neither success nor an IFF error.
      EXPECT_LE(result, 0) << what;
      for (SInt32 c = 1; c <= view->GetColumnCount(); ++c)
        EXPECT_NE(view->GetGridHeader(c), nullptr) << what;
      (void)StreamBytes(*view);
      // Has to stay after the last use of view in the round.
      others_.clear();
      // Ends at the first failing mutation, whose description is already in the message, rather
      // than repeating the same failure for up to 600 inputs.
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace listbox::layout::test
